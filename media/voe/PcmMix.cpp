#include "media/voe/PcmMix_internal.h"

#include "media/voe/VoiceTypes.h"
#include "media/voe/WavFile.h"
#include "platform/Text.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>

namespace voe {
namespace {

constexpr int kMixRateHz = 16000;
constexpr size_t kFrame = 160;            // samples in 10 ms at 16 kHz
constexpr size_t kBlock = kFrame * 32;    // samples read and written at a time (320 ms)
// A WAV file counts its data in 32 bits, header included.
constexpr uint64_t kMostDataBytes = 0xFFFFFFFFull - 36;

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

File OpenFile(const std::string& path_gbk, const char* mode)
{
    return File(std::fopen(platform::GbkToUtf8(path_gbk).c_str(), mode));
}

// Up to kBlock samples of a little-endian 16-bit file; fewer only at its end.
size_t ReadBlock(std::FILE* f, int16_t* out)
{
    uint8_t bytes[kBlock * 2];
    size_t n = std::fread(bytes, 1, sizeof bytes, f) / 2;
    for (size_t i = 0; i < n; ++i) out[i] = int16_t(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    return n;
}

bool WriteBlock(std::FILE* f, const int16_t* samples, size_t count)
{
    uint8_t bytes[kBlock * 2];
    for (size_t i = 0; i < count; ++i) {
        bytes[2 * i] = uint8_t(samples[i]);
        bytes[2 * i + 1] = uint8_t(uint16_t(samples[i]) >> 8);
    }
    return std::fwrite(bytes, 1, count * 2, f) == count * 2;
}

bool WriteHeader(std::FILE* f, uint64_t data_bytes)
{
    auto h = WavHeader(kMixRateHz, 1, uint32_t(data_bytes));
    return std::fseek(f, 0, SEEK_SET) == 0 && std::fwrite(h.data(), 1, h.size(), f) == h.size();
}

} // namespace

PcmMixResult MixRawPcmToWav(const std::string& first_gbk, const std::string& second_gbk, const std::string& output_gbk)
{
    File first = OpenFile(first_gbk, "rb");
    File second = first ? OpenFile(second_gbk, "rb") : nullptr;
    if (!first || !second) return PcmMixResult::kInputUnreadable;
    File out = OpenFile(output_gbk, "wb");
    if (!out) return PcmMixResult::kOutputUnwritable;

    bool ok = WriteHeader(out.get(), 0);
    uint64_t written = 0; // bytes of audio
    int16_t a[kBlock], b[kBlock], mixed[kBlock];
    for (bool more = ok; more;) {
        size_t na = ReadBlock(first.get(), a);
        size_t nb = ReadBlock(second.get(), b);
        // Either input at its end ends the output, after the frames both still hold.
        more = na == kBlock && nb == kBlock;
        size_t n = std::min(na, nb) / kFrame * kFrame;
        if (written + n * 2 > kMostDataBytes) {
            ok = false;
            break;
        }
        for (size_t i = 0; i < n; ++i) mixed[i] = int16_t(std::clamp(a[i] + b[i], -32768, 32767));
        if (n > 0 && !WriteBlock(out.get(), mixed, n)) {
            ok = false;
            break;
        }
        written += n * 2;
    }
    if (std::ferror(first.get()) || std::ferror(second.get())) ok = false;
    if (!WriteHeader(out.get(), written)) ok = false;
    if (std::fclose(out.release()) != 0) ok = false;
    return ok ? PcmMixResult::kOk : PcmMixResult::kWriteFailed;
}

} // namespace voe
