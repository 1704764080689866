// A disk that takes no more than a few bytes per file, for the tests of what
// a failed write does: while one of these lives, a write that would make any
// file of this process larger than the limit fails (EFBIG, as ENOSPC on a
// full disk: the file keeps what was written before). SIGXFSZ, which would
// end the process, is ignored meanwhile.
#pragma once

#include <csignal>
#include <sys/resource.h>

namespace tarvo_test {

class DiskFull {
public:
    explicit DiskFull(rlim_t bytes = 16)
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldSignal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~DiskFull()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldSignal);
    }
    DiskFull(const DiskFull&) = delete;
    DiskFull& operator=(const DiskFull&) = delete;

private:
    rlimit m_old {};
    void (*m_oldSignal)(int) = nullptr;
};

} // namespace tarvo_test
