// The Conductor's operations for the UI thread and the configuration: volumes,
// devices, trace, codec questions, statistics and the media configuration the
// monitor applies. Those that touch the channel hold the stream lock.
#include "media/Conductor.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace qo_media_engine {

int Conductor::SetMicMute(int mute)
{
    std::lock_guard lock(m_streamLock);
    // Any nonzero mute value mutes; the stream lock keeps m_channel fixed for the call.
    if (m_voe->Volume().SetInputMute(m_channel, mute != 0) == -1) {
        Trace(voe::kTraceError, "webrtc SetMicVolume failed");
        return -1;
    }
    return 0;
}

int Conductor::SetLoudspeaker(int on)
{
    // No channel is involved, so no lock is taken.
    return m_voe->Hardware().SetLoudspeakerStatus(on != 0);
}

int Conductor::SetTraceFilter(unsigned mask)
{
    m_traceFilter = mask;
    m_voe->SetTraceFilter(mask);
    return 0;
}

int Conductor::SetTraceFile(const char* file)
{
    m_voe->SetTraceFile(file);
    return 0;
}

int Conductor::IsCodecSupported(const char* text, int byNumber)
{
    if (!text) return 0;
    voe::VoiceCodec& codec = m_voe->Codec();
    int n = codec.NumOfCodecs();
    // A name that is not a number gives 0 here, which in number mode matches payload type 0.
    int number = std::atoi(text);
    for (int i = 0; i < n; ++i) {
        voe::CodecInst row;
        // Rows the codec query fails on are skipped in both modes.
        if (codec.GetCodec(i, row) != 0) continue;
        if (byNumber ? row.pltype == number : strcasecmp(row.plname, text) == 0) return 1;
    }
    return 0;
}

int Conductor::GetCodecList(CodecList* list)
{
    if (!list) return -1;
    *list = CodecList{};
    voe::VoiceCodec& codec = m_voe->Codec();
    int n = codec.NumOfCodecs();
    // Skipped rows take no slot; at most kCodecListRows rows are copied, and the return value is
    // the count.
    for (int i = 0; i < n && list->count < kCodecListRows; ++i) {
        voe::CodecInst row;
        if (codec.GetCodec(i, row) != 0) continue;
        CodecListRow& out = list->rows[list->count++];
        out.codec.payload_type = row.pltype;
        std::memcpy(out.codec.name, row.plname, sizeof out.codec.name);
        // Forces a terminating zero even when plname fills the field.
        out.codec.name[sizeof out.codec.name - 1] = 0;
        out.codec.sampling_rate = row.plfreq;
        out.codec.packet_size = row.pacsize;
        out.codec.channels = row.channels;
        out.codec.bit_rate = row.rate;
        out.enabled = 1;
    }
    return list->count;
}

namespace {

// Every value but the count is divided by scale, e.g. a MOS sum of 1024 with scale 256 gives 4.0;
// a group is valid once it has samples.
StatisticsGroup Group(const media::QualitySeries& s, double scale)
{
    StatisticsGroup g;
    g.count = s.count;
    g.sum = s.sum / scale;
    g.average = s.average / scale;
    g.minimum = s.minimum / scale;
    g.maximum = s.maximum / scale;
    g.last = s.last / scale;
    g.valid = s.count > 0;
    return g;
}

// Exact comparison of the doubles: any new estimate changes at least one of them.
bool SameMos(const StatisticsGroup& a, const StatisticsGroup& b)
{
    return a.count == b.count && a.sum == b.sum && a.average == b.average && a.minimum == b.minimum &&
           a.maximum == b.maximum && a.last == b.last;
}

} // namespace

int Conductor::GetNetworkStatistics(CallStatistics* stats)
{
    if (!stats) return -1;
    std::lock_guard lock(m_statsLock);
    // With statistics switched off this returns 0 and leaves *stats untouched.
    if (!m_network.call_statistics) return 0;
    media::CallQualityStats q = m_rt.estimator.CopyStatistics();
    CallStatistics c;
    c.mos = Group(q.mos, 256);
    c.rtt = Group(q.rtt, 1);
    c.rtt.valid = q.rtt.count > 0 && q.rtt.maximum != 0;
    c.loss = Group(q.loss, 256);
    c.burst = Group(q.burst, 256);
    c.ie = Group(q.ie, 256);
    if (SameMos(c.mos, m_snapshot.mos)) {
        // A MOS group equal to the last one returned marks all five groups invalid but still
        // copies their values, so repeated reads without a new estimate report nothing valid.
        c.mos.valid = c.rtt.valid = c.loss.valid = c.burst.valid = c.ie.valid = 0;
    } else {
        m_snapshot = c;
    }
    *stats = c;
    return 0;
}

int Conductor::GetRtt()
{
    std::lock_guard lock(m_streamLock);
    return m_rtt[m_rttSlot ? 1 : 0];
}

int Conductor::SelectRttSlot(int slot)
{
    std::lock_guard lock(m_streamLock);
    m_rttSlot = slot ? 1 : 0;
    return 0;
}

int Conductor::GetMediaConfig(NetworkFlags* network, int32_t* reserved, AudioSwitches* audio, RtpSettings* rtp)
{
    std::lock_guard lock(m_streamLock);
    if (network) *network = m_network;
    if (reserved) *reserved = 0;
    if (audio) *audio = m_audio;
    if (rtp) {
        rtp->rtp_timeout_s = m_rtpTimeout;
        rtp->fix_low_payload = m_fixLowPayload;
    }
    return 0;
}

// Only stores the values and sets pending bits; the monitor applies them on its next in-call tick.
// m_network is also written under m_statsLock because GetNetworkStatistics reads call_statistics
// under that lock. A null pointer leaves its part unchanged.
int Conductor::SetMediaConfig(const NetworkFlags* network, const int32_t*, const AudioSwitches* audio, const RtpSettings* rtp)
{
    std::lock_guard lock(m_streamLock);
    if (network) {
        std::lock_guard stats(m_statsLock);
        m_network = *network;
        m_pending |= kPendingNetwork;
    }
    if (audio) {
        m_audio = *audio;
        m_pending |= kPendingAudio;
    }
    if (rtp) {
        m_rtpTimeout = rtp->rtp_timeout_s;
        m_fixLowPayload = rtp->fix_low_payload != 0;
        m_pending |= kPendingRtp;
    }
    return 0;
}

int Conductor::SetAudioDevice(int recordingIndex, int playoutIndex)
{
    voe::VoiceHardware& hw = m_voe->Hardware();
    // A failed recording selection is only traced; the result is the playout selection's.
    if (hw.SetRecordingDevice(recordingIndex, 2) == -1) Trace(voe::kTraceError, "webrtc SetRecordingDevice failed");
    int r = hw.SetPlayoutDevice(playoutIndex);
    if (r == -1) Trace(voe::kTraceError, "webrtc SetPlayoutDevice failed");
    return r;
}

int Conductor::SetSpeakerVolume(unsigned volume)
{
    int r = m_voe->Volume().SetSpeakerVolume(volume);
    if (r == -1) Trace(voe::kTraceError, "webrtc SetMicVolume failed");
    return r;
}

int Conductor::SetMicVolume(unsigned volume)
{
    int r = m_voe->Volume().SetMicVolume(volume);
    if (r == -1) Trace(voe::kTraceError, "webrtc SetMicVolume failed");
    return r;
}

int Conductor::PlayFile(const char* file, int format)
{
    if (!file) return -1;
    std::lock_guard lock(m_streamLock);
    m_playFile = file;
    // The file feeds the channel in place of the microphone; format is cast unchecked to the
    // engine's file format.
    int r = m_voe->File().StartPlayingFileAsMicrophone(m_channel, file, false, false, voe::FileFormat(format), 1.0f);
    if (r == -1) Trace(voe::kTraceError, "Play file false!");
    return r;
}

int Conductor::StopPlayFile(int flag)
{
    // A zero flag returns -1 without touching the channel.
    if (!flag) return -1;
    std::lock_guard lock(m_streamLock);
    int r = m_voe->File().StopPlayingFileAsMicrophone(m_channel);
    if (r == -1) Trace(voe::kTraceError, "Stop Play file false!");
    return r;
}

} // namespace qo_media_engine
