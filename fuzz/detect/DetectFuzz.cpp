// Probe answers (any bytes from the network) and status texts (the server's
// reason phrases): first byte picks the code, the rest is the text.
#include "src/sip/SipProbe.h"
#include "src/sip/ZuvStatus.h"

#include <arpa/inet.h>

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    sockaddr_in from{};
    from.sin_family = AF_INET;
    from.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    from.sin_port = htons(5060);
    const char* text = reinterpret_cast<const char*>(data);
    bool echo = SipProbeIsEcho(text, size, from, "127.0.0.1", 5060);
    std::string s(text, size);
    if (echo && s.rfind(SipProbeText("127.0.0.1", 5060), 0) != 0)
        __builtin_trap();

    static const int kCodes[] = {0, 101, 180, 183, 200, 403, 408, 480, 486, 487, 502, 503, 550, 551, 603};
    int code = size ? kCodes[data[0] % (sizeof kCodes / sizeof kCodes[0])] : 0;
    ZuvEvent e;
    bool connected = false;
    if (ZuvMapStatus(s, code, &e, &connected)) {
        if (e.text.size() > kZuvEventTextMax)
            __builtin_trap();
        int state = data[0] % 5;
        ZuvSinkStep(e, &state);
    }
    return 0;
}
