/*
 * Implements the engine: a table of channels keyed by increasing ids, the audio device whose clock
 * drives OnFrame every 10 ms, and the capture and playout gain and processing state that OnFrame
 * applies. Channels are held by shared_ptr, so a caller that got one from Find keeps it alive even
 * if DeleteChannel removes it meanwhile. m_apiLock orders lifecycle calls, m_tableLock guards the
 * table, m_audioLock guards everything a frame touches, and m_observerLock guards the observer
 * pointer. The device clock is started by the first CreateChannel and stopped with the last
 * DeleteChannel or by Terminate. Errors found during a frame are gathered as notices and passed to
 * the observer only after m_audioLock is released.
 */
#include "media/voe/Engine_internal.h"

#include <algorithm>
#include <new>
#include <cmath>
#include <cstdlib>

namespace voe {

std::unique_ptr<VoiceEngine> VoiceEngine::Create(EngineOptions options)
{
    return std::make_unique<EngineImpl>(std::move(options));
}

EngineImpl::EngineImpl(EngineOptions options)
    : m_options(std::move(options)), m_codecs()
{
    // The context points into this engine, so every channel built from it shares the same codec
    // table, trace and packet-mode flag.
    m_context = ChannelContext{&m_codecs, &m_trace, m_options.rtcp_interval_ms, m_options.jitter_target_ms,
                               m_options.jitter_max_ms, &m_packetMode};
    // When no device was given, m_device stays null here and Init picks one.
    m_device = std::move(m_options.device);
}

EngineImpl::~EngineImpl() { Terminate(); }

// Always answers -1, so callers can return Error(...) directly; a null text records the code
// without a trace line.
int EngineImpl::Error(int code, const char* text)
{
    m_lastError = code;
    if (text) m_trace.Write(kTraceError, kTraceVoice, -1, "%s", text);
    return -1;
}

std::shared_ptr<Channel> EngineImpl::Find(int channel, const char* missing_text)
{
    // No m_apiLock here: an observer called on the audio thread may look up
    // channels while Terminate holds that lock and waits for the thread.
    if (!m_initialised) {
        Error(kVoeNotInitialized);
        return nullptr;
    }
    std::lock_guard lock(m_tableLock);
    auto it = m_channels.find(channel);
    if (it == m_channels.end()) {
        Error(kVoeChannelNotFound, missing_text);
        return nullptr;
    }
    // A copy of the shared_ptr, so the channel outlives its removal from the table for as long as
    // the caller holds it.
    return it->second;
}

// Copied under m_tableLock so that OnFrame can walk the channels without holding the table lock
// while they run.
std::vector<std::shared_ptr<Channel>> EngineImpl::Snapshot()
{
    std::lock_guard lock(m_tableLock);
    std::vector<std::shared_ptr<Channel>> out;
    out.reserve(m_channels.size());
    for (auto& [id, ch] : m_channels) out.push_back(ch);
    return out;
}

int EngineImpl::SetTraceFilter(unsigned mask)
{
    m_trace.SetFilter(mask);
    return 0;
}

int EngineImpl::SetTraceFile(const char* file) { return m_trace.SetFile(file); }

int EngineImpl::SetTraceCallback(TraceCallback* callback)
{
    m_trace.SetCallback(callback);
    return 0;
}

void EngineImpl::Trace(int level, int module, const char* text) { m_trace.WriteText(level, module, -1, text ? text : ""); }

// Only the pointer is kept: the observer must stay alive until it is deregistered.
int EngineImpl::RegisterVoiceEngineObserver(VoiceEngineObserver& observer)
{
    std::lock_guard lock(m_observerLock);
    m_observer = &observer;
    return 0;
}

int EngineImpl::DeRegisterVoiceEngineObserver()
{
    std::lock_guard lock(m_observerLock);
    m_observer = nullptr;
    return 0;
}

int EngineImpl::Init()
{
    std::lock_guard lock(m_apiLock);
    // A second Init is a no-op that answers 0, not the device's earlier status.
    if (m_initialised) return 0;
    int status;
    if (!m_device) {
        // The fallback to the null device applies only to the default device; a device passed in
        // options that fails Init is an error.
        m_device = CreatePulseAudioDevice();
        status = m_device->Init();
        if (status == -1) {
            // No sound server: the engine still runs, on the Null device.
            m_trace.Write(kTraceWarning, kTraceVoice, -1, "no sound server, using the null audio device");
            m_device = CreateNullAudioDevice();
            status = m_device->Init();
        }
    } else {
        status = m_device->Init();
    }
    // Any status other than -1 counts as success and is returned to the caller as it is.
    if (status == -1) return Error(kVoeAudioDeviceError, "audio device initialisation failed");
    if (!m_processor.Valid()) {
        // On failure the engine stays uninitialised, with the device it opened terminated again.
        m_device->Terminate();
        return Error(kVoeAudioDeviceError, "audio processing could not be created");
    }
    {
        std::lock_guard audio(m_audioLock);
        // The frame counter restarts, so the first OnFrame after Init sees now_ms = 10.
        m_ticks = 0;
        ApplyProcessingLocked();
    }
    // The device is opened by the first channel and closed with the last:
    // an engine without a call holds no stream on the sound server.
    m_initialised = true;
    m_trace.Write(kTraceStateInfo, kTraceVoice, -1, "engine initialised on the %s device (status %d)", m_device->Kind(), status);
    return status;
}

// The caller holds m_apiLock. m_clock points at m_device or m_standIn, whichever is running, and
// is null while no call holds the device.
int EngineImpl::StartClockLocked()
{
    if (m_clock) return 0;
    if (m_device->Start(this) == 0) {
        m_clock = m_device.get();
        return 0;
    }
    // The sound server went away since Init: the call still runs (its RTP
    // needs the frame clock), on the null device, silent both ways. That is
    // a failure of the playout and of the recording, told as such, and the
    // device's kind reads "null" while the call lasts.
    m_trace.Write(kTraceWarning, kTraceVoice, -1, "the %s device could not start, using the null audio device", m_device->Kind());
    if (!m_standIn) {
        m_standIn = CreateNullAudioDevice();
        m_standIn->Init();
    }
    // Fails only when even the null device cannot start.
    if (m_standIn->Start(this) != 0) return -1;
    m_clock = m_standIn.get();
    m_trace.Write(kTraceFailure, kTraceVoice, -1, "start play out fail:failed to start playout");
    m_trace.Write(kTraceFailure, kTraceVoice, -1, "voice start send preparation fail:failed to start recording");
    return 0;
}

void EngineImpl::StopClockLocked()
{
    if (!m_clock) return;
    m_clock->Stop();
    m_clock = nullptr;
}

int EngineImpl::Terminate()
{
    std::lock_guard lock(m_apiLock);
    if (!m_initialised) return 0;
    // The clock stops first, so no frame runs while channels go.
    StopClockLocked();
    // Both devices are terminated before the table is cleared, after the clock has stopped.
    m_device->Terminate();
    if (m_standIn) m_standIn->Terminate();
    {
        std::lock_guard table(m_tableLock);
        // Only the table's references go; a channel held by a running API call lives until that
        // call returns.
        m_channels.clear();
    }
    {
        std::lock_guard audio(m_audioLock);
        m_fileInputs.clear();
        m_micRecorder.reset();
    }
    m_initialised = false;
    return 0;
}

int EngineImpl::CreateChannel()
{
    std::lock_guard lock(m_apiLock);
    if (!m_initialised) return Error(kVoeNotInitialized);
    // Ids only ever grow; a deleted channel's id is never handed out again.
    int id = m_nextChannel++;
    std::shared_ptr<Channel> ch;
    try {
        ch = std::make_shared<Channel>(id, m_context);
    } catch (const std::bad_alloc&) {
        m_trace.Write(kTraceFailure, kTraceVoice, -1, "voice create channel fail:failed to allocate memory for channel");
        return Error(kVoeNoMemory);
    }
    {
        std::lock_guard table(m_tableLock);
        // A duplicate id would leave the table unchanged, so it is refused.
        if (!m_channels.emplace(id, std::move(ch)).second) {
            m_trace.Write(kTraceFailure, kTraceVoice, -1,
                          "voice create channel fail:failed to associate engine and channel");
            return Error(kVoeNoMemory);
        }
    }
    // The channel is in the table before the clock starts, so the first frame already captures and
    // plays it; if the clock cannot start, it is removed again.
    if (StartClockLocked() != 0) {
        std::lock_guard table(m_tableLock);
        m_channels.erase(id);
        return Error(kVoeAudioDeviceError, "audio device could not start");
    }
    return id;
}

int EngineImpl::DeleteChannel(int channel)
{
    std::lock_guard lock(m_apiLock);
    std::shared_ptr<Channel> ch = Find(channel, "DeleteChannel() failed to locate channel");
    if (!ch) return -1;
    bool last;
    {
        std::lock_guard table(m_tableLock);
        m_channels.erase(channel);
        last = m_channels.empty();
    }
    {
        std::lock_guard audio(m_audioLock);
        // The channel's file input goes with it; an input for every channel (key -1) stays.
        m_fileInputs.erase(channel);
    }
    // The last call's channel closes the device (and its streams on the sound server).
    if (last) StopClockLocked();
    return 0;
}

int EngineImpl::SetLocalReceiver(int channel, int port, int rtcp_port, const char* ip)
{
    auto ch = Find(channel, "SetLocalReceiver() failed to locate channel");
    if (!ch) return -1;
    int err = 0;
    // The channel puts the engine's error code in err; Error records it.
    if (ch->SetLocalReceiver(port, rtcp_port, ip, &err) != 0) return Error(err);
    return 0;
}

int EngineImpl::GetLocalReceiver(int channel, int& port)
{
    auto ch = Find(channel, "GetLocalReceiver() failed to locate channel");
    if (!ch) return -1;
    port = ch->LocalPort();
    return 0;
}

int EngineImpl::SetSendDestination(int channel, int port, const char* ip, int source_port, int rtcp_port)
{
    auto ch = Find(channel, "SetSendDestination() failed to locate channel");
    if (!ch) return -1;
    // Only -1, meaning no source port, is accepted.
    if (source_port != -1) return Error(kVoeInvalidArgument, "SetSendDestination() source port is not supported");
    int err = 0;
    if (ch->SetSendDestination(port, ip, rtcp_port, &err) != 0) return Error(err);
    return 0;
}

int EngineImpl::StartReceive(int channel)
{
    auto ch = Find(channel, "StartReceive() failed to locate channel");
    if (!ch) return -1;
    int err = 0;
    if (ch->StartReceive(&err) != 0) return Error(err);
    return 0;
}

int EngineImpl::StopListen(int channel)
{
    auto ch = Find(channel, "StopListen() failed to locate channel");
    if (!ch) return -1;
    ch->StopReceive();
    return 0;
}

int EngineImpl::StartPlayout(int channel)
{
    auto ch = Find(channel, "StartPlayout() failed to locate channel");
    if (!ch) return -1;
    // Without a playout device the call still goes on (the far end hears
    // us); the failure is told, as a media event, all the same.
    if (!m_device->PlayoutAvailable())
        m_trace.Write(kTraceFailure, kTraceVoice, channel, "start play out fail:failed to initialize playout");
    ch->StartPlayout();
    return 0;
}

int EngineImpl::StopPlayout(int channel)
{
    auto ch = Find(channel, "StopPlayout() failed to locate channel");
    if (!ch) return -1;
    ch->StopPlayout();
    return 0;
}

int EngineImpl::StartSend(int channel)
{
    auto ch = Find(channel, "StartSend() failed to locate channel");
    if (!ch) return -1;
    int err = 0;
    if (ch->StartSend(&err) != 0) return Error(err);
    // Without a recording device the channel still sends (silence keeps the
    // far end's path open); the failure is told all the same.
    if (!m_device->RecordingAvailable())
        m_trace.Write(kTraceFailure, kTraceVoice, channel, "voice start send preparation fail:failed to start recording");
    return 0;
}

int EngineImpl::StopSend(int channel)
{
    auto ch = Find(channel, "StopSend() failed to locate channel");
    if (!ch) return -1;
    ch->StopSend();
    return 0;
}

// Called by the running device once per frame, on its audio thread, with one frame of capture to
// read and one of playout to fill. Everything but the observer calls runs under m_audioLock, so
// the setters that take that lock wait at most one frame.
void EngineImpl::OnFrame(const int16_t* captured, int16_t* playout)
{
    std::vector<Notice> notices;
    {
        std::lock_guard audio(m_audioLock);
        int64_t now_ms = ++m_ticks * 10;
        auto channels = Snapshot();

        // Capture: gain, processing, recording.
        int16_t mic[kFrameSamples];
        // The mic volume runs 0..255: 255 with boost gives a gain of 2.0, so a sample of 20000
        // becomes 40000 and clamps to 32767; 128 without boost gives about 0.5.
        double gain = m_micVolume / 255.0 * (m_boost ? 2.0 : 1.0);
        unsigned peak = 0;
        for (int i = 0; i < kFrameSamples; ++i) {
            long v = std::lround(captured[i] * gain);
            mic[i] = int16_t(std::clamp(v, -32768L, 32767L));
            // abs of -32768 is 32768, one more than the largest sample, hence the cap to 32767
            // below.
            peak = std::max(peak, unsigned(std::abs(int(mic[i]))));
        }
        m_inputLevel = std::min(peak, 32767u);
        m_processor.ProcessCapture(mic, m_delayOffsetMs);
        // Muting comes after processing, so the processor still sees the real capture while the
        // recorder and the channels get silence.
        if (m_allMuted) std::fill(mic, mic + kFrameSamples, int16_t(0));
        if (m_micRecorder) m_micRecorder->Write(mic);

        // A file for every channel, then a channel's own file.
        int16_t shared[kFrameSamples];
        const int16_t* base = mic;
        // Key -1 is a file for every channel: it replaces the microphone, or is added to it when
        // mix is set.
        if (auto it = m_fileInputs.find(-1); it != m_fileInputs.end()) {
            it->second.player->Read(shared);
            if (it->second.mix)
                for (int i = 0; i < kFrameSamples; ++i) shared[i] = int16_t(std::clamp(shared[i] + mic[i], -32768, 32767));
            base = shared;
        }
        for (auto& ch : channels) {
            auto it = m_fileInputs.find(ch->Id());
            if (it == m_fileInputs.end()) {
                ch->Capture(base);
                continue;
            }
            // A channel's own file replaces or is added to base, which may already be the shared
            // file.
            int16_t own[kFrameSamples];
            it->second.player->Read(own);
            if (it->second.mix)
                for (int i = 0; i < kFrameSamples; ++i) own[i] = int16_t(std::clamp(own[i] + base[i], -32768, 32767));
            ch->Capture(own);
        }

        // Playout: receive, decode, mix.
        int mix[kFrameSamples] = {};
        for (auto& ch : channels) {
            // Poll runs before Playout in each frame and appends any notices for the observer.
            ch->Poll(now_ms, notices);
            int16_t frame[kFrameSamples];
            ch->Playout(frame);
            for (int i = 0; i < kFrameSamples; ++i) mix[i] += frame[i];
        }
        double out_gain = m_speakerVolume / 255.0;
        double left = m_waveLeft / 65535.0, right = m_waveRight / 65535.0;
        // Speaker volume over 255 times the mean of the two wave-out volumes over 65535: 255 with
        // left 65535 and right 0 gives 0.5.
        out_gain *= (left + right) / 2;
        for (int i = 0; i < kFrameSamples; ++i)
            playout[i] = int16_t(std::clamp(std::lround(mix[i] * out_gain), -32768L, 32767L));
        // The processor analyses exactly what is played, after gain and clamping.
        m_processor.AnalyzeRender(playout);
    }
    if (notices.empty()) return;
    // Taken only after m_audioLock is released, so an observer that calls engine methods needing
    // m_audioLock does not deadlock this thread.
    std::lock_guard lock(m_observerLock);
    if (!m_observer) return;
    for (const Notice& n : notices) m_observer->CallbackOnError(n.channel, n.code);
}

} // namespace voe
