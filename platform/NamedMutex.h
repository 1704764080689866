// Stands in for a Win32 named mutex (CreateMutex with a name, WaitForSingleObject,
// ReleaseMutex) shared by every process of the user.
//
// An flock on "mutex-{name}.lock" in the per-user runtime folder. Each object
// opens the file itself, so two objects exclude each other even inside one
// process; the kernel drops the lock when the holder ends, as Windows abandons
// a mutex whose owner died. Unlike a Windows mutex it is not recursive.
#pragma once

#include <string>
#include <string_view>

namespace platform {

class NamedMutex {
public:
    explicit NamedMutex(std::string_view name); // GBK
    ~NamedMutex();                               // unlocks
    NamedMutex(const NamedMutex&) = delete;
    NamedMutex& operator=(const NamedMutex&) = delete;

    // Waits at most timeoutMs (0: just tries). True when this object holds it.
    bool Lock(int timeoutMs);
    void Unlock();
    bool Held() const { return m_held; }

private:
    std::string m_path; // UTF-8; empty without a runtime folder
    int m_fd = -1;
    bool m_held = false;
};

} // namespace platform
