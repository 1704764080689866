// The mix of a call's two raw recordings (microphone, far end) into one WAV
// file, read and written a block at a time: an hour's call is two files of
// over 100 MB each, and the mix holds a few kilobytes of them, never a file.
#pragma once

#include <string>

namespace voe {

enum class PcmMixResult {
    kOk,
    kInputUnreadable,  // an input cannot be opened
    kOutputUnwritable, // the output cannot be created
    kWriteFailed,      // the output could not be written whole
};

// Adds the two raw 16-bit 16 kHz files (GBK paths) sample by sample,
// saturating, into a mono 16 kHz WAV file. The output ends with the shorter
// input, in whole 10 ms frames; a failed write leaves what was written with a
// header that says so.
PcmMixResult MixRawPcmToWav(const std::string& first_gbk, const std::string& second_gbk, const std::string& output_gbk);

} // namespace voe
