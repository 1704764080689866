// File play and record, and the mix of the two raw recordings of a call.
#include "media/voe/Engine_internal.h"

#include "media/voe/PcmMix_internal.h"
#include "media/voe/WavFile.h"

#include <algorithm>

namespace voe {
namespace {

// Rate and form of a recording: no codec is raw PCM at 16 kHz; an L16 row
// is a WAV file at its rate.
bool RecordingForm(const CodecInst* codec, int& rate, bool& wav)
{
    // No codec means raw PCM at 16 kHz, with no WAV header.
    if (!codec) {
        rate = 16000;
        wav = false;
        return true;
    }
    // Only L16 at 8 or 16 kHz is accepted; any other codec makes the caller fail with an invalid
    // argument.
    if (!NameEquals(codec->plname, "L16") || (codec->plfreq != 8000 && codec->plfreq != 16000)) return false;
    rate = codec->plfreq;
    wav = true;
    return true;
}

} // namespace

int EngineImpl::StartPlayingFileAsMicrophone(int channel, const char* file, bool loop, bool mix_with_microphone,
                                             FileFormat format, float volume_scaling)
{
    // Channel -1 is a file for every channel; OnFrame looks it up under that key.
    if (channel != -1 && !Find(channel, "StartPlayingFileAsMicrophone() failed to locate channel")) return -1;
    if (!file) return Error(kVoeInvalidArgument, "StartPlayingFileAsMicrophone() no file");
    // A scale of 0 to 10 inclusive is accepted.
    if (volume_scaling < 0.0f || volume_scaling > 10.0f) return Error(kVoeInvalidArgument, "StartPlayingFileAsMicrophone() invalid scale");
    auto player = FilePlayer::Open(file, format, loop, volume_scaling);
    if (!player) return Error(kVoeFileError, "StartPlayingFileAsMicrophone() cannot read the file");
    std::lock_guard lock(m_audioLock);
    // Replaces any file already playing for the same key; the old player is destroyed under
    // m_audioLock.
    m_fileInputs[channel] = FileInput{std::move(player), mix_with_microphone};
    return 0;
}

int EngineImpl::StopPlayingFileAsMicrophone(int channel)
{
    if (channel != -1 && !Find(channel, "StopPlayingFileAsMicrophone() failed to locate channel")) return -1;
    std::lock_guard lock(m_audioLock);
    m_fileInputs.erase(channel);
    return 0;
}

int EngineImpl::IsPlayingFileAsMicrophone(int channel)
{
    std::lock_guard lock(m_audioLock);
    return m_fileInputs.count(channel) ? 1 : 0;
}

int EngineImpl::StartRecordingMicrophone(const char* file, const CodecInst* codec, int max_size_bytes)
{
    {
        // m_apiLock is held only for the check; the file is created without any lock held.
        std::lock_guard api(m_apiLock);
        if (!m_initialised) return Error(kVoeNotInitialized);
    }
    int rate;
    bool wav;
    if (!file || !RecordingForm(codec, rate, wav)) return Error(kVoeInvalidArgument, "StartRecordingMicrophone() invalid argument");
    auto rec = FileRecorder::Create(file, rate, wav, max_size_bytes);
    if (!rec) return Error(kVoeFileError, "StartRecordingMicrophone() cannot create the file");
    // Declared before the lock guard, so the previous recorder is destroyed after m_audioLock is
    // released and closing its file never holds up a frame.
    std::unique_ptr<FileRecorder> old;
    std::lock_guard lock(m_audioLock);
    old = std::move(m_micRecorder);
    m_micRecorder = std::move(rec);
    return 0;
}

int EngineImpl::StopRecordingMicrophone()
{
    std::unique_ptr<FileRecorder> old;
    {
        std::lock_guard lock(m_audioLock);
        // The recorder is moved out under the lock and closed when old leaves scope, outside it.
        old = std::move(m_micRecorder);
    }
    return 0;
}

int EngineImpl::StartRecordingPlayout(int channel, const char* file, const CodecInst* codec, int max_size_bytes)
{
    auto ch = Find(channel, "StartRecordingPlayout() failed to locate channel");
    if (!ch) return -1;
    int rate;
    bool wav;
    if (!file || !RecordingForm(codec, rate, wav)) return Error(kVoeInvalidArgument, "StartRecordingPlayout() invalid argument");
    auto rec = FileRecorder::Create(file, rate, wav, max_size_bytes);
    if (!rec) return Error(kVoeFileError, "StartRecordingPlayout() cannot create the file");
    // A channel has one playout recorder; setting a new one or null replaces it.
    ch->SetPlayoutRecorder(std::move(rec));
    return 0;
}

int EngineImpl::StopRecordingPlayout(int channel)
{
    auto ch = Find(channel, "StopRecordingPlayout() failed to locate channel");
    if (!ch) return -1;
    ch->SetPlayoutRecorder(nullptr);
    return 0;
}

// Needs no Init and no channel. The error texts name ConvertPCMToWAV, and a null argument gets the
// same code and text as an unreadable input.
int EngineImpl::MixPCMToWAV(const char* first, const char* second, const char* output)
{
    m_trace.Write(kTraceApiCall, kTraceVoice, -1, "MixPCMToWAV(fileNameInUTF8=%s, fileNameInUTF8_1=%s, fileNameOutUTF8=%s)",
                  first ? first : "", second ? second : "", output ? output : "");
    if (!first || !second || !output) return Error(kVoeBadFile, "ConvertPCMToWAV failed to create player object");
    switch (MixRawPcmToWav(first, second, output)) {
    case PcmMixResult::kOk:
        return 0;
    case PcmMixResult::kInputUnreadable:
        return Error(kVoeBadFile, "ConvertPCMToWAV failed to create player object");
    case PcmMixResult::kOutputUnwritable:
        return Error(kVoeBadFile, "ConvertPCMToWAV failed to create recorder object");
    case PcmMixResult::kWriteFailed:
        // A failed write and any other result end at the final return.
        break;
    }
    return Error(kVoeBadFile, "ConvertPCMToWAV failed during converstion (write frame)");
}

} // namespace voe
