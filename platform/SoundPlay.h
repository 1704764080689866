// Plays a short sound from memory without waiting for it, in place of the
// Windows sound call with its asynchronous and memory flags: a new sound stops
// the one playing; StopSound ends it. Sounds go to the desktop's PulseAudio
// server on one worker thread, which the player joins when the program ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// What a WAV file holds for playing: 16-bit PCM only.
struct WavSound {
    int rate = 0;          // samples per second
    int channels = 0;      // 1 or 2
    const unsigned char* pcm = nullptr;  // little-endian 16-bit samples, interleaved
    size_t bytes = 0;      // of pcm, a whole number of frames
};

// Reads the RIFF/WAVE header: the "fmt " chunk (PCM, 16 bits, 1 or 2
// channels) and the "data" chunk, every length checked against size. False
// for anything else.
bool ParseWav(const unsigned char* data, size_t size, WavSound* out);

// Starts playing the WAV bytes (which must stay valid: program resources) and
// returns at once; 0, or -1 when they are no playable WAV.
int PlaySoundAsync(const unsigned char* data, size_t size);
// Stops the sound playing, if any.
void StopSound();

} // namespace platform
