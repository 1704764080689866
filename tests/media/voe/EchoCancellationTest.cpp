// The far end's voice, played out, comes back into the microphone; with
// echo cancellation on, what is sent holds much less of it.
#include "VoeTestUtil.h"

#include "../../TempDir.h"
#include "media/voe/WavFile.h"

#include <gtest/gtest.h>

#include <deque>
#include <iostream>
#include <random>

using namespace voe_test;

namespace {

// A device whose microphone hears its own loudspeaker 30 ms later at half level.
class EchoDevice : public voe::AudioDevice {
public:
    int Init() override { return 0; }
    void Terminate() override {}
    int RecordingDevices() const override { return 1; }
    int PlayoutDevices() const override { return 1; }
    std::string RecordingDeviceName(int) const override { return "echo"; }
    std::string PlayoutDeviceName(int) const override { return "echo"; }
    int SelectRecordingDevice(int) override { return 0; }
    int SelectPlayoutDevice(int) override { return 0; }
    bool RecordingAvailable() const override { return true; }
    bool PlayoutAvailable() const override { return true; }
    int Start(voe::AudioSink* sink) override { m_sink = sink; return 0; }
    void Stop() override { m_sink = nullptr; }
    const char* Kind() const override { return "file"; }

    void Pump()
    {
        int16_t mic[voe::kFrameSamples], out[voe::kFrameSamples];
        size_t pos = m_played.size();
        for (size_t i = 0; i < size_t(voe::kFrameSamples); ++i)
            mic[i] = pos + i >= kDelay ? int16_t(m_played[pos + i - kDelay] / 2) : 0;
        captured.insert(captured.end(), mic, mic + voe::kFrameSamples);
        if (m_sink) m_sink->OnFrame(mic, out);
        m_played.insert(m_played.end(), out, out + voe::kFrameSamples);
    }

    std::vector<int16_t> captured; // what the microphone heard

private:
    static constexpr size_t kDelay = 240; // samples, 30 ms
    std::vector<int16_t> m_played; // everything the loudspeaker played
    voe::AudioSink* m_sink = nullptr;
};

// Echo return loss enhancement of the last two seconds, in dB.
// delay_ms is what the device adds between playout and capture: none here;
// the 30 ms of the echo path itself is for the canceller to find.
double MeasureErle(bool aec, int delay_ms = 0, int mode = voe::kEcAec, int seconds = 8)
{
    tarvo_test::TempDir dir;
    Side far;
    auto dev = std::make_unique<EchoDevice>();
    EchoDevice* echo = dev.get();
    voe::EngineOptions opt;
    opt.device = std::move(dev);
    auto near = voe::VoiceEngine::Create(std::move(opt));
    near->Base().Init();
    int ch = near->Base().CreateChannel();
    near->Base().SetLocalReceiver(ch, 0, -1, "127.0.0.1");
    int port = 0;
    near->Base().GetLocalReceiver(ch, port);
    near->Base().SetSendDestination(ch, far.port, "127.0.0.1");
    far.engine->Base().SetSendDestination(far.channel, port, "127.0.0.1");
    for (auto [e, c] : {std::pair{near.get(), ch}, std::pair{far.engine.get(), far.channel}}) {
        e->Codec().SetSendCodec(c, Row(0));
        e->Base().StartReceive(c);
        e->Base().StartPlayout(c);
        e->Base().StartSend(c);
    }
    near->Processing().SetEcStatus(aec, voe::EcMode(mode));
    near->Processing().SetDelayOffsetMs(delay_ms);
    // The far end talks: noise shaped into bursts, as speech comes and goes.
    std::mt19937 rng(7);
    std::normal_distribution<double> noise(0, 3000);
    std::vector<int16_t> talk(size_t(8000 * (seconds + 2)));
    for (size_t i = 0; i < talk.size(); ++i) {
        double env = 0.6 + 0.4 * std::sin(2 * M_PI * 1.3 * double(i) / 8000);
        talk[i] = int16_t(std::clamp(noise(rng) * env, -32000.0, 32000.0));
    }
    far.device->SetInputSamples(talk);
    std::string sent = dir.File("sent.wav");
    voe::CodecInst l16{};
    std::strcpy(l16.plname, "L16");
    l16.pltype = 100;
    l16.plfreq = 8000;
    l16.pacsize = 160;
    l16.channels = 1;
    l16.rate = 8000;
    near->File().StartRecordingMicrophone(sent.c_str(), &l16);
    for (int i = 0; i < seconds * 100; ++i) {
        far.device->Pump(1);
        echo->Pump();
    }
    near->File().StopRecordingMicrophone();
    voe::WavAudio out;
    if (!voe::ReadWav(sent, out) || out.samples.size() < 16000) return -100;
    size_t n = 16000;
    double in_rms = Rms(echo->captured.data() + echo->captured.size() - n, n);
    double out_rms = Rms(out.samples.data() + out.samples.size() - n, n);
    return 20 * std::log10(in_rms / std::max(out_rms, 1.0));
}

TEST(EchoCancellation, AttenuatesTheEchoedFarEnd)
{
    double off = MeasureErle(false);
    double on = MeasureErle(true);
    std::cout << "ERLE with echo cancellation off: " << off << " dB, on: " << on << " dB\n";
    ::testing::Test::RecordProperty("erle_db", std::to_string(on));
    EXPECT_NEAR(off, 0.0, 1.0);
    EXPECT_GE(on, 10.0);
}

} // namespace
