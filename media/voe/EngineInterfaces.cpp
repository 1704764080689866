// The engine's interfaces other than base and file: codec table, telephone
// events, hardware, volume, RTP/RTCP, network, processing, jitter statistics.
#include "media/voe/Engine_internal.h"

#include <algorithm>

namespace voe {

// ---- codec ----

int EngineImpl::NumOfCodecs() { return m_codecs.Count(); }

int EngineImpl::GetCodec(int index, CodecInst& codec)
{
    // At gives null for any index outside 0..NumOfCodecs()-1.
    const CodecDescriptor* d = m_codecs.At(index);
    if (!d) {
        m_trace.Write(kTraceFailure, kTraceVoice, -1, "voice get codec fail:invalid index");
        return Error(kVoeInvalidArgument);
    }
    codec = d->inst;
    return 0;
}

int EngineImpl::SetSendCodec(int channel, const CodecInst& codec)
{
    auto ch = Find(channel, "SetSendCodec() failed to locate channel");
    if (!ch) return -1;
    int err = 0;
    if (ch->SetSendCodec(codec, &err) != 0) return Error(err);
    return 0;
}

int EngineImpl::GetSendCodec(int channel, CodecInst& codec)
{
    auto ch = Find(channel, "GetSendCodec() failed to locate channel");
    if (!ch) return -1;
    if (ch->GetSendCodec(codec) != 0) return Error(kVoeCannotRetrieveSendCodec);
    return 0;
}

int EngineImpl::SetVADStatus(int channel, bool enable, int mode, bool disable_dtx)
{
    auto ch = Find(channel, "SetVADStatus() failed to locate channel");
    if (!ch) return -1;
    // Modes 0 to 3 only; the range is checked after the channel lookup, so a missing channel is
    // reported first.
    if (mode < 0 || mode > 3) return Error(kVoeInvalidArgument, "SetVADStatus() invalid mode");
    int r = ch->SetVad(enable, mode, disable_dtx);
    // A negative answer from the channel becomes kVoeCodecRefused; 0 or any positive answer is
    // returned as it is.
    return r < 0 ? Error(kVoeCodecRefused) : r;
}

int EngineImpl::GetVADStatus(int channel, bool& enabled, int& mode, bool& dtx_disabled)
{
    auto ch = Find(channel, "GetVADStatus() failed to locate channel");
    if (!ch) return -1;
    ch->GetVad(enabled, mode, dtx_disabled);
    return 0;
}

namespace {
// Maps a channel's answer for the send-codec operations to the engine's.
int CodecOpResult(EngineImpl& engine, int r, int (EngineImpl::*error)(int, const char*))
{
    // The channel answers -1 when it has no send codec and -2 when the codec refuses the value;
    // any other answer, positive ones included, becomes 0. The error member is passed in because
    // this helper is not a member.
    if (r == -1) return (engine.*error)(kVoeCannotRetrieveSendCodec, "setCodecRate() failed to retrieve send codec");
    if (r == -2) return (engine.*error)(kVoeCodecRefused, nullptr);
    return 0;
}
} // namespace

int EngineImpl::SetCodecBitrate(int channel, int bitrate)
{
    auto ch = Find(channel, "SetCodecBitrate() failed to locate channel");
    if (!ch) return -1;
    return CodecOpResult(*this, ch->SetCodecBitrate(bitrate), &EngineImpl::Error);
}

int EngineImpl::GetCodecBitrate(int channel, int& bitrate)
{
    auto ch = Find(channel, "GetCodecBitrate() failed to locate channel");
    if (!ch) return -1;
    // Reports a missing send codec with the same setCodecRate() text as the setter.
    return CodecOpResult(*this, ch->GetCodecBitrate(bitrate), &EngineImpl::Error);
}

int EngineImpl::setPayloadLen(int channel, int samples)
{
    auto ch = Find(channel, "setPayloadLen() failed to locate channel");
    if (!ch) return -1;
    return CodecOpResult(*this, ch->SetPayloadLen(samples), &EngineImpl::Error);
}

int EngineImpl::getPayloadLen(int channel, int& samples)
{
    auto ch = Find(channel, "getPayloadLen() failed to locate channel");
    if (!ch) return -1;
    return CodecOpResult(*this, ch->GetPayloadLen(samples), &EngineImpl::Error);
}

// ---- telephone events ----

int EngineImpl::SendTelephoneEvent(int channel, int event, bool out_of_band, int length_ms, int attenuation_db)
{
    auto ch = Find(channel, "SendTelephoneEvent() failed to locate channel");
    if (!ch) return -1;
    // Only out-of-band events are sent; in-band tones are refused.
    if (!out_of_band) return Error(kVoeInvalidArgument, "SendTelephoneEvent() in-band tones are not supported");
    int err = 0;
    if (ch->SendTelephoneEvent(event, length_ms, attenuation_db, &err) != 0) return Error(err);
    return 0;
}

int EngineImpl::SetSendTelephoneEventPayloadType(int channel, unsigned char type)
{
    auto ch = Find(channel, "SetSendTelephoneEventPayloadType() failed to locate channel");
    if (!ch) return -1;
    // A type of the codec table other than telephone-event would collide.
    const CodecDescriptor* d = m_codecs.ByPayloadType(type);
    // Accepted: any type up to 127 that no table row uses, or whose row is telephone-event.
    if (type > 127 || (d && !NameEquals(d->inst.plname, "telephone-event"))) {
        m_trace.Write(kTraceFailure, kTraceVoice, channel,
                      "voice set send telephone dtmf fail:failed to register send payload type, engine do not support");
        return Error(kVoeInvalidArgument);
    }
    ch->SetTelephoneEventPayloadType(type);
    return 0;
}

int EngineImpl::GetSendTelephoneEventPayloadType(int channel, unsigned char& type)
{
    auto ch = Find(channel, "GetSendTelephoneEventPayloadType() failed to locate channel");
    if (!ch) return -1;
    // The channel's type is narrowed to unsigned char.
    type = static_cast<unsigned char>(ch->TelephoneEventPayloadType());
    return 0;
}

int EngineImpl::GetLastReceivedTelephoneEvent(int channel, int& event, int& count)
{
    auto ch = Find(channel);
    if (!ch) return -1;
    ch->LastReceivedEvent(event, count);
    return 0;
}

// ---- hardware ----

int EngineImpl::GetNumOfRecordingDevices(int& devices)
{
    std::lock_guard lock(m_apiLock);
    if (!m_initialised) return Error(kVoeNotInitialized);
    devices = m_device->RecordingDevices();
    return 0;
}

int EngineImpl::GetNumOfPlayoutDevices(int& devices)
{
    std::lock_guard lock(m_apiLock);
    if (!m_initialised) return Error(kVoeNotInitialized);
    devices = m_device->PlayoutDevices();
    return 0;
}

int EngineImpl::GetRecordingDeviceName(int index, std::string& name)
{
    std::lock_guard lock(m_apiLock);
    if (!m_initialised) return Error(kVoeNotInitialized);
    // An empty name stands for a bad index and is reported as an invalid argument.
    name = m_device->RecordingDeviceName(index);
    return name.empty() ? Error(kVoeInvalidArgument) : 0;
}

int EngineImpl::GetPlayoutDeviceName(int index, std::string& name)
{
    std::lock_guard lock(m_apiLock);
    if (!m_initialised) return Error(kVoeNotInitialized);
    name = m_device->PlayoutDeviceName(index);
    return name.empty() ? Error(kVoeInvalidArgument) : 0;
}

// Selecting a device during a call restarts the device's clock on it;
// without a call it only takes effect when the next call opens the device.
int EngineImpl::SetRecordingDevice(int index, int)
{
    std::lock_guard lock(m_apiLock);
    if (!m_initialised) return Error(kVoeNotInitialized);
    const bool running = m_clock != nullptr;
    StopClockLocked();
    int r = m_device->SelectRecordingDevice(index);
    if (running) StartClockLocked();
    return r == 0 ? 0 : Error(kVoeInvalidArgument, "SetRecordingDevice() invalid index");
}

int EngineImpl::SetPlayoutDevice(int index)
{
    std::lock_guard lock(m_apiLock);
    if (!m_initialised) return Error(kVoeNotInitialized);
    const bool running = m_clock != nullptr;
    StopClockLocked();
    int r = m_device->SelectPlayoutDevice(index);
    if (running) StartClockLocked();
    return r == 0 ? 0 : Error(kVoeInvalidArgument, "SetPlayoutDevice() invalid index");
}

int EngineImpl::GetRecordingDeviceStatus(bool& available)
{
    std::lock_guard lock(m_apiLock);
    if (!m_initialised) return Error(kVoeNotInitialized);
    available = m_device->RecordingAvailable();
    return 0;
}

int EngineImpl::GetPlayoutDeviceStatus(bool& available)
{
    std::lock_guard lock(m_apiLock);
    if (!m_initialised) return Error(kVoeNotInitialized);
    available = m_device->PlayoutAvailable();
    return 0;
}

const char* EngineImpl::DeviceKind()
{
    std::lock_guard lock(m_apiLock);
    if (m_clock) return m_clock->Kind(); // a call's audio goes through the device whose clock runs
    return m_device ? m_device->Kind() : "";
}

int EngineImpl::SetLoudspeakerStatus(bool enable)
{
    std::lock_guard lock(m_audioLock);
    m_loudspeaker = enable;
    return 0;
}

int EngineImpl::GetLoudspeakerStatus(bool& enabled)
{
    std::lock_guard lock(m_audioLock);
    enabled = m_loudspeaker;
    return 0;
}

int EngineImpl::MicrophoneBoostIsAvailable(bool& available)
{
    // Always reported available; boost doubles the capture gain in OnFrame.
    available = true;
    return 0;
}

int EngineImpl::SetMicrophoneBoost(bool enable)
{
    std::lock_guard lock(m_audioLock);
    m_boost = enable;
    return 0;
}

int EngineImpl::MicrophoneBoost(bool& enabled)
{
    std::lock_guard lock(m_audioLock);
    enabled = m_boost;
    return 0;
}

int EngineImpl::SetWaveOutVolume(int left, int right)
{
    // Each side runs 0..65535, the range OnFrame divides by.
    if (left < 0 || left > 65535 || right < 0 || right > 65535) return Error(kVoeInvalidArgument);
    std::lock_guard lock(m_audioLock);
    m_waveLeft = left;
    m_waveRight = right;
    return 0;
}

int EngineImpl::WaveOutVolume(int& left, int& right)
{
    std::lock_guard lock(m_audioLock);
    left = m_waveLeft;
    right = m_waveRight;
    return 0;
}

// ---- volume ----

int EngineImpl::SetSpeakerVolume(unsigned volume)
{
    // 0..255, the range OnFrame divides by; a value above 255 is refused and the old volume kept.
    if (volume > 255) return Error(kVoeInvalidArgument, "SetSpeakerVolume() invalid argument");
    std::lock_guard lock(m_audioLock);
    m_speakerVolume = volume;
    return 0;
}

int EngineImpl::GetSpeakerVolume(unsigned& volume)
{
    std::lock_guard lock(m_audioLock);
    volume = m_speakerVolume;
    return 0;
}

int EngineImpl::SetMicVolume(unsigned volume)
{
    if (volume > 255) return Error(kVoeInvalidArgument, "SetMicVolume() invalid argument");
    std::lock_guard lock(m_audioLock);
    m_micVolume = volume;
    return 0;
}

int EngineImpl::GetMicVolume(unsigned& volume)
{
    std::lock_guard lock(m_audioLock);
    volume = m_micVolume;
    return 0;
}

int EngineImpl::SetInputMute(int channel, bool mute)
{
    // Channel -1 mutes every channel: OnFrame zeroes the processed microphone, though a file input
    // that replaces the microphone still plays.
    if (channel == -1) {
        std::lock_guard lock(m_audioLock);
        m_allMuted = mute;
        return 0;
    }
    auto ch = Find(channel, "SetInputMute() failed to locate channel");
    if (!ch) return -1;
    // A single channel's mute is kept by that channel, apart from the engine-wide one.
    ch->SetInputMute(mute);
    return 0;
}

int EngineImpl::GetInputMute(int channel, bool& muted)
{
    if (channel == -1) {
        std::lock_guard lock(m_audioLock);
        muted = m_allMuted;
        return 0;
    }
    auto ch = Find(channel, "GetInputMute() failed to locate channel");
    if (!ch) return -1;
    muted = ch->InputMute();
    return 0;
}

int EngineImpl::GetSpeechInputLevelFullRange(unsigned& level)
{
    std::lock_guard lock(m_audioLock);
    // The peak of the last frame after mic gain, 0..32767.
    level = m_inputLevel;
    return 0;
}

int EngineImpl::GetSpeechOutputLevelFullRange(int channel, unsigned& level)
{
    auto ch = Find(channel, "GetSpeechOutputLevelFullRange() failed to locate channel");
    if (!ch) return -1;
    level = ch->OutputLevel();
    return 0;
}

// ---- RTP/RTCP ----

int EngineImpl::SetRTCPStatus(int channel, bool enable)
{
    auto ch = Find(channel, "SetRTCPStatus() failed to locate channel");
    if (!ch) return -1;
    // The channel's answer is returned as it is, with no engine error recorded.
    return ch->SetRtcp(enable);
}

int EngineImpl::GetRemoteRTCPData(int channel, unsigned short& fraction_lost)
{
    auto ch = Find(channel, "GetRemoteRTCPData() failed to locate channel");
    if (!ch) return -1;
    // Any nonzero answer from the channel is reported as not sending, with no trace line.
    if (ch->RemoteFractionLost(fraction_lost) != 0) return Error(kVoeNotSending, nullptr);
    return 0;
}

int EngineImpl::GetRTCPStatistics(int channel, CallStatistics& stats)
{
    auto ch = Find(channel, "GetRTCPStatistics() failed to locate channel");
    if (!ch) return -1;
    ch->Statistics(stats);
    return 0;
}

int EngineImpl::SetLocalSSRC(int channel, unsigned ssrc)
{
    auto ch = Find(channel, "SetLocalSSRC() failed to locate channel");
    if (!ch) return -1;
    ch->SetLocalSsrc(ssrc);
    return 0;
}

int EngineImpl::GetLocalSSRC(int channel, unsigned& ssrc)
{
    auto ch = Find(channel, "GetLocalSSRC() failed to locate channel");
    if (!ch) return -1;
    ssrc = ch->LocalSsrc();
    return 0;
}

// ---- network ----

int EngineImpl::SetPacketTimeoutNotification(int channel, bool enable, int seconds)
{
    auto ch = Find(channel, "SetPacketTimeoutNotification() failed to locate channel");
    if (!ch) return -1;
    // The 1..150 s range is checked only when enabling; disabling accepts any value.
    if (enable && (seconds < 1 || seconds > 150)) return Error(kVoeInvalidArgument, "SetPacketTimeoutNotification() invalid time-out");
    ch->SetPacketTimeout(enable, seconds);
    return 0;
}

int EngineImpl::SetConnectStatus(int channel, bool connected)
{
    auto ch = Find(channel, "SetConnectStatus() failed to locate channel");
    if (!ch) return -1;
    m_trace.Write(kTraceApiCall, kTraceVoice, channel, "SetConnectStatus(channel=%d,bStatus=%d)", channel, connected ? 1 : 0);
    int64_t now;
    {
        std::lock_guard lock(m_audioLock);
        // Engine time in ms from the frame count, the clock Poll uses; 0 before the first frame.
        now = m_ticks * 10;
    }
    ch->SetConnectStatus(connected, now);
    return 0;
}

int EngineImpl::SendUDPPacket(int channel, const void* data, unsigned length, int& transmitted, bool use_rtcp_socket)
{
    auto ch = Find(channel, "SendUDPPacket() failed to locate channel");
    if (!ch) return -1;
    // One datagram of 1 to 1500 bytes.
    if (!data || length == 0 || length > 1500) return Error(kVoeInvalidArgument, "SendUDPPacket() invalid packet");
    int err = 0;
    int n = ch->SendRaw(data, length, use_rtcp_socket, &err);
    // The channel sets err; the count actually sent is written only on success.
    if (n < 0) return Error(err, "SendUDPPacket() send failed");
    transmitted = n;
    return 0;
}

int EngineImpl::RegisterSendHook(int channel, SendHook& hook)
{
    auto ch = Find(channel, "RegisterSendHook() failed to locate channel");
    if (!ch) return -1;
    ch->SetSendHook(&hook);
    return 0;
}

int EngineImpl::DeRegisterSendHook(int channel)
{
    auto ch = Find(channel, "DeRegisterSendHook() failed to locate channel");
    if (!ch) return -1;
    ch->SetSendHook(nullptr);
    return 0;
}

int EngineImpl::SetPacketMode(int channel, int mode)
{
    // The texts are the ones readers of the trace know, though they name a time-out.
    m_trace.Write(kTraceApiCall, kTraceVoice, channel, "SetPacketMode(channel=%d,timeoutSeconds=%d)", channel, mode);
    // The channel is looked up only to validate it: the mode is engine-wide, shared with every
    // channel through the context.
    auto ch = Find(channel, "SetPacketTimeoutNotification() failed to locate channel");
    if (!ch) return -1;
    m_trace.Write(kTraceInfo, kTraceVoice, channel, "Channel::SetPacketMode()");
    m_trace.Write(kTraceInfo, kTraceVoice, channel, "uiPacketMode(%u)", unsigned(mode));
    // Mode 1 turns packet mode on; any other value turns it off.
    m_packetMode = mode == 1;
    return 0;
}

// ---- processing ----

int EngineImpl::ApplyProcessingLocked()
{
    // The caller holds m_audioLock.
    return m_processor.Apply(m_processing);
}

int EngineImpl::SetEcStatus(bool enable, EcMode mode)
{
    std::lock_guard lock(m_audioLock);
    m_processing.ec = enable;
    // kEcUnchanged keeps the old mode and kEcDefault maps to kEcAec. The new settings stay stored
    // even when Apply fails.
    if (mode != kEcUnchanged) m_processing.ec_mode = mode == kEcDefault ? kEcAec : mode;
    return ApplyProcessingLocked() == 0 ? 0 : Error(kVoeInvalidArgument, "SetEcStatus() failed");
}

int EngineImpl::GetEcStatus(bool& enabled, EcMode& mode)
{
    std::lock_guard lock(m_audioLock);
    enabled = m_processing.ec;
    mode = m_processing.ec_mode;
    return 0;
}

int EngineImpl::SetAgcStatus(bool enable, AgcMode mode)
{
    std::lock_guard lock(m_audioLock);
    m_processing.agc = enable;
    // kAgcUnchanged keeps the old mode; kAgcDefault maps to kAgcAdaptiveDigital.
    if (mode != kAgcUnchanged) m_processing.agc_mode = mode == kAgcDefault ? kAgcAdaptiveDigital : mode;
    return ApplyProcessingLocked() == 0 ? 0 : Error(kVoeInvalidArgument, "SetAgcStatus() failed");
}

int EngineImpl::GetAgcStatus(bool& enabled, AgcMode& mode)
{
    std::lock_guard lock(m_audioLock);
    enabled = m_processing.agc;
    mode = m_processing.agc_mode;
    return 0;
}

int EngineImpl::SetAgcConfig(const AgcConfig& config)
{
    // Only upper bounds are checked here.
    if (config.target_level_dbov > 31 || config.digital_compression_gain_db > 90)
        return Error(kVoeInvalidArgument, "SetAgcConfig() invalid argument");
    std::lock_guard lock(m_audioLock);
    m_processing.agc_config = config;
    return ApplyProcessingLocked() == 0 ? 0 : Error(kVoeInvalidArgument, "SetAgcConfig() failed");
}

int EngineImpl::SetNsStatus(bool enable, NsMode mode)
{
    std::lock_guard lock(m_audioLock);
    m_processing.ns = enable;
    // kNsUnchanged keeps the old mode; kNsDefault maps to kNsModerateSuppression.
    if (mode != kNsUnchanged) m_processing.ns_mode = mode == kNsDefault ? kNsModerateSuppression : mode;
    return ApplyProcessingLocked() == 0 ? 0 : Error(kVoeInvalidArgument, "SetNsStatus() failed");
}

int EngineImpl::GetNsStatus(bool& enabled, NsMode& mode)
{
    std::lock_guard lock(m_audioLock);
    enabled = m_processing.ns;
    mode = m_processing.ns_mode;
    return 0;
}

int EngineImpl::SetRxAgcStatus(int channel, bool enable, AgcMode)
{
    auto ch = Find(channel, "SetRxAgcStatus() failed to locate channel");
    if (!ch) return -1;
    // The mode argument is not passed on; this call and SetRxNsStatus differ only in which flags
    // they pass.
    ch->SetRxProcessing(enable, false, true, false);
    return 0;
}

int EngineImpl::SetRxNsStatus(int channel, bool enable, NsMode)
{
    auto ch = Find(channel, "SetRxNsStatus() failed to locate channel");
    if (!ch) return -1;
    ch->SetRxProcessing(false, enable, false, true);
    return 0;
}

int EngineImpl::SetDelayOffsetMs(int ms)
{
    // 0 to 500 ms, handed to ProcessCapture with every frame.
    if (ms < 0 || ms > 500) return Error(kVoeInvalidArgument);
    std::lock_guard lock(m_audioLock);
    m_delayOffsetMs = ms;
    return 0;
}

int EngineImpl::GetEchoMetrics(EchoMetrics& metrics)
{
    std::lock_guard lock(m_audioLock);
    metrics = m_processor.Metrics();
    // The metrics are copied out even when invalid, and the call then fails.
    return metrics.valid ? 0 : Error(kVoeInvalidArgument);
}

// ---- jitter statistics ----

int EngineImpl::GetNetworkStatistics(int channel, NetworkStatistics& stats)
{
    auto ch = Find(channel, "GetNetworkStatistics() failed to locate channel");
    if (!ch) return -1;
    ch->JitterStatistics(stats);
    return 0;
}

} // namespace voe
