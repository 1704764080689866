/*
 * Reads and rewrites INI-style profile files held as raw bytes, matching section and key names
 * without regard to ASCII case. Body strips a byte-order mark and an end-of-file byte, SplitLines
 * cuts the text into lines, and SectionName and KeyLine classify each line. IniTextReadable,
 * IniRead and IniWrite all walk the lines this way. IniWrite holds one process-wide lock across
 * its read, its rebuild and the atomic replacement of the whole file, so two writers in one
 * process cannot lose each other's key.
 */
#include "platform/Ini.h"

#include "platform/Paths.h"
#include "platform/Text.h"

#include <mutex>
#include <vector>

namespace platform {
namespace {

// A function-local static is built on first use, whatever order the static objects of other files
// start in.
std::mutex& WriteLock()
{
    static std::mutex m;
    return m;
}

// Strips space, TAB and CR from both ends; an all-blank line gives an empty view into the same
// buffer.
std::string_view Trim(std::string_view s)
{
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r'))
        --e;
    return s.substr(b, e - b);
}

// Folds only ASCII A-Z to lower case; bytes of 0x80 and above, such as GBK lead and trail bytes,
// must match exactly.
bool EqualNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z')
            x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z')
            y = static_cast<unsigned char>(y + 32);
        if (x != y)
            return false;
    }
    return true;
}

// The lines are views into all, which must outlive them. A last line without LF is kept, and a
// closing LF adds no empty line: "a\nb\n" gives two lines and "" gives none.
std::vector<std::string_view> SplitLines(std::string_view all)
{
    std::vector<std::string_view> lines;
    size_t start = 0;
    while (start < all.size()) {
        size_t nl = all.find('\n', start);
        if (nl == std::string_view::npos) {
            lines.push_back(all.substr(start));
            break;
        }
        std::string_view l = all.substr(start, nl - start);
        // Only a CR right before the LF is taken as part of the line end; a CR elsewhere stays in
        // the line.
        if (!l.empty() && l.back() == '\r')
            l.remove_suffix(1);
        lines.push_back(l);
        start = nl + 1;
    }
    return lines;
}

// "[name]" -> name; false for a line that is no section header.
bool SectionName(std::string_view line, std::string_view& name)
{
    line = Trim(line);
    if (line.size() < 2 || line.front() != '[')
        return false;
    // A lone "[" is refused by the size check and "[abc" by this search; text after the ']' is
    // ignored.
    size_t close = line.find(']');
    if (close == std::string_view::npos)
        return false;
    // For "[ Net ]", close is 6, and the trimmed inside gives the name "Net".
    name = Trim(line.substr(1, close - 1));
    return true;
}

bool KeyLine(std::string_view line, std::string_view& key, std::string_view& value)
{
    // Splits at the first '=', so a value may hold '=' itself: "a=b=c" gives key "a" and value
    // "b=c".
    size_t eq = line.find('=');
    if (eq == std::string_view::npos)
        return false;
    key = Trim(line.substr(0, eq));
    value = Trim(line.substr(eq + 1));
    return true;
}

// Bytes below 0x20 except TAB, plus DEL. CR and LF count as control bytes, which LineText relies
// on and IniTextReadable exempts.
bool ControlByte(unsigned char c) { return (c < 0x20 && c != '\t') || c == 0x7F; }

// What a write may put on a line: no line break (a value from a server must
// not add keys or sections) and no other control byte, which would make the
// whole file unreadable to IniTextReadable. TAB stays, as readers take it.
std::string LineText(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (char c : s)
        if (!ControlByte(static_cast<unsigned char>(c)))
            out.push_back(c);
    return out;
}

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// The text of a file without the marks IniTextReadable allows around it: a
// leading UTF-8 byte-order mark and one closing end-of-file byte.
std::string_view Body(std::string_view all)
{
    if (all.substr(0, kUtf8Mark.size()) == kUtf8Mark)
        all.remove_prefix(kUtf8Mark.size());
    // Only one end-of-file byte, and only as the very last byte, is dropped.
    if (!all.empty() && all.back() == '\x1A')
        all.remove_suffix(1);
    return all;
}

} // namespace

bool IniTextReadable(std::string_view bytes)
{
    bytes = Body(bytes);
    for (unsigned char c : bytes) {
        if (ControlByte(c) && c != '\r' && c != '\n')
            return false;
    }
    for (std::string_view line : SplitLines(bytes)) {
        line = Trim(line);
        std::string_view name, k, v;
        // A line starting with '[' that SectionName refuses is not tried as a key line, so "[ab=c"
        // is rejected rather than read as the key "[ab".
        if (line.empty() || line.front() == ';' || line.front() == '#' || SectionName(line, name) ||
            (line.front() != '[' && KeyLine(line, k, v)))
            continue;
        return false;
    }
    return true;
}

std::string IniRead(std::string_view gbkFile, std::string_view section, std::string_view key,
                    std::string_view defaultValue, size_t bufferSize)
{
    std::string result(defaultValue);
    std::string all;
    // An empty file name or an unreadable file leaves the default in result.
    if (!gbkFile.empty() && ReadFile(gbkFile, all)) {
        bool inSection = false;
        for (std::string_view line : SplitLines(Body(all))) {
            std::string_view name;
            if (SectionName(line, name)) {
                // Reaching the next header stops the scan, so only the first matching section is
                // searched.
                if (inSection)
                    break;
                inSection = EqualNoCase(name, section);
                continue;
            }
            std::string_view k, v;
            if (inSection && KeyLine(line, k, v) && EqualNoCase(k, key)) {
                // A value of "x" in double quotes becomes x; a value whose first and last
                // characters are different quotes is kept whole.
                if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
                    v = v.substr(1, v.size() - 2);
                result.assign(v);
                break;
            }
        }
    }
    // A zero-size buffer gets an empty string. Otherwise one byte is held back, as a C buffer
    // needs for its terminator: a 260-byte buffer returns at most 259 bytes.
    if (bufferSize == 0)
        return {};
    if (result.size() > bufferSize - 1)
        result.resize(bufferSize - 1);
    return result;
}

bool IniWrite(std::string_view gbkFile, std::string_view section, std::string_view key,
              std::string_view value)
{
    if (gbkFile.empty())
        return false;
    // The lock spans both the read and the rename, so a second writer in this process reads the
    // file only after the first one's replacement.
    std::lock_guard<std::mutex> guard(WriteLock());

    std::string all;
    // A failed read leaves all empty, so a missing file is written as a new one.
    ReadFile(gbkFile, all);
    // LF is used only when the file has an LF and no CR LF anywhere; an empty, new or mixed file
    // gets CR LF.
    const char* eol = (all.find('\n') != std::string::npos && all.find("\r\n") == std::string::npos) ? "\n" : "\r\n";
    std::string cleanSection = LineText(section);
    std::string cleanKey = LineText(key);
    std::string newLine = cleanKey + "=" + LineText(value);

    // A byte-order mark stays where it was; the end-of-file byte would no
    // longer close the text once a line follows it, so it goes.
    const bool marked = all.substr(0, kUtf8Mark.size()) == kUtf8Mark;
    std::vector<std::string_view> lines = SplitLines(Body(all));
    std::vector<std::string> out;
    out.reserve(lines.size() + 3);
    bool inSection = false, sectionSeen = false, done = false;
    size_t insertAt = 0; // after the last non-blank line of the section
    for (std::string_view line : lines) {
        std::string_view name;
        if (!done && SectionName(line, name)) {
            if (inSection) {
                // The key was not in its section, so its line goes after the section's last
                // non-blank line, and blank lines before the next header stay below it.
                out.insert(out.begin() + static_cast<ptrdiff_t>(insertAt), newLine);
                done = true;
            } else if (!sectionSeen && EqualNoCase(name, cleanSection)) {
                inSection = sectionSeen = true;
                out.emplace_back(line);
                insertAt = out.size();
                continue;
            }
            inSection = false;
            out.emplace_back(line);
            continue;
        }
        std::string_view k, v;
        // Only the first matching key is replaced; later duplicates in the section are copied
        // unchanged.
        if (!done && inSection && KeyLine(line, k, v) && EqualNoCase(k, cleanKey)) {
            out.push_back(newLine);
            done = true;
            inSection = false;
            continue;
        }
        out.emplace_back(line);
        if (inSection && !Trim(line).empty())
            insertAt = out.size();
    }
    // Either the section ran to the end of the file, or it never appeared and a new header and key
    // line go at the end.
    if (!done) {
        if (inSection) {
            out.insert(out.begin() + static_cast<ptrdiff_t>(insertAt), newLine);
        } else {
            out.push_back("[" + cleanSection + "]");
            out.push_back(newLine);
        }
    }
    // Every line, the last one included, gets eol; the end-of-file byte that Body dropped is not
    // written back.
    std::string text(marked ? kUtf8Mark : std::string_view{});
    for (const auto& l : out) {
        text += l;
        text += eol;
    }
    // 0600 applies only to a new file; WriteFileAtomic keeps the mode of an existing one.
    return WriteFileAtomic(gbkFile, text, 0600);
}

} // namespace platform
