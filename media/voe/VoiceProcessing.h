// Echo cancellation, gain control and noise suppression of the capture
// path, and the receive-side gain and noise control of a channel.
#pragma once

namespace voe {

// Numbers as callers pass them.
enum EcMode : int { kEcUnchanged = 0, kEcDefault = 1, kEcConference = 2, kEcAec = 3, kEcAecm = 4 };
enum AgcMode : int { kAgcUnchanged = 0, kAgcDefault = 1, kAgcAdaptiveAnalog = 2, kAgcAdaptiveDigital = 3, kAgcFixedDigital = 4 };
enum NsMode : int {
    kNsUnchanged = 0, kNsDefault = 1, kNsConference = 2, kNsLowSuppression = 3,
    kNsModerateSuppression = 4, kNsHighSuppression = 5, kNsVeryHighSuppression = 6
};

struct AgcConfig {
    unsigned short target_level_dbov = 3;      // dB below full scale
    unsigned short digital_compression_gain_db = 9;
    bool limiter_enable = true;
};

struct EchoMetrics {
    int erl_db = 0;   // echo return loss
    int erle_db = 0;  // echo return loss enhancement
    bool valid = false;
};

class VoiceProcessing {
public:
    virtual ~VoiceProcessing() = default;
    virtual int SetEcStatus(bool enable, EcMode mode = kEcUnchanged) = 0;
    virtual int GetEcStatus(bool& enabled, EcMode& mode) = 0;
    // Analog modes act as adaptive digital: the microphone level is ours.
    virtual int SetAgcStatus(bool enable, AgcMode mode = kAgcUnchanged) = 0;
    virtual int GetAgcStatus(bool& enabled, AgcMode& mode) = 0;
    virtual int SetAgcConfig(const AgcConfig& config) = 0;
    virtual int SetNsStatus(bool enable, NsMode mode = kNsUnchanged) = 0;
    virtual int GetNsStatus(bool& enabled, NsMode& mode) = 0;
    virtual int SetRxAgcStatus(int channel, bool enable, AgcMode mode = kAgcUnchanged) = 0;
    virtual int SetRxNsStatus(int channel, bool enable, NsMode mode = kNsUnchanged) = 0;
    // Delay between playout and its echo in the capture, ms, as a hint.
    virtual int SetDelayOffsetMs(int ms) = 0;
    virtual int GetEchoMetrics(EchoMetrics& metrics) = 0;
};

} // namespace voe
