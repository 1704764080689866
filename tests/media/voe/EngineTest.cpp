// Engine start-up, devices, trace and files.
#include "VoeTestUtil.h"

#include "../../TempDir.h"
#include "media/voe/WavFile.h"
#include "tests/TimeScale.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <thread>

using namespace voe_test;

namespace {

TEST(EngineStart, WithoutASoundServerRunsOnTheNullDevice)
{
    // A server address where nothing listens; the probe never spawns one.
    const char* old = std::getenv("PULSE_SERVER");
    // The text is copied because setenv may invalidate the pointer that getenv returned.
    std::string saved = old ? old : "";
    setenv("PULSE_SERVER", "unix:/nonexistent/tarvo-no-server", 1);
    // With no sound server reachable, Init succeeds on the null device, which offers one recording
    // device.
    auto engine = voe::VoiceEngine::Create({});
    EXPECT_EQ(0, engine->Base().Init());
    EXPECT_STREQ("null", engine->Hardware().DeviceKind());
    int n = 0;
    EXPECT_EQ(0, engine->Hardware().GetNumOfRecordingDevices(n));
    EXPECT_EQ(1, n);
    int ch = engine->Base().CreateChannel();
    EXPECT_GE(ch, 0);
    EXPECT_EQ(0, engine->Base().Terminate());
    // The variable is put back as it was, or removed if it was unset before.
    if (old) setenv("PULSE_SERVER", saved.c_str(), 1);
    else unsetenv("PULSE_SERVER");
}

// A device that counts how often it was opened and closed; its Start may fail.
struct CountingDevice : voe::FileAudioDevice {
    // starts counts only successful opens, since a refused Start returns before the increment.
    int starts = 0, stops = 0;
    bool refuse = false;
    CountingDevice() : voe::FileAudioDevice("", "") {}
    int Start(voe::AudioSink* sink) override
    {
        if (refuse) return -1;
        ++starts;
        return voe::FileAudioDevice::Start(sink);
    }
    void Stop() override
    {
        ++stops;
        voe::FileAudioDevice::Stop();
    }
};

// The device is open only while a call's channel exists: Init opens nothing,
// the first channel opens it, the last one's deletion closes it.
TEST(EngineStart, DeviceIsOpenOnlyWhileAChannelExists)
{
    auto dev = std::make_unique<CountingDevice>();
    CountingDevice* device = dev.get();
    auto engine = voe::VoiceEngine::Create({std::move(dev)});
    ASSERT_EQ(0, engine->Base().Init());
    // Choosing devices (the Conductor does at every device change) opens nothing.
    EXPECT_EQ(0, engine->Hardware().SetRecordingDevice(-1, 0));
    EXPECT_EQ(0, engine->Hardware().SetPlayoutDevice(-1));
    EXPECT_EQ(0, device->starts) << "no call, no device";
    // Pump returns how many frames ran: 0 while the device is closed and 1 while it is open.
    EXPECT_EQ(0, device->Pump(1)) << "no frames run without a channel";
    // Two calls in turn show that the device opens again after the previous call closed it.
    for (int call = 0; call < 2; ++call) {
        int startsBefore = device->starts, stopsBefore = device->stops;
        int a = engine->Base().CreateChannel();
        int b = engine->Base().CreateChannel();
        ASSERT_GE(a, 0);
        ASSERT_GE(b, 0);
        // Two channels open the device only once.
        EXPECT_EQ(startsBefore + 1, device->starts);
        EXPECT_EQ(1, device->Pump(1));
        // During a call a device change reopens the device at once.
        EXPECT_EQ(0, engine->Hardware().SetPlayoutDevice(-1));
        EXPECT_EQ(startsBefore + 2, device->starts);
        EXPECT_EQ(1, device->Pump(1));
        EXPECT_EQ(0, engine->Base().DeleteChannel(a));
        // Deleting a leaves b, so the only stop so far comes from the reopening.
        EXPECT_EQ(stopsBefore + 1, device->stops) << "a channel is left: only the reopening closed it";
        EXPECT_EQ(0, engine->Base().DeleteChannel(b));
        // Deleting the last channel closes the device.
        EXPECT_EQ(stopsBefore + 2, device->stops);
        EXPECT_EQ(0, device->Pump(1));
    }
    // After the calls, choosing a device still opens nothing.
    EXPECT_EQ(0, engine->Hardware().SetRecordingDevice(-1, 0));
    EXPECT_EQ(0, device->Pump(1)) << "still closed after the calls";
    EXPECT_EQ(0, engine->Base().Terminate());
}

// A device that will not open at the call (the sound server went away since
// Init) does not stop the call: its channel runs on the null device's clock.
TEST(EngineStart, ACallWhoseDeviceWillNotOpenRunsOnTheNullDevice)
{
    Side far;
    auto dev = std::make_unique<CountingDevice>();
    // Start is refused every time, so the channel never gets this device.
    dev->refuse = true;
    auto engine = voe::VoiceEngine::Create({std::move(dev)});
    ASSERT_EQ(0, engine->Base().Init());
    int ch = engine->Base().CreateChannel();
    ASSERT_GE(ch, 0);
    ASSERT_EQ(0, engine->Base().SetLocalReceiver(ch, 0, -1, "127.0.0.1"));
    ASSERT_EQ(0, engine->Base().SetSendDestination(ch, far.port, "127.0.0.1"));
    ASSERT_EQ(0, engine->Codec().SetSendCodec(ch, Row(0)));
    ASSERT_EQ(0, engine->Base().StartSend(ch));
    voe::CallStatistics stats;
    // Polls every 20 ms, for at most 100 × TimeScale() tries, and stops as soon as a packet has
    // been counted.
    for (int i = 0; i < 100 * tarvo_test::TimeScale() && stats.packets_sent == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        engine->RtpRtcp().GetRTCPStatistics(ch, stats);
    }
    EXPECT_GT(stats.packets_sent, 0u) << "the null device's clock sends the call's packets";
    EXPECT_EQ(0, engine->Base().DeleteChannel(ch));
    EXPECT_EQ(0, engine->Base().Terminate());
}

TEST(EngineStart, OperationsBeforeInitFailWithNotInitialised)
{
    auto engine = voe::VoiceEngine::Create({std::make_unique<voe::FileAudioDevice>("", "")});
    // Before Init, creating a channel fails with kVoeNotInitialized. After Init, channel 42, which
    // was never created, fails with kVoeChannelNotFound.
    EXPECT_EQ(-1, engine->Base().CreateChannel());
    EXPECT_EQ(voe::kVoeNotInitialized, engine->Base().LastError());
    EXPECT_EQ(0, engine->Base().Init());
    EXPECT_EQ(-1, engine->Base().StartSend(42));
    EXPECT_EQ(voe::kVoeChannelNotFound, engine->Base().LastError());
}

TEST(EngineStart, SendNeedsADestinationAndACodec)
{
    Side side;
    auto& base = side.engine->Base();
    // Each requirement is checked in turn: no destination first, then an address that does not
    // parse, then port 0, then the missing codec.
    EXPECT_EQ(-1, base.StartSend(side.channel));
    EXPECT_EQ(-1, base.SetSendDestination(side.channel, 5004, "not-an-address"));
    EXPECT_EQ(voe::kVoeInvalidIpAddress, base.LastError());
    EXPECT_EQ(-1, base.SetSendDestination(side.channel, 0, "127.0.0.1"));
    EXPECT_EQ(0, base.SetSendDestination(side.channel, 5004, "127.0.0.1"));
    EXPECT_EQ(-1, base.StartSend(side.channel));
    // With a destination but no send codec, StartSend fails with kVoeCodecNotSupported.
    EXPECT_EQ(voe::kVoeCodecNotSupported, base.LastError());
    EXPECT_EQ(0, side.engine->Codec().SetSendCodec(side.channel, Row(0)));
    EXPECT_EQ(0, base.StartSend(side.channel));
}

TEST(EngineStart, APortInUseIsRefused)
{
    Side a;
    auto engine = voe::VoiceEngine::Create({std::make_unique<voe::FileAudioDevice>("", "")});
    engine->Base().Init();
    int ch = engine->Base().CreateChannel();
    // a already holds this port, so binding it again fails with kVoeSocketError.
    EXPECT_EQ(-1, engine->Base().SetLocalReceiver(ch, a.port, -1, "127.0.0.1"));
    EXPECT_EQ(voe::kVoeSocketError, engine->Base().LastError());
    // After the failed bind, StartReceive fails with kVoeNoSocket.
    EXPECT_EQ(-1, engine->Base().StartReceive(ch));
    EXPECT_EQ(voe::kVoeNoSocket, engine->Base().LastError());
}

struct Lines : voe::TraceCallback {
    std::vector<std::pair<int, std::string>> lines;
    // The text is copied using its given length, not up to a terminating NUL.
    void Print(int level, const char* text, int length) override { lines.emplace_back(level, std::string(text, size_t(length))); }
};

TEST(Trace, FailureTextsReachTheCallbackAtTheirLevel)
{
    Side side;
    Lines lines;
    side.engine->SetTraceCallback(&lines);
    // Only failure lines pass this filter.
    side.engine->SetTraceFilter(voe::kTraceFailure);
    voe::CodecInst bad = Row(0);
    bad.pltype = 97;
    side.engine->Codec().SetSendCodec(side.channel, bad);
    voe::CodecInst row;
    // GetCodec takes an index, and 99 lies past the last of the 11 rows, which run from 0 to 10.
    side.engine->Codec().GetCodec(99, row);
    // An error-level line is outside the failure filter, so it never reaches the callback.
    side.engine->Trace(voe::kTraceError, voe::kTraceMedia, "not in the filter");
    // The two failures arrive in call order: the bad send codec, then the bad index.
    ASSERT_EQ(2u, lines.lines.size());
    EXPECT_EQ(int(voe::kTraceFailure), lines.lines[0].first);
    EXPECT_EQ("voice set send codec fail:invalid codec and Engine do not support", lines.lines[0].second);
    EXPECT_EQ("voice get codec fail:invalid index", lines.lines[1].second);
    side.engine->SetTraceCallback(nullptr);
}

// A machine without a microphone or without speakers: the call still starts
// (the far end hears us, or we hear it) and each missing end is told as a
// failure line, which the Conductor turns into a media event.
TEST(Trace, MissingDeviceEndsAreToldButTheCallStarts)
{
    // This file device reports each end as available or not, as the case says.
    struct Ends : voe::FileAudioDevice {
        bool recording, playout;
        Ends(bool r, bool p) : voe::FileAudioDevice("", ""), recording(r), playout(p) {}
        bool RecordingAvailable() const override { return recording; }
        bool PlayoutAvailable() const override { return playout; }
    };
    struct Case {
        bool recording, playout;
        std::vector<std::string> told;
    };
    const Case cases[] = {
        {true, true, {}},
        {false, true, {"voice start send preparation fail:failed to start recording"}},
        {true, false, {"start play out fail:failed to initialize playout"}},
    };
    for (const Case& c : cases) {
        voe::EngineOptions opt;
        opt.device = std::make_unique<Ends>(c.recording, c.playout);
        auto engine = voe::VoiceEngine::Create(std::move(opt));
        ASSERT_EQ(0, engine->Base().Init());
        Lines lines;
        engine->SetTraceCallback(&lines);
        engine->SetTraceFilter(voe::kTraceFailure);
        int ch = engine->Base().CreateChannel();
        ASSERT_EQ(0, engine->Base().SetLocalReceiver(ch, 0, -1, "127.0.0.1"));
        // A destination is set so that StartSend can succeed.
        ASSERT_EQ(0, engine->Base().SetSendDestination(ch, 9, "127.0.0.1"));
        ASSERT_EQ(0, engine->Codec().SetSendCodec(ch, Row(0)));
        // Every start returns 0 even with an end missing; only the trace lines differ.
        EXPECT_EQ(0, engine->Base().StartReceive(ch));
        EXPECT_EQ(0, engine->Base().StartPlayout(ch));
        EXPECT_EQ(0, engine->Base().StartSend(ch));
        std::vector<std::string> told;
        for (const auto& [level, text] : lines.lines) told.push_back(text);
        // The told lines must match exactly and in order, and with both ends present there are
        // none.
        EXPECT_EQ(c.told, told);
        engine->SetTraceCallback(nullptr);
    }
}

// The sound server went away after the engine started: the call's device
// cannot start. The call still runs, on the null device, and says so: both
// ends are told as failure lines, and the device the call goes through reads
// "null" until the call ends. The next call tries the sound device again.
TEST(Trace, ADeviceThatCannotStartForACallIsToldAndNamed)
{
    struct Gone : voe::FileAudioDevice {
        bool starts = false;
        Gone() : voe::FileAudioDevice("", "") {}
        // Start fails until the test sets starts.
        int Start(voe::AudioSink* sink) override { return starts ? voe::FileAudioDevice::Start(sink) : -1; }
    };
    auto dev = std::make_unique<Gone>();
    Gone* gone = dev.get();
    voe::EngineOptions opt;
    opt.device = std::move(dev);
    auto engine = voe::VoiceEngine::Create(std::move(opt));
    ASSERT_EQ(0, engine->Base().Init());
    // Init opens no device, so the configured file device is still the one named.
    EXPECT_STREQ("file", engine->Hardware().DeviceKind());
    Lines lines;
    engine->SetTraceCallback(&lines);
    engine->SetTraceFilter(voe::kTraceFailure);

    int ch = engine->Base().CreateChannel();
    ASSERT_GE(ch, 0) << "the call goes on without its device";
    // During the call the device kind reads "null".
    EXPECT_STREQ("null", engine->Hardware().DeviceKind());
    std::vector<std::string> told;
    for (const auto& [level, text] : lines.lines) told.push_back(text);
    // The playout failure is told before the recording failure.
    EXPECT_EQ((std::vector<std::string>{"start play out fail:failed to start playout",
                                        "voice start send preparation fail:failed to start recording"}),
              told);
    ASSERT_EQ(0, engine->Base().DeleteChannel(ch));
    // Once the call is gone, the name goes back to the file device.
    EXPECT_STREQ("file", engine->Hardware().DeviceKind());

    gone->starts = true;
    lines.lines.clear();
    ch = engine->Base().CreateChannel();
    ASSERT_GE(ch, 0);
    // With Start now succeeding, the next call uses the file device and tells nothing.
    EXPECT_STREQ("file", engine->Hardware().DeviceKind());
    EXPECT_TRUE(lines.lines.empty());
    engine->Base().DeleteChannel(ch);
    engine->SetTraceCallback(nullptr);
}

// The trace file heads each line with its module and the engine and channel
// halves of its id, or with the id as one number (-1) when no channel is meant.
TEST(Trace, WritesTheFileWithModuleHeadings)
{
    tarvo_test::TempDir dir;
    Side side;
    ASSERT_EQ(0, side.engine->SetTraceFile(dir.File("trace.txt").c_str()));
    side.engine->SetTraceFilter(voe::kTraceAll);
    side.engine->Trace(voe::kTraceInfo, voe::kTraceMedia, "StartSound:pt=18");
    side.engine->Trace(voe::kTraceInfo, voe::kTraceSip, "from the SIP side");
    side.engine->Network().SetConnectStatus(side.channel, true);
    // Tracing to the file is switched off with a null name before the file is read back.
    side.engine->SetTraceFile(nullptr);
    std::ifstream in(dir.File("trace.txt"));
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    char channelHeading[64];
    // The engine id and the channel are each right-aligned in five columns; for example, channel 0
    // gives "       VOICE:    0     0; ".
    std::snprintf(channelHeading, sizeof channelHeading, "       VOICE:%5d %5d; ", 0, side.channel);
    for (const std::string& line : {std::string("    LINPHONE:         -1; StartSound:pt=18"),
                                    std::string("         SIP:         -1; from the SIP side"),
                                    channelHeading + std::string("SetConnectStatus(channel=") +
                                        std::to_string(side.channel) + ",bStatus=1)"})
        EXPECT_NE(std::string::npos, all.find(line)) << line << "\n" << all;
}

TEST(Volume, MuteSilencesAndVolumeScalesWhatIsSent)
{
    Loopback link;
    link.a.device->SetInputSamples(Tone(1000, 8000, 8000 * 3));
    ASSERT_TRUE(link.Start(Row(0)));
    // Volume 128 is expected to halve the level, which is about -6 dB against the tone's RMS of
    // 8000/√2 ≈ 5657.
    link.a.engine->Volume().SetMicVolume(128);
    link.Pump(100);
    auto played = link.b.device->PlayedSamples();
    // The measured window skips the first 4000 samples played.
    double half = Rms(played.data() + 4000, 4000);
    EXPECT_NEAR(20 * std::log10(half / (8000 / std::sqrt(2.0))), -6.0, 1.0);
    link.a.engine->Volume().SetInputMute(link.a.channel, true);
    link.Pump(50);
    played = link.b.device->PlayedSamples();
    // After muting, the last 1600 played samples, 0.2 s at 8 kHz, must be near silence.
    EXPECT_LT(Rms(played.data() + played.size() - 1600, 1600), 50);
}

TEST(Files, RecordingAndMixingTheTwoDirections)
{
    tarvo_test::TempDir dir;
    Loopback link;
    link.a.device->SetInputSamples(Tone(1000, 8000, 8000 * 3));
    // Payload type 8 is the A-law row.
    ASSERT_TRUE(link.Start(Row(8)));
    auto& file = link.b.engine->File();
    std::string mic = dir.File("Mic.pcm"), spk = dir.File("Speaker.pcm"), out = dir.File("call.wav");
    // Both recordings are taken on link.b's engine: its microphone and its channel's playout.
    ASSERT_EQ(0, file.StartRecordingMicrophone(mic.c_str()));
    ASSERT_EQ(0, file.StartRecordingPlayout(link.b.channel, spk.c_str()));
    link.Pump(100);
    file.StopRecordingMicrophone();
    file.StopRecordingPlayout(link.b.channel);
    // The two raw recordings are mixed into one WAV file at 16 kHz, mono.
    ASSERT_EQ(0, file.MixPCMToWAV(mic.c_str(), spk.c_str(), out.c_str()));
    voe::WavAudio wav;
    ASSERT_TRUE(voe::ReadWav(out, wav));
    EXPECT_EQ(16000, wav.sample_rate);
    EXPECT_EQ(1, wav.channels);
    EXPECT_EQ(16000u, wav.samples.size()); // 1 s at 16 kHz
    // The second half of the mix must carry the tone that link.b played.
    EXPECT_GT(Rms(wav.samples.data() + 8000, 8000), 3000);
}

TEST(Files, MixSaturatesAndEndsWithTheShorterInput)
{
    tarvo_test::TempDir dir;
    // Writes the given number of copies of one 16-bit value as raw PCM, and returns the file's
    // path.
    auto write = [&](const std::string& name, int16_t value, size_t samples) {
        std::ofstream f(dir.File(name), std::ios::binary);
        for (size_t i = 0; i < samples; ++i) f.write(reinterpret_cast<const char*>(&value), 2);
        return dir.File(name);
    };
    // These are 3 s and 5 s at 16000 samples a second, and the mix stops with the shorter one at
    // 48000 samples.
    std::string a = write("a.pcm", 30000, 16000 * 3), b = write("b.pcm", 30000, 16000 * 5);
    std::string c = write("c.pcm", -30000, 320), d = write("d.pcm", -30000, 320);
    Side side;
    auto& file = side.engine->File();
    ASSERT_EQ(0, file.MixPCMToWAV(a.c_str(), b.c_str(), dir.File("ab.wav").c_str()));
    ASSERT_EQ(0, file.MixPCMToWAV(c.c_str(), d.c_str(), dir.File("cd.wav").c_str()));
    voe::WavAudio ab, cd;
    ASSERT_TRUE(voe::ReadWav(dir.File("ab.wav"), ab));
    ASSERT_TRUE(voe::ReadWav(dir.File("cd.wav"), cd));
    EXPECT_EQ(48000u, ab.samples.size());
    // 30000 + 30000 = 60000 saturates at 32767, and the negative pair saturates at -32768.
    EXPECT_EQ(32767, ab.samples[100]);
    EXPECT_EQ(-32768, cd.samples[5]);
    // A missing input or an output that cannot be made: the error the error log shows is 10016.
    struct Row {
        std::string first, second, output;
    } failures[] = {{a, dir.File("missing.pcm"), dir.File("x.wav")}, {a, b, dir.File("no-folder/x.wav")}};
    // The first row lacks its second input, and the second names an output inside a folder that
    // does not exist.
    for (const Row& row : failures) {
        SCOPED_TRACE(row.second + " " + row.output);
        Side fresh;  // no earlier error to read back
        EXPECT_EQ(-1, fresh.engine->File().MixPCMToWAV(row.first.c_str(), row.second.c_str(), row.output.c_str()));
        EXPECT_EQ(10016, fresh.engine->Base().LastError());
    }
}

TEST(Files, PlayingAFileReplacesTheMicrophone)
{
    tarvo_test::TempDir dir;
    // Two seconds of a 1000 Hz tone at 8 kHz, mono.
    voe::WavAudio tone{8000, 1, Tone(1000, 8000, 8000 * 2)};
    ASSERT_TRUE(voe::WriteWav(dir.File("tone.wav"), tone));
    Loopback link;
    ASSERT_TRUE(link.Start(Row(0)));
    ASSERT_EQ(0, link.a.engine->File().StartPlayingFileAsMicrophone(link.a.channel, dir.File("tone.wav").c_str(), false,
                                                                      false, voe::kFileWav, 1.0f));
    // IsPlayingFileAsMicrophone answers 1 while the file plays.
    EXPECT_EQ(1, link.a.engine->File().IsPlayingFileAsMicrophone(link.a.channel));
    link.Pump(100);
    auto played = link.b.device->PlayedSamples();
    // In the 4000 samples from sample 2000 on, the tone must stand at least 20 dB above its
    // neighbouring frequencies.
    ToneReport r = Analyse(played.data() + 2000, 4000, 1000, 8000 / std::sqrt(2.0));
    EXPECT_GE(r.peak_over_neighbours_db, 20.0);
    // A file that does not exist cannot be played, and the call answers -1.
    EXPECT_EQ(-1, link.a.engine->File().StartPlayingFileAsMicrophone(link.a.channel, dir.File("none.wav").c_str(), false,
                                                                       false, voe::kFileWav, 1.0f));
}

TEST(Wav, ParserChecksChunkSizes)
{
    // A header for 4 data bytes, followed by two little-endian samples, 1 and 2.
    std::vector<uint8_t> good = voe::WavHeader(8000, 1, 4);
    good.insert(good.end(), {1, 0, 2, 0});
    voe::WavAudio w;
    ASSERT_TRUE(voe::ParseWav(good.data(), good.size(), w));
    EXPECT_EQ((std::vector<int16_t>{1, 2}), w.samples);
    std::vector<uint8_t> bad_fmt = good;
    bad_fmt[16] = 0xFF; // fmt chunk claims to run past the end
    bad_fmt[17] = 0xFF;
    EXPECT_FALSE(voe::ParseWav(bad_fmt.data(), bad_fmt.size(), w));
    // Cut to 20 bytes, the data ends before the fmt chunk's contents.
    EXPECT_FALSE(voe::ParseWav(good.data(), 20, w));
}

} // namespace
