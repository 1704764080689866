/*
 * Connects one non-blocking stream socket to the GLib main loop. A read source feeds incoming
 * bytes to a FrameReader, and each whole frame goes to the frame callback. Send appends encoded
 * bytes to a string queue and writes them at once; whatever the socket refuses waits for a
 * G_IO_OUT source. Close removes the sources, closes the fd and calls the closed callback, which
 * may destroy the object. Callers keep a copy of m_alive so they can tell afterwards whether a
 * callback destroyed the channel. WaitFrame does the same reading and writing synchronously with
 * poll, for callers that cannot return to the loop.
 */
#include "platform/ui/WebHostChannel.h"

#include <glib-unix.h>
#include <glib.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <fcntl.h>

namespace platform::ui::webhost {
namespace {
constexpr size_t kReadChunk = 64 * 1024;  // bytes read at a time
}

Channel::Channel(int fd, FrameFn onFrame, ClosedFn onClosed)
    : m_fd(fd), m_onFrame(std::move(onFrame)), m_onClosed(std::move(onClosed)) {
    // Non-blocking, so a read or send with nothing to do returns EAGAIN instead of stalling the UI
    // thread; ReadAvailable and WriteQueued both treat EAGAIN as "try later".
    fcntl(m_fd, F_SETFL, fcntl(m_fd, F_GETFL) | O_NONBLOCK);
    m_readSource = g_unix_fd_add(m_fd, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
                                 reinterpret_cast<GUnixFDSourceFunc>(&Channel::OnReadable), this);
}

Channel::~Channel() {
    *m_alive = false;
    if (m_idleSource) g_source_remove(m_idleSource);
    if (m_readSource) g_source_remove(m_readSource);
    if (m_writeSource) g_source_remove(m_writeSource);
    if (m_fd >= 0) close(m_fd);
}

void Channel::Close() {
    if (m_fd < 0) return;
    if (m_readSource) g_source_remove(m_readSource);
    if (m_writeSource) g_source_remove(m_writeSource);
    m_readSource = m_writeSource = 0;
    close(m_fd);
    m_fd = -1;
    m_queue.clear();
    if (m_onClosed) m_onClosed();  // may destroy this
}

void Channel::Send(const Frame& frame) {
    if (m_fd < 0) return;
    // Writing starts only from an empty queue; otherwise earlier bytes are still waiting for the
    // write source, and appending keeps the byte order.
    const bool idle = m_queue.empty();
    m_queue += EncodeFrame(frame);
    if (idle) WriteQueued();
}

bool Channel::WriteQueued() {
    while (!m_queue.empty()) {
        // MSG_NOSIGNAL makes a vanished peer an EPIPE error, which ends in Close, instead of a
        // SIGPIPE.
        const ssize_t n = send(m_fd, m_queue.data(), m_queue.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            // A partial write keeps the rest: with 100 KB queued and 64 KB taken, 36 KB stay for
            // the next try.
            m_queue.erase(0, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!m_writeSource) {
                m_writeSource = g_unix_fd_add(m_fd, G_IO_OUT, reinterpret_cast<GUnixFDSourceFunc>(&Channel::OnWritable),
                                              this);
            }
            return true;
        }
        // A return of 0 or any other error closes the channel; Close may have destroyed this, so
        // callers stop on false.
        Close();
        return false;
    }
    // Queue drained: the write source is no longer needed.
    if (m_writeSource) {
        g_source_remove(m_writeSource);
        m_writeSource = 0;
    }
    return true;
}

int Channel::OnWritable(int, unsigned, void* selfPtr) {
    auto* self = static_cast<Channel*>(selfPtr);
    const unsigned source = self->m_writeSource;
    self->m_writeSource = 0;  // WriteQueued adds it again when the socket is still full
    if (!self->WriteQueued()) return G_SOURCE_REMOVE;
    if (self->m_writeSource) {
        // Still waiting: keep this source, drop the one just added.
        g_source_remove(self->m_writeSource);
        self->m_writeSource = source;
        return G_SOURCE_CONTINUE;
    }
    return G_SOURCE_REMOVE;
}

bool Channel::ReadAvailable() {
    char chunk[kReadChunk];
    // At most 64 KB per wakeup; the fd source polls again, so any remainder is read on the next
    // iteration.
    const ssize_t n = read(m_fd, chunk, sizeof chunk);
    if (n > 0) {
        m_reader.Feed(chunk, static_cast<size_t>(n));
        return true;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    Close();  // end of stream or a read error
    return false;
}

int Channel::OnReadable(int, unsigned, void* selfPtr) {
    auto* self = static_cast<Channel*>(selfPtr);
    if (!self->ReadAvailable()) return G_SOURCE_REMOVE;
    // Copied before dispatching, because a frame handler may destroy the channel and free
    // m_alive's owner.
    const std::shared_ptr<bool> alive = self->m_alive;
    self->DispatchFrames();
    return *alive && self->m_fd >= 0 ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

void Channel::DispatchFrames() {
    const std::shared_ptr<bool> alive = m_alive;
    Frame frame;
    for (;;) {
        const FrameReader::Result r = m_reader.Next(frame);
        if (r == FrameReader::Result::kNeedMore) return;
        if (r == FrameReader::Result::kBad) {
            g_warning("web view host: a malformed frame; the connection is closed");
            Close();
            return;
        }
        m_onFrame(frame);
        // The handler may have destroyed or closed the channel; in that case no member may be
        // read.
        if (!*alive || m_fd < 0) return;
    }
}

bool Channel::WaitFrame(Frame& frame, std::chrono::milliseconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;) {
        if (m_fd < 0) return false;
        const FrameReader::Result r = m_reader.Next(frame);
        if (r == FrameReader::Result::kFrame) {
            // Frames already read would wait for the next byte on the socket:
            // the loop dispatches them as soon as it runs again.
            if (m_reader.Pending() > 0 && !m_idleSource) {
                m_idleSource = g_idle_add(
                    +[](gpointer p) -> gboolean {
                        auto* self = static_cast<Channel*>(p);
                        self->m_idleSource = 0;
                        self->DispatchFrames();
                        return G_SOURCE_REMOVE;
                    },
                    this);
            }
            return true;
        }
        if (r == FrameReader::Result::kBad) {
            Close();
            return false;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                                 std::chrono::steady_clock::now());
        // Once the deadline has passed, the pending frame is given up; a frame may still arrive
        // later through the loop.
        if (left.count() <= 0) return false;
        // POLLOUT is asked for only while bytes wait; otherwise an always-writable socket would
        // wake poll at once.
        pollfd p{m_fd, static_cast<short>(POLLIN | (m_queue.empty() ? 0 : POLLOUT)), 0};
        const int ready = poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno != EINTR) return false;
        if (ready <= 0) continue;
        if ((p.revents & POLLOUT) && !WriteQueued()) return false;
        if ((p.revents & (POLLIN | POLLHUP | POLLERR)) && !ReadAvailable()) return false;
    }
}

}  // namespace platform::ui::webhost
