// A program started by a test, with pipes on its standard input and output,
// read line by line with time-outs. Killed and reaped when the object goes.
#pragma once

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// posix_spawn is given environ so the child gets this process's environment.
extern char** environ;

namespace tarvo_test {

class ChildProcess {
public:
    ChildProcess(const std::string& program, const std::vector<std::string>& args)
    {
        int in[2], out[2];
        // If either pipe cannot be made, the object keeps pid -1 and descriptors -1; ReadLine then
        // polls a negative descriptor, which POSIX ignores, and returns "<timeout>".
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        // dup2 clears close-on-exec on the copy, so only stdin and stdout reach the child through
        // these pipes; stderr is inherited.
        posix_spawn_file_actions_adddup2(&fa, in[0], 0);
        posix_spawn_file_actions_adddup2(&fa, out[1], 1);
        std::vector<std::string> all{program};
        all.insert(all.end(), args.begin(), args.end());
        // argv points into the strings of all, which must stay alive until posix_spawn returns.
        std::vector<char*> argv;
        for (auto& a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&m_pid, program.c_str(), &fa, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&fa);
        // The parent closes the child's ends so that closing m_in gives the child end of file and
        // the child's exit gives ReadLine "<eof>".
        close(in[0]);
        close(out[1]);
        m_in = in[1];
        m_out = out[0];
    }
    ~ChildProcess()
    {
        // Input is closed first so a child reading stdin sees end of file; SIGKILL and waitpid
        // then leave no zombie.
        CloseInput();
        if (m_out >= 0)
            close(m_out);
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }

    // The next line without its newline; "<timeout>" or "<eof>" when none comes.
    std::string ReadLine(int timeoutMs = 5000)
    {
        for (;;) {
            // Lines already buffered are returned before any new read, so one read holding several
            // lines serves several calls.
            size_t nl = m_buffer.find('\n');
            if (nl != std::string::npos) {
                std::string line = m_buffer.substr(0, nl);
                m_buffer.erase(0, nl + 1);
                return line;
            }
            pollfd p{m_out, POLLIN, 0};
            // The time-out counts per poll, so a child writing a line in small pieces can take
            // longer than timeoutMs in total.
            if (poll(&p, 1, timeoutMs) <= 0)
                return "<timeout>";
            char buf[512];
            ssize_t n = read(m_out, buf, sizeof buf);
            // Zero means the child closed stdout; text buffered without a final newline is not
            // returned.
            if (n <= 0)
                return "<eof>";
            m_buffer.append(buf, static_cast<size_t>(n));
        }
    }

    void CloseInput()
    {
        if (m_in >= 0) {
            close(m_in);
            m_in = -1;
        }
    }

    void Kill()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
            m_pid = -1;
        }
    }

    // Exit status, or -1 when it does not end within timeoutMs.
    int Wait(int timeoutMs = 5000)
    {
        // Checks every 10 ms without blocking; the default 5000 ms allows up to 501 checks before
        // -1.
        for (int waited = 0; m_pid > 0 && waited <= timeoutMs; waited += 10) {
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;
                // A child ended by a signal gives 128 plus its number, as a shell reports it:
                // SIGKILL (9) gives 137.
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            usleep(10 * 1000);
        }
        return -1;
    }

private:
    // Spawn failure, Kill and a successful Wait leave -1, which keeps the destructor from
    // signalling or waiting on a reaped pid.
    pid_t m_pid = -1;
    int m_in = -1;
    int m_out = -1;
    std::string m_buffer;
};

} // namespace tarvo_test
