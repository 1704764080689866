// WAV headers the player accepts and refuses, every length checked.
#include "platform/SoundPlay.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Appends v little-endian, lowest byte first: 16 becomes 10 00 00 00 in hex.
void Put32(std::string& s, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        s += static_cast<char>(v >> (8 * i) & 0xFF);
}
void Put16(std::string& s, uint16_t v)
{
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>(v >> 8);
}

// Builds a RIFF/WAVE file field by field; the defaults make a valid 16-bit mono PCM file at 8000
// Hz with 8 data bytes, and each field can be altered to plant one fault.
struct Wav {
    uint16_t format = 1, channels = 1, bits = 16;
    uint32_t rate = 8000;
    std::string pcm = std::string(8, '\1');
    std::string before;            // chunks placed before "fmt "
    int dataLengthDelta = 0;       // a data length that lies
    bool withFormat = true;

    std::string Bytes() const
    {
        std::string body = "WAVE" + before;
        if (withFormat) {
            body += "fmt ";
            Put32(body, 16);
            Put16(body, format);
            Put16(body, channels);
            Put32(body, rate);
            // Byte rate and block align follow from the fields: by default 8000 * 1 * 16 / 8 =
            // 16000 bytes a second and 2 bytes a frame.
            Put32(body, rate * channels * bits / 8);
            Put16(body, static_cast<uint16_t>(channels * bits / 8));
            Put16(body, bits);
        }
        body += "data";
        Put32(body, static_cast<uint32_t>(pcm.size() + dataLengthDelta));
        body += pcm;
        std::string out = "RIFF";
        // The RIFF length covers everything after itself, starting with WAVE.
        Put32(out, static_cast<uint32_t>(body.size()));
        return out + body;
    }
};

bool Parse(const std::string& bytes, platform::WavSound* out)
{
    return platform::ParseWav(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), out);
}

} // namespace

TEST(SoundPlay, ReadsPcmAndSkipsOtherChunksWithTheirPadding)
{
    Wav w;
    // The parser must skip the 3 chunk bytes plus the pad, 4 in all, to reach fmt.
    w.before = std::string("LIST") + std::string("\3\0\0\0", 4) + "abc" + '\0';  // odd length, one pad byte
    w.channels = 2;
    w.pcm = std::string(10, '\2');  // two whole stereo frames and half of one
    platform::WavSound s;
    ASSERT_TRUE(Parse(w.Bytes(), &s));
    EXPECT_EQ(s.rate, 8000);
    EXPECT_EQ(s.channels, 2);
    // A 16-bit stereo frame is 2 * 2 = 4 bytes, so 10 data bytes hold 2 frames, 8 bytes.
    EXPECT_EQ(s.bytes, 8u) << "only whole frames play";
}

TEST(SoundPlay, RefusesWhatItCannotPlayOrWhatLiesAboutItsLength)
{
    struct Case {
        const char* what;
        Wav wav;
    } cases[] = {
        {"compressed format", [] { Wav w; w.format = 6; return w; }()},
        {"8-bit samples", [] { Wav w; w.bits = 8; return w; }()},
        {"six channels", [] { Wav w; w.channels = 6; return w; }()},
        {"no rate", [] { Wav w; w.rate = 0; return w; }()},
        {"data before any format", [] { Wav w; w.withFormat = false; return w; }()},
        {"data longer than the file", [] { Wav w; w.dataLengthDelta = 1; return w; }()},
    };
    for (const auto& c : cases) {
        platform::WavSound s;
        EXPECT_FALSE(Parse(c.wav.Bytes(), &s)) << c.what;
    }
    platform::WavSound s;
    const std::string good = Wav().Bytes();
    // Every proper prefix of a valid file, from empty to one byte short, is refused.
    for (size_t cut = 0; cut < good.size(); ++cut)
        EXPECT_FALSE(Parse(good.substr(0, cut), &s)) << "cut at " << cut;
    EXPECT_FALSE(platform::ParseWav(nullptr, 0, &s));
    // A bare RIFF tag is no sound, and playing it reports -1.
    EXPECT_EQ(platform::PlaySoundAsync(reinterpret_cast<const unsigned char*>("RIFF"), 4), -1);
}
