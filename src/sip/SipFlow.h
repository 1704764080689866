// The flow buffer: a short record of the SIP messages sent and received for
// the current registration or call, handed with every failure to the log.
// 3000 bytes; a record that would reach byte 2995 is written from the start
// (older text after it stays until overwritten), so the buffer always ends in
// zeros. One lock serialises appends, resets and reads from every thread.
#pragma once

#include <cstddef>
#include <mutex>
#include <string>

struct osip_message;

constexpr size_t kFlowBufferSize = 3000;   // bytes
constexpr size_t kFlowBufferLimit = 2995;  // bytes: a record reaching this wraps to the start
constexpr size_t kFlowRecordMax = 511;     // bytes: longest record

class SipFlowBuffer {
public:
    void Reset();
    void Append(const char* text, size_t length);
    std::string Text() const;  // from the start up to the first zero byte

private:
    mutable std::mutex m_lock;
    char m_buffer[kFlowBufferSize] = {};
    size_t m_position = 0;  // bytes from the start
};

// The process's flow buffer.
SipFlowBuffer& SipFlowBufferInstance();
void flow_buffer_append(const char* text, size_t length);
void flow_buffer_reset();

// Flow records ("(S)...->", "(R)...->") of a message sent or received.
std::string SipFlowRecordSent(const osip_message* message);
std::string SipFlowRecordReceived(const osip_message* message);
// Failure record of the event sink: "(E)" code, a blank and the text.
std::string SipFlowRecordFailure(int code, const std::string& text);
