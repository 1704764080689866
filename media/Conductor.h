// The Conductor: the one voice engine of the process and the one voice
// channel of the current call. It starts, stops and restarts the call's audio
// on SelkaEngine's orders, turns the voice engine's notices and failure texts
// into media events, records calls, and runs the monitor thread
// "Conductor_Thread" (quality, one-way audio, pending configuration, device
// changes, bit-rate adaptation).
//
// Its process-wide state (the Conductor itself, the port probe, the monitor's
// counters) lives in a ConductorRuntime; the process has one, tests make
// their own and reset it.
#pragma once

#include "media/CallQuality.h"
#include "media/MediaEngineInterface.h"
#include "media/RecordingMixQueue.h"
#include "media/voe/VoiceEngine.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace qo_media_engine {

class Conductor;

// Uplink and downlink failure flags, remembered at stream start to choose the
// one-way-audio texts.
constexpr int kUplinkDeviceFailure = 1;
constexpr int kUplinkSendFailure = 2;
constexpr int kDownlinkLocalReceiverFailure = 1;
constexpr int kDownlinkReceiveFailure = 2;

class ConductorRuntime {
public:
    using EngineFactory = std::function<std::unique_ptr<voe::VoiceEngine>()>;
    using EventSink = std::function<void(int category, int code, const char* text)>;
    using TraceSink = std::function<void(int level, const char* text)>;

    ConductorRuntime();
    ~ConductorRuntime(); // releases a Conductor still alive

    // The process's runtime: the PulseAudio (or Null) device, events to the
    // media event queue, the monitor thread running.
    static ConductorRuntime& Process();

    // What creation uses; set before the first GetConductor.
    EngineFactory factory;
    // Null: events go to the media event queue (started and stopped with the
    // Conductor). Set: events go here and the queue is left alone.
    EventSink events;
    // Sees every line the Conductor traces (besides the voice engine's trace).
    TraceSink trace;
    // Off: no monitor thread; tests call Conductor::MonitorTick.
    bool monitor_thread = true;
    int monitor_period_ms = 3000;

    Conductor* GetConductor();     // creates on first use; adds a reference; null on failure
    void ReleaseConductor();       // drops a reference; at zero destroys it
    Conductor* Current() const { return m_conductor.load(); }
    // Back to a fresh process (no Conductor must be alive).
    void Reset();

    MediaEventCallback callback;   // as registered, copied into the queue by Init
    media::CallQualityEstimator estimator;

    // The port probe: position and offset are never reset by streams.
    int probe_position = 0;
    int probe_offset = 0;
    // Monitor counters.
    int feed_ticks = 0;
    int smooth_ticks = 0;
    int decide_ticks = 0;
    int16_t smoothed_loss = 0; // fraction of 256
    bool estimator_fed = false;

    void Push(int category, int code, const char* text);

private:
    friend class Conductor;
    std::mutex m_lock; // creation and release
    std::atomic<Conductor*> m_conductor{nullptr};
    bool m_queueStarted = false;
};

class Conductor : public voe::VoiceEngineObserver, public voe::TraceCallback {
public:
    // Creation and destruction through ConductorRuntime only.
    ~Conductor() override;

    int StartSound(const MediaStreamInfo* info);
    int StopSound();
    int RestartAudio();
    void SetState(int state);
    int State() const { return m_state.load(); }
    bool HasChannel() const { return m_channel.load() >= 0; }
    // False when the voice engine found no sound device and runs on its null
    // device, or when the sound device could not start for the current
    // stream: calls then carry silence and play nothing.
    bool HasSoundDevice() const { return !m_nullDevice.load() && !m_streamSilent.load(); }
    int Channel() const { return m_channel.load(); }
    int SendDtmf(char key);
    int OpenLocalPort(int port, int channel);

    int StartRecordingCall(const char* path, int type);
    // Type 0 answers for stopping the two halves, renamed after the target
    // ("NAME-Mic.pcm", "NAME-Speaker.pcm" beside NAME.wav); their mix follows
    // on the mix queue (a failure is traced and keeps the halves).
    int StopRecordingCall();
    // Waits for the mixes of the recordings stopped so far.
    void WaitForRecordingMix() { m_mixes.WaitIdle(); }
    void SetRecordingActive(bool on) { m_recordingActive = on; }
    bool RecordingActive() const { return m_recordingActive; }

    int SetMicMute(int mute);
    int SetLoudspeaker(int on);
    int SetTraceFilter(unsigned mask);
    int SetTraceFile(const char* file);
    int IsCodecSupported(const char* codec, int byNumber);
    int GetCodecList(CodecList* list);
    int GetNetworkStatistics(CallStatistics* stats);
    int GetRtt();
    int SelectRttSlot(int slot);
    void SetPlayoutOnStart(bool on) { m_playoutOnStart = on; }
    int GetMediaConfig(NetworkFlags* network, int32_t* reserved, AudioSwitches* audio, RtpSettings* rtp);
    int SetMediaConfig(const NetworkFlags* network, const int32_t* reserved, const AudioSwitches* audio, const RtpSettings* rtp);
    int PendingConfig() const { return m_pending.load(); }
    int SetAudioDevice(int recordingIndex, int playoutIndex);
    int SetSpeakerVolume(unsigned volume);
    int SetMicVolume(unsigned volume);
    int PlayFile(const char* file, int format);
    int StopPlayFile(int flag);

    // A line of this module (33) in the voice engine's trace.
    void Trace(int level, const char* format, ...) __attribute__((format(printf, 3, 4)));

    // One signalled tick of the monitor thread.
    void MonitorTick();
    // Sends the 21-byte comfort-noise packet that shows the far end a
    // stream whose device failed.
    void SendDeviceCheckPacket();

    int UplinkFailures() const { return m_uplinkFailures; }
    int DownlinkFailures() const { return m_downlinkFailures; }
    int AudioDeviceStatus() const { return m_deviceStatus; }
    voe::VoiceEngine& Voice() { return *m_voe; }

    // voe::VoiceEngineObserver: the voice engine's notices.
    void CallbackOnError(int channel, int code) override;
    // voe::TraceCallback: failure texts become media events.
    void Print(int level, const char* text, int length) override;

private:
    friend class ConductorRuntime;
    explicit Conductor(ConductorRuntime& runtime);
    int Create();
    void Destroy();
    void StartMonitor();
    void StopMonitor();
    void MonitorLoop(std::stop_token stop);
    void ApplyPendingConfig();
    void QualityCheck();
    void DeviceCheck();
    void AdaptBitrate();
    void ChangeBitrate(int to, const char* text, int codecClass);
    void MixRecording(const std::string& mic, const std::string& speaker, const std::string& target);

    ConductorRuntime& m_rt;
    std::atomic<bool> m_recordingActive{false};
    std::atomic<int> m_pending{13};
    AudioSwitches m_audio;
    int m_rtpTimeout = 20;          // s
    bool m_fixLowPayload = false;
    NetworkFlags m_network;
    int m_refs = 0;
    std::atomic<int> m_state{0};
    std::atomic<bool> m_exit{false};
    int m_rtt[2] = {0, 0};          // smoothed round trip, ms
    int m_rttSlot = 1;
    std::atomic<bool> m_playoutOnStart{false};
    std::atomic<int> m_channel{-1};
    int m_deviceStatus = 1;
    std::atomic<bool> m_nullDevice{false}; // the engine runs on its null device
    std::atomic<bool> m_streamSilent{false}; // the last stream's device could not start (null in its place)
    std::unique_ptr<voe::VoiceEngine> m_voe;
    voe::CodecInst m_sendCodec;
    std::mutex m_statsLock;
    std::recursive_mutex m_streamLock;
    int m_recordingDevices = 0, m_playoutDevices = 0;
    std::string m_playFile;           // GBK
    int m_recordType = -1;
    unsigned m_traceFilter = 0;
    std::string m_recordTarget, m_micFile, m_speakerFile; // GBK paths
    std::atomic<int> m_mixesOfCommonHalves{0}; // queued mixes that read "Mic.pcm" and "Speaker.pcm" themselves
    bool m_fixLowActive = false;
    bool m_initialRateApplied = false;
    int m_uplinkFailures = 0;
    int m_downlinkFailures = 0;
    int64_t m_lastSent = -1, m_lastReceived = -1; // packets
    bool m_uplinkReported = false, m_downlinkReported = false;
    int16_t m_lastUpLoss = 0, m_lastDownLoss = 0; // percent
    CallStatistics m_snapshot{};
    std::mutex m_monitorLock;
    std::condition_variable_any m_monitorCv;
    std::jthread m_monitor;
    RecordingMixQueue m_mixes; // emptied by Destroy before the voice engine goes
    friend class SelkaEngine;
};

} // namespace qo_media_engine
