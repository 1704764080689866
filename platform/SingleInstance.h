// Stands in for the brand-named mutex that keeps one instance per brand, and
// for the WM_COPYDATA by which a second start hands its command line to the
// running instance.
//
// The lock is an flock on "instance-{brand}.lock" in the per-user runtime
// folder (RuntimeFolder.h); the kernel drops it when the holder ends, crash
// included, so a dead instance never blocks the next start. The hand-over is a
// Unix stream socket "instance-{brand}.sock" beside it: the second start
// connects, sends its text and closes its side; the first checks that the peer
// runs under the same user (SO_PEERCRED), passes the text to its callback and
// answers one byte, so the sender knows the text arrived (as SendMessage would).
// Two brands use two names and run side by side.
//
// Every descriptor is close-on-exec: a sibling program started later must not
// inherit the lock and keep it after we end.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <thread>

namespace platform {

class SingleInstance {
public:
    enum class Role { First, Second };

    // brandId: GBK; names the lock and the socket.
    explicit SingleInstance(std::string_view brandId);
    ~SingleInstance(); // Release()
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // Takes the brand's lock without waiting. Second: another process (or
    // another SingleInstance object) of this user holds it. When no safe
    // runtime folder or lock file can be had the answer is First with Locked()
    // false: the program then runs unguarded rather than not at all.
    Role Acquire();
    bool Locked() const { return m_lockFd >= 0; }

    // First instance: accepts later starts on a listener thread. onStart runs on
    // that thread, once per later start, with the text it handed over (GBK;
    // empty when it had none: the running window is to be raised all the same).
    // It should only post to the UI thread. Returns 0 or an errno code.
    int Listen(std::function<void(const std::string&)> onStart);

    // Second instance: hands text (GBK, at most kMaxText bytes; it ends at a
    // zero byte) to the first and waits at most timeoutMs for its answer.
    // Returns 0 when the first took it, else an errno code.
    int Send(std::string_view text, int timeoutMs = 3000);

    // Stops the listener (joined) and removes the socket; the lock stays held.
    void StopListening();
    // StopListening, then drops the lock.
    void Release();

    static constexpr size_t kMaxText = 64 * 1024; // bytes of one hand-over

    std::string SocketPath() const { return m_socketPath; } // UTF-8; for tests

private:
    void ListenLoop(std::stop_token stop);
    void ServeOne(int fd);

    std::string m_lockPath;   // UTF-8
    std::string m_socketPath; // UTF-8
    int m_lockFd = -1;
    int m_listenFd = -1;
    int m_wakeFd = -1; // eventfd that wakes the listener to stop
    std::function<void(const std::string&)> m_onStart;
    std::jthread m_listener;
};

} // namespace platform
