// Reading and writing 16-bit PCM WAV files with the canonical 44-byte header.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace voe {

struct WavAudio {
    int sample_rate = 0;          // Hz
    int channels = 0;             // 1 or 2
    std::vector<int16_t> samples; // interleaved
};

// Reads a PCM 16-bit WAV file (GBK path). Chunks are walked with their
// sizes checked against the file; answers false for anything else.
bool ReadWav(const std::string& path, WavAudio& out);
bool ParseWav(const uint8_t* data, size_t size, WavAudio& out);
// Writes a mono or stereo 16-bit WAV file (GBK path).
bool WriteWav(const std::string& path, const WavAudio& audio);
// The 44-byte header for data_bytes of 16-bit PCM.
std::vector<uint8_t> WavHeader(int sample_rate, int channels, uint32_t data_bytes);

} // namespace voe
