// The one way statements for the program's SQLite stores are built from
// values. SqlFormat is sqlite3_mprintf with a checked argument list: a text
// value goes in through %q (inside single quotes, a quote in the value is
// doubled, so no value can end its literal) or %Q (NULL or a quoted literal);
// a number goes in through %d; "%%" is a percent sign. Any other conversion,
// %s included, and any mismatch between conversions and arguments make the
// result the empty text, which the stores refuse to run.
//
//   SqlFormat("DELETE FROM History WHERE number = '%q'", number)
#pragma once

#include <string>
#include <string_view>
#include <type_traits>

namespace sqlquote_detail {

enum Kind : char { kText = 't', kInt = 'i' };

inline const char* Arg(const std::string& s) { return s.c_str(); }
inline const char* Arg(const char* s) { return s ? s : ""; }
inline int Arg(int v) { return v; }

template <class T>
constexpr char KindOf()
{
    using U = std::decay_t<T>;
    static_assert(std::is_same_v<U, std::string> || std::is_same_v<U, const char*> || std::is_same_v<U, char*> ||
                      std::is_same_v<U, int>,
                  "SqlFormat takes std::string, C texts and int");
    return std::is_same_v<U, int> ? kInt : kText;
}

// kinds: one letter per argument (kText or kInt), zero-terminated.
std::string Format(const char* fmt, const char* kinds, ...);

} // namespace sqlquote_detail

template <class... A>
std::string SqlFormat(const char* fmt, const A&... args)
{
    static constexpr char kinds[] = {sqlquote_detail::KindOf<A>()..., 0};
    return sqlquote_detail::Format(fmt, kinds, sqlquote_detail::Arg(args)...);
}

// The value with every single quote doubled, for use between single quotes.
std::string SqlQuote(std::string_view value);

// A row callback's column text as an int: 0 for a null, unparsable or
// out-of-range value.
int SqlColumnInt(const char* text);
