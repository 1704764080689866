/*
 * Plays in-memory WAV sounds in the background on one worker thread shared by the whole program.
 * ParseWav walks the RIFF chunks to find the 16-bit PCM format and the sample data; PlaySoundAsync
 * hands the result to a SoundPlayer made on first use, whose Play and Stop only change state under
 * a mutex and bump a generation number. The worker waits for a pending sound, opens a PulseAudio
 * simple stream for it and writes it in 20 ms pieces, checking between pieces that the generation
 * is unchanged, so a newer request or a stop cuts the sound short. WavSound points into the
 * caller's bytes.
 */
#include "platform/SoundPlay.h"

#include <pulse/error.h>
#include <pulse/simple.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

namespace platform {

namespace {

// Little-endian reads of chunk fields, independent of host byte order; the top byte is widened to
// uint32_t before the 24-bit shift so it cannot reach an int's sign bit.
uint32_t Le32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
uint16_t Le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// One worker plays the latest request; a newer request or a stop cuts the
// current sound within one 20 ms piece.
class SoundPlayer {
public:
    // Sets m_quit and bumps the generation so a playing sound stops at its next piece and Run
    // returns, then joins the worker; as a function-local static it is destroyed at program exit.
    ~SoundPlayer()
    {
        {
            std::lock_guard lock(m_mutex);
            m_quit = true;
            ++m_generation;
        }
        m_wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }

    // Only the latest sound is kept: two Play calls before the worker wakes leave just the second.
    // The worker is started by the first call.
    void Play(const WavSound& sound)
    {
        {
            std::lock_guard lock(m_mutex);
            m_next = sound;
            m_pending = true;
            ++m_generation;
            if (!m_thread.joinable())
                m_thread = std::thread([this] { Run(); });
        }
        m_wake.notify_all();
    }

    // Drops a sound not yet taken; one already playing sees the new generation and stops.
    void Stop()
    {
        {
            std::lock_guard lock(m_mutex);
            m_pending = false;
            ++m_generation;
        }
        m_wake.notify_all();
    }

private:
    void Run()
    {
        for (;;) {
            WavSound sound;
            uint64_t generation;
            {
                std::unique_lock lock(m_mutex);
                // Sleeps until a sound is pending or the player quits; quitting wins even with a
                // sound pending.
                m_wake.wait(lock, [this] { return m_quit || m_pending; });
                if (m_quit)
                    return;
                sound = m_next;
                m_pending = false;
                // Sound and generation are read under the same lock, so any later Play or Stop
                // makes PlayOne's check fail.
                generation = m_generation;
            }
            PlayOne(sound, generation);
        }
    }

    bool Current(uint64_t generation)
    {
        std::lock_guard lock(m_mutex);
        return !m_quit && m_generation == generation;
    }

    void PlayOne(const WavSound& sound, uint64_t generation)
    {
        pa_sample_spec spec{};
        spec.format = PA_SAMPLE_S16LE;
        // ParseWav keeps rates of 1 to 192000 and 1 or 2 channels, so these casts lose nothing.
        spec.rate = static_cast<uint32_t>(sound.rate);
        spec.channels = static_cast<uint8_t>(sound.channels);
        int error = 0;
        pa_simple* out = pa_simple_new(nullptr, "tarvo", PA_STREAM_PLAYBACK, nullptr, "sound", &spec, nullptr,
                                       nullptr, &error);
        if (!out)
            return;  // no sound server: the program goes on silently
        const size_t frame = 2 * static_cast<size_t>(sound.channels);
        // Bytes per 20 ms: 44100 Hz stereo has 4-byte frames and 44100 / 50 = 882 frames, 3528
        // bytes. Below 50 Hz the division gives 0 and the piece falls back to one frame.
        const size_t piece = std::max<size_t>(frame, static_cast<size_t>(sound.rate) / 50 * frame);  // 20 ms
        bool cut = false;
        // The last piece is shortened to what is left; a failed write abandons the rest but still
        // drains.
        for (size_t at = 0; at < sound.bytes; at += piece) {
            if (!Current(generation)) {
                cut = true;
                break;
            }
            if (pa_simple_write(out, sound.pcm + at, std::min(piece, sound.bytes - at), &error) < 0)
                break;
        }
        // A cut sound flushes what the server holds so it stops at once; a finished one drains so
        // its end is heard before the stream is freed.
        if (cut)
            pa_simple_flush(out, &error);
        else
            pa_simple_drain(out, &error);
        pa_simple_free(out);
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::thread m_thread;       // started by the first sound, joined at exit
    WavSound m_next;            // the sound asked for last
    bool m_pending = false;     // m_next not yet taken by the worker
    bool m_quit = false;
    uint64_t m_generation = 0;  // changes with every request; the sound playing checks it
};

SoundPlayer& Player()
{
    static SoundPlayer player;
    return player;
}

} // namespace

bool ParseWav(const unsigned char* data, size_t size, WavSound* out)
{
    // Needs the 12-byte RIFF header: "RIFF", a size field left unchecked, and "WAVE".
    if (!data || !out || size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0)
        return false;
    WavSound sound;
    bool haveFormat = false;
    size_t at = 12;
    // Each chunk starts with 8 bytes, an id and a little-endian length; size - at cannot wrap
    // because at never passes size here.
    while (size - at >= 8) {
        const unsigned char* chunk = data + at;
        const uint32_t length = Le32(chunk + 4);
        // The length is compared with the bytes left instead of being added to at, so a huge
        // length cannot overflow.
        if (length > size - at - 8)
            return false;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (length < 16)
                return false;
            // Body offsets: format at 0, channels at 2, rate at 4, bits per sample at 14, all
            // inside the 16 bytes checked above.
            const int format = Le16(chunk + 8);
            sound.channels = Le16(chunk + 10);
            sound.rate = static_cast<int>(Le32(chunk + 12));
            const int bits = Le16(chunk + 22);
            // Only uncompressed PCM (format 1) at 16 bits, 1 or 2 channels and a rate up to 192000
            // is accepted.
            if (format != 1 || bits != 16 || sound.channels < 1 || sound.channels > 2 || sound.rate <= 0 ||
                sound.rate > 192000)
                return false;
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            // A data chunk before fmt is refused, since its frame size is unknown.
            if (!haveFormat)
                return false;
            const size_t frame = 2 * static_cast<size_t>(sound.channels);
            sound.pcm = chunk + 8;
            // A trailing part frame is dropped: 1001 bytes of stereo (4-byte frames) play as 1000.
            sound.bytes = length / frame * frame;
            *out = sound;
            return true;
        }
        at += 8 + length + (length & 1);  // chunks are padded to even lengths
        // A pad byte past the end refuses the file.
        if (at > size)
            return false;
    }
    // No data chunk found: false even after a valid fmt.
    return false;
}

int PlaySoundAsync(const unsigned char* data, size_t size)
{
    WavSound sound;
    if (!ParseWav(data, size, &sound))
        return -1;
    // Only the parsed description is queued; pcm still points into data.
    Player().Play(sound);
    return 0;
}

void StopSound()
{
    Player().Stop();
}

} // namespace platform
