// Fuzz target for the WAV reader (files played into a call come from disk).
#include "media/voe/WavFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    voe::WavAudio audio;
    if (voe::ParseWav(data, size, audio)) {
        volatile int sum = 0;
        for (int16_t s : audio.samples) sum = sum + s;
    }
    return 0;
}
