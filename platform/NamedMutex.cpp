/*
 * Implements a lock shared between processes as an flock on a lock file in the runtime folder. The
 * constructor only builds the path. Lock opens the file on first use and keeps the descriptor, and
 * later Lock and Unlock calls reuse it until the destructor closes it.
 */
#include "platform/NamedMutex.h"

#include "platform/RuntimeFolder.h"
#include "platform/Text.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

namespace platform {

namespace {
constexpr long kPollMs = 5; // flock has no timed wait: retry this often
}

NamedMutex::NamedMutex(std::string_view name)
{
    std::string folder = RuntimeFolder();
    // SafeFileName escapes the name, so it cannot add path separators. Without a runtime folder
    // the path stays empty and every Lock fails.
    if (!folder.empty())
        m_path = GbkToUtf8(folder) + "/mutex-" + GbkToUtf8(SafeFileName(name)) + ".lock";
}

NamedMutex::~NamedMutex()
{
    Unlock();
    if (m_fd >= 0)
        close(m_fd);
}

bool NamedMutex::Lock(int timeoutMs)
{
    if (m_held)
        return true;
    if (m_fd < 0) {
        if (m_path.empty())
            return false;
        m_fd = open(m_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (m_fd < 0)
            return false;
    }
    // Real time, not the injectable clock: this waits on another process.
    timespec start {};
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        if (flock(m_fd, LOCK_EX | LOCK_NB) == 0) {
            m_held = true;
            return true;
        }
        if (errno != EWOULDBLOCK && errno != EINTR)
            return false;
        timespec now {};
        clock_gettime(CLOCK_MONOTONIC, &now);
        long elapsed = (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
        // A timeout of 0 or less tries exactly once, because the check comes after the first
        // attempt.
        if (elapsed >= timeoutMs)
            return false;
        timespec pause {0, kPollMs * 1000000};
        nanosleep(&pause, nullptr);
    }
}

void NamedMutex::Unlock()
{
    if (m_held) {
        flock(m_fd, LOCK_UN);
        m_held = false;
    }
}

} // namespace platform
