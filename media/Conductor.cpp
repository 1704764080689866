// The Conductor's states:
//
//   0 no engine --GetConductor--> 1 ready --StartSound--> 3 started
//        ^                                                 |   SetState(4)
//        |                         StopSound               v
//        +--ReleaseConductor-- 2 stopped <---------------- 4 connected
//
// Locks: the stream lock guards the channel and everything done with it,
// including RestartAudio (the event thread), the monitor tick and the UI
// thread's calls, since any of them can otherwise meet a channel that a
// concurrent StopSound is deleting. The statistics lock guards the estimator
// feed against GetNetworkStatistics. Neither is held while a thread is joined.
#include "media/Conductor.h"

#include "media/MediaEventQueue.h"

#include <pthread.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace qo_media_engine {

namespace {

constexpr int kPortTable[] = {15004, 20004, 25004, 30004, 35004, 40004, 45004, 50004, 55004, 60004, 65004};
constexpr int kPortTableSize = 11;
constexpr int kPortOffsetLimit = 200;
constexpr int kRestartPort = 15004;
constexpr unsigned char kTelephoneEventPt = 101;

// RTP comfort noise, sequence 568, timestamp EDC0B809, SSRC 703C4650, 9 bytes of noise.
constexpr unsigned char kDeviceCheckPacket[21] = {0x80, 0x0D, 0x02, 0x38, 0xED, 0xC0, 0xB8, 0x09, 0x70, 0x3C, 0x46,
                                                  0x50, 0x45, 0x86, 0x67, 0xA5, 0x8A, 0x7A, 0x76, 0x7B, 0x9C};

} // namespace

// ---- runtime -------------------------------------------------------------

ConductorRuntime::ConductorRuntime()
{
    factory = [] { return voe::VoiceEngine::Create({}); };
}

ConductorRuntime::~ConductorRuntime()
{
    while (m_conductor) ReleaseConductor();
}

ConductorRuntime& ConductorRuntime::Process()
{
    // Never destroyed: a late event at exit must not meet a freed runtime.
    static ConductorRuntime* rt = new ConductorRuntime;
    return *rt;
}

void ConductorRuntime::Reset()
{
    while (m_conductor) ReleaseConductor();
    probe_position = probe_offset = 0;
    feed_ticks = smooth_ticks = decide_ticks = 0;
    smoothed_loss = 0;
    estimator_fed = false;
    callback = {};
    estimator.ResetForCreation();
}

void ConductorRuntime::Push(int category, int code, const char* text)
{
    if (events)
        events(category, code, text);
    else
        media::media_event_push(category, code, text);
}

Conductor* ConductorRuntime::GetConductor()
{
    std::lock_guard lock(m_lock);
    if (Conductor* c = m_conductor.load()) {
        ++c->m_refs;
        return c;
    }
    auto* c = new Conductor(*this);
    if (c->Create() != 0) {
        delete c;
        return nullptr;
    }
    c->m_refs = 1;
    m_conductor = c;
    return c;
}

void ConductorRuntime::ReleaseConductor()
{
    Conductor* dying = nullptr;
    {
        std::lock_guard lock(m_lock);
        dying = m_conductor.load();
        if (!dying) return;
        if (--dying->m_refs > 0) return;
        m_conductor = nullptr;
    }
    dying->Destroy();
    delete dying;
}

// ---- creation and destruction ---------------------------------------------

Conductor::Conductor(ConductorRuntime& runtime) : m_rt(runtime) {}

Conductor::~Conductor() = default;

void Conductor::Trace(int level, const char* format, ...)
{
    char buf[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    if (m_voe) m_voe->Trace(level, voe::kTraceMedia, buf);
    if (m_rt.trace) m_rt.trace(level, buf);
}

int Conductor::Create()
{
    m_voe = m_rt.factory ? m_rt.factory() : nullptr;
    if (!m_voe) {
        Trace(voe::kTraceError, "Web RTC! InitEngine handle null \n");
        return -1;
    }
    m_voe->Hardware().GetNumOfRecordingDevices(m_recordingDevices);
    m_voe->Hardware().GetNumOfPlayoutDevices(m_playoutDevices);
    m_voe->Base().RegisterVoiceEngineObserver(*this);

    bool initFailed = false;
    if (m_deviceStatus == 1) {
        int r = m_voe->Base().Init();
        if (r == -1) {
            initFailed = true;
            Trace(voe::kTraceError, "InitEngine error\n");
        } else {
            m_deviceStatus = r;
        }
        const char* kind = m_voe->Hardware().DeviceKind();
        m_nullDevice = kind && std::strcmp(kind, "null") == 0;
        bool available = false;
        m_voe->Hardware().GetPlayoutDeviceStatus(available);
        Trace(voe::kTraceInfo, "GetPlayoutDeviceStatus(%d)\n", int(available));
        m_voe->Hardware().GetRecordingDeviceStatus(available);
        Trace(voe::kTraceInfo, "GetRecordingDeviceStatus(%d)\n", int(available));
    }
    if (m_voe->Volume().SetMicVolume(255) == -1) Trace(voe::kTraceError, "webrtc SetMicVolume failed");
    m_voe->Hardware().SetMicrophoneBoost(true);
    m_traceFilter = voe::kTraceFailure;
    m_voe->SetTraceFilter(m_traceFilter);
    m_voe->SetTraceCallback(this);

    m_snapshot = {};
    m_rt.estimator.ResetForCreation();
    // The estimator's complaints (an invalid division) are the engine's trace lines too.
    m_rt.estimator.SetTrace([this](const char* text) { Trace(voe::kTraceError, "%s", text); });
    if (!m_rt.events) {
        media::media_event_queue_init();
        m_rt.m_queueStarted = true;
    }
    StartMonitor();
    Trace(voe::kTraceInfo, " AuthAndInit ok");

    if (initFailed) {
        Destroy();
        return -1;
    }
    m_state = 1;
    return 0;
}

void Conductor::Destroy()
{
    Trace(voe::kTraceInfo, "voiceEngine destroy---in\n");
    StopMonitor();
    // The delivery thread may be inside RestartAudio on this Conductor: join
    // it before anything is torn down.
    if (m_rt.m_queueStarted) {
        media::media_event_queue_uninit();
        m_rt.m_queueStarted = false;
    }
    StopSound();
    // The last call's recording is mixed whole before the engine goes.
    m_mixes.WaitIdle();
    {
        std::lock_guard lock(m_streamLock);
        m_deviceStatus = 1;
        m_voe->Base().Terminate();
        m_voe->Base().DeRegisterVoiceEngineObserver();
        m_voe->SetTraceCallback(nullptr);
        m_voe.reset();
        m_state = 0;
    }
    {
        std::lock_guard lock(m_statsLock);
        m_snapshot = {};
    }
    m_rt.estimator.Release();
    m_rt.estimator.SetTrace(nullptr);
    Trace(voe::kTraceInfo, "voiceEngine destroy---out\n");
}

// ---- the stream -------------------------------------------------------------

int Conductor::StartSound(const MediaStreamInfo* info)
{
    std::lock_guard lock(m_streamLock);
    if (!info) {
        Trace(voe::kTraceError, "paudioinfo is NULL!!");
        return -1;
    }
    char ip[sizeof info->remote_ip + 1] = {};
    std::memcpy(ip, info->remote_ip, sizeof info->remote_ip);
    Trace(voe::kTraceInfo, "StartSound:pt=%d, RemoteAddr[%s:%d]", info->payload_type, ip, info->remote_rtp_port);
    if (m_channel >= 0) {
        Trace(voe::kTraceInfo, "m_iAudioChannelId >= 0");
        return 0;
    }
    m_uplinkFailures = m_downlinkFailures = 0;
    m_rtt[0] = m_rtt[1] = 0;
    {
        std::lock_guard stats(m_statsLock);
        m_rt.estimator.Reset(info->payload_type == 107 ? 18 : info->payload_type);
        m_rt.estimator_fed = false;
    }
    if (m_deviceStatus == 1 || m_deviceStatus == 2) {
        m_uplinkFailures |= kUplinkDeviceFailure;
        m_rt.Push(6, 13, "audio device fail:audio device initialization fail");
    }
    // The device check the monitor made every 3 s between calls, made here
    // while no device is open: a count that changed since the engine's start
    // (or the last call) selects the devices now, not in the middle of this call.
    DeviceCheck();
    voe::VoiceBase& base = m_voe->Base();
    voe::VoiceCodec& codec = m_voe->Codec();
    int ch = base.CreateChannel();
    if (ch == -1) {
        int err = base.LastError();
        Trace(voe::kTraceError, "CreateChannel failure");
        (void)err;
        return -1;
    }
    // The first channel opens the sound device. One that cannot start leaves
    // the call on the null device, without microphone or speaker: for this
    // stream it is a device that failed, told as one.
    const char* kind = m_voe->Hardware().DeviceKind();
    m_streamSilent = !m_nullDevice && kind && std::strcmp(kind, "null") == 0;
    if (m_streamSilent && !(m_uplinkFailures & kUplinkDeviceFailure)) {
        m_uplinkFailures |= kUplinkDeviceFailure;
        m_rt.Push(6, 13, "audio device fail:audio device initialization fail");
    }
    int found = -1;
    int n = codec.NumOfCodecs();
    for (int i = 0; i < n; ++i) {
        voe::CodecInst row;
        if (codec.GetCodec(i, row) == 0 && row.pltype == info->payload_type) found = i;
    }
    if (found < 0) {
        base.DeleteChannel(ch);
        Trace(voe::kTraceError, "codec not support");
        return -1;
    }
    {
        // The monitor sleeps while there is no stream: this one wakes it.
        std::lock_guard monitor(m_monitorLock);
        m_channel = ch;
    }
    m_monitorCv.notify_all();
    m_sendCodec = {};
    if (codec.GetCodec(found, m_sendCodec) != 0) Trace(voe::kTraceError, "webrtc GetCodec Failed!");
    if (codec.SetSendCodec(ch, m_sendCodec) != 0) Trace(voe::kTraceError, "webrtc SetSendCodec Failed!");
    // A session that refused the codec's silence frames gets every frame.
    codec.SetVADStatus(ch, true, 0, info->no_dtx != 0);
    OpenLocalPort(info->local_rtp_port, ch);
    if (base.SetSendDestination(ch, info->remote_rtp_port, ip) != 0) Trace(voe::kTraceError, "webrtc SetSendDestination Failed!");
    if (base.StartReceive(ch) != 0) {
        m_downlinkFailures |= kDownlinkReceiveFailure;
        Trace(voe::kTraceError, "webrtc StartReceive Failed!");
    }
    if (m_playoutOnStart && base.StartPlayout(ch) != 0) Trace(voe::kTraceError, "webrtc StartPlayout Failed!");
    if (base.StartSend(ch) != 0) {
        m_uplinkFailures |= kUplinkSendFailure;
        Trace(voe::kTraceError, "webrtc StartSend Failed!");
    }
    if (m_voe->Dtmf().SetSendTelephoneEventPayloadType(ch, kTelephoneEventPt) != 0)
        Trace(voe::kTraceError, "SetSendTelephoneEventPayloadType Failed!");

    bool g729 = info->payload_type == 18;
    m_audio.rx_gain_control = g729;
    m_audio.rx_noise_suppression = g729;
    m_pending = kPendingAudio | kPendingRtp | kPendingNetwork;
    ApplyPendingConfig();

    m_state = 3;
    if (m_uplinkFailures & kUplinkDeviceFailure)
        for (int i = 0; i < 10; ++i) SendDeviceCheckPacket();
    m_lastSent = m_lastReceived = -1;
    m_uplinkReported = m_downlinkReported = false;
    m_lastUpLoss = m_lastDownLoss = 0;
    return 0;
}

int Conductor::OpenLocalPort(int port, int channel)
{
    voe::VoiceBase& base = m_voe->Base();
    auto fail = [&] {
        m_downlinkFailures |= kDownlinkLocalReceiverFailure;
        Trace(voe::kTraceError, "webrtc SetLocalReceiver Failed!");
        return -1;
    };
    if (port != 0) return base.SetLocalReceiver(channel, port, -1) == 0 ? 0 : fail();
    for (;;) {
        int n = m_rt.probe_position++;
        int candidate;
        if (n < kPortTableSize) {
            candidate = kPortTable[n];
        } else {
            if (n % kPortTableSize == 0) m_rt.probe_offset += 2;
            if (m_rt.probe_offset > kPortOffsetLimit) return fail();
            candidate = kPortTable[n % kPortTableSize] + m_rt.probe_offset;
        }
        // Ports above 65535 cannot bind; they count as busy.
        if (candidate <= 65535 && base.SetLocalReceiver(channel, candidate, -1) == 0) return 0;
    }
}

int Conductor::StopSound()
{
    std::lock_guard lock(m_streamLock);
    m_state = 2;
    int ch = m_channel;
    if (ch < 0) return 0;
    if (m_recordingActive) {
        StopRecordingCall();
        m_recordingActive = false;
    }
    voe::VoiceBase& base = m_voe->Base();
    base.StopSend(ch);
    base.StopPlayout(ch);
    base.StopListen(ch);
    base.DeleteChannel(ch);
    m_channel = -1;
    m_initialRateApplied = false;
    return 0;
}

void Conductor::SetState(int state)
{
    std::lock_guard lock(m_streamLock);
    m_state = state;
    if (state != 4) return;
    int ch = m_channel;
    if (!m_voe) return;
    m_voe->Network().SetConnectStatus(ch, true);
    if (ch >= 0 && m_voe->Base().StartPlayout(ch) != 0) Trace(voe::kTraceError, "webrtc StartPlayout Failed!");
}

int Conductor::RestartAudio()
{
    std::lock_guard lock(m_streamLock);
    int ch = m_channel;
    if (ch < 0 || !m_voe) {
        Trace(voe::kTraceError, "webrtc m_iAudioChannelId Failed!");
        return -1;
    }
    voe::VoiceBase& base = m_voe->Base();
    base.StopSend(ch);
    base.StopPlayout(ch);
    base.StopListen(ch);
    int previous = 0;
    base.GetLocalReceiver(ch, previous);
    // A failed bind leaves the channel without a socket: when another program
    // holds the fixed port, the stream goes back to the port it had.
    if (OpenLocalPort(kRestartPort, ch) != 0 && previous > 0 && previous != kRestartPort)
        OpenLocalPort(previous, ch);
    if (base.StartReceive(ch) != 0) {
        m_downlinkFailures |= kDownlinkReceiveFailure;
        Trace(voe::kTraceError, "webrtc StartReceive Failed!");
    }
    if (base.StartPlayout(ch) != 0) Trace(voe::kTraceError, "webrtc StartPlayout Failed!");
    if (base.StartSend(ch) != 0) {
        m_uplinkFailures |= kUplinkSendFailure;
        Trace(voe::kTraceError, "webrtc StartSend Failed!");
    }
    if (m_voe->Dtmf().SetSendTelephoneEventPayloadType(ch, kTelephoneEventPt) != 0)
        Trace(voe::kTraceError, "SetSendTelephoneEventPayloadType Failed!");
    return 0;
}

void Conductor::SendDeviceCheckPacket()
{
    int sent = 0;
    m_voe->Network().SendUDPPacket(m_channel, kDeviceCheckPacket, sizeof kDeviceCheckPacket, sent);
}

int Conductor::SendDtmf(char key)
{
    int event;
    if (key >= '0' && key <= '9') event = key - '0';
    else if (key == '*') event = 10;
    else if (key == '#') event = 11;
    else if (key == 'A' || key == 'a') event = 12;
    else if (key == 'B' || key == 'b') event = 13;
    else if (key == 'C' || key == 'c') event = 14;
    else if (key == 'D' || key == 'd') event = 15;
    else if (key == '!') event = 16;
    else return -1;
    std::lock_guard lock(m_streamLock);
    if (m_channel < 0) return -1;
    return m_voe->Dtmf().SendTelephoneEvent(m_channel, event, true, 160, 10);
}

// ---- notices from the voice engine ---------------------------------------

void Conductor::CallbackOnError(int channel, int code)
{
    char text[128];
    int state = m_state;
    if (code == voe::kVoeReceivePacketTimeout && state == 4) {
        std::snprintf(text, sizeof text, "Channel[%d]RTP timeout!!!\n", channel);
        Trace(voe::kTraceError, "%s", text);
        m_rt.Push(0, 3, text);
    } else if (code == voe::kVoeReceivePacketSinglepass && state == 4) {
        std::snprintf(text, sizeof text, "Channel[%d]RTP singlepass, try to restart udp port!!!\n", channel);
        Trace(voe::kTraceError, "%s", text);
        m_rt.Push(2, 9, text);
    } else if (code == voe::kVoeReceivePacketReceived) {
        std::snprintf(text, sizeof text, "Channel[%d]RTP recevied!!!\n", channel);
        Trace(voe::kTraceInfo, "%s", text);
        m_rt.Push(4, 10, text);
    }
}

void Conductor::Print(int level, const char* text, int length)
{
    if (unsigned(level) != voe::kTraceFailure || !text) return;
    std::string line(text, size_t(length > 0 ? length : 0));
    m_rt.Push(6, 13, line.c_str());
}

} // namespace qo_media_engine
