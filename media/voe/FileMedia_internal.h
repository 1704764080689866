// File playing and recording for the engine: WAV and raw PCM at 8 or
// 16 kHz, converted to and from the engine's 8 kHz frames.
#pragma once

#include "media/voe/VoiceTypes.h"

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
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

// Records into a file without the caller ever waiting for the disk: the
// samples are queued and a writer thread of the recorder's own puts them in
// the file, so the 10 ms frame path (which sends the call's audio) goes on
// while a loaded disk holds a write back.
//
// Threads: Write/WriteRaw from one caller thread at a time (the frame path);
// the writer thread lives from Create to Close, which drains the queue,
// completes the WAV header and joins it.
class FileRecorder {
public:
    // rate 8000 or 16000; wav: write a WAV header (completed on Close).
    // Opens the file on the caller's thread; null when it cannot be created.
    static std::unique_ptr<FileRecorder> Create(const std::string& path_gbk, int rate, bool wav, int max_bytes);
    ~FileRecorder();
    // Queues one 10 ms frame of 8 kHz samples, converted to the file's rate.
    bool Write(const int16_t* frame);
    // Queues samples already at the file's rate. False when they would pass
    // the size limit or an earlier write to the file failed.
    bool WriteRaw(const int16_t* samples, size_t count);
    // Writes what is queued, completes the header and closes the file.
    // False when anything could not be written.
    bool Close();

private:
    FileRecorder() = default;
    void WriterLoop(std::stop_token stop);
    bool WriteToFile(const std::vector<int16_t>& samples);  // writer thread only

    std::FILE* m_file = nullptr;
    int m_rate = 8000;       // Hz
    bool m_wav = false;
    long m_maxBytes = -1;    // bytes of audio, -1 unlimited
    uint64_t m_queued = 0;   // bytes of audio accepted (caller's thread)
    int16_t m_last = 0;      // last 8 kHz sample, for interpolation (caller's thread)

    std::mutex m_lock;                  // m_pending, m_failed
    std::condition_variable_any m_wake; // samples queued, or closing
    std::vector<int16_t> m_pending;     // samples not yet handed to the file
    bool m_failed = false;              // a write to the file failed
    uint32_t m_written = 0;             // bytes of audio in the file (writer thread, then Close)
    std::jthread m_writer;              // declared last: joined before the rest goes
};

// Reads a raw 16-bit file whole (GBK path); false when it cannot be read.
bool ReadRawPcm(const std::string& path_gbk, std::vector<int16_t>& out);

} // namespace voe
