/*
 * Loads audio files as 8 kHz mono samples for playback and writes recordings at 8 or 16 kHz.
 * FilePlayer::Open decodes and resamples the whole file at once, and Read hands it out one frame
 * at a time. FileRecorder queues the caller's samples in WriteRaw, and a writer thread drains the
 * queue to the file. Close stops that thread before patching the WAV header with the number of
 * bytes written.
 */
#include "media/voe/FileMedia_internal.h"

#include "media/voe/WavFile.h"
#include "platform/Text.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

namespace voe {

bool ReadRawPcm(const std::string& path_gbk, std::vector<int16_t>& out)
{
    std::ifstream in(platform::GbkToUtf8(path_gbk), std::ios::binary);
    if (!in) return false;
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Samples are read as little-endian byte pairs, and an odd last byte is dropped.
    out.resize(bytes.size() / 2);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = int16_t(uint8_t(bytes[2 * i]) | (uint8_t(bytes[2 * i + 1]) << 8));
    return true;
}

namespace {

// 16 kHz to 8 kHz: a short low-pass (1/4, 1/2, 1/4) and every second sample.
std::vector<int16_t> Downsample(const std::vector<int16_t>& in)
{
    std::vector<int16_t> out(in.size() / 2);
    for (size_t i = 0; i < out.size(); ++i) {
        // The first output has no earlier sample, so in[0] takes its place. Example: in {4, 8, 12,
        // 16} gives (4+8+8)/4 = 5 and (8+24+16)/4 = 12.
        int a = i ? in[2 * i - 1] : in[0];
        int b = in[2 * i];
        int c = in[2 * i + 1];
        out[i] = int16_t((a + 2 * b + c) / 4);
    }
    return out;
}

} // namespace

std::unique_ptr<FilePlayer> FilePlayer::Open(const std::string& path_gbk, int format, bool loop, float scale)
{
    auto p = std::unique_ptr<FilePlayer>(new FilePlayer);
    p->m_loop = loop;
    if (format == 1) {
        WavAudio wav;
        if (!ReadWav(path_gbk, wav)) return nullptr;
        if (wav.channels == 2) {
            std::vector<int16_t> mono(wav.samples.size() / 2);
            // Stereo is averaged to mono in int before narrowing, so the sum cannot overflow.
            for (size_t i = 0; i < mono.size(); ++i) mono[i] = int16_t((wav.samples[2 * i] + wav.samples[2 * i + 1]) / 2);
            wav.samples.swap(mono);
        }
        if (wav.sample_rate == 16000) p->m_samples = Downsample(wav.samples);
        else if (wav.sample_rate == 8000) p->m_samples = std::move(wav.samples);
        else return nullptr;
    } else if (format == 7 || format == 8) {
        std::vector<int16_t> raw;
        if (!ReadRawPcm(path_gbk, raw)) return nullptr;
        // Format 7 is halved in rate like a 16 kHz file and format 8 is kept as it is. Any other
        // format answers null.
        p->m_samples = format == 7 ? Downsample(raw) : std::move(raw);
    } else {
        return nullptr;
    }
    if (scale != 1.0f)
        for (auto& s : p->m_samples) s = int16_t(std::clamp(std::lround(s * double(scale)), -32768L, 32767L));
    return p;
}

bool FilePlayer::Read(int16_t* frame)
{
    for (int i = 0; i < kFrameSamples; ++i) {
        if (m_pos >= m_samples.size()) {
            if (!m_loop || m_samples.empty()) {
                std::fill(frame + i, frame + kFrameSamples, int16_t(0));
                // A file that ends mid-frame fills the rest with zeros and still answers true.
                // False comes only when no sample was read, which is always the case for an empty
                // file.
                return i > 0;
            }
            m_pos = 0;
        }
        frame[i] = m_samples[m_pos++];
    }
    return true;
}

std::unique_ptr<FileRecorder> FileRecorder::Create(const std::string& path_gbk, int rate, bool wav, int max_bytes)
{
    std::FILE* f = std::fopen(platform::GbkToUtf8(path_gbk).c_str(), "wb");
    if (!f) return nullptr;
    auto r = std::unique_ptr<FileRecorder>(new FileRecorder);
    r->m_file = f;
    r->m_rate = rate;
    r->m_wav = wav;
    r->m_maxBytes = max_bytes;
    if (wav) {
        auto h = WavHeader(rate, 1, 0);
        // A failed header write marks the recorder failed, so every later WriteRaw is refused.
        if (std::fwrite(h.data(), 1, h.size(), f) != h.size()) r->m_failed = true;
    }
    r->m_writer = std::jthread([p = r.get()](std::stop_token stop) { p->WriterLoop(stop); });
    return r;
}

FileRecorder::~FileRecorder() { Close(); }

bool FileRecorder::WriteRaw(const int16_t* samples, size_t count)
{
    if (!m_file) return false;
    // A negative limit means there is none. The limit counts bytes queued, whether written yet or
    // not, and a block that would pass it is refused whole.
    if (m_maxBytes >= 0 && m_queued + count * 2 > uint64_t(m_maxBytes)) return false;
    {
        std::lock_guard lock(m_lock);
        if (m_failed) return false;
        m_pending.insert(m_pending.end(), samples, samples + count);
    }
    m_queued += count * 2;
    m_wake.notify_one();
    return true;
}

bool FileRecorder::Write(const int16_t* frame)
{
    if (m_rate == 8000) return WriteRaw(frame, kFrameSamples);
    // 8 kHz to 16 kHz by linear interpolation.
    int16_t up[kFrameSamples * 2];
    for (int i = 0; i < kFrameSamples; ++i) {
        // m_last carries over from the previous frame, so the first sample interpolates across the
        // frame edge: a last sample of 100 and frame[0] of 200 give 150, 200.
        up[2 * i] = int16_t((m_last + frame[i]) / 2);
        up[2 * i + 1] = frame[i];
        m_last = frame[i];
    }
    return WriteRaw(up, kFrameSamples * 2);
}

// Takes whatever is queued and writes it outside the lock; a stop ends the
// loop only once the queue is empty.
void FileRecorder::WriterLoop(std::stop_token stop)
{
    std::vector<int16_t> batch;
    for (;;) {
        {
            std::unique_lock lock(m_lock);
            m_wake.wait(lock, stop, [this] { return !m_pending.empty(); });
            if (m_pending.empty()) return;  // stopped with nothing left
            batch.swap(m_pending);
        }
        bool ok = WriteToFile(batch);
        batch.clear();
        if (!ok) {
            std::lock_guard lock(m_lock);
            // After a failed write the queue is dropped, and m_failed makes all later WriteRaw
            // calls fail.
            m_failed = true;
            m_pending.clear();
        }
    }
}

bool FileRecorder::WriteToFile(const std::vector<int16_t>& samples)
{
    uint8_t buf[4096];
    size_t done = 0;
    while (done < samples.size()) {
        // The 4096-byte buffer holds 2048 samples, each written low byte first.
        size_t n = std::min(samples.size() - done, sizeof buf / 2);
        for (size_t i = 0; i < n; ++i) {
            buf[2 * i] = uint8_t(samples[done + i]);
            buf[2 * i + 1] = uint8_t(uint16_t(samples[done + i]) >> 8);
        }
        if (std::fwrite(buf, 1, n * 2, m_file) != n * 2) return false;
        m_written += uint32_t(n * 2);
        done += n;
    }
    return true;
}

bool FileRecorder::Close()
{
    if (!m_file) return false;
    // The writer is joined first, so every queued sample is written and m_written is final before
    // the header is rewritten with it.
    if (m_writer.joinable()) {
        m_writer.request_stop();
        m_writer.join();
    }
    bool ok = !m_failed;
    if (m_wav) {
        auto h = WavHeader(m_rate, 1, m_written);
        if (std::fseek(m_file, 0, SEEK_SET) != 0 || std::fwrite(h.data(), 1, h.size(), m_file) != h.size()) ok = false;
    }
    if (std::fclose(m_file) != 0) ok = false;
    m_file = nullptr;
    return ok;
}

} // namespace voe
