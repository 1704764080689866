// Voice-engine costs: encode + decode of 20 ms per codec (the counter
// cpu_s_per_audio_s is the CPU time as a share of the 20 ms it carries,
// printed by the library as a time: 3.6ms means 0.36 %), and
// the capture-to-playout latency through two engines on loopback with the
// default jitter buffer.
#include "media/voe/CodecRegistry.h"
#include "media/voe/FileAudioDevice.h"
#include "media/voe/VoiceEngine.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

std::vector<int16_t> Speechy(int samples)
{
    std::vector<int16_t> out(static_cast<size_t>(samples));
    for (int i = 0; i < samples; ++i)
        out[size_t(i)] = int16_t(4000 * std::sin(2 * M_PI * 300 * i / 8000.0) + 2000 * std::sin(2 * M_PI * 1170 * i / 8000.0));
    return out;
}

void CodecCost(benchmark::State& state)
{
    int pltype = int(state.range(0));
    int rate = int(state.range(1));
    voe::CodecRegistry registry;
    voe::CodecInst inst = registry.ByPayloadType(pltype)->inst;
    if (rate) inst.rate = rate;
    auto enc = registry.CreateEncoder(inst);
    auto dec = registry.CreateDecoder(inst);
    auto pcm = Speechy(160);
    std::vector<uint8_t> bytes(5120);
    std::vector<int16_t> back(960);
    for (auto _ : state) {
        int n = enc->Encode(pcm.data(), bytes.data(), bytes.size());
        int m = dec->Decode(bytes.data(), size_t(std::max(n, 0)), back.data(), back.size());
        benchmark::DoNotOptimize(m);
    }
    state.SetLabel(std::string(inst.plname) + (rate ? " " + std::to_string(rate) : std::string()));
    // Seconds of CPU per 20 ms of audio, as a share of real time.
    state.counters["cpu_s_per_audio_s"] = benchmark::Counter(double(state.iterations()) * 0.020,
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(CodecCost)
    ->Args({0, 0})
    ->Args({8, 0})
    ->Args({18, 0})
    ->Args({107, 4750})
    ->Args({107, 12200})
    ->Args({106, 0});

struct Side {
    voe::FileAudioDevice* device;
    std::unique_ptr<voe::VoiceEngine> engine;
    int channel;
    int port = 0;
    Side()
    {
        auto dev = std::make_unique<voe::FileAudioDevice>("", "");
        device = dev.get();
        voe::EngineOptions opt;
        opt.device = std::move(dev);
        engine = voe::VoiceEngine::Create(std::move(opt));
        engine->Base().Init();
        channel = engine->Base().CreateChannel();
        engine->Base().SetLocalReceiver(channel, 0, -1, "127.0.0.1");
        engine->Base().GetLocalReceiver(channel, port);
    }
};

// Capture to playout: a click goes into one engine's microphone; the time
// until it leaves the other's loudspeaker is packetisation, the network
// (loopback) and the jitter buffer, counted in device frames of 10 ms.
void CaptureToPlayoutLatency(benchmark::State& state)
{
    int pltype = int(state.range(0));
    double latency_ms = 0;
    for (auto _ : state) {
        Side a, b;
        a.engine->Base().SetSendDestination(a.channel, b.port, "127.0.0.1");
        b.engine->Base().SetSendDestination(b.channel, a.port, "127.0.0.1");
        voe::CodecRegistry registry;
        for (Side* s : {&a, &b}) {
            s->engine->Codec().SetSendCodec(s->channel, registry.ByPayloadType(pltype)->inst);
            s->engine->Base().StartReceive(s->channel);
            s->engine->Base().StartPlayout(s->channel);
            s->engine->Base().StartSend(s->channel);
        }
        // A steady tone that starts after 0.5 s of silence.
        std::vector<int16_t> in(8000 * 2, 0);
        for (size_t i = 4000; i < in.size(); ++i) in[i] = int16_t(8000 * std::sin(2 * M_PI * 1000 * double(i) / 8000));
        a.device->SetInputSamples(in);
        for (int i = 0; i < 150; ++i) {
            a.device->Pump(1);
            b.device->Pump(1);
        }
        auto out = b.device->PlayedSamples();
        size_t onset = 0;
        for (size_t i = 0; i < out.size(); ++i)
            if (std::abs(out[i]) > 2000) {
                onset = i;
                break;
            }
        latency_ms = (double(onset) - 4000.0) / 8.0;
    }
    state.counters["latency_ms"] = latency_ms;
}

BENCHMARK(CaptureToPlayoutLatency)->Arg(0)->Arg(18)->Arg(107)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
