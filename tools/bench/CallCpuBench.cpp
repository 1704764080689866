// CPU per active call, as a share of one core, for each codec. One call runs
// through the Conductor on a file device fed with speech-like tone bursts; a
// reflector on 127.0.0.1 sends every packet straight back, so the call
// encodes, sends, receives, decodes, mixes and plays as a live call does.
// The device is pumped as fast as it goes; the counter core_share is process
// CPU time over the audio time handled (0.01 = 1 % of one core per call).
//
//   build/tools/bench/call_cpu_bench
#include "media/Conductor.h"
#include "media/SelkaEngine.h"
#include "media/voe/FileAudioDevice.h"

#include <benchmark/benchmark.h>
#include <ortp/ortp.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <ctime>
#include <thread>

namespace {

double ProcessCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// Sends every datagram back to where it came from.
class Reflector {
public:
    Reflector()
    {
        m_fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
        timeval tv{0, 50000};
        setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        m_thread = std::jthread([this](std::stop_token stop) {
            unsigned char buf[1500];
            while (!stop.stop_requested()) {
                sockaddr_in from{};
                socklen_t len = sizeof from;
                ssize_t n = recvfrom(m_fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
                if (n > 0) sendto(m_fd, buf, size_t(n), 0, reinterpret_cast<sockaddr*>(&from), len);
            }
        });
    }
    ~Reflector()
    {
        m_thread.request_stop();
        m_thread.join();
        close(m_fd);
    }
    int port = 0;

private:
    int m_fd = -1;
    std::jthread m_thread;
};

std::vector<int16_t> Speechlike(int seconds)
{
    std::vector<int16_t> s(size_t(8000 * seconds));
    for (size_t i = 0; i < s.size(); ++i) {
        bool talk = (i / 8000) % 3 != 2; // two seconds of talk, one of silence
        double f = 300 + 200 * std::sin(double(i) * 0.0005);
        s[i] = talk ? int16_t(6000 * std::sin(2 * M_PI * f * double(i) / 8000)) : int16_t(0);
    }
    return s;
}

void CallCpu(benchmark::State& state)
{
    // The reflected stream is our own, played faster than real time: its
    // timestamp warnings are expected here.
    ortp_set_log_level_mask(nullptr, ORTP_ERROR | ORTP_FATAL);
    int pt = int(state.range(0));
    qo_media_engine::ConductorRuntime rt;
    rt.monitor_thread = false;
    rt.events = [](int, int, const char*) {};
    voe::FileAudioDevice* device = nullptr;
    rt.factory = [&] {
        auto dev = std::make_unique<voe::FileAudioDevice>("", "");
        dev->SetInputSamples(Speechlike(600));
        device = dev.get();
        voe::EngineOptions opt;
        opt.device = std::move(dev);
        return voe::VoiceEngine::Create(std::move(opt));
    };
    Reflector far;
    qo_media_engine::SelkaEngine engine(&rt);
    if (engine.Init() != 0) {
        state.SkipWithError("engine init failed");
        return;
    }
    qo_media_engine::MediaStreamInfo info;
    info.payload_type = pt;
    std::strcpy(info.remote_ip, "127.0.0.1");
    info.remote_rtp_port = far.port;
    engine.SetPlayoutOnStart(1);
    if (engine.StartAudio(&info) != 0) {
        state.SkipWithError("stream did not start");
        return;
    }
    engine.SetState(4);
    constexpr int kFramesPerIteration = 100; // 1 s of audio
    int64_t frames = 0;
    double cpu0 = ProcessCpuSeconds();
    for (auto _ : state) {
        for (int i = 0; i < kFramesPerIteration; ++i) {
            device->Pump(1);
            // Give the reflected packet time to come back, as it would on a live call.
            if (i % 2 == 0) std::this_thread::yield();
        }
        frames += kFramesPerIteration;
    }
    double cpu = ProcessCpuSeconds() - cpu0;
    double audio = double(frames) * 0.01;
    state.counters["core_share"] = audio > 0 ? cpu / audio : 0;
    engine.StopAudio();
}

} // namespace

// PCMU, PCMA, SILK, AMR, G.729.
BENCHMARK(CallCpu)->Arg(0)->Arg(8)->Arg(106)->Arg(107)->Arg(18)->Unit(benchmark::kMillisecond)->MinTime(2.0);

BENCHMARK_MAIN();
