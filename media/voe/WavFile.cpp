/*
 * Reads and writes 16-bit PCM WAV audio. ReadWav converts the GBK path to UTF-8, loads the whole
 * file and hands the bytes to ParseWav. ParseWav walks the RIFF chunks, needs a valid fmt chunk
 * before the data chunk, and copies out the little-endian samples. WriteWav builds the 44-byte
 * header with WavHeader and appends the samples through the same little-endian helpers.
 */
#include "media/voe/WavFile.h"

#include "platform/Text.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace voe {
namespace {

// p[3] is widened before the shift so that a top byte of 0x80 or more does not overflow a signed
// int.
uint32_t Le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }
uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
void Put32(std::vector<uint8_t>& v, uint32_t x)
{
    for (int i = 0; i < 4; ++i) v.push_back(uint8_t(x >> (8 * i)));
}
void Put16(std::vector<uint8_t>& v, uint16_t x)
{
    v.push_back(uint8_t(x));
    v.push_back(uint8_t(x >> 8));
}

} // namespace

// out may be partly filled even when the answer is false.
bool ParseWav(const uint8_t* data, size_t size, WavAudio& out)
{
    if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0) return false;
    size_t pos = 12;
    bool have_fmt = false;
    while (pos + 8 <= size) {
        const uint8_t* chunk = data + pos;
        uint32_t len = Le32(chunk + 4);
        size_t body = pos + 8;
        // Compared as len > size - body so that a huge length cannot wrap pos + len.
        if (len > size - body) {
            // A recorder that stopped early leaves a data size larger than the
            // file; take what is there.
            if (std::memcmp(chunk, "data", 4) != 0) return false;
            len = uint32_t(size - body);
        }
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (len < 16) return false;
            // fmt offsets: the format tag is at 0, the channel count at 2, the sample rate at 4
            // and the bits per sample at 14.
            uint16_t format = Le16(data + body);
            out.channels = Le16(data + body + 2);
            out.sample_rate = int(Le32(data + body + 4));
            uint16_t bits = Le16(data + body + 14);
            if (format != 1 || bits != 16 || out.channels < 1 || out.channels > 2 || out.sample_rate <= 0) return false;
            have_fmt = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!have_fmt) return false;
            // An odd trailing byte is dropped: a 7-byte data chunk yields 3 samples.
            size_t n = len / 2;
            out.samples.resize(n);
            for (size_t i = 0; i < n; ++i) out.samples[i] = int16_t(Le16(data + body + 2 * i));
            return true;
        }
        // Other chunks are skipped. Odd sizes carry a pad byte, so a 5-byte chunk whose body
        // starts at 12 puts the next chunk at 18.
        pos = body + len + (len & 1);
    }
    return false;
}

bool ReadWav(const std::string& path, WavAudio& out)
{
    std::ifstream in(platform::GbkToUtf8(path), std::ios::binary);
    if (!in) return false;
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return ParseWav(bytes.data(), bytes.size(), out);
}

std::vector<uint8_t> WavHeader(int sample_rate, int channels, uint32_t data_bytes)
{
    std::vector<uint8_t> h;
    h.insert(h.end(), {'R', 'I', 'F', 'F'});
    Put32(h, 36 + data_bytes);
    h.insert(h.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    Put32(h, 16);
    Put16(h, 1);
    Put16(h, uint16_t(channels));
    Put32(h, uint32_t(sample_rate));
    // Byte rate and block align: 8000 Hz mono gives 16000 and 2.
    Put32(h, uint32_t(sample_rate * channels * 2));
    Put16(h, uint16_t(channels * 2));
    Put16(h, 16);
    h.insert(h.end(), {'d', 'a', 't', 'a'});
    Put32(h, data_bytes);
    return h;
}

bool WriteWav(const std::string& path, const WavAudio& audio)
{
    std::ofstream out(platform::GbkToUtf8(path), std::ios::binary | std::ios::trunc);
    if (!out) return false;
    std::vector<uint8_t> bytes = WavHeader(audio.sample_rate, audio.channels, uint32_t(audio.samples.size() * 2));
    for (int16_t s : audio.samples) Put16(bytes, uint16_t(s));
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

} // namespace voe
