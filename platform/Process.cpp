#include "platform/Process.h"

#include "platform/Text.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace platform {

namespace {

// Writes the error code whole to the parent (async-signal-safe).
void TellParent(int fd, int code)
{
    const char* bytes = reinterpret_cast<const char*>(&code);
    size_t left = sizeof code;
    while (left > 0) {
        const ssize_t n = write(fd, bytes, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        bytes += n;
        left -= static_cast<size_t>(n);
    }
}

// What the children told through the pipe: 0 when it closed without a word
// (the exec worked), else their error code.
int HearChildren(int fd)
{
    int code = 0;
    char* bytes = reinterpret_cast<char*>(&code);
    size_t got = 0;
    while (got < sizeof code) {
        const ssize_t n = read(fd, bytes + got, sizeof code - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    if (got == 0)
        return 0;
    return got == sizeof code && code != 0 ? code : ECHILD;
}

} // namespace

int StartProcessHidden(const std::string& path, const std::vector<std::string>& args)
{
    // Everything the children need is built before fork: after fork in a
    // threaded program only async-signal-safe calls are allowed.
    std::string exe = GbkToUtf8(path);
    struct stat st {};
    if (exe.empty() || stat(exe.c_str(), &st) != 0)
        return ENOENT;
    if (!S_ISREG(st.st_mode) || access(exe.c_str(), X_OK) != 0)
        return EACCES;
    std::vector<std::string> utf8Args;
    utf8Args.reserve(args.size() + 1);
    utf8Args.push_back(exe);
    for (const std::string& a : args)
        utf8Args.push_back(GbkToUtf8(a));
    std::vector<char*> argv;
    for (std::string& a : utf8Args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    // The program's exec error comes back through this pipe; its write end
    // closes at a successful exec (close-on-exec) and when the children end.
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return errno;
    const int readEnd = pipeFds[0];
    int writeEnd = pipeFds[1];
    // Started without standard descriptors, the pipe may have taken one of
    // them, which the child gives to /dev/null: the write end moves above.
    if (writeEnd < 3) {
        const int moved = fcntl(writeEnd, F_DUPFD_CLOEXEC, 3);
        close(writeEnd);
        if (moved < 0) {
            const int code = errno;
            close(readEnd);
            return code;
        }
        writeEnd = moved;
    }

    pid_t middle = fork();
    if (middle < 0) {
        const int code = errno;
        close(readEnd);
        close(writeEnd);
        return code;
    }
    if (middle == 0) {
        setsid();
        pid_t program = fork();
        if (program == 0) {
            int devnull = open("/dev/null", O_RDWR);
            if (devnull >= 0) {
                dup2(devnull, 0);
                dup2(devnull, 1);
                dup2(devnull, 2);
            }
            // Nothing of ours but the pipe's write end, which the exec closes.
            if (writeEnd > 3)
                syscall(SYS_close_range, 3u, static_cast<unsigned>(writeEnd - 1), 0u);
            syscall(SYS_close_range, static_cast<unsigned>(writeEnd + 1), ~0u, 0u);
            execve(argv[0], argv.data(), environ);
            TellParent(writeEnd, errno);
            _exit(127);
        }
        if (program < 0)
            TellParent(writeEnd, errno);
        _exit(program < 0 ? 1 : 0);
    }
    close(writeEnd);
    int status = 0;
    while (waitpid(middle, &status, 0) < 0 && errno == EINTR) {
    }
    const int told = HearChildren(readEnd);
    close(readEnd);
    if (told != 0)
        return told;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return ECHILD;
    return 0;
}

} // namespace platform
