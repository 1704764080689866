// Folders, shell services, resources and version texts of app/zqutil.h.
#include "app/zqutil.h"

#include "app/zqresource.h"
#include "platform/Paths.h"
#include "platform/Text.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

// The hooks are atomic so the window layer can set them on one thread while other threads read
// them without a lock; both stay null until they are set.
std::atomic<BrowseFolderHook> g_browseFolder{nullptr};
std::atomic<ActivateWindowHook> g_activateWindow{nullptr};

// The XDG autostart folder (GBK), without a trailing '/'.
std::string AutostartFolder()
{
    // XDG_CONFIG_HOME counts only when it is absolute; otherwise HOME/.config is used, and a
    // missing or relative HOME gives the empty text, which GetSpecialFolder turns into an empty
    // result.
    const char* cfg = std::getenv("XDG_CONFIG_HOME");
    if (cfg && *cfg == '/')
        return platform::Utf8ToGbk(cfg) + "/autostart";
    const char* home = std::getenv("HOME");
    if (!home || *home != '/')
        return {};
    return platform::Utf8ToGbk(home) + "/.config/autostart";
}

// One argument of a desktop entry's Exec key: quoted, with the characters
// that are special inside quotes escaped, then escaped once more as a string
// value, and '%' doubled so it is no field code.
std::string DesktopExecArg(const std::string& utf8)
{
    // Example: a"b% becomes "a\"b%" after the first pass, and the second pass turns it into
    // "a\\"b%%" with the outer quotes kept.
    std::string quoted = "\"";
    for (char c : utf8) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    std::string out;
    for (char c : quoted) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '%')
            out += "%%";
        else
            out += c;
    }
    return out;
}

// A desktop entry value is one line: line breaks would start new keys.
std::string OneLine(std::string s)
{
    for (char& c : s)
        if (c == '\n' || c == '\r')
            c = ' ';
    return s;
}

} // namespace

std::string GetAppFolder()
{
    return platform::AppFolder();
}

void SplitModulePath(std::string& fileName, std::string& folder)
{
    fileName = platform::AppFileName();
    folder = platform::AppFolder() + "/";
}

std::string GetSpecialFolder(int csidl)
{
    std::string folder;
    // Only these two ids are handled; any other id leaves folder empty.
    if (csidl == kCsidlPersonal) {
        folder = platform::DocumentsFolder();
    } else if (csidl == kCsidlStartup) {
        folder = AutostartFolder();
        // The trailing '/' makes CreateFolderPath create the autostart folder itself, since it
        // stops at the last '/'.
        if (!folder.empty())
            platform::CreateFolderPath(folder + "/");
    }
    return (!folder.empty() && platform::FolderExists(folder)) ? folder : std::string();
}

std::string GetDocumentsPath(std::string_view relative)
{
    std::string path = platform::DocumentsFolder() + "/" + std::string(relative);
    // Only folders before the last '/' are created, so the final part of relative is left for the
    // caller to create as a file.
    platform::CreateFolderPath(path);
    return path;
}

void CreateFolderPath(std::string_view path)
{
    platform::CreateFolderPath(path);
}

void CreateShortcut(std::string_view linkPath, std::string_view targetPath)
{
    CreateShortcut(linkPath, targetPath, {});
}

void CreateShortcut(std::string_view linkPath, std::string_view targetPath, const std::vector<std::string>& environment)
{
    std::string link(linkPath);
    const std::string lnk = ".lnk";
    // ".lnk" is swapped for ".desktop" before the empty check, so a link path of just ".lnk" still
    // goes on as ".desktop".
    if (link.size() >= lnk.size() && link.compare(link.size() - lnk.size(), lnk.size(), lnk) == 0)
        link.replace(link.size() - lnk.size(), lnk.size(), ".desktop");
    if (link.empty() || targetPath.empty())
        return;
    size_t slash = link.rfind('/');
    std::string name = link.substr(slash == std::string::npos ? 0 : slash + 1);
    const std::string ext = ".desktop";
    // The test is strictly longer, so a file named exactly ".desktop" keeps that text as its entry
    // name.
    if (name.size() > ext.size() && name.compare(name.size() - ext.size(), ext.size(), ext) == 0)
        name.resize(name.size() - ext.size());

    std::string exec;
    // Each setting becomes its own quoted argument to env ahead of the target; e.g. {"A=1"} with
    // target /x gives Exec=env "A=1" "/x".
    if (!environment.empty()) {
        exec = "env ";
        for (const std::string& setting : environment)
            exec += DesktopExecArg(setting) + " ";
    }
    exec += DesktopExecArg(platform::GbkToUtf8(targetPath));
    std::string entry = "[Desktop Entry]\n"
                        "Type=Application\n"
                        "Name=" + OneLine(platform::GbkToUtf8(name)) + "\n"
                        "Exec=" + OneLine(exec) + "\n"
                        "Terminal=false\n"
                        "X-GNOME-Autostart-enabled=true\n";
    // The entry replaces any earlier file in one step with owner-only permissions; a failure is
    // ignored.
    platform::WriteFileAtomic(link, entry, 0600);
}

void SetBrowseFolderHook(BrowseFolderHook hook)
{
    g_browseFolder.store(hook);
}

void SetActivateWindowHook(ActivateWindowHook hook)
{
    g_activateWindow.store(hook);
}

std::string BrowseFolder(uintptr_t owner, const std::string& start)
{
    // The pointer is loaded once, so the test and the call use the same hook even if another
    // thread replaces it in between.
    BrowseFolderHook hook = g_browseFolder.load();
    return hook ? hook(owner, "请选择文件夹", start) : std::string();
}

void ActivateWindow(std::string_view caption)
{
    if (ActivateWindowHook hook = g_activateWindow.load())
        hook(std::string(caption));
}

std::string GetFileVersion(std::string_view name)
{
    if (name.empty())
        return "9.9.1";
    struct Value {
        const char* name;
        const char* value;
    };
    // Rows exist only for the build macros that are defined; the null row ends the scan, so an
    // unlisted name gives the empty text.
    static const Value kValues[] = {
#ifdef TARVO_PRODUCT_VERSION
        {"ProductVersion", TARVO_PRODUCT_VERSION},
#endif
#ifdef TARVO_FILE_VERSION
        {"FileVersion", TARVO_FILE_VERSION},
#endif
#ifdef TARVO_PRODUCT_NAME
        {"ProductName", TARVO_PRODUCT_NAME},
#endif
#ifdef TARVO_COMPANY_NAME
        {"CompanyName", TARVO_COMPANY_NAME},
#endif
#ifdef TARVO_LEGAL_COPYRIGHT
        {"LegalCopyright", TARVO_LEGAL_COPYRIGHT},
#endif
        {nullptr, nullptr},
    };
    for (const Value* v = kValues; v->name; ++v)
        if (name == v->name)
            return v->value;
    return {};
}

std::span<const unsigned char> LoadPngResource(int id)
{
    // These are the standard eight bytes that open every PNG file; data that is shorter or
    // different is refused.
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    const unsigned char* data = nullptr;
    size_t size = 0;
    if (!FindResource("PNG", id, &data, &size) || size < sizeof kSignature ||
        std::memcmp(data, kSignature, sizeof kSignature) != 0)
        return {};
    return {data, size};
}

int WriteResourceToFile(std::string_view path)
{
    const unsigned char* data = nullptr;
    size_t size = 0;
    if (path.empty() || !FindResource("DAT", 131, &data, &size))
        return 0;
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // The table is written world-readable, unlike the 0600 desktop entries; an empty path or a
    // missing resource has already returned 0.
    return platform::WriteFileAtomic(path, bytes, 0644) ? 1 : 0;
}
