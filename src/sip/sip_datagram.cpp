/*
 * Frames outgoing SIP messages for the servers' UDP transport and unframes incoming ones in place,
 * using the 13-byte header both as framing and as the RC4 key.
 */
#include "src/sip/sip_datagram.h"

#include "store/rc4.h"

#include <cstring>

int sip_datagram_encode(size_t length, const char* message, unsigned char* out, size_t outCapacity,
                        size_t* outLength)
{
    if (!message || !out || !outLength)
        return -1;
    // Header, message, trailing zero byte and a terminator after it must fit;
    // the length field has 16 bits.
    if (length > 0xFFFF || length + kSipFrameHeaderSize + 2 > outCapacity)
        return -1;
    // Bytes 11 and 12 carry the length big-endian: a 300-byte message gives 0x01, 0x2C.
    unsigned char header[kSipFrameHeaderSize] = {0x01, 0x02, 0x01, 0x01, 0x01, 0, 0, 0, 0, 0, 0,
                                                 static_cast<unsigned char>(length >> 8),
                                                 static_cast<unsigned char>(length & 0xFF)};
    std::memcpy(out, header, kSipFrameHeaderSize);
    std::memcpy(out + kSipFrameHeaderSize, message, length);
    rc4_crypt(header, out + kSipFrameHeaderSize, length, kSipFrameHeaderSize);
    out[kSipFrameHeaderSize + length] = 0;
    // This second zero is written but not counted, so *outLength is length + 14. That is why the
    // capacity check asks for two bytes past the message.
    out[kSipFrameHeaderSize + length + 1] = 0;
    *outLength = length + kSipFrameHeaderSize + 1;
    return 0;
}

int sip_datagram_decode(size_t* length, bool* wasFramed, unsigned char* buffer)
{
    if (!length || *length == 0 || !buffer)
        return -1;
    // This is checked before the header, so an oversized datagram returns 1 even when it is
    // unframed.
    if (*length > kSipMaxDecodeSize)
        return 1;
    // Byte 4 is not compared: the servers vary it.
    if (*length < kSipFrameHeaderSize || buffer[0] != 0x01 || buffer[1] != 0x02 || buffer[2] != 0x01 ||
        buffer[3] != 0x01)
        return 0;
    size_t messageLength = (static_cast<size_t>(buffer[11]) << 8) | buffer[12];
    // A datagram of 113 bytes may claim at most 100 message bytes; a larger claim would read past
    // what arrived.
    if (messageLength > *length - kSipFrameHeaderSize)
        return 1;
    unsigned char key[kSipFrameHeaderSize];
    // The key is saved before memmove overwrites the header. The regions overlap, which is why
    // memcpy is not used.
    std::memcpy(key, buffer, kSipFrameHeaderSize);
    std::memmove(buffer, buffer + kSipFrameHeaderSize, messageLength);
    rc4_crypt(key, buffer, messageLength, kSipFrameHeaderSize);
    buffer[messageLength] = 0;
    if (wasFramed)
        *wasFramed = true;
    *length = messageLength;
    return 0;
}
