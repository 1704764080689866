// A scripted voice engine for the Conductor's tests: every operation is
// logged by name and answers what the script says (0 unless told), and the
// RTCP figures, devices and bit rate are plain fields the test sets.
#pragma once

#include "media/voe/CodecRegistry.h"
#include "media/voe/VoiceEngine.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace media_test {

// One object stands in for the engine and every sub-interface: each accessor from Base() to
// JitterStats() returns *this, so calls made through any interface land in the same log and read
// the same fields.
class FakeVoiceEngine : public voe::VoiceEngine,
                        public voe::VoiceBase,
                        public voe::VoiceCodec,
                        public voe::VoiceDtmf,
                        public voe::VoiceHardware,
                        public voe::VoiceVolume,
                        public voe::VoiceRtpRtcp,
                        public voe::VoiceNetwork,
                        public voe::VoiceFile,
                        public voe::VoiceProcessing,
                        public voe::VoiceJitterStats {
public:
    // The script and the figures; set before the code under test runs.
    std::map<std::string, int> results;  // operation name -> answer
    // Checked after the script, so a port listed here makes SetLocalReceiver fail even when
    // results holds 0 for it; the call is logged either way.
    std::set<int> busyPorts;             // SetLocalReceiver fails on these
    // Init answers with this value and discards any scripted "Init" entry; initialised is set
    // before answering, so device counts answer even after a failing Init.
    int initResult = 0;
    unsigned short remoteFraction = 0;   // GetRemoteRTCPData
    bool remoteFails = false;
    voe::CallStatistics stats;           // GetRTCPStatistics
    int jitterMs = 40;
    int bitrate = 0;                     // GetCodecBitrate
    // Atomic because the code under test may read device counts from its own threads while the
    // test changes them.
    std::atomic<int> recordingDevices{1}, playoutDevices{1};
    std::atomic<bool> initialised{false};
    // Incremented before the initialised check, so reads made before Init are counted too.
    std::atomic<int> deviceCountReads{0}; // device checks (each reads the recording count)
    voe::VoiceEngineObserver* observer = nullptr;
    voe::TraceCallback* traceCallback = nullptr;

    // What happened.
    std::vector<std::string> calls;
    // Only successful binds are appended; GetLocalReceiver reports the last one, or 0 when none
    // succeeded.
    std::vector<int> boundPorts;
    std::vector<int> bitrateSets;
    std::vector<std::vector<uint8_t>> udpPackets;
    // CreateChannel raises this only when its scripted answer is 0, while DeleteChannel lowers it
    // whatever the script says, so it can go negative.
    int channelsAlive = 0;
    int dtmfEvent = -1;
    std::string mixArgs[3];

    // Matches whole logged names, so suffixed entries such as "SetEcStatus:1" are counted only
    // under their full name.
    int Count(const std::string& name) const
    {
        std::lock_guard l(m_lock);
        return int(std::count(calls.begin(), calls.end(), name));
    }
    bool Called(const std::string& name) const { return Count(name) > 0; }
    // Returns a copy taken under the lock, so a test can walk it while the engine keeps logging.
    std::vector<std::string> Calls() const
    {
        std::lock_guard l(m_lock);
        return calls;
    }
    void ClearCalls()
    {
        std::lock_guard l(m_lock);
        calls.clear();
    }

    // voe::VoiceEngine
    int SetTraceFilter(unsigned) override { return R("SetTraceFilter"); }
    int SetTraceFile(const char*) override { return R("SetTraceFile"); }
    // The callback is stored before the scripted answer, so it is kept even when that answer is a
    // failure.
    int SetTraceCallback(voe::TraceCallback* cb) override { traceCallback = cb; return R("SetTraceCallback"); }
    void Trace(int, int, const char*) override {}
    voe::VoiceBase& Base() override { return *this; }
    voe::VoiceCodec& Codec() override { return *this; }
    voe::VoiceDtmf& Dtmf() override { return *this; }
    voe::VoiceHardware& Hardware() override { return *this; }
    voe::VoiceVolume& Volume() override { return *this; }
    voe::VoiceRtpRtcp& RtpRtcp() override { return *this; }
    voe::VoiceNetwork& Network() override { return *this; }
    voe::VoiceFile& File() override { return *this; }
    voe::VoiceProcessing& Processing() override { return *this; }
    voe::VoiceJitterStats& JitterStats() override { return *this; }

    // voe::VoiceBase
    int RegisterVoiceEngineObserver(voe::VoiceEngineObserver& o) override { observer = &o; return R("RegisterVoiceEngineObserver"); }
    int DeRegisterVoiceEngineObserver() override { observer = nullptr; return R("DeRegisterVoiceEngineObserver"); }
    int Init() override
    {
        initialised = true;
        R("Init");
        return initResult;
    }
    int Terminate() override { return R("Terminate"); }
    int CreateChannel() override
    {
        // Any nonzero scripted answer becomes -1 rather than the scripted value itself.
        if (R("CreateChannel") != 0) return -1;
        ++channelsAlive;
        return 0;
    }
    int DeleteChannel(int) override { --channelsAlive; return R("DeleteChannel"); }
    int SetLocalReceiver(int, int port, int, const char*) override
    {
        // R takes and releases the lock itself, so scripting is looked up before the busy-port
        // check, and a refused port is still logged.
        int scripted = R("SetLocalReceiver");
        std::lock_guard l(m_lock);
        if (scripted != 0 || busyPorts.count(port)) return -1;
        boundPorts.push_back(port);
        return 0;
    }
    // Not logged and never fails; the port argument gets the most recent successful bind.
    int GetLocalReceiver(int, int& port) override { port = boundPorts.empty() ? 0 : boundPorts.back(); return 0; }
    int SetSendDestination(int, int, const char*, int, int) override { return R("SetSendDestination"); }
    int StartReceive(int) override { return R("StartReceive"); }
    int StopListen(int) override { return R("StopListen"); }
    int StartPlayout(int) override { return R("StartPlayout"); }
    int StopPlayout(int) override { return R("StopPlayout"); }
    int StartSend(int) override { return R("StartSend"); }
    int StopSend(int) override { return R("StopSend"); }
    // A fixed code whatever call failed last.
    int LastError() override { return 8002; }

    // voe::VoiceCodec
    int NumOfCodecs() override { return m_codecs.Count(); }
    int GetCodec(int index, voe::CodecInst& codec) override
    {
        // An index the registry does not hold gives a null descriptor, answered with -1.
        const voe::CodecDescriptor* d = m_codecs.At(index);
        if (!d) return -1;
        codec = d->inst;
        return 0;
    }
    // Picking a send codec sets bitrate to that codec's rate without touching bitrateSets, which
    // records only SetCodecBitrate calls.
    int SetSendCodec(int, const voe::CodecInst& c) override { bitrate = c.rate; return R("SetSendCodec"); }
    int GetSendCodec(int, voe::CodecInst&) override { return R("GetSendCodec"); }
    int SetVADStatus(int, bool, int, bool) override { return R("SetVADStatus"); }
    int GetVADStatus(int, bool&, int&, bool&) override { return 0; }
    // The scripted answer is logged but ignored: this always succeeds and always records the rate.
    int SetCodecBitrate(int, int rate) override
    {
        R("SetCodecBitrate");
        bitrate = rate;
        bitrateSets.push_back(rate);
        return 0;
    }
    int GetCodecBitrate(int, int& rate) override { rate = bitrate; return 0; }
    // The sample count is part of the logged name, so a script entry must match it, e.g.
    // "setPayloadLen:160" for 160 samples.
    int setPayloadLen(int, int samples) override { return R("setPayloadLen:" + std::to_string(samples)); }
    int getPayloadLen(int, int&) override { return 0; }

    // voe::VoiceDtmf
    int SendTelephoneEvent(int, int event, bool, int, int) override { dtmfEvent = event; return R("SendTelephoneEvent"); }
    int SetSendTelephoneEventPayloadType(int, unsigned char) override { return R("SetSendTelephoneEventPayloadType"); }
    int GetSendTelephoneEventPayloadType(int, unsigned char&) override { return 0; }
    int GetLastReceivedTelephoneEvent(int, int&, int&) override { return 0; }

    // voe::VoiceHardware
    // As the engine's: no device list before Init.
    int GetNumOfRecordingDevices(int& n) override
    {
        ++deviceCountReads;
        if (!initialised) return -1;
        n = recordingDevices;
        return 0;
    }
    int GetNumOfPlayoutDevices(int& n) override
    {
        // Unlike the recording count, this read is not counted.
        if (!initialised) return -1;
        n = playoutDevices;
        return 0;
    }
    int GetRecordingDeviceName(int, std::string&) override { return 0; }
    int GetPlayoutDeviceName(int, std::string&) override { return 0; }
    int SetRecordingDevice(int, int) override { return R("SetRecordingDevice"); }
    int SetPlayoutDevice(int) override { return R("SetPlayoutDevice"); }
    int GetRecordingDeviceStatus(bool& a) override { a = true; return 0; }
    int GetPlayoutDeviceStatus(bool& a) override { a = true; return 0; }
    int SetLoudspeakerStatus(bool) override { return R("SetLoudspeakerStatus"); }
    int GetLoudspeakerStatus(bool&) override { return 0; }
    int MicrophoneBoostIsAvailable(bool&) override { return 0; }
    int SetMicrophoneBoost(bool) override { return R("SetMicrophoneBoost"); }
    int MicrophoneBoost(bool&) override { return 0; }
    int SetWaveOutVolume(int, int) override { return 0; }
    int WaveOutVolume(int&, int&) override { return 0; }
    const char* DeviceKind() override { return kind.c_str(); }
    // Returned by DeviceKind as a pointer into this string, so reassigning it while the engine
    // holds that pointer leaves the pointer dangling.
    std::string kind = "null"; // the device a call goes through

    // voe::VoiceVolume
    int SetSpeakerVolume(unsigned) override { return R("SetSpeakerVolume"); }
    int GetSpeakerVolume(unsigned&) override { return 0; }
    int SetMicVolume(unsigned) override { return R("SetMicVolume"); }
    int GetMicVolume(unsigned&) override { return 0; }
    int SetInputMute(int, bool) override { return R("SetInputMute"); }
    int GetInputMute(int, bool&) override { return 0; }
    int GetSpeechInputLevelFullRange(unsigned&) override { return 0; }
    int GetSpeechOutputLevelFullRange(int, unsigned&) override { return 0; }

    // voe::VoiceRtpRtcp
    int SetRTCPStatus(int, bool) override { return 0; }
    int GetRemoteRTCPData(int, unsigned short& f) override
    {
        // Failure comes from remoteFails, not the script, and the call is never logged.
        if (remoteFails) return -1;
        f = remoteFraction;
        return 0;
    }
    int GetRTCPStatistics(int, voe::CallStatistics& s) override
    {
        // The figures are copied out before the scripted answer, so they arrive even when the
        // answer is a failure.
        s = stats;
        return R("GetRTCPStatistics");
    }
    int SetLocalSSRC(int, unsigned) override { return 0; }
    int GetLocalSSRC(int, unsigned&) override { return 0; }

    // voe::VoiceNetwork
    int SetPacketTimeoutNotification(int, bool, int seconds) override { return R("SetPacketTimeoutNotification:" + std::to_string(seconds)); }
    int SetConnectStatus(int, bool) override { return R("SetConnectStatus"); }
    int SendUDPPacket(int, const void* data, unsigned length, int& sent, bool) override
    {
        // Not logged or scripted: every packet's bytes are copied into udpPackets and the whole
        // length is reported as sent.
        std::lock_guard l(m_lock);
        auto* p = static_cast<const uint8_t*>(data);
        udpPackets.emplace_back(p, p + length);
        sent = int(length);
        return 0;
    }
    int RegisterSendHook(int, voe::SendHook&) override { return 0; }
    int DeRegisterSendHook(int) override { return 0; }
    int SetPacketMode(int, int mode) override { return R("SetPacketMode:" + std::to_string(mode)); }

    // voe::VoiceFile
    int StartPlayingFileAsMicrophone(int, const char*, bool, bool, voe::FileFormat, float) override { return R("StartPlayingFileAsMicrophone"); }
    int StopPlayingFileAsMicrophone(int) override { return R("StopPlayingFileAsMicrophone"); }
    int IsPlayingFileAsMicrophone(int) override { return 0; }
    int StartRecordingMicrophone(const char* f, const voe::CodecInst* c, int) override
    {
        mixArgs[0] = f;
        // Any non-null codec logs the name with ":L16" appended, whichever codec it is; a null
        // codec logs the bare name.
        return R(c ? "StartRecordingMicrophone:L16" : "StartRecordingMicrophone");
    }
    int StopRecordingMicrophone() override { return R("StopRecordingMicrophone"); }
    int StartRecordingPlayout(int, const char* f, const voe::CodecInst* c, int) override
    {
        // Shares mixArgs with the microphone recording and MixPCMToWAV, so a later mix overwrites
        // these paths.
        mixArgs[1] = f;
        return R(c ? "StartRecordingPlayout:L16" : "StartRecordingPlayout");
    }
    int StopRecordingPlayout(int) override { return R("StopRecordingPlayout"); }
    int MixPCMToWAV(const char* a, const char* b, const char* out) override
    {
        mixArgs[0] = a, mixArgs[1] = b, mixArgs[2] = out;
        // The hook runs before the call is logged and without the lock held, so a test can keep a
        // mix in progress while other calls go on.
        if (onMix) onMix();
        return R("MixPCMToWAV");
    }
    // Empty unless the test sets it; checked on each mix.
    std::function<void()> onMix; // runs inside every mix (a long mix, held)

    // voe::VoiceProcessing
    int SetEcStatus(bool on, voe::EcMode) override { return R(std::string("SetEcStatus:") + (on ? "1" : "0")); }
    int GetEcStatus(bool&, voe::EcMode&) override { return 0; }
    int SetAgcStatus(bool on, voe::AgcMode) override { return R(std::string("SetAgcStatus:") + (on ? "1" : "0")); }
    int GetAgcStatus(bool&, voe::AgcMode&) override { return 0; }
    int SetAgcConfig(const voe::AgcConfig&) override { return R("SetAgcConfig"); }
    int SetNsStatus(bool on, voe::NsMode) override { return R(std::string("SetNsStatus:") + (on ? "1" : "0")); }
    int GetNsStatus(bool&, voe::NsMode&) override { return 0; }
    int SetRxAgcStatus(int, bool on, voe::AgcMode) override { return R(std::string("SetRxAgcStatus:") + (on ? "1" : "0")); }
    int SetRxNsStatus(int, bool on, voe::NsMode) override { return R(std::string("SetRxNsStatus:") + (on ? "1" : "0")); }
    int SetDelayOffsetMs(int) override { return 0; }
    int GetEchoMetrics(voe::EchoMetrics&) override { return 0; }

    // voe::VoiceJitterStats
    int GetNetworkStatistics(int, voe::NetworkStatistics& s) override
    {
        // Only the buffer size is filled from jitterMs; every other field of the caller's
        // structure is left as it was.
        s.current_buffer_size_ms = jitterMs;
        return R("GetNetworkStatistics");
    }

private:
    // Each scripted call passes through here: the name is appended to calls and the answer is the
    // scripted value, or 0 when the name has no entry.
    int R(const std::string& name)
    {
        std::lock_guard l(m_lock);
        calls.push_back(name);
        auto it = results.find(name);
        return it == results.end() ? 0 : it->second;
    }
    // Mutable so the const Count and Calls can lock it; recursive so a thread already holding it
    // can lock it again.
    mutable std::recursive_mutex m_lock;
    // A default registry; NumOfCodecs and GetCodec read only from it.
    voe::CodecRegistry m_codecs;
};

} // namespace media_test
