// A device that reads its microphone from a WAV file and writes its
// speaker to another, for tests. It owns no thread: the test is its clock
// and calls Pump to run a number of 10 ms frames on its own thread.
#pragma once

#include "media/voe/AudioDevice.h"

#include <mutex>
#include <string>
#include <vector>

namespace voe {

class FileAudioDevice : public AudioDevice {
public:
    // input_wav: 8 kHz mono 16-bit WAV (GBK path), or empty for silence; a
    // finished input continues with silence. output_wav: empty to discard.
    FileAudioDevice(std::string input_wav, std::string output_wav);
    ~FileAudioDevice() override;

    // Captured samples come from here instead of a file when set.
    void SetInputSamples(std::vector<int16_t> samples);
    // Everything played so far (kept also when an output file is written).
    std::vector<int16_t> PlayedSamples() const;
    // Runs frames ticks of 10 ms; answers the number run (0 when stopped).
    int Pump(int frames);

    int Init() override;
    void Terminate() override;
    int RecordingDevices() const override { return 1; }
    int PlayoutDevices() const override { return 1; }
    std::string RecordingDeviceName(int index) const override;
    std::string PlayoutDeviceName(int index) const override;
    int SelectRecordingDevice(int index) override;
    int SelectPlayoutDevice(int index) override;
    bool RecordingAvailable() const override { return true; }
    bool PlayoutAvailable() const override { return true; }
    int Start(AudioSink* sink) override;
    void Stop() override;
    const char* Kind() const override { return "file"; }

private:
    void FlushOutput();

    std::string m_inputPath;  // GBK
    std::string m_outputPath; // GBK
    mutable std::mutex m_lock;
    std::vector<int16_t> m_input;  // 8 kHz samples
    size_t m_inputPos = 0;         // samples
    std::vector<int16_t> m_played; // 8 kHz samples
    AudioSink* m_sink = nullptr;
    bool m_initialised = false;
};

} // namespace voe
