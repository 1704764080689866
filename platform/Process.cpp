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

    pid_t middle = fork();
    if (middle < 0)
        return errno;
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
            syscall(SYS_close_range, 3u, ~0u, 0u);
            execve(argv[0], argv.data(), environ);
            _exit(127);
        }
        _exit(program < 0 ? 1 : 0);
    }
    int status = 0;
    while (waitpid(middle, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return ECHILD;
    return 0;
}

} // namespace platform
