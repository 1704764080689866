/*
 * Holds one lazily read key table behind a mutex. SetSignKeyFile changes the path and marks the
 * table unread. The next SelectSignKey reads the file once, and only a complete table gives keys.
 * request_sign takes a key, chooses the token or key as secret, and runs MD5 and RC4 over the text
 * and key in that order.
 */
#include "store/request_sign.h"

#include "app/zqlog.h"
#include "platform/Paths.h"
#include "store/md5.h"
#include "store/rc4.h"

#include <array>
#include <mutex>
#include <vector>

namespace {

struct KeyTable {
    std::mutex lock;
    std::string path;                                // GBK; empty: the default beside the program
    bool loaded = false;                             // the file was read (usable or not)
    // Set only when all fourteen lines read as good keys; otherwise every key is cleared.
    bool usable = false;                             // 14 good keys were found
    bool complained = false;                         // the unusable table was logged
    std::array<std::string, kSignKeyCount> keys;     // key n at index n - 1
};

KeyTable& Table()
{
    static KeyTable table;
    return table;
}

bool IsGoodKey(const std::string& line)
{
    // Exactly 16 characters, each printable ASCII other than space, so a stray blank or tab makes
    // the line bad.
    if (line.size() != kSignKeyLength)
        return false;
    for (unsigned char c : line)
        if (c < 0x21 || c > 0x7e)
            return false;
    return true;
}

// Called with the table's lock held.
void LoadLocked(KeyTable& t)
{
    t.loaded = true;
    t.usable = false;
    std::string path = t.path.empty() ? platform::AppFolder() + "/signkeys.txt" : t.path;
    std::string text;
    if (platform::ReadFile(path, text)) {
        size_t n = 0;
        size_t pos = 0;
        // Reads at most fourteen lines; anything after the fourteenth is ignored.
        while (n < t.keys.size() && pos < text.size()) {
            size_t eol = text.find('\n', pos);
            std::string line = text.substr(pos, eol == std::string::npos ? std::string::npos : eol - pos);
            pos = (eol == std::string::npos) ? text.size() : eol + 1;
            // Strips the carriage return, so a table with CRLF line ends reads the same as one
            // with LF ends.
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            // Reading stops at the first bad line. Thirteen good lines followed by a blank one
            // leave n at 13, and the table unusable.
            if (!IsGoodKey(line))
                break;
            t.keys[n++] = line;
        }
        t.usable = (n == t.keys.size());
    }
    if (!t.usable) {
        for (auto& k : t.keys)
            k.clear();
        // Logs only the path, once per table path, because SetSignKeyFile resets the flag.
        if (!t.complained) {
            t.complained = true;
            zqlog_write("sign: key table %s is missing or incomplete, requests go unsigned", path.c_str());
        }
    }
}

} // namespace

void SetSignKeyFile(std::string_view gbkPath)
{
    KeyTable& t = Table();
    std::lock_guard<std::mutex> guard(t.lock);
    t.path.assign(gbkPath);
    t.loaded = false;
    t.complained = false;
}

std::string SelectSignKey(int keyNo)
{
    KeyTable& t = Table();
    std::lock_guard<std::mutex> guard(t.lock);
    if (!t.loaded)
        LoadLocked(t);
    if (!t.usable)
        return {};
    // Numbers 1 to 13 pick their own key. Any other number, such as 0, 14 or -3, picks key 14,
    // found at index 13.
    int n = (keyNo >= 1 && keyNo <= kSignKeyCount - 1) ? keyNo : kSignKeyCount;
    return t.keys[static_cast<size_t>(n - 1)];
}

std::string request_sign(const char* text, size_t textLength, const char* token, size_t tokenLength, int keyNo,
                         int algorithm)
{
    if (algorithm != 1 && algorithm != 2)
        return {};
    const std::string key = SelectSignKey(keyNo);
    if (key.empty())
        return {};
    if (!text)
        textLength = 0;
    // An empty or null token falls back to the key, so the key is then used both as secret and as
    // the final suffix.
    const std::string_view secret =
        (token && tokenLength > 0) ? std::string_view(token, tokenLength) : std::string_view(key);

    char out[kMd5HexSize];
    Md5 outer;
    if (algorithm == 1) {
        Md5 inner;
        inner.Update(text, textLength);
        inner.Update(secret);
        char h1[kMd5HexSize];
        inner.FinalHex(h1);
        // The inner digest's 32 hex characters are digested, not its 16 raw bytes.
        outer.Update(h1, 32);
    } else {
        // Copied because rc4_crypt works in place; a null text gives an empty copy.
        std::vector<unsigned char> c(text, text + textLength);
        rc4_crypt(reinterpret_cast<const unsigned char*>(secret.data()), c.data(), c.size(), secret.size());
        outer.Update(c.data(), c.size());
    }
    outer.Update(key);
    outer.FinalHex(out);
    return std::string(out, 32);
}
