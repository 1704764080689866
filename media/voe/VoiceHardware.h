// Sound devices: counts, names, selection and status.
#pragma once

#include <string>

namespace voe {

class VoiceHardware {
public:
    virtual ~VoiceHardware() = default;
    virtual int GetNumOfRecordingDevices(int& devices) = 0;
    virtual int GetNumOfPlayoutDevices(int& devices) = 0;
    // name: UTF-8.
    virtual int GetRecordingDeviceName(int index, std::string& name) = 0;
    virtual int GetPlayoutDeviceName(int index, std::string& name) = 0;
    // index -1 is the default device; stereo_channels is accepted and ignored
    // (capture is mono).
    virtual int SetRecordingDevice(int index, int stereo_channels = 0) = 0;
    virtual int SetPlayoutDevice(int index) = 0;
    virtual int GetRecordingDeviceStatus(bool& available) = 0;
    virtual int GetPlayoutDeviceStatus(bool& available) = 0;
    // Kept; a desktop device has no loudspeaker switch.
    virtual int SetLoudspeakerStatus(bool enable) = 0;
    virtual int GetLoudspeakerStatus(bool& enabled) = 0;
    // Boost is +6 dB applied in software.
    virtual int MicrophoneBoostIsAvailable(bool& available) = 0;
    virtual int SetMicrophoneBoost(bool enable) = 0;
    virtual int MicrophoneBoost(bool& enabled) = 0;
    // 0-65535 per side, in software on the mixed playout.
    virtual int SetWaveOutVolume(int left, int right) = 0;
    virtual int WaveOutVolume(int& left, int& right) = 0;
    // "pulse", "null" or "file": the device the calls' audio goes through.
    // While a call runs, the one whose clock runs: "null" when the sound
    // device could not start for it and the call is silent both ways.
    virtual const char* DeviceKind() = 0;
};

} // namespace voe
