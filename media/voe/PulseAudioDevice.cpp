// The desktop's sound device through the PulseAudio server. A probe on the
// asynchronous API (never spawning a server) lists sources and sinks; the
// streams themselves use the simple API. The playback stream is the clock:
// its thread runs one frame per 10 ms written. A second thread reads the
// capture stream into a short queue, as sources deliver in bursts of their
// own size; a frame finds silence when the queue is empty.
#include "media/voe/AudioDevice.h"
#include "media/voe/VoiceTypes.h"

#include <pulse/error.h>
#include <pulse/mainloop.h>
#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/simple.h>

#include <algorithm>
#include <deque>
#include <mutex>
#include <thread> // brings the clocks; <chrono> itself holds a literal GBK cannot encode
#include <vector>

namespace voe {
namespace {

struct DeviceList {
    std::vector<std::pair<std::string, std::string>> sources; // (name, description), UTF-8
    std::vector<std::pair<std::string, std::string>> sinks;
    int pending = 2;
};

// Lists the server's devices; false when no server answers within about a second.
bool ProbeServer(DeviceList& list)
{
    pa_mainloop* loop = pa_mainloop_new();
    if (!loop) return false;
    pa_context* ctx = pa_context_new(pa_mainloop_get_api(loop), "tarvo-probe");
    bool ok = false;
    if (ctx && pa_context_connect(ctx, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0) {
        bool asked = false;
        for (int i = 0; i < 200; ++i) { // each iteration waits at most 5 ms
            pa_mainloop_prepare(loop, 5000);
            pa_mainloop_poll(loop);
            pa_mainloop_dispatch(loop);
            pa_context_state_t st = pa_context_get_state(ctx);
            if (st == PA_CONTEXT_FAILED || st == PA_CONTEXT_TERMINATED) break;
            if (st == PA_CONTEXT_READY && !asked) {
                asked = true;
                pa_operation_unref(pa_context_get_source_info_list(
                    ctx,
                    [](pa_context*, const pa_source_info* info, int eol, void* ud) {
                        auto* l = static_cast<DeviceList*>(ud);
                        if (eol) { --l->pending; return; }
                        if (info->monitor_of_sink == PA_INVALID_INDEX)
                            l->sources.emplace_back(info->name, info->description ? info->description : info->name);
                    },
                    &list));
                pa_operation_unref(pa_context_get_sink_info_list(
                    ctx,
                    [](pa_context*, const pa_sink_info* info, int eol, void* ud) {
                        auto* l = static_cast<DeviceList*>(ud);
                        if (eol) { --l->pending; return; }
                        l->sinks.emplace_back(info->name, info->description ? info->description : info->name);
                    },
                    &list));
            }
            if (asked && list.pending <= 0) {
                ok = true;
                break;
            }
        }
        pa_context_disconnect(ctx);
    }
    if (ctx) pa_context_unref(ctx);
    pa_mainloop_free(loop);
    return ok;
}

class PulseAudioDevice : public AudioDevice {
public:
    ~PulseAudioDevice() override { Terminate(); }

    int Init() override
    {
        std::lock_guard lock(m_lock);
        m_list = DeviceList{};
        if (!ProbeServer(m_list)) return -1;
        int status = 0;
        if (m_list.sources.empty()) status = 2;
        if (m_list.sinks.empty()) status = status ? -1 : 4;
        m_ready = status != -1;
        return status;
    }

    void Terminate() override { Stop(); }

    int RecordingDevices() const override { return int(m_list.sources.size()); }
    int PlayoutDevices() const override { return int(m_list.sinks.size()); }
    std::string RecordingDeviceName(int index) const override
    {
        return index >= 0 && index < RecordingDevices() ? m_list.sources[size_t(index)].second : "";
    }
    std::string PlayoutDeviceName(int index) const override
    {
        return index >= 0 && index < PlayoutDevices() ? m_list.sinks[size_t(index)].second : "";
    }
    int SelectRecordingDevice(int index) override
    {
        if (index < -1 || index >= RecordingDevices()) return -1;
        m_source = index;
        return 0;
    }
    int SelectPlayoutDevice(int index) override
    {
        if (index < -1 || index >= PlayoutDevices()) return -1;
        m_sink = index;
        return 0;
    }
    bool RecordingAvailable() const override { return !m_list.sources.empty(); }
    bool PlayoutAvailable() const override { return !m_list.sinks.empty(); }
    const char* Kind() const override { return "pulse"; }

    int Start(AudioSink* sink) override
    {
        std::lock_guard lock(m_lock);
        if (!m_ready) return -1;
        if (m_thread.joinable()) return 0;
        pa_sample_spec spec{PA_SAMPLE_S16LE, uint32_t(kSampleRateHz), 1};
        pa_buffer_attr attr{};
        attr.maxlength = uint32_t(-1);
        attr.tlength = kFrameSamples * 2 * 4; // 40 ms of playout queued
        attr.prebuf = uint32_t(-1);
        attr.minreq = uint32_t(-1);
        attr.fragsize = kFrameSamples * 2; // capture delivered per 10 ms
        const char* src = m_source >= 0 ? m_list.sources[size_t(m_source)].first.c_str() : nullptr;
        const char* dst = m_sink >= 0 ? m_list.sinks[size_t(m_sink)].first.c_str() : nullptr;
        int err = 0;
        pa_simple* rec = pa_simple_new(nullptr, "Tarvo", PA_STREAM_RECORD, src, "call", &spec, nullptr, &attr, &err);
        pa_simple* play = pa_simple_new(nullptr, "Tarvo", PA_STREAM_PLAYBACK, dst, "call", &spec, nullptr, &attr, &err);
        if (!play) {
            if (rec) pa_simple_free(rec);
            return -1;
        }
        m_captured.clear();
        if (rec)
            m_capture = std::jthread([this, rec](std::stop_token stop) { Capture(stop, rec); });
        m_thread = std::jthread([this, sink, play](std::stop_token stop) { Play(stop, sink, play); });
        return 0;
    }

    void Stop() override
    {
        std::lock_guard lock(m_lock);
        // The capture thread ends with its next read, at most one burst of
        // the source away.
        for (std::jthread* t : {&m_thread, &m_capture}) {
            if (!t->joinable()) continue;
            t->request_stop();
            t->join();
        }
    }

private:
    void Capture(std::stop_token stop, pa_simple* rec)
    {
        int16_t frame[kFrameSamples];
        int err = 0;
        while (!stop.stop_requested() && pa_simple_read(rec, frame, sizeof frame, &err) >= 0) {
            std::lock_guard lock(m_queueLock);
            m_captured.insert(m_captured.end(), frame, frame + kFrameSamples);
            // Keep at most 200 ms: older audio is of no use to a call.
            if (m_captured.size() > size_t(kFrameSamples) * 20)
                m_captured.erase(m_captured.begin(), m_captured.end() - kFrameSamples * 20);
        }
        pa_simple_free(rec);
    }

    void Play(std::stop_token stop, AudioSink* sink, pa_simple* play)
    {
        int16_t captured[kFrameSamples];
        int16_t played[kFrameSamples];
        while (!stop.stop_requested()) {
            {
                std::lock_guard lock(m_queueLock);
                size_t n = std::min(m_captured.size(), size_t(kFrameSamples));
                std::copy_n(m_captured.begin(), n, captured);
                std::fill(captured + n, captured + kFrameSamples, int16_t(0));
                m_captured.erase(m_captured.begin(), m_captured.begin() + std::ptrdiff_t(n));
            }
            sink->OnFrame(captured, played);
            int err = 0;
            if (pa_simple_write(play, played, sizeof played, &err) < 0) break;
        }
        pa_simple_free(play);
    }

    std::mutex m_lock;
    DeviceList m_list;
    int m_source = -1; // selected source index, -1 default
    int m_sink = -1;   // selected sink index, -1 default
    bool m_ready = false;
    std::mutex m_queueLock;
    std::deque<int16_t> m_captured; // samples read, not yet taken by a frame
    std::jthread m_thread;  // the clock: runs frames and writes playback; started by Start, joined by Stop
    std::jthread m_capture; // reads the capture stream; started by Start, joined by Stop
};

} // namespace

std::unique_ptr<AudioDevice> CreatePulseAudioDevice() { return std::make_unique<PulseAudioDevice>(); }

} // namespace voe
