#include "platform/ui/DesktopHandler.h"

#include <gio/gio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace platform::ui {

namespace {

bool Named(const char* variable)
{
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0';
}

std::vector<std::string> Split(std::string_view text, char separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(separator, start);
        parts.emplace_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos)
            return parts;
        start = end + 1;
    }
}

bool IsProgram(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// A command as the shell would find it: a path, or a name on PATH.
bool FindsCommand(const std::string& name)
{
    if (name.empty())
        return false;
    if (name.find('/') != std::string::npos)
        return IsProgram(name);
    const char* path = std::getenv("PATH");
    for (const std::string& folder : Split(path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin", ':')) {
        if (IsProgram((folder.empty() ? std::string(".") : folder) + "/" + name))
            return true;
    }
    return false;
}

// The browsers xdg-open tries in turn: $BROWSER (without itself), else its
// list of well-known ones. An entry is a command line; its first word runs.
bool FindsBrowserCommand(bool display)
{
    const char* set = std::getenv("BROWSER");
    std::vector<std::string> entries;
    for (const std::string& entry : Split(set != nullptr ? set : "", ':')) {
        if (!entry.empty() && entry != "xdg-open")
            entries.push_back(entry);
    }
    if (entries.empty()) {
        entries = Split("www-browser:links2:elinks:links:lynx:w3m", ':');
        if (display) {
            for (const char* name : {"x-www-browser", "firefox", "iceweasel", "seamonkey", "mozilla", "epiphany",
                                     "konqueror", "chromium", "chromium-browser", "google-chrome"})
                entries.emplace_back(name);
        }
    }
    for (const std::string& entry : entries) {
        const size_t start = entry.find_first_not_of(" \t");
        if (start == std::string::npos)
            continue;
        const size_t end = entry.find_first_of(" \t", start);
        if (FindsCommand(entry.substr(start, end == std::string::npos ? std::string::npos : end - start)))
            return true;
    }
    return false;
}

// The desktop's records (mimeapps.list and the desktop entries) name a
// program for the content type.
bool HasProgramFor(const std::string& contentType)
{
    GAppInfo* app = g_app_info_get_default_for_type(contentType.c_str(), FALSE);
    if (app == nullptr)
        return false;
    g_object_unref(app);
    return true;
}

std::string SchemeOf(const std::string& address)
{
    std::string scheme;
    for (char c : address) {
        if (c == ':')
            return scheme;
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '.' && c != '-')
            return {};
        scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return {};
}

}  // namespace

bool DesktopMayOpen(const std::string& address, bool folder)
{
    // A desktop environment that xdg-open recognises: its own opener decides.
    for (const char* variable : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION",
                                 "GNOME_DESKTOP_SESSION_ID", "MATE_DESKTOP_SESSION_ID", "LXQT_SESSION_CONFIG"}) {
        if (Named(variable))
            return true;
    }
    // Otherwise its generic search, in its order.
    const bool display = Named("DISPLAY") || Named("WAYLAND_DISPLAY");
    if (folder) {
        if (display && HasProgramFor("inode/directory"))
            return true;
        // Asked by xdg-open when present; their answers are not read here.
        if (FindsCommand("run-mailcap") || (display && FindsCommand("mimeopen")))
            return true;
    } else if (display) {
        const std::string scheme = SchemeOf(address);
        if (!scheme.empty() && HasProgramFor("x-scheme-handler/" + scheme))
            return true;
    }
    return FindsBrowserCommand(display);
}

}  // namespace platform::ui
