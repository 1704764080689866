// File playing and recording for the engine: WAV and raw PCM at 8 or
// 16 kHz, converted to and from the engine's 8 kHz frames.
#pragma once

#include "media/voe/VoiceTypes.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace voe {

class FilePlayer {
public:
    // format: 1 WAV, 7 raw 16 kHz, 8 raw 8 kHz. Null when unreadable.
    static std::unique_ptr<FilePlayer> Open(const std::string& path_gbk, int format, bool loop, float scale);
    // Fills one 10 ms frame; false once the file has ended (not looping).
    bool Read(int16_t* frame);

private:
    std::vector<int16_t> m_samples; // 8 kHz
    size_t m_pos = 0;
    bool m_loop = false;
};

class FileRecorder {
public:
    // rate 8000 or 16000; wav: write a WAV header (completed on Close).
    static std::unique_ptr<FileRecorder> Create(const std::string& path_gbk, int rate, bool wav, int max_bytes);
    ~FileRecorder();
    // Writes one 10 ms frame of 8 kHz samples, converted to the file's rate.
    bool Write(const int16_t* frame);
    // Writes samples already at the file's rate.
    bool WriteRaw(const int16_t* samples, size_t count);
    void Close();

private:
    std::FILE* m_file = nullptr;
    int m_rate = 8000;       // Hz
    bool m_wav = false;
    long m_maxBytes = -1;    // bytes of audio, -1 unlimited
    uint32_t m_written = 0;  // bytes of audio
    int16_t m_last = 0;      // last 8 kHz sample, for interpolation
};

// Reads a raw 16-bit file whole (GBK path); false when it cannot be read.
bool ReadRawPcm(const std::string& path_gbk, std::vector<int16_t>& out);

} // namespace voe
