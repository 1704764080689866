/*
 * Provides a private per-user folder for runtime files and turns any GBK name into a file name
 * safe to use in it. RuntimeFolder checks the folder on every call and returns an empty string
 * rather than a folder that another user owns or can read.
 */
#include "platform/RuntimeFolder.h"

#include "platform/Text.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// Makes the folder or checks the one that is there; true when it is ours and 0700.
bool EnsurePrivateFolder(const std::string& utf8)
{
    if (mkdir(utf8.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st {};
    // lstat is used rather than stat, so a symbolic link at the path is refused instead of
    // followed.
    if (lstat(utf8.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid())
        return false;
    if ((st.st_mode & 077) != 0 && chmod(utf8.c_str(), 0700) != 0)
        return false;
    return true;
}

} // namespace

std::string RuntimeFolder()
{
    std::string utf8;
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    if (xdg && xdg[0] == '/')
        utf8 = std::string(xdg) + "/tarvo";
    else
        utf8 = "/tmp/tarvo-" + std::to_string(getuid());
    while (utf8.size() > 1 && utf8.back() == '/')
        utf8.pop_back();
    if (!EnsurePrivateFolder(utf8))
        return {};
    return Utf8ToGbk(utf8);
}

std::string SafeFileName(std::string_view gbkName)
{
    // No non-empty name maps to "%", because every escape has two hex digits after its '%'.
    if (gbkName.empty())
        return "%";
    std::string out;
    for (unsigned char c : gbkName) {
        bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                    c == '_' || c == '-';
        // A leading '.' is escaped, so the result is never hidden, "." or "..": "..x" becomes
        // "%2E.x".
        if (keep && !(out.empty() && c == '.')) {
            out.push_back(static_cast<char>(c));
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out;
}

} // namespace platform
