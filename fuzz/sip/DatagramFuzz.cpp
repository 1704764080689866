// Fuzz target: the received-datagram decoder, then the SDP reader on what it gives.
#include "src/sip/SipSdp.h"
#include "src/sip/sip_datagram.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<unsigned char> buf(data, data + size);
    buf.push_back(0);
    size_t len = size;
    bool framed = false;
    int rc = sip_datagram_decode(&len, &framed, buf.data());
    if (rc == 0 && len > size)
        __builtin_trap();
    if (rc == 0) {
        MediaDescription md;
        SdpRead(std::string(reinterpret_cast<char*>(buf.data()), len), &md);
    }
    // Encoding what was decoded must fit or be refused, never overrun.
    unsigned char out[kSipSendBufferSize];
    size_t outLen = 0;
    if (sip_datagram_encode(len, reinterpret_cast<char*>(buf.data()), out, sizeof out, &outLen) == 0 &&
        outLen != len + 14)
        __builtin_trap();
    return 0;
}
