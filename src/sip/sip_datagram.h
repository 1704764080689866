// The datagram framing that the operator's SIP servers speak over UDP: a
// 13-byte header (01 02 01 01 01, six zero bytes, the message length
// big-endian), the SIP message scrambled with RC4 under those 13 bytes as key,
// then one zero byte. Keep-alives ("jaK" and a zero) travel unframed.
#pragma once

#include <cstddef>

constexpr size_t kSipFrameHeaderSize = 13;     // bytes before the scrambled message
constexpr size_t kSipSendBufferSize = 2048;    // bytes: the transport's fixed send buffer
constexpr size_t kSipMaxFramedMessage = 2033;  // bytes: longest message the send buffer holds
constexpr size_t kSipMaxDecodeSize = 1430;     // bytes: longer datagrams are never descrambled
constexpr unsigned char kSipKeepAlive[4] = {0x6A, 0x61, 0x4B, 0x00};

// Frames a message of `length` bytes into `out` (capacity `outCapacity` bytes):
// header, scrambled message, the trailing zero byte and a terminator after it.
// Sets *outLength to length + 14. Returns 0, or -1 (nothing written past the
// buffer) when an argument is missing or the frame and its terminator do not fit.
int sip_datagram_encode(size_t length, const char* message, unsigned char* out, size_t outCapacity,
                        size_t* outLength);

// Unframes a received datagram in place. *length is the datagram size on
// entry; buffer must hold at least *length + 1 bytes (room for a terminator).
// Returns -1 for a zero length or no buffer, 1 for a datagram that is too long
// or whose length field is larger than its payload (left unchanged), and 0
// otherwise: a framed datagram is descrambled to the start of the buffer,
// zero-terminated, *wasFramed set and *length set to the message length; an
// unframed one is left as it is.
int sip_datagram_decode(size_t* length, bool* wasFramed, unsigned char* buffer);
