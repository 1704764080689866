// What the SIP user agent needs from its datagram transport. The UA's thread
// waits on Fd(), calls Read() when it is readable and Send() for every message
// it puts on the wire; the transport may frame, log or trace as it likes.
// Every call comes from the UA's thread (or its owner before the thread runs).
#pragma once

#include <cstddef>
#include <string>

class UaTransport {
public:
    virtual ~UaTransport() = default;
    // Opens the socket on `port` (0: the system chooses). 0 or a negative code.
    virtual int Open(int port) = 0;
    virtual void Close() = 0;
    // The descriptor to wait on; -1 while closed (a failed read may reopen it).
    virtual int Fd() const = 0;
    virtual int LocalPort() const = 0;
    // Puts one SIP message (text, `length` bytes) on the wire to host:port (numeric IPv4).
    // 0, or a negative code when it could not be sent.
    virtual int Send(const char* message, size_t length, const std::string& host, int port) = 0;
    // Reads one datagram. 1: a message is in *text (unframed), with its sender;
    // 0: nothing to hand on (dropped, or nothing waiting); -1: error.
    virtual int Read(std::string* text, std::string* fromHost, int* fromPort) = 0;
    // Sends the keep-alive to every address the transport keeps them for.
    virtual void KeepAlive() = 0;
};
