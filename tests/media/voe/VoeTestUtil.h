// Helpers for the voice-engine tests: tones, spectrum checks, and two
// engines on loopback with file devices pumped by the test.
#pragma once

#include "media/voe/CodecRegistry.h"
#include "media/voe/FileAudioDevice.h"
#include "media/voe/VoiceEngine.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace voe_test {

inline std::vector<int16_t> Tone(double hz, double amplitude, int samples, int rate = 8000)
{
    std::vector<int16_t> out(size_t(samples), 0);
    for (int i = 0; i < samples; ++i) out[size_t(i)] = int16_t(std::lround(amplitude * std::sin(2 * M_PI * hz * i / rate)));
    return out;
}

inline double Rms(const int16_t* s, size_t n)
{
    double sum = 0;
    for (size_t i = 0; i < n; ++i) sum += double(s[i]) * s[i];
    return n ? std::sqrt(sum / double(n)) : 0;
}

// Power of a Hann-windowed block at one frequency.
inline double PowerAt(const int16_t* s, size_t n, double hz, int rate = 8000)
{
    double re = 0, im = 0;
    for (size_t i = 0; i < n; ++i) {
        double w = 0.5 - 0.5 * std::cos(2 * M_PI * double(i) / double(n - 1));
        double a = 2 * M_PI * hz * double(i) / rate;
        re += w * s[i] * std::cos(a);
        im -= w * s[i] * std::sin(a);
    }
    return re * re + im * im;
}

struct ToneReport {
    double peak_over_neighbours_db = 0; // power at the tone over the strongest bin 100-300 Hz away
    double level_db = 0;                // RMS of the block against the reference RMS
};

inline ToneReport Analyse(const int16_t* s, size_t n, double hz, double reference_rms)
{
    ToneReport r;
    double peak = 0;
    for (double f = hz - 8; f <= hz + 8; f += 2) peak = std::max(peak, PowerAt(s, n, f));
    double neighbour = 1e-9;
    for (double d = 100; d <= 300; d += 7.8125) {
        neighbour = std::max(neighbour, PowerAt(s, n, hz - d));
        neighbour = std::max(neighbour, PowerAt(s, n, hz + d));
    }
    r.peak_over_neighbours_db = 10 * std::log10(peak / neighbour);
    r.level_db = 20 * std::log10(std::max(Rms(s, n), 1e-9) / reference_rms);
    return r;
}

inline voe::CodecInst Row(int pltype, int rate = 0)
{
    voe::CodecRegistry registry;
    voe::CodecInst inst = registry.ByPayloadType(pltype)->inst;
    if (rate) inst.rate = rate;
    return inst;
}

// One engine on a file device, with a channel bound on 127.0.0.1.
struct Side {
    voe::FileAudioDevice* device = nullptr; // owned by the engine
    std::unique_ptr<voe::VoiceEngine> engine;
    int channel = -1;
    int port = 0;

    explicit Side(int rtcp_ms = 5000)
    {
        auto dev = std::make_unique<voe::FileAudioDevice>("", "");
        device = dev.get();
        voe::EngineOptions opt;
        opt.device = std::move(dev);
        opt.rtcp_interval_ms = rtcp_ms;
        engine = voe::VoiceEngine::Create(std::move(opt));
        engine->Base().Init();
        channel = engine->Base().CreateChannel();
        engine->Base().SetLocalReceiver(channel, 0, -1, "127.0.0.1");
        engine->Base().GetLocalReceiver(channel, port);
    }
};

struct Loopback {
    Side a, b;
    explicit Loopback(int rtcp_ms = 5000) : a(rtcp_ms), b(rtcp_ms)
    {
        a.engine->Base().SetSendDestination(a.channel, b.port, "127.0.0.1");
        b.engine->Base().SetSendDestination(b.channel, a.port, "127.0.0.1");
    }
    // Starts both directions with a send codec, as a call's start does.
    bool Start(const voe::CodecInst& codec)
    {
        for (Side* s : {&a, &b}) {
            auto& e = *s->engine;
            if (e.Codec().SetSendCodec(s->channel, codec) != 0) return false;
            e.Codec().SetVADStatus(s->channel, true, 0, false);
            if (e.Base().StartReceive(s->channel) != 0 || e.Base().StartPlayout(s->channel) != 0 ||
                e.Base().StartSend(s->channel) != 0)
                return false;
        }
        return true;
    }
    void Pump(int frames)
    {
        for (int i = 0; i < frames; ++i) {
            a.device->Pump(1);
            b.device->Pump(1);
        }
    }
};

} // namespace voe_test
