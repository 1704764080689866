/*
 * Finds the program, documents and shared folders, and wraps the file calls the program uses,
 * converting GBK paths to UTF-8 only at each system call. Each folder lookup honours its
 * environment override first, with trailing slashes trimmed. Failing that, it falls back to the
 * executable's location, the XDG documents setting or the home folder, or a built-in default.
 * WriteFileAtomic and MoveFileNoReplace provide whole-file replacement and renames that never
 * clobber on top of POSIX calls.
 */
#include "platform/Paths.h"

#include "platform/Text.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#ifndef TARVO_DEFAULT_SHARED_DIR
// The build may define this macro itself; this value applies only when it does not.
#define TARVO_DEFAULT_SHARED_DIR "/usr/share/tarvonet"
#endif

namespace platform {
namespace {

std::string StripTrailingSlash(std::string s)
{
    // A lone "/" is kept so the root is never emptied; "/a//" becomes "/a".
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}

std::string EnvGbk(const char* name)
{
    const char* v = std::getenv(name);
    // An unset variable and an empty one both read as no override.
    return (v && *v) ? Utf8ToGbk(v) : std::string();
}

std::string ExePathUtf8()
{
    char buf[PATH_MAX];
    // readlink adds no terminator, so exactly n bytes are taken. A failure gives an empty path,
    // and ExecutableFolder turns that into an empty folder.
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return {};
    return std::string(buf, static_cast<size_t>(n));
}

// The XDG documents folder from ~/.config/user-dirs.dirs ("$HOME/Documents").
std::string XdgDocumentsUtf8(const std::string& home)
{
    const char* cfg = std::getenv("XDG_CONFIG_HOME");
    std::string file = (cfg && *cfg) ? std::string(cfg) : home + "/.config";
    file += "/user-dirs.dirs";
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        const std::string key = "XDG_DOCUMENTS_DIR=";
        // Only lines starting with the key count; a commented or indented line is skipped.
        if (line.rfind(key, 0) != 0)
            continue;
        std::string v = line.substr(key.size());
        if (v.size() >= 2 && v.front() == '"' && v.back() == '"')
            v = v.substr(1, v.size() - 2);
        // Only a leading $HOME is expanded: with home "/h", "$HOME/Docs" becomes "/h/Docs". A
        // value that does not then start with '/' is skipped below.
        if (v.rfind("$HOME", 0) == 0)
            v = home + v.substr(5);
        struct stat st {};
        // A value naming no existing folder is skipped, and a later matching line may still be
        // used.
        if (!v.empty() && v[0] == '/' && stat(v.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            return v;
    }
    return {};
}

} // namespace

std::filesystem::path FsPath(std::string_view gbk)
{
    return std::filesystem::path(GbkToUtf8(gbk));
}

std::filesystem::path ExecutableFolder()
{
    return std::filesystem::path(ExePathUtf8()).parent_path();
}

std::string ExecutablePath()
{
    return Utf8ToGbk(ExePathUtf8());
}

std::string AppFolder()
{
    std::string env = EnvGbk("TARVO_APP_DIR");
    if (!env.empty())
        return StripTrailingSlash(env);
    return Utf8ToGbk(ExecutableFolder().string());
}

std::vector<std::string> FolderOverrides()
{
    std::vector<std::string> out;
    for (const char* name : {"TARVO_APP_DIR", "TARVO_DOCUMENTS", "TARVO_SHARED_DIR"}) {
        const char* value = std::getenv(name);
        if (value == nullptr || *value == '\0')
            continue;
        // A folder given relative to where the run started means nothing to
        // a start from elsewhere.
        std::error_code error;
        const std::filesystem::path absolute = std::filesystem::absolute(value, error);
        // When absolute fails, the value is passed on as given; otherwise "./a/../b" started from
        // /home/u becomes "/home/u/b".
        out.push_back(std::string(name) + "=" + (error ? std::string(value) : absolute.lexically_normal().string()));
    }
    return out;
}

std::string AppFileName()
{
    std::string exe = ExePathUtf8();
    auto slash = exe.rfind('/');
    // A path with no '/' is taken whole, and an empty executable path gives an empty name.
    return Utf8ToGbk(slash == std::string::npos ? exe : exe.substr(slash + 1));
}

std::string DocumentsFolder()
{
    std::string env = EnvGbk("TARVO_DOCUMENTS");
    if (!env.empty())
        return StripTrailingSlash(env);
    const char* home = std::getenv("HOME");
    // Without HOME, /tmp stands in for it.
    std::string h = (home && *home) ? home : "/tmp";
    std::string xdg = XdgDocumentsUtf8(h);
    // Only this branch converts to GBK, because EnvGbk already returned the override in GBK.
    return Utf8ToGbk(StripTrailingSlash(xdg.empty() ? h : xdg));
}

std::string SharedResourceFolder()
{
    std::string env = EnvGbk("TARVO_SHARED_DIR");
    if (!env.empty())
        return StripTrailingSlash(env);
    return Utf8ToGbk(TARVO_DEFAULT_SHARED_DIR);
}

void CreateFolderPath(std::string_view gbkPath)
{
    std::string utf8 = GbkToUtf8(gbkPath);
    // Starting at index 1 keeps the leading '/' of an absolute path from being tried as an empty
    // folder name.
    for (size_t i = 1; i < utf8.size(); ++i) {
        if (utf8[i] != '/')
            continue;
        std::string dir = utf8.substr(0, i);
        struct stat st {};
        if (stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            continue;
        mkdir(dir.c_str(), 0700);
    }
}

bool FileExists(std::string_view gbkPath)
{
    struct stat st {};
    // Regular files only: a folder, a device or a dangling link reads as missing.
    return stat(GbkToUtf8(gbkPath).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool FolderExists(std::string_view gbkPath)
{
    struct stat st {};
    return stat(GbkToUtf8(gbkPath).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int64_t FileSize(std::string_view gbkPath)
{
    struct stat st {};
    if (stat(GbkToUtf8(gbkPath).c_str(), &st) != 0)
        return -1;
    // Any kind of file gets a size, a folder included; only a failed stat gives -1.
    return static_cast<int64_t>(st.st_size);
}

bool DeleteFile(std::string_view gbkPath)
{
    std::string p = GbkToUtf8(gbkPath);
    // errno is read only when unlink failed, and a file that was already gone counts as deleted.
    return unlink(p.c_str()) == 0 || errno == ENOENT;
}

bool ReadFile(std::string_view gbkPath, std::string& out)
{
    std::ifstream in(FsPath(gbkPath), std::ios::binary);
    if (!in)
        return false;
    // The file is read in binary, so CR LF and NUL bytes arrive unchanged.
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

bool WriteFileAtomic(std::string_view gbkPath, std::string_view bytes, unsigned mode)
{
    std::string target = GbkToUtf8(gbkPath);
    struct stat st {};
    if (stat(target.c_str(), &st) == 0)
        mode = st.st_mode & 07777; // keep the mode of the file being replaced
    std::string tmp = target + ".tmp." + std::to_string(getpid()) + "." +
                      std::to_string(reinterpret_cast<uintptr_t>(&st));
    int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0)
        return false;
    // fchmod sets the mode again because open applied the umask to it.
    fchmod(fd, mode);
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = write(fd, p, left);
        // An interrupted write is retried, and a short write continues from where it stopped.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            close(fd);
            unlink(tmp.c_str());
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    if (fsync(fd) != 0) {
        close(fd);
        unlink(tmp.c_str());
        return false;
    }
    if (close(fd) != 0 || rename(tmp.c_str(), target.c_str()) != 0) {
        unlink(tmp.c_str());
        return false;
    }
    // The rename itself reaches the disk with the folder: until then a power
    // cut could still bring back the old file (whole, never a part).
    const size_t slash = target.find_last_of('/');
    // "/x" has "/" as its folder, and a bare name has the current folder.
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
    const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        // A folder that cannot be opened or synced does not fail the call, since the rename has
        // already happened.
        fsync(dir);
        close(dir);
    }
    return true;
}

bool MoveFileNoReplace(std::string_view gbkFrom, std::string_view gbkTo)
{
    const std::string from = GbkToUtf8(gbkFrom);
    const std::string to = GbkToUtf8(gbkTo);
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    // EINVAL or ENOSYS means the file system or kernel cannot do RENAME_NOREPLACE; any other
    // error, EEXIST included, is final.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system that cannot rename without replacing: check, then rename.
    struct stat st {};
    // lstat makes a dangling link at the target count as taken, and any error other than ENOENT
    // also refuses the move.
    if (lstat(to.c_str(), &st) == 0 || errno != ENOENT)
        return false;
    return std::rename(from.c_str(), to.c_str()) == 0;
}

} // namespace platform
