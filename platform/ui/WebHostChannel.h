// One end of the socket between the program and its web view host, on the
// GLib main loop of the thread that made it: frames arrive through a
// callback as they are read (g_unix_fd_add); writes never block, what the
// socket does not take at once waits in a queue for it to drain.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/WebHostProtocol.h"

namespace platform::ui::webhost {

class Channel {
public:
    using FrameFn = std::function<void(const Frame&)>;
    // The peer closed its end, a read or write failed, or a frame was
    // malformed: the channel reads and writes no more.
    using ClosedFn = std::function<void()>;

    // Takes fd (a connected stream socket), makes it non-blocking and starts
    // reading it. The callbacks may destroy the channel.
    Channel(int fd, FrameFn onFrame, ClosedFn onClosed);
    ~Channel();
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;

    // Queues frame; dropped once the channel is closed.
    void Send(const Frame& frame);
    bool Open() const { return m_fd >= 0; }

    // For a caller that must have an answer before it returns (outside the
    // main loop): writes out the queue and reads until a frame arrives or
    // the time is up. A frame read meanwhile is returned, not dispatched.
    // False when the time ran out or the channel closed.
    bool WaitFrame(Frame& frame, std::chrono::milliseconds bound);

private:
    static int OnReadable(int fd, unsigned condition, void* self);
    static int OnWritable(int fd, unsigned condition, void* self);
    void DispatchFrames();  // every whole frame read so far
    bool ReadAvailable();  // false when the channel closed
    bool WriteQueued();    // false when the channel closed
    void Close();

    int m_fd = -1;
    unsigned m_readSource = 0;
    unsigned m_writeSource = 0;  // set while the queue waits for the socket
    unsigned m_idleSource = 0;   // set while frames read by WaitFrame wait for the loop
    std::string m_queue;         // bytes not yet written
    FrameReader m_reader;
    FrameFn m_onFrame;
    ClosedFn m_onClosed;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);  // false once destroyed
};

}  // namespace platform::ui::webhost
