// Playing files into a call and recording the microphone and playout.
#pragma once

#include "media/voe/VoiceTypes.h"

namespace voe {

enum FileFormat : int {
    kFileWav = 1,       // 16-bit PCM WAV, 8 or 16 kHz mono
    kFilePcm16kHz = 7,  // raw 16-bit PCM at 16 kHz (the default)
    kFilePcm8kHz = 8,   // raw 16-bit PCM at 8 kHz
};

class VoiceFile {
public:
    virtual ~VoiceFile() = default;
    // Plays a file into the channel's send path (channel -1: every channel),
    // replacing the microphone unless mixed. File names are GBK.
    virtual int StartPlayingFileAsMicrophone(int channel, const char* file, bool loop = false, bool mix_with_microphone = false,
                                             FileFormat format = kFilePcm16kHz, float volume_scaling = 1.0f) = 0;
    virtual int StopPlayingFileAsMicrophone(int channel) = 0;
    virtual int IsPlayingFileAsMicrophone(int channel) = 0;
    // codec null: raw 16-bit PCM at 16 kHz; an L16 row: a WAV file at its rate.
    // max_size_bytes -1 for no limit.
    virtual int StartRecordingMicrophone(const char* file, const CodecInst* codec = nullptr, int max_size_bytes = -1) = 0;
    virtual int StopRecordingMicrophone() = 0;
    virtual int StartRecordingPlayout(int channel, const char* file, const CodecInst* codec = nullptr, int max_size_bytes = -1) = 0;
    virtual int StopRecordingPlayout(int channel) = 0;
    // Mixes two raw 16 kHz PCM files into a 16 kHz WAV file, sample by sample
    // with saturation; the output ends with the shorter input.
    virtual int MixPCMToWAV(const char* first, const char* second, const char* output) = 0;
};

} // namespace voe
