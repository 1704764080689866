/*
 * Passes each MediaEngineInterface call on to the Conductor that the ConductorRuntime currently
 * holds. Init gets that Conductor through GetConductor and records it in m_initialised; Uninit or
 * the destructor releases it. When there is no Conductor, each call answers a fixed value: -1 for
 * most, 0 for StartAudio, StopAudio, GetState and the video calls, and true for HasSoundDevice.
 * RegisterCallback only stores the callback in the runtime, and Init forwards it to the process's
 * event queue, so registration must come before Init.
 */
#include "media/SelkaEngine.h"

#include "media/Conductor.h"
#include "media/MediaEventQueue.h"

#include <cstring>

namespace qo_media_engine {

namespace {
constexpr char kVersion[] = "z_v2.4.1";
}

// A null runtime selects the process's runtime; it is not owned.
SelkaEngine::SelkaEngine(ConductorRuntime* runtime) : m_rt(runtime ? runtime : &ConductorRuntime::Process()) {}

SelkaEngine::~SelkaEngine()
{
    // Releases only when this engine's Init succeeded and Uninit has not already released.
    if (m_initialised) m_rt->ReleaseConductor();
}

int SelkaEngine::Init()
{
    Conductor* c = m_rt->GetConductor();
    // Without a Conductor, m_initialised stays false and the destructor releases nothing.
    if (!c) return -1;
    m_initialised = true;
    // Only when the runtime's events is unset does the stored callback go to the process's media
    // event queue.
    if (!m_rt->events) media::media_event_set_callback(m_rt->callback);
    c->Trace(voe::kTraceInfo, "callback vtable register ok!");
    return 0;
}

int SelkaEngine::Uninit()
{
    // One release per call; m_initialised stays true if the runtime still has a Conductor
    // afterwards.
    if (m_rt->Current()) m_rt->ReleaseConductor();
    m_initialised = m_rt->Current() != nullptr;
    return 0;
}

int SelkaEngine::RegisterCallback(const MediaEventCallback* callback)
{
    if (!callback) return -1;
    // Copied into the runtime; Init is what passes it on.
    m_rt->callback = *callback;
    return 0;
}

int SelkaEngine::StartAudio(const MediaStreamInfo* info)
{
    Conductor* c = m_rt->Current();
    // With no Conductor, a start counts as success.
    if (!c) return 0;
    // Any nonzero answer from StartSound becomes -1.
    return c->StartSound(info) == 0 ? 0 : -1;
}

int SelkaEngine::StopAudio()
{
    if (Conductor* c = m_rt->Current()) c->StopSound();
    return 0;
}

// Video is not handled; both calls answer 0.
int SelkaEngine::StartVideo(const MediaStreamInfo*) { return 0; }
int SelkaEngine::StopVideo() { return 0; }

int SelkaEngine::StartRecord(const char* path, int type)
{
    Conductor* c = m_rt->Current();
    if (!c) return -1;
    int r = c->StartRecordingCall(path, type);
    // The Conductor is marked as recording whatever StartRecordingCall answered; r is passed back
    // unchanged.
    c->SetRecordingActive(true);
    return r;
}

int SelkaEngine::StopRecord()
{
    Conductor* c = m_rt->Current();
    if (!c) return -1;
    int r = c->StopRecordingCall();
    c->SetRecordingActive(false);
    return r;
}

bool SelkaEngine::HasSoundDevice()
{
    Conductor* c = m_rt->Current();
    // True when there is no Conductor.
    return !c || c->HasSoundDevice();
}

bool SelkaEngine::HasChannel()
{
    Conductor* c = m_rt->Current();
    return c && c->HasChannel();
}

int SelkaEngine::SendDtmf(char key)
{
    Conductor* c = m_rt->Current();
    return c ? c->SendDtmf(key) : -1;
}

int SelkaEngine::SetMicMute(int mute)
{
    Conductor* c = m_rt->Current();
    return c ? c->SetMicMute(mute) : -1;
}

int SelkaEngine::SetLoudspeaker(int on)
{
    Conductor* c = m_rt->Current();
    return c ? c->SetLoudspeaker(on) : -1;
}

int SelkaEngine::SetTraceFilter(unsigned mask)
{
    Conductor* c = m_rt->Current();
    return c ? c->SetTraceFilter(mask) : -1;
}

int SelkaEngine::GetVersion(char* buffer)
{
    if (!buffer) return -1;
    // The caller's buffer must hold at least 12 bytes; zeroing them first terminates the 8 copied
    // characters, since kVersion's terminator is not copied.
    std::memset(buffer, 0, 12);
    std::memcpy(buffer, kVersion, 8);
    return 0;
}

int SelkaEngine::GetState()
{
    Conductor* c = m_rt->Current();
    // 0 when there is no Conductor.
    return c ? c->State() : 0;
}

void SelkaEngine::SetState(int state)
{
    if (Conductor* c = m_rt->Current()) c->SetState(state);
}

int SelkaEngine::IsCodecSupported(const char* codec, int byNumber)
{
    Conductor* c = m_rt->Current();
    return c ? c->IsCodecSupported(codec, byNumber) : -1;
}

int SelkaEngine::GetCodecList(CodecList* list)
{
    Conductor* c = m_rt->Current();
    return c ? c->GetCodecList(list) : -1;
}

int SelkaEngine::SetTraceFile(const char* file)
{
    Conductor* c = m_rt->Current();
    return c ? c->SetTraceFile(file) : -1;
}

int SelkaEngine::GetNetworkStatistics(CallStatistics* stats)
{
    Conductor* c = m_rt->Current();
    return c ? c->GetNetworkStatistics(stats) : -1;
}

int SelkaEngine::GetRtt()
{
    Conductor* c = m_rt->Current();
    return c ? c->GetRtt() : -1;
}

int SelkaEngine::SelectRttSlot(int slot)
{
    Conductor* c = m_rt->Current();
    return c ? c->SelectRttSlot(slot) : -1;
}

int SelkaEngine::SetPlayoutOnStart(int on)
{
    Conductor* c = m_rt->Current();
    if (!c) return -1;
    // Any nonzero on counts as true.
    c->SetPlayoutOnStart(on != 0);
    return 0;
}

int SelkaEngine::RestartAudio()
{
    Conductor* c = m_rt->Current();
    return c ? c->RestartAudio() : -1;
}

int SelkaEngine::GetMediaConfig(NetworkFlags* network, int32_t* reserved, AudioSwitches* audio, RtpSettings* rtp)
{
    Conductor* c = m_rt->Current();
    return c ? c->GetMediaConfig(network, reserved, audio, rtp) : -1;
}

int SelkaEngine::SetMediaConfig(const NetworkFlags* network, const int32_t* reserved, const AudioSwitches* audio,
                                const RtpSettings* rtp)
{
    Conductor* c = m_rt->Current();
    return c ? c->SetMediaConfig(network, reserved, audio, rtp) : -1;
}

int SelkaEngine::SetAudioDevice(int recordingIndex, int playoutIndex)
{
    Conductor* c = m_rt->Current();
    return c ? c->SetAudioDevice(recordingIndex, playoutIndex) : -1;
}

int SelkaEngine::SetSpeakerVolume(unsigned volume)
{
    Conductor* c = m_rt->Current();
    return c ? c->SetSpeakerVolume(volume) : -1;
}

int SelkaEngine::SetMicVolume(unsigned volume)
{
    Conductor* c = m_rt->Current();
    return c ? c->SetMicVolume(volume) : -1;
}

int SelkaEngine::PlayFile(const char* file, int format)
{
    Conductor* c = m_rt->Current();
    return c ? c->PlayFile(file, format) : -1;
}

int SelkaEngine::StopPlayFile(int flag)
{
    Conductor* c = m_rt->Current();
    return c ? c->StopPlayFile(flag) : -1;
}

// NotSupported always answers -1 and ignores its arguments; NoOperation always answers 0.
int SelkaEngine::NotSupported(long, long, long, long) { return -1; }
int SelkaEngine::NoOperation() { return 0; }

} // namespace qo_media_engine
