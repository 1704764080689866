// Audio devices: the engine's one clock. A device calls its sink once per
// 10 ms with the captured frame and a frame to fill for playout; channels,
// mixer and processing are passive and run inside that call. Init only looks
// at what the machine has; Start opens the device, Stop closes it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace voe {

// What a device drives. Both buffers hold kFrameSamples samples.
class AudioSink {
public:
    virtual ~AudioSink() = default;
    virtual void OnFrame(const int16_t* captured, int16_t* playout) = 0;
};

class AudioDevice {
public:
    virtual ~AudioDevice() = default;

    // 0 ready, 2 the microphone failed, 4 the speaker failed, -1 nothing works.
    virtual int Init() = 0;
    virtual void Terminate() = 0;

    virtual int RecordingDevices() const = 0;
    virtual int PlayoutDevices() const = 0;
    // Name of a device (UTF-8); empty for a bad index.
    virtual std::string RecordingDeviceName(int index) const = 0;
    virtual std::string PlayoutDeviceName(int index) const = 0;
    // -1 selects the default device. 0 or -1.
    virtual int SelectRecordingDevice(int index) = 0;
    virtual int SelectPlayoutDevice(int index) = 0;
    virtual bool RecordingAvailable() const = 0;
    virtual bool PlayoutAvailable() const = 0;

    // Starts and stops the clock. The sink is called until Stop returns.
    virtual int Start(AudioSink* sink) = 0;
    virtual void Stop() = 0;

    // Kind, for logs and tests: "pulse", "null" or "file".
    virtual const char* Kind() const = 0;
};

// A device that captures silence and discards playout, paced by a thread of
// its own at real time.
std::unique_ptr<AudioDevice> CreateNullAudioDevice();

// The desktop's device through the PulseAudio server. Init answers -1 when
// no server can be reached.
std::unique_ptr<AudioDevice> CreatePulseAudioDevice();

} // namespace voe
