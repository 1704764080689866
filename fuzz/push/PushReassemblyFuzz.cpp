// Fuzzes the push packet reassembly and the handling of what it yields: the
// input is a received byte stream, cut into receives by its first byte; every
// packet must come out whole, and the first few are handed to the login-answer
// parser and the pushed-message reader as the receive worker would. Only the
// first few: an input of a few kilobytes can hold hundreds of empty packets,
// and decrypting each (a fresh key schedule per packet) made such inputs cost
// a hundred times more than they add.
#include "service/PushPacket.h"
#include "service/SocketOps.h"
#include "service/TaskSession.h"

#include "app/ZQValue.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {
constexpr size_t kParsedPackets = 8;

// Signed in as the account whose connection the packets come on, so that a
// pushed message is read whole.
PushLogin SignedIn()
{
    BeginTaskSession();
    gValue.mUid.Set("1001");
    return {"1001", CurrentTaskSession()};
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const PushLogin login = SignedIn();
    if (size == 0)
        return 0;
    const size_t step = 1 + data[0] % 64; // bytes per receive
    ++data;
    --size;
    PushPacketAssembler assembler;
    std::vector<std::string> packets;
    bool inStep = true;
    for (size_t pos = 0; pos < size && inStep; pos += step) {
        const size_t n = size - pos < step ? size - pos : step;
        inStep = assembler.Feed(data + pos, n, packets);
    }
    size_t total = assembler.Pending();
    size_t parsed = 0;
    for (const std::string& p : packets) {
        if (p.size() < kPushHeaderSize)
            abort();
        const size_t length = (static_cast<size_t>(static_cast<unsigned char>(p[6])) << 8) |
                              static_cast<unsigned char>(p[7]);
        if (p.size() != kPushHeaderSize + length || p[0] != 0x20 || p[1] != 0x01)
            abort();
        total += p.size();
        if (++parsed > kParsedPackets)
            continue;
        std::string answer = p.substr(kPushHeaderSize);
        PushCrypt(reinterpret_cast<unsigned char*>(answer.data()), answer.size());
        std::string reason;
        ParsePushLoginAnswer(answer, reason);
        OnPushPacket(login, static_cast<int>(p.size()), reinterpret_cast<const unsigned char*>(p.data()));
    }
    // Nothing is lost or made up while the stream stays in step.
    if (inStep && total != size)
        abort();
    return 0;
}
