// silk_packets: SILK at 8 kHz over the SDK, as a filter.
//   silk_packets encode [samples-a-packet [bit/s]]  s16le PCM in, packets out
//   silk_packets decode                             packets in, s16le PCM out
// A packet on the pipe is a two-byte big-endian length and the payload; a
// length with the high bit set (and no payload) stands for a lost packet,
// which the decoder conceals (20 ms).
#include <SKP_Silk_SDK_API.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

bool ReadAll(void* to, size_t n)
{
    return n == 0 || std::fread(to, 1, n, stdin) == n;
}

void WritePacket(const uint8_t* p, int n)
{
    uint8_t head[2] = {uint8_t(n >> 8), uint8_t(n)};
    std::fwrite(head, 1, 2, stdout);
    std::fwrite(p, 1, size_t(n), stdout);
}

int Encode(int packet, int bitrate)
{
    SKP_int32 size = 0;
    SKP_Silk_SDK_Get_Encoder_Size(&size);
    std::vector<uint8_t> state(static_cast<size_t>(size));
    SKP_SILK_SDK_EncControlStruct control{};
    if (SKP_Silk_SDK_InitEncoder(state.data(), &control) != 0) return 1;
    control.API_sampleRate = 8000;
    control.maxInternalSampleRate = 8000;
    control.packetSize = packet;
    control.bitRate = bitrate;
    control.packetLossPercentage = 0;
    control.complexity = 0;
    control.useInBandFEC = 0;
    control.useDTX = 0;
    std::vector<int16_t> pcm(static_cast<size_t>(packet));
    while (ReadAll(pcm.data(), pcm.size() * 2)) {
        uint8_t out[4096];
        SKP_int16 n = sizeof out;
        if (SKP_Silk_SDK_Encode(state.data(), &control, pcm.data(), packet, out, &n) != 0) return 1;
        WritePacket(out, n);
    }
    return 0;
}

int Decode()
{
    SKP_int32 size = 0;
    SKP_Silk_SDK_Get_Decoder_Size(&size);
    std::vector<uint8_t> state(static_cast<size_t>(size));
    if (SKP_Silk_SDK_InitDecoder(state.data()) != 0) return 1;
    SKP_SILK_SDK_DecControlStruct control{};
    control.API_sampleRate = 8000;
    uint8_t head[2];
    std::vector<uint8_t> payload;
    while (ReadAll(head, 2)) {
        bool lost = head[0] & 0x80;
        size_t len = lost ? 0 : (size_t(head[0]) << 8 | head[1]);
        payload.resize(len);
        if (!ReadAll(payload.data(), len)) break;
        int frames = 0;
        do {
            int16_t out[960]; // a frame at the SDK's highest rate
            SKP_int16 n = 960;
            SKP_Silk_SDK_Decode(state.data(), &control, lost || len == 0, payload.data(), SKP_int(len), out, &n);
            if (n > 0) std::fwrite(out, 2, size_t(n), stdout);
        } while (!lost && control.moreInternalDecoderFrames && ++frames < 5);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "encode") == 0) {
        int packet = argc >= 3 ? std::atoi(argv[2]) : 160;
        int bitrate = argc >= 4 ? std::atoi(argv[3]) : 16000;
        if (packet <= 0 || packet % 160 != 0 || packet > 800) {
            std::fprintf(stderr, "silk_packets: a packet is 160 to 800 samples, in steps of 160\n");
            return 2;
        }
        return Encode(packet, bitrate);
    }
    if (argc == 2 && std::strcmp(argv[1], "decode") == 0) return Decode();
    std::fprintf(stderr, "usage: silk_packets encode [samples-a-packet [bit/s]] | silk_packets decode\n");
    return 2;
}
