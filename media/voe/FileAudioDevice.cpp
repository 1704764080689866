/*
 * Stands in for an audio device, with the caller as its clock instead of a thread. Init loads the
 * captured samples from a WAV file, and Start and Stop set the sink. Each Pump frame copies the
 * next input into the sink's capture buffer, calls OnFrame and appends what was played to
 * m_played. Terminate writes m_played to the output WAV. All state is kept under m_lock, which is
 * released around OnFrame.
 */
#include "media/voe/FileAudioDevice.h"

#include "media/voe/VoiceTypes.h"
#include "media/voe/WavFile.h"

#include <algorithm>

namespace voe {

FileAudioDevice::FileAudioDevice(std::string input_wav, std::string output_wav)
    : m_inputPath(std::move(input_wav)), m_outputPath(std::move(output_wav))
{
}

FileAudioDevice::~FileAudioDevice() { Terminate(); }

void FileAudioDevice::SetInputSamples(std::vector<int16_t> samples)
{
    std::lock_guard lock(m_lock);
    m_input = std::move(samples);
    m_inputPos = 0;
}

std::vector<int16_t> FileAudioDevice::PlayedSamples() const
{
    std::lock_guard lock(m_lock);
    return m_played;
}

int FileAudioDevice::Init()
{
    std::lock_guard lock(m_lock);
    if (!m_inputPath.empty()) {
        WavAudio wav;
        // Answers 2 when the file cannot be read or is not mono at kSampleRateHz, and m_input is
        // then left as it was.
        if (!ReadWav(m_inputPath, wav) || wav.sample_rate != kSampleRateHz || wav.channels != 1) return 2;
        m_input = std::move(wav.samples);
        m_inputPos = 0;
    }
    m_initialised = true;
    return 0;
}

void FileAudioDevice::Terminate()
{
    // Clearing the sink first makes a running Pump end at its next frame. The output is written
    // only once, because m_initialised is cleared afterwards.
    Stop();
    std::lock_guard lock(m_lock);
    if (m_initialised) FlushOutput();
    m_initialised = false;
}

void FileAudioDevice::FlushOutput()
{
    if (m_outputPath.empty()) return;
    WavAudio wav{kSampleRateHz, 1, m_played};
    WriteWav(m_outputPath, wav);
}

std::string FileAudioDevice::RecordingDeviceName(int index) const { return index == 0 ? "file input" : ""; }
std::string FileAudioDevice::PlayoutDeviceName(int index) const { return index == 0 ? "file output" : ""; }
int FileAudioDevice::SelectRecordingDevice(int index) { return index == 0 || index == -1 ? 0 : -1; }
int FileAudioDevice::SelectPlayoutDevice(int index) { return index == 0 || index == -1 ? 0 : -1; }

int FileAudioDevice::Start(AudioSink* sink)
{
    std::lock_guard lock(m_lock);
    m_sink = sink;
    return 0;
}

void FileAudioDevice::Stop()
{
    std::lock_guard lock(m_lock);
    m_sink = nullptr;
}

int FileAudioDevice::Pump(int frames)
{
    int run = 0;
    for (; run < frames; ++run) {
        int16_t captured[kFrameSamples] = {};
        int16_t played[kFrameSamples] = {};
        AudioSink* sink;
        {
            std::lock_guard lock(m_lock);
            sink = m_sink;
            if (!sink) break;
            // When fewer samples than a frame remain, n is the remainder and the rest of captured
            // stays zero. Past the end, the inner min keeps the subtraction from wrapping, so n is
            // 0 and the frame is silence.
            size_t n = std::min<size_t>(kFrameSamples, m_input.size() - std::min(m_inputPos, m_input.size()));
            std::copy_n(m_input.begin() + std::ptrdiff_t(m_inputPos), n, captured);
            m_inputPos += n;
        }
        // The sink runs without our lock: Stop from inside the sink must not deadlock.
        sink->OnFrame(captured, played);
        std::lock_guard lock(m_lock);
        m_played.insert(m_played.end(), played, played + kFrameSamples);
    }
    return run;
}

} // namespace voe
