// A Conductor over the scripted voice engine, with its events and trace lines
// caught, and no monitor thread: tests run the monitor's ticks themselves.
#pragma once

#include "FakeVoiceEngine.h"
#include "media/Conductor.h"
#include "media/SelkaEngine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

namespace media_test {

// One delivered notice; equality over all three fields lets whole vectors be compared, and
// operator<< lets gtest print them on a mismatch.
struct Event {
    int category;
    int code;
    std::string text;
    bool operator==(const Event& o) const { return std::tie(category, code, text) == std::tie(o.category, o.code, o.text); }
};

inline std::ostream& operator<<(std::ostream& os, const Event& e)
{
    return os << "(" << e.category << ", " << e.code << ", \"" << e.text << "\")";
}

class ConductorFixture : public ::testing::Test {
protected:
    ConductorFixture()
    {
        rt.monitor_thread = false;
        // The factory runs when the Conductor builds its engine; it records the fake and applies
        // configure, so a test sets configure before the first Init or Start.
        rt.factory = [this] {
            auto f = std::make_unique<FakeVoiceEngine>();
            fake = f.get();
            configure(*f);
            return std::unique_ptr<voe::VoiceEngine>(std::move(f));
        };
        // Events and traces can arrive on the engine's threads, so both lists are guarded by the
        // same lock.
        rt.events = [this](int cat, int code, const char* text) {
            std::lock_guard l(lock);
            events.push_back({cat, code, text});
        };
        rt.trace = [this](int, const char* text) {
            std::lock_guard l(lock);
            traces.emplace_back(text);
        };
    }

    // Members are destroyed in reverse order, which would remove the lock and the lists before
    // engine; resetting engine first keeps its callbacks from reaching them.
    ~ConductorFixture() override { engine.reset(); }

    // Init, then a stream of payload type pt to 127.0.0.1:40000.
    int Start(int pt = 0, int localPort = 0)
    {
        // Init runs only once; later Starts reuse the current Conductor.
        if (!rt.Current()) {
            EXPECT_EQ(0, engine->Init());
        }
        qo_media_engine::MediaStreamInfo info;
        info.payload_type = pt;
        std::strcpy(info.remote_ip, "127.0.0.1");
        info.remote_rtp_port = 40000;
        info.local_rtp_port = localPort;
        engine->SetPlayoutOnStart(1);
        return engine->StartAudio(&info);
    }

    // Dereferences without a check, so it is valid only after Init.
    qo_media_engine::Conductor& C() { return *rt.Current(); }

    // Returns a copy taken under the lock, so callers can iterate while callbacks keep appending.
    std::vector<Event> Events()
    {
        std::lock_guard l(lock);
        return events;
    }
    std::vector<Event> EventsOf(int category)
    {
        std::vector<Event> out;
        for (auto& e : Events())
            if (e.category == category) out.push_back(e);
        return out;
    }
    void ClearEvents()
    {
        std::lock_guard l(lock);
        events.clear();
    }
    bool Traced(const std::string& text)
    {
        std::lock_guard l(lock);
        for (auto& t : traces)
            if (t == text) return true;
        return false;
    }

    std::function<void(FakeVoiceEngine&)> configure = [](FakeVoiceEngine&) {};
    qo_media_engine::ConductorRuntime rt;
    // Built with &rt, which works only because rt is declared before engine and is therefore
    // already constructed.
    std::unique_ptr<qo_media_engine::SelkaEngine> engine = std::make_unique<qo_media_engine::SelkaEngine>(&rt);
    // Set anew by each factory call and valid only while that Conductor lives.
    FakeVoiceEngine* fake = nullptr; // owned by the Conductor
    std::mutex lock;
    std::vector<Event> events;
    std::vector<std::string> traces;
};

} // namespace media_test
