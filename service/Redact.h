// Secrets never reach a log in clear: passwords, password digests, tokens,
// session keys and signatures are replaced by "***" in every text a request
// writes to log.log. Each function returns a copy fit for a log line.
#pragma once

#include <string>
#include <string_view>

inline constexpr const char* kRedacted = "***";

// A form text "a=1&passwd=x": the values of passwd, old_passwd, new_passwd,
// password, sign, token, tk and sessionKey become "***".
std::string RedactForm(std::string_view form);
// A request address: its query's form redacted, and inside the form-encoded
// "data" parameter the secret fields as well.
std::string RedactUrl(std::string_view url);
// A JSON answer: the string values of the secret keys ("tk", "token", ...)
// become "***"; everything else stays as it was, valid JSON or not.
std::string RedactAnswer(std::string_view json);

// What of a long text reaches a log line: the text itself up to limit bytes;
// a longer one is cut there (at a character's start, the text being GBK)
// and its length follows, as "...(N bytes)". One answer of some megabytes
// would otherwise pass the log's size bound, and the log would be deleted
// with every line before it.
inline constexpr size_t kLogHeadBytes = 2048;
std::string LogHead(std::string_view text, size_t limit = kLogHeadBytes);
