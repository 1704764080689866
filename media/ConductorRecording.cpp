// Call recording. Type 0 records the microphone and the far end's playout
// into two raw 16 kHz PCM files beside the target and mixes them into the
// target WAV after the stop, on the mix queue's worker; types 1 and 2 record
// one direction straight into the target as 8 kHz WAV.
#include "media/Conductor.h"

#include "platform/Paths.h"

namespace qo_media_engine {

namespace {

// The L16 description of a one-direction recording.
voe::CodecInst L16Row()
{
    voe::CodecInst row;
    row.pltype = 100;
    std::snprintf(row.plname, sizeof row.plname, "L16");
    row.plfreq = 8000;
    row.pacsize = 160;
    row.channels = 1;
    row.rate = 8000;
    return row;
}

// The folder of a target path: up to its last separator ('/' here, '\\' in
// paths written the Windows way), "." when it has none.
std::string FolderOf(const std::string& path)
{
    size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? std::string(".") : path.substr(0, cut);
}

// The name a half keeps from its stop on: the target's, without its ".wav",
// and the half's own ("-Mic.pcm", "-Speaker.pcm"). The next two-way
// recording writes "Mic.pcm" and "Speaker.pcm" again while this call's
// halves are mixed, or kept after a failed mix.
std::string OwnHalfName(const std::string& target, const char* half)
{
    std::string stem = target;
    if (stem.size() > 4 && stem.compare(stem.size() - 4, 4, ".wav") == 0) stem.resize(stem.size() - 4);
    return stem + "-" + half;
}

} // namespace

int Conductor::StartRecordingCall(const char* path, int type)
{
    if (!path) return -1;
    if (type < 0 || type > 2) return -2;
    // The halves of a stopped recording are mixed under names of their own,
    // so a new one never waits for that mix. Only halves that could not be
    // renamed are mixed as "Mic.pcm" and "Speaker.pcm": a two-way recording
    // is refused until that mix is done, rather than writing over them.
    if (type == 0 && m_mixesOfCommonHalves.load() > 0) {
        Trace(voe::kTraceError, "StartRecordingCall: the last recording is still being mixed");
        return -1;
    }
    std::lock_guard lock(m_streamLock);
    m_recordType = type;
    std::string folder = FolderOf(path);
    voe::VoiceFile& file = m_voe->File();
    int r = 0;
    if (type == 0) {
        m_micFile = folder + "/Mic.pcm";
        m_speakerFile = folder + "/Speaker.pcm";
        m_recordTarget = path;
        if (file.StartRecordingMicrophone(m_micFile.c_str(), nullptr, -1) == -1) {
            Trace(voe::kTraceError, "StartRecordingMicrophone false!");
            r = -1;
        }
        if (file.StartRecordingPlayout(m_channel, m_speakerFile.c_str(), nullptr, -1) == -1) {
            Trace(voe::kTraceError, "StartRecordingPlayout false!");
            r = -1;
        }
    } else if (type == 1) {
        voe::CodecInst row = L16Row();
        m_recordTarget = path;
        if (file.StartRecordingMicrophone(path, &row, -1) == -1) {
            Trace(voe::kTraceError, "StartRecordingMicrophone false!");
            r = -1;
        }
    } else {
        voe::CodecInst row = L16Row();
        m_recordTarget = path;
        if (file.StartRecordingPlayout(m_channel, path, &row, -1) == -1) {
            Trace(voe::kTraceError, "StartRecordingPlayout false!");
            r = -1;
        }
    }
    return r;
}

int Conductor::StopRecordingCall()
{
    std::lock_guard lock(m_streamLock);
    int type = m_recordType;
    if (type < 0) return -2;
    m_recordType = -1;
    voe::VoiceFile& file = m_voe->File();
    int r = 0;
    if (type == 1) {
        r = file.StopRecordingMicrophone();
        if (r == -1) Trace(voe::kTraceError, "webrtc StopRecordingCall");
    } else if (type == 2) {
        r = file.StopRecordingPlayout(m_channel);
        if (r == -1) Trace(voe::kTraceError, "webrtc StopRecordingCall");
    } else {
        if (file.StopRecordingMicrophone() == -1) {
            Trace(voe::kTraceError, "webrtc StopRecordingCall");
            r = -1;
        }
        if (file.StopRecordingPlayout(m_channel) == -1) {
            Trace(voe::kTraceError, "webrtc StopRecordingCall");
            r = -1;
        }
        // The halves are whole now; the mix, as long as the call, runs on the
        // queue's worker, so neither the caller nor the stream lock waits for it.
        std::string mic = OwnHalfName(m_recordTarget, "Mic.pcm");
        std::string speaker = OwnHalfName(m_recordTarget, "Speaker.pcm");
        if (!platform::MoveFileNoReplace(m_micFile, mic)) mic = m_micFile;
        if (!platform::MoveFileNoReplace(m_speakerFile, speaker)) speaker = m_speakerFile;
        const bool common = mic == m_micFile || speaker == m_speakerFile;
        if (common) ++m_mixesOfCommonHalves;
        if (!m_mixes.Post([this, mic, speaker, target = m_recordTarget, common] {
                MixRecording(mic, speaker, target);
                if (common) --m_mixesOfCommonHalves;
            })) {
            if (common) --m_mixesOfCommonHalves;
            Trace(voe::kTraceError, "webrtc StopRecordingCall");
            r = -1;
        }
    }
    return r;
}

void Conductor::MixRecording(const std::string& mic, const std::string& speaker, const std::string& target)
{
    int r = m_voe->File().MixPCMToWAV(mic.c_str(), speaker.c_str(), target.c_str());
    if (r == -1) {
        // A failed mix keeps both halves, so the call can still be recovered.
        Trace(voe::kTraceError, "webrtc StopRecordingCall");
        Trace(voe::kTraceError, "MixPCMToWAV failed: the call's halves are kept as %s and %s", mic.c_str(),
              speaker.c_str());
        return;
    }
    platform::DeleteFile(mic);
    platform::DeleteFile(speaker);
}

} // namespace qo_media_engine
