// Volumes and mute, in software.
#pragma once

namespace voe {

class VoiceVolume {
public:
    virtual ~VoiceVolume() = default;
    // 0-255; 255 is unity gain (the default).
    virtual int SetSpeakerVolume(unsigned volume) = 0;
    virtual int GetSpeakerVolume(unsigned& volume) = 0;
    virtual int SetMicVolume(unsigned volume) = 0;
    virtual int GetMicVolume(unsigned& volume) = 0;
    // channel -1 mutes the microphone for every channel.
    virtual int SetInputMute(int channel, bool mute) = 0;
    virtual int GetInputMute(int channel, bool& muted) = 0;
    // Peak levels 0-32767 of the last frames captured and played on a channel.
    virtual int GetSpeechInputLevelFullRange(unsigned& level) = 0;
    virtual int GetSpeechOutputLevelFullRange(int channel, unsigned& level) = 0;
};

} // namespace voe
