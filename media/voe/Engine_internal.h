// The engine object: every interface of the engine on one class, the
// channel table, and the per-frame pipeline the audio device drives.
//
// Per 10 ms frame (audio thread, OnFrame):
//   microphone -> volume, boost -> echo/gain/noise processing -> microphone recording
//     -> per channel: file in place of the microphone -> mute -> encode -> RTP
//   per channel: sockets -> jitter buffer -> decode or conceal -> playout recording
//     -> mix -> speaker volume -> device, and back into echo cancellation
//
// The device runs the frames only while a channel exists: the first channel
// starts its clock (and opens its streams), deleting the last stops it. An
// engine without a call holds no device open and runs no thread.
//
// Locks, in the order they may be taken: m_apiLock (API calls that change
// the channel table), m_audioLock (processing, volumes, files; held for the
// frame), then one channel's lock. Observer notices are delivered after all
// are released.
#pragma once

#include "media/voe/AudioProcessor_internal.h"
#include "media/voe/Channel_internal.h"
#include "media/voe/CodecRegistry.h"
#include "media/voe/FileMedia_internal.h"
#include "media/voe/Trace_internal.h"
#include "media/voe/VoiceEngine.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>

namespace voe {

class EngineImpl final : public VoiceEngine,
                         public VoiceBase,
                         public VoiceCodec,
                         public VoiceDtmf,
                         public VoiceHardware,
                         public VoiceVolume,
                         public VoiceRtpRtcp,
                         public VoiceNetwork,
                         public VoiceFile,
                         public VoiceProcessing,
                         public VoiceJitterStats,
                         public AudioSink {
public:
    explicit EngineImpl(EngineOptions options);
    ~EngineImpl() override;

    // VoiceEngine
    int SetTraceFilter(unsigned mask) override;
    int SetTraceFile(const char* file) override;
    int SetTraceCallback(TraceCallback* callback) override;
    void Trace(int level, int module, const char* text) override;
    VoiceBase& Base() override { return *this; }
    VoiceCodec& Codec() override { return *this; }
    VoiceDtmf& Dtmf() override { return *this; }
    VoiceHardware& Hardware() override { return *this; }
    VoiceVolume& Volume() override { return *this; }
    VoiceRtpRtcp& RtpRtcp() override { return *this; }
    VoiceNetwork& Network() override { return *this; }
    VoiceFile& File() override { return *this; }
    VoiceProcessing& Processing() override { return *this; }
    VoiceJitterStats& JitterStats() override { return *this; }

    // VoiceBase
    int RegisterVoiceEngineObserver(VoiceEngineObserver& observer) override;
    int DeRegisterVoiceEngineObserver() override;
    int Init() override;
    int Terminate() override;
    int CreateChannel() override;
    int DeleteChannel(int channel) override;
    int SetLocalReceiver(int channel, int port, int rtcp_port, const char* ip) override;
    int GetLocalReceiver(int channel, int& port) override;
    int SetSendDestination(int channel, int port, const char* ip, int source_port, int rtcp_port) override;
    int StartReceive(int channel) override;
    int StopListen(int channel) override;
    int StartPlayout(int channel) override;
    int StopPlayout(int channel) override;
    int StartSend(int channel) override;
    int StopSend(int channel) override;
    int LastError() override { return m_lastError.load(); }

    // VoiceCodec
    int NumOfCodecs() override;
    int GetCodec(int index, CodecInst& codec) override;
    int SetSendCodec(int channel, const CodecInst& codec) override;
    int GetSendCodec(int channel, CodecInst& codec) override;
    int SetVADStatus(int channel, bool enable, int mode, bool disable_dtx) override;
    int GetVADStatus(int channel, bool& enabled, int& mode, bool& dtx_disabled) override;
    int SetCodecBitrate(int channel, int bitrate) override;
    int GetCodecBitrate(int channel, int& bitrate) override;
    int setPayloadLen(int channel, int samples) override;
    int getPayloadLen(int channel, int& samples) override;

    // VoiceDtmf
    int SendTelephoneEvent(int channel, int event, bool out_of_band, int length_ms, int attenuation_db) override;
    int SetSendTelephoneEventPayloadType(int channel, unsigned char type) override;
    int GetSendTelephoneEventPayloadType(int channel, unsigned char& type) override;
    int GetLastReceivedTelephoneEvent(int channel, int& event, int& count) override;

    // VoiceHardware
    int GetNumOfRecordingDevices(int& devices) override;
    int GetNumOfPlayoutDevices(int& devices) override;
    int GetRecordingDeviceName(int index, std::string& name) override;
    int GetPlayoutDeviceName(int index, std::string& name) override;
    int SetRecordingDevice(int index, int stereo_channels) override;
    int SetPlayoutDevice(int index) override;
    int GetRecordingDeviceStatus(bool& available) override;
    int GetPlayoutDeviceStatus(bool& available) override;
    int SetLoudspeakerStatus(bool enable) override;
    int GetLoudspeakerStatus(bool& enabled) override;
    int MicrophoneBoostIsAvailable(bool& available) override;
    int SetMicrophoneBoost(bool enable) override;
    int MicrophoneBoost(bool& enabled) override;
    int SetWaveOutVolume(int left, int right) override;
    int WaveOutVolume(int& left, int& right) override;
    const char* DeviceKind() override;

    // VoiceVolume
    int SetSpeakerVolume(unsigned volume) override;
    int GetSpeakerVolume(unsigned& volume) override;
    int SetMicVolume(unsigned volume) override;
    int GetMicVolume(unsigned& volume) override;
    int SetInputMute(int channel, bool mute) override;
    int GetInputMute(int channel, bool& muted) override;
    int GetSpeechInputLevelFullRange(unsigned& level) override;
    int GetSpeechOutputLevelFullRange(int channel, unsigned& level) override;

    // VoiceRtpRtcp
    int SetRTCPStatus(int channel, bool enable) override;
    int GetRemoteRTCPData(int channel, unsigned short& fraction_lost) override;
    int GetRTCPStatistics(int channel, CallStatistics& stats) override;
    int SetLocalSSRC(int channel, unsigned ssrc) override;
    int GetLocalSSRC(int channel, unsigned& ssrc) override;

    // VoiceNetwork
    int SetPacketTimeoutNotification(int channel, bool enable, int seconds) override;
    int SetConnectStatus(int channel, bool connected) override;
    int SendUDPPacket(int channel, const void* data, unsigned length, int& transmitted, bool use_rtcp_socket) override;
    int RegisterSendHook(int channel, SendHook& hook) override;
    int DeRegisterSendHook(int channel) override;
    int SetPacketMode(int channel, int mode) override;

    // VoiceFile
    int StartPlayingFileAsMicrophone(int channel, const char* file, bool loop, bool mix_with_microphone, FileFormat format,
                                     float volume_scaling) override;
    int StopPlayingFileAsMicrophone(int channel) override;
    int IsPlayingFileAsMicrophone(int channel) override;
    int StartRecordingMicrophone(const char* file, const CodecInst* codec, int max_size_bytes) override;
    int StopRecordingMicrophone() override;
    int StartRecordingPlayout(int channel, const char* file, const CodecInst* codec, int max_size_bytes) override;
    int StopRecordingPlayout(int channel) override;
    int MixPCMToWAV(const char* first, const char* second, const char* output) override;

    // VoiceProcessing
    int SetEcStatus(bool enable, EcMode mode) override;
    int GetEcStatus(bool& enabled, EcMode& mode) override;
    int SetAgcStatus(bool enable, AgcMode mode) override;
    int GetAgcStatus(bool& enabled, AgcMode& mode) override;
    int SetAgcConfig(const AgcConfig& config) override;
    int SetNsStatus(bool enable, NsMode mode) override;
    int GetNsStatus(bool& enabled, NsMode& mode) override;
    int SetRxAgcStatus(int channel, bool enable, AgcMode mode) override;
    int SetRxNsStatus(int channel, bool enable, NsMode mode) override;
    int SetDelayOffsetMs(int ms) override;
    int GetEchoMetrics(EchoMetrics& metrics) override;

    // VoiceJitterStats
    int GetNetworkStatistics(int channel, NetworkStatistics& stats) override;

    // AudioSink: the audio thread.
    void OnFrame(const int16_t* captured, int16_t* playout) override;

private:
    // Error helpers: record the code, trace the text, answer -1.
    int Error(int code, const char* text = nullptr);
    // The channel, or null with 8026 / 8002 recorded (text traced for 8002).
    std::shared_ptr<Channel> Find(int channel, const char* missing_text = nullptr);
    std::vector<std::shared_ptr<Channel>> Snapshot();
    int ApplyProcessingLocked();
    // Under m_apiLock: starts the frame clock on the device (the null device
    // when it cannot start); stops it. The clock runs while a channel exists.
    int StartClockLocked();
    void StopClockLocked();

    EngineOptions m_options;
    CodecRegistry m_codecs;
    TraceSink m_trace;
    ChannelContext m_context;
    std::atomic<bool> m_packetMode{false}; // compact headers on every channel
    std::atomic<int> m_lastError{0};

    std::mutex m_apiLock;
    std::unique_ptr<AudioDevice> m_device;
    std::unique_ptr<AudioDevice> m_standIn; // null device for a call whose device would not start
    AudioDevice* m_clock = nullptr;         // the device whose clock runs: m_device, m_standIn or none
    std::atomic<bool> m_initialised{false}; // read without m_apiLock by channel look-ups
    int m_nextChannel = 0;
    std::mutex m_tableLock; // guards m_channels for the audio thread
    std::map<int, std::shared_ptr<Channel>> m_channels;

    std::mutex m_observerLock;
    VoiceEngineObserver* m_observer = nullptr;

    // Audio state, under m_audioLock.
    std::mutex m_audioLock;
    AudioProcessor m_processor;
    ProcessingSettings m_processing;
    int m_delayOffsetMs = 0;          // ms
    unsigned m_micVolume = 255;       // 0-255
    unsigned m_speakerVolume = 255;   // 0-255
    int m_waveLeft = 65535;           // 0-65535
    int m_waveRight = 65535;          // 0-65535
    bool m_boost = false;
    bool m_loudspeaker = false;
    bool m_allMuted = false;
    unsigned m_inputLevel = 0;        // peak 0-32767
    struct FileInput {
        std::unique_ptr<FilePlayer> player;
        bool mix = false;
    };
    std::map<int, FileInput> m_fileInputs; // by channel, -1 for every channel
    std::unique_ptr<FileRecorder> m_micRecorder;
    int64_t m_ticks = 0;              // frames run since Init
};

} // namespace voe
