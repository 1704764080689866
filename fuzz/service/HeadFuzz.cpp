// Answers from the network: the HTTP head as the plain transport reads it,
// the fields and status asked of it, and the JSON answer head of every API
// request; what of an answer reaches a log line.
#include "service/Redact.h"
#include "service/SignedRequest.h"
#include "service/ZQNet.h"

#include <json/value.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    // The head, byte by byte, until its blank line or its end.
    std::string head;
    size_t used = 0;
    int state = 0;
    while (used < input.size() && state == 0)
        state = ZQNet::AppendHeadByte(head, input[used++]);
    if (state == 1) {
        for (const char* name : {"ALL", "CODE", "CONTENT-LENGTH:", "LOCATION:", ""})
            (void)ZQNet::HeaderField(head, name);
        // A name taken from the rest of the input.
        (void)ZQNet::HeaderField(head, input.substr(used, 16));
        (void)ZQNet::StatusCode(head);
        (void)ZQNet::ContentLength(head);
    }
    // The status line of a head cut anywhere.
    (void)ZQNet::StatusCode(std::string(input.substr(0, 64)));

    // The rest of the input (the whole input when no head ended) as an answer body.
    Json::Value out;
    (void)PraseJsonHead(out, state == 1 ? input.substr(used) : input);
    (void)LogHead(input, size % 64);
    return 0;
}
