// The device used when the machine has no sound server: silence in, nothing
// out, at real time on a thread of its own.
#include "media/voe/AudioDevice.h"
#include "media/voe/VoiceTypes.h"

#include <mutex>
#include <thread> // brings the clocks; <chrono> itself holds a literal GBK cannot encode

namespace voe {
namespace {

class NullAudioDevice : public AudioDevice {
public:
    ~NullAudioDevice() override { Stop(); }
    int Init() override { return 0; }
    void Terminate() override { Stop(); }
    int RecordingDevices() const override { return 1; }
    int PlayoutDevices() const override { return 1; }
    std::string RecordingDeviceName(int index) const override { return index == 0 ? "null" : ""; }
    std::string PlayoutDeviceName(int index) const override { return index == 0 ? "null" : ""; }
    int SelectRecordingDevice(int index) override { return index == 0 || index == -1 ? 0 : -1; }
    int SelectPlayoutDevice(int index) override { return index == 0 || index == -1 ? 0 : -1; }
    bool RecordingAvailable() const override { return true; }
    bool PlayoutAvailable() const override { return true; }
    const char* Kind() const override { return "null"; }

    int Start(AudioSink* sink) override
    {
        std::lock_guard lock(m_lock);
        if (m_thread.joinable()) return 0;
        m_thread = std::jthread([this, sink](std::stop_token stop) { Run(stop, sink); });
        return 0;
    }

    void Stop() override
    {
        std::lock_guard lock(m_lock);
        if (!m_thread.joinable()) return;
        m_thread.request_stop();
        m_thread.join();
    }

private:
    static void Run(std::stop_token stop, AudioSink* sink)
    {
        auto next = std::chrono::steady_clock::now();
        int16_t captured[kFrameSamples] = {};
        int16_t played[kFrameSamples];
        while (!stop.stop_requested()) {
            sink->OnFrame(captured, played);
            next += std::chrono::milliseconds(10);
            std::this_thread::sleep_until(next);
        }
    }

    std::mutex m_lock;
    std::jthread m_thread; // the clock; started by Start, joined by Stop
};

} // namespace

std::unique_ptr<AudioDevice> CreateNullAudioDevice() { return std::make_unique<NullAudioDevice>(); }

} // namespace voe
