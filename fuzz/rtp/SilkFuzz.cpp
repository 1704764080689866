// Fuzz target for the SILK decoder: RTP payloads of payload type 106 come
// from the network. The input is a run of payloads, each after a two-byte
// big-endian length (the high bit set: a lost packet, concealed); the first
// byte picks the output room the channel would give.
#include "media/voe/CodecRegistry.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    static const voe::CodecRegistry registry;
    voe::CodecInst inst = registry.ByPayloadType(106)->inst;
    auto dec = registry.CreateDecoder(inst);
    const size_t rooms[] = {5760, 960, 800, 480, 160, 100};
    const size_t room = rooms[data[0] % std::size(rooms)];
    size_t at = 1;
    while (at + 2 <= size) {
        size_t len = (size_t(data[at] & 0x7F) << 8) | data[at + 1];
        bool lost = data[at] & 0x80;
        at += 2;
        len = std::min(len, size - at);
        // Exactly the payload's bytes and the room given: a sanitizer build sees any step past either.
        std::vector<uint8_t> payload(data + at, data + at + len);
        std::vector<int16_t> out(room);
        if (lost) {
            dec->Conceal(out.data(), out.size());
        } else {
            int n = dec->Decode(payload.data(), payload.size(), out.data(), out.size());
            if (n > int(room)) __builtin_trap();
        }
        at += len;
    }
    return 0;
}
