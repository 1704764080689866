// The phone API's status texts and event sink, the facade's codes, number
// check, recording names and state filter, and the call-state rules.
#include "src/sip/CallStates.h"
#include "src/sip/RecordingMediaEngine.h"
#include "src/sip/Zuv.h"
#include "src/sip/ZuvStatus.h"
#include "src/sip/zqphone.h"

#include <bctoolbox/logging.h>
#include <bctoolbox/port.h>
#include <gtest/gtest.h>

#include <cstdarg>
#include <mutex>
#include <string>
#include <thread>
#include <chrono>
#include <atomic>

#include <vector>

namespace {

TEST(ZuvStatusText, MapsTextsToEvents)
{
    struct Row {
        const char* text;
        int code;
        int type;  // -1: no event
        int outCode;
    } rows[] = {
        {"Call updated", 200, kZuvCallUpdated, 200},
        {"Unregistration on done.", 200, kZuvUnregistered, 200},
        {"Unregistration on sip:1.2.3.4 done.", 200, kZuvUnregistered, 200},
        {"Registration on sip:h:1 successful.", 200, kZuvRegistration, 200},
        {"Registration on sip:h:1 failed: server down", 500, kZuvRegistration, 503},
        {"Registration on sip:h:1 failed: Forbidden", 403, kZuvRegistration, 403},
        {"Registration on sip:h:1 failed: Authentication failure", 403, kZuvRegistration, 403},
        {"<sip:a@b> is contacting you.", 101, kZuvIncoming, 101},
        {"<sip:a@b> is contacting you and asked autoanswer.", 101, kZuvCallProgress, 101},
        {"Connected. By sip:x.", 200, kZuvCallProgress, 200},
        {"Call answered.", 0, kZuvIncomingConnected, 0},
        {"Call ended", 200, kZuvCallEnded, 0},
        {"Call terminated.(other side hangup)", 200, kZuvCallEnded, 1},
        {"Call terminated.(No balance)", 550, kZuvCallEnded, 3},
        {"Call terminated.(Rtp timeout)", 551, kZuvCallEnded, 2},
        {"Remote ringing...", 183, kZuvCallProgress, 183},
        {"Early media.", 180, kZuvCallProgress, 183},
        {"Ready", 200, kZuvReady, 200},
        {"Forbidden caller binding number", 403, kZuvCallProgress, 403},
        {"Forbidden callee too short", 403, kZuvCallProgress, 405},
        {"Forbidden", 403, kZuvCallProgress, 407},
        {"Call declined.", 603, kZuvCallProgress, 480},
        {"Account has frozen", 502, kZuvCallProgress, 502},
        {"callee frozen", 502, kZuvCallProgress, 501},
        {"Contacting sip:x", 0, -1, 0},
        {"User is busy.", 486, kZuvCallProgress, 486},
    };
    for (const Row& r : rows) {
        ZuvEvent e;
        bool connected = false;
        bool got = ZuvMapStatus(r.text, r.code, &e, &connected);
        ASSERT_EQ(got, r.type >= 0) << r.text;
        if (!got)
            continue;
        EXPECT_EQ(e.type, r.type) << r.text;
        EXPECT_EQ(e.code, r.outCode) << r.text;
        EXPECT_EQ(e.text, r.text);
    }
    ZuvEvent e;
    bool connected = false;
    ASSERT_TRUE(ZuvMapStatus(std::string(300, 'x'), 486, &e, &connected));
    EXPECT_EQ(e.text.size(), 255u);
    ZuvMapStatus("Connected. By sip:x.", 200, &e, &connected);
    EXPECT_TRUE(connected);
}

TEST(ZuvSink, FollowsItsStateTable)
{
    struct Step {
        int type, code;
        bool call;
        int sub;
        bool record;
        int level;
        int stateAfter;
    };
    // A registration, a failed call (logged), a cancelled call, a connected call whose
    // progress is then ignored, its end, and a second end that is not delivered.
    std::vector<Step> steps = {
        {kZuvReady, 200, true, 0, false, 0, 0},
        {kZuvRegistration, 200, true, 1, false, 0, 1},
        {kZuvCallProgress, 183, true, 3, false, 0, 3},
        {kZuvCallProgress, 486, true, 1, true, 1, 1},
        {kZuvCallProgress, 183, true, 3, false, 0, 3},
        {kZuvCallProgress, 487, false, 0, false, 0, 1},
        {kZuvCallProgress, 408, true, 1, true, 4, 1},
        {kZuvCallProgress, 200, true, 4, false, 0, 4},
        {kZuvCallProgress, 180, false, 0, false, 0, 4},
        {kZuvQuality, 1, true, 4, false, 0, 4},
        {kZuvCallEnded, 2, true, 1, true, 4, 1},
        {kZuvCallEnded, 0, false, 0, false, 0, 1},
        {kZuvIncoming, 101, true, 2, false, 0, 2},
        {kZuvCallEnded, 1, true, 1, true, 1, 1},
        // A call placed and ended before anything answered it: its end is told.
        {kZuvCallPlaced, 0, false, 0, false, 0, 3},
        {kZuvCallEnded, 0, true, 1, true, 1, 1},
        {kZuvRegistration, 403, true, 0, true, 1, 0},
        {kZuvRegistration, 408, true, 0, true, 4, 0},
    };
    int state = 0;
    int i = 0;
    for (const Step& s : steps) {
        ZuvEvent e;
        e.type = s.type;
        e.code = s.code;
        ZuvSinkAction a = ZuvSinkStep(e, &state);
        EXPECT_EQ(a.callState, s.call) << "step " << i;
        if (s.call) {
            EXPECT_EQ(a.subState, s.sub) << "step " << i;
        }
        EXPECT_EQ(a.record, s.record) << "step " << i;
        if (s.record) {
            EXPECT_EQ(a.logLevel, s.level) << "step " << i;
        }
        EXPECT_EQ(state, s.stateAfter) << "step " << i;
        ++i;
    }
    ZuvEvent failure;
    failure.type = kZuvMediaFailure;
    failure.code = 14;
    ZuvSinkAction a = ZuvSinkStep(failure, &state);
    EXPECT_TRUE(a.logOnly);
    EXPECT_EQ(a.logLevel, 1);
}

// The registration is refreshed whatever call is up: the refresh's success
// leaves the call's state, so the call's end, or its update, is still told as
// the call's.
TEST(ZuvSink, RegistrationRefreshLeavesTheCallUp)
{
    struct Step {
        int type, code;
        bool call;
        int sub;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
    } cases[] = {
        {"outgoing call answered, then hung up by the far end",
         {{kZuvCallPlaced, 0, false, 0}, {kZuvCallProgress, 200, true, 4}, {kZuvRegistration, 200, true, 1},
          {kZuvCallEnded, 1, true, 1}}},
        {"outgoing call still ringing, then refused",
         {{kZuvCallPlaced, 0, false, 0}, {kZuvCallProgress, 183, true, 3}, {kZuvRegistration, 200, true, 1},
          {kZuvCallProgress, 486, true, 1}}},
        {"incoming call cancelled by its caller",
         {{kZuvIncoming, 101, true, 2}, {kZuvRegistration, 200, true, 1}, {kZuvCallEnded, 1, true, 1}}},
        {"call updated after the refresh",
         {{kZuvCallPlaced, 0, false, 0}, {kZuvCallProgress, 200, true, 4}, {kZuvRegistration, 200, true, 1},
          {kZuvCallUpdated, 200, true, 4}, {kZuvCallEnded, 0, true, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int state = 0;
        ZuvEvent registered;
        registered.type = kZuvRegistration;
        registered.code = 200;
        ZuvSinkStep(registered, &state);
        int i = 0;
        for (const Step& s : c.steps) {
            ZuvEvent e;
            e.type = s.type;
            e.code = s.code;
            ZuvSinkAction a = ZuvSinkStep(e, &state);
            EXPECT_EQ(a.callState, s.call) << "step " << i;
            if (s.call) {
                EXPECT_EQ(a.subState, s.sub) << "step " << i;
            }
            ++i;
        }
        // Idle again, a refresh is a refresh.
        EXPECT_EQ(state, 1);
        EXPECT_TRUE(ZuvSinkStep(registered, &state).callState);
        EXPECT_EQ(state, 1);
    }
}

// The engine's notice of a call's first packets comes on its own queue and
// may arrive after the call's end: it then leaves the phone idle. During a
// call being placed it is that call's progress, as before.
TEST(ZuvSink, FirstPacketsToldAfterTheCallsEndAreNoCall)
{
    ZuvEvent firstPackets;
    firstPackets.type = kZuvCallProgress;
    firstPackets.code = 180;
    firstPackets.fromMedia = true;
    for (int type : {kZuvCallPlaced, kZuvIncoming}) {
        SCOPED_TRACE(type);
        int state = 1;
        ZuvEvent e;
        e.type = type;
        ZuvSinkStep(e, &state);
        e.type = kZuvCallProgress;
        e.code = 200;
        ZuvSinkStep(e, &state);
        e.type = kZuvCallEnded;
        e.code = 1;
        ZuvSinkStep(e, &state);
        ASSERT_EQ(state, 1);
        EXPECT_FALSE(ZuvSinkStep(firstPackets, &state).callState);
        EXPECT_EQ(state, 1);
    }
    int state = 1;
    ZuvEvent placed;
    placed.type = kZuvCallPlaced;
    ZuvSinkStep(placed, &state);
    const ZuvSinkAction a = ZuvSinkStep(firstPackets, &state);
    EXPECT_TRUE(a.callState);
    EXPECT_EQ(a.subState, 3);
    EXPECT_EQ(state, 3);
}

// The engine's RTP time-out comes on its own queue too: with no call up (the
// sign-out or the far end ended it) it is no call's end and leaves the sink
// where it was; during a call it ends it. The server's own "Rtp timeout"
// end of a call is told as ever.
TEST(ZuvSink, EngineRtpTimeOutWithNoCallUpEndsNothing)
{
    struct Row {
        int before;      // sink state
        bool fromMedia;  // the engine's notice, or the server's 551
        bool told;       // (5, 1, code 2) passed on
        int after;
    };
    const Row rows[] = {
        {0, true, false, 0}, {1, true, false, 1}, {2, true, true, 1}, {3, true, true, 1}, {4, true, true, 1},
        {0, false, true, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.before) + (r.fromMedia ? " engine" : " server"));
        ZuvEvent e;
        e.type = kZuvCallEnded;
        e.code = 2;
        e.fromMedia = r.fromMedia;
        int state = r.before;
        const ZuvSinkAction a = ZuvSinkStep(e, &state);
        EXPECT_EQ(a.callState, r.told);
        EXPECT_EQ(a.record, r.told);
        if (r.told)
            EXPECT_EQ(a.subState, 1);
        EXPECT_EQ(state, r.after);
    }
}

TEST(PhoneEventCode, MapsEventAndCodePairs)
{
    EXPECT_EQ(PhoneEventCodeFor(1, 200), PHONE_REG_OK);
    EXPECT_EQ(PhoneEventCodeFor(1, 403), PHONE_REG_FORBIDDEN);
    EXPECT_EQ(PhoneEventCodeFor(3, 405), 0);  // no application code
    EXPECT_EQ(PhoneEventCodeFor(3, 501), 0);
    EXPECT_EQ(PhoneEventCodeFor(5, 3), PHONE_HANGUP_NO_BALANCE);
    EXPECT_EQ(PhoneEventCodeFor(7, 2), PHONE_QUALITY_POOR);
    EXPECT_EQ(PhoneEventCodeFor(9, 0), 0);
}

TEST(PhoneNumber, ChecksAndPrefixes)
{
    struct Row {
        const char* in;
        bool ok;
        const char* out;
    } rows[] = {
        {"8000", true, "8000"},          {"8801", true, "8801"},
        {"12345", false, ""},            {"123456", true, "0123456"},
        {"13800000001", true, "013800000001"}, {"01088886666", true, "01088886666"},
        {"", false, ""},
    };
    for (const Row& r : rows) {
        std::string out;
        EXPECT_EQ(zqphone_check_number(r.in, &out), r.ok) << r.in;
        if (r.ok) {
            EXPECT_EQ(out, r.out);
        }
    }
    std::string out;
    EXPECT_FALSE(zqphone_check_number(std::string(63, '1'), &out));  // no room for the '0'
    EXPECT_TRUE(zqphone_check_number(std::string(62, '0'), &out));
}

TEST(PhoneRecording, NamesFilesByUidAndTime)
{
    std::tm t{};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 11;
    t.tm_mday = 4;
    t.tm_hour = 9;
    t.tm_min = 5;
    t.tm_sec = 7;
    EXPECT_EQ(zqphone_record_path("/home/u/rec", "1001", t), "/home/u/rec/1001-20261204-090507.wav");
    EXPECT_EQ(zqphone_record_path("/home/u/rec/", "1001", t), "/home/u/rec/1001-20261204-090507.wav");
    EXPECT_EQ(zqphone_record_path(std::string(300, 'a'), "1001", t), "");
    EXPECT_EQ(zqphone_record_start(nullptr), 1);
    zqphone_state = 1;
    EXPECT_EQ(zqphone_record_start("/tmp"), 0);  // not connected: nothing recorded
}

int g_uiCalls = 0;
int CountUi(int, int, const char*)
{
    return ++g_uiCalls;
}

TEST(PhoneFacade, FiltersRefreshesAndFollowsSubStates)
{
    zqphone_set_probe_timing({10, 1});
    ASSERT_EQ(zqphone_register("", "1001", "pw", CountUi), 0);  // starts a probe of an empty list
    zqphone_state = 0;
    EXPECT_EQ(softphone_callback(1, 1, "Registration on x successful.", 200), 1);
    EXPECT_EQ(zqphone_state.load(), 1);
    EXPECT_EQ(softphone_callback(1, 1, "Registration on x successful.", 200), 0);  // a refresh
    EXPECT_EQ(g_uiCalls, 1);
    zqphone_state = 4;
    softphone_callback(7, 4, "quality", 2);
    EXPECT_EQ(zqphone_state.load(), 4);
    EXPECT_EQ(g_uiCalls, 2);
    softphone_callback(5, 1, "Call ended", 0);
    EXPECT_EQ(zqphone_state.load(), 1);
    zqphone_state = 0;
    EXPECT_EQ(zqphone_call("13800000001"), 2);
    EXPECT_EQ(zqphone_register("", "", "pw", CountUi), 1);
    zqphone_uninit();
}

struct SeenUi {
    int event = 0, code = 0;
};
SeenUi g_seen;
int RecordUi(int event, int code, const char*)
{
    g_seen = {event, code};
    return 1;
}

// While registered, what the phone hears again of its registration is held
// back; a call's answers, its time-out (408) among them, reach the dial pad
// and move the phone's state.
TEST(PhoneFacade, FilterHoldsBackRegistrationEventsOnly)
{
    zqphone_set_probe_timing({10, 1});
    ASSERT_EQ(zqphone_register("", "1001", "pw", RecordUi), 0);
    struct Row {
        const char* what;
        int stateBefore, event, subState, code;
        int uiCode;     // 0: held back
        int stateAfter;
    } rows[] = {
        {"registration refresh", 1, 1, 1, 200, 0, 1},
        {"registration 408 while registered", 1, 1, 1, 408, 0, 1},
        {"unregistration answer while registered", 1, 2, 2, 200, 0, 1},
        {"registration 408 while not registered", 0, 1, 0, 408, PHONE_REG_TIMEOUT, 0},
        {"registration time-out while registered", 1, 1, 0, 408, PHONE_REG_TIMEOUT, 0},
        {"outgoing call time-out", 3, 3, 1, 408, PHONE_CALL_TIMEOUT, 1},
        {"outgoing call busy", 3, 3, 1, 486, PHONE_CALL_BUSY, 1},
        {"outgoing call answered", 3, 3, 4, 200, PHONE_CALL_ANSWERED, 4},
        {"incoming call", 1, 4, 2, 101, PHONE_INCOMING, 2},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        zqphone_state = r.stateBefore;
        g_seen = {};
        softphone_callback(r.event, r.subState, "text", r.code);
        EXPECT_EQ(g_seen.code, r.uiCode);
        if (r.uiCode != 0)
            EXPECT_EQ(g_seen.event, r.event);
        EXPECT_EQ(zqphone_state.load(), r.stateAfter);
    }
    zqphone_state = 0;
    zqphone_uninit();
}

std::atomic<int> g_slowUiCalls{0};
std::atomic<bool> g_slowUiInside{false};
int SlowUi(int, int, const char*)
{
    g_slowUiInside = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ++g_slowUiCalls;
    g_slowUiInside = false;
    return 0;
}

// The main window stops the phone's events before it goes: a callback under
// way on the event thread has ended when the stop returns, and none follows.
TEST(PhoneFacade, StoppingEventsWaitsForTheCallbackUnderWay)
{
    zqphone_set_probe_timing({10, 1});
    ASSERT_EQ(zqphone_register("", "1001", "pw", SlowUi), 0);
    zqphone_state = 0;
    std::thread events([] { softphone_callback(1, 1, "Registration on x successful.", 200); });
    while (!g_slowUiInside)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    zqphone_stop_events();
    EXPECT_FALSE(g_slowUiInside);
    EXPECT_EQ(g_slowUiCalls.load(), 1);
    events.join();
    zqphone_state = 0;
    softphone_callback(1, 1, "Registration on x successful.", 200);
    EXPECT_EQ(g_slowUiCalls.load(), 1);
    zqphone_state = 0;
    zqphone_uninit();
}

// The phone API starts the media layer with call control and stops it after:
// "ms_init() done" and "ms_exit() done" go to the media library's log (whose
// message level the program leaves off; here a handler listens).
TEST(PhoneApi, StartsAndStopsTheMediaLayer)
{
    static std::mutex lock;
    static std::vector<std::string> lines;
    bctbx_log_handler_t* handler = bctbx_create_log_handler(
        [](void*, const char*, BctbxLogLevel, const char* fmt, va_list args) {
            char text[256];
            std::vsnprintf(text, sizeof text, fmt, args);
            std::lock_guard<std::mutex> g(lock);
            lines.push_back(text);
        },
        [](bctbx_log_handler_t* h) { bctbx_free(h); }, nullptr);  // removing the handler calls it
    bctbx_add_log_handler(handler);
    bctbx_set_log_level(BCTBX_LOG_DOMAIN, BCTBX_LOG_MESSAGE);  // the domain the media layer logs in
    auto saw = [] {
        std::lock_guard<std::mutex> g(lock);
        std::vector<std::string> out;
        for (const std::string& l : lines)
            if (l == "ms_init() done" || l == "ms_exit() done")
                out.push_back(l);
        return out;
    };
    RecordingMediaEngine engine;
    ZuvNetwork net;
    net.localIp = "127.0.0.1";
    net.sipPort = 0;
    net.loopbackOnly = true;
    Zuv_set_network(net);
    ASSERT_EQ(Zuv_load_media_engine(&engine), 0);
    ASSERT_EQ(Zuv_init(0, "windows", "tarvo", "1.0.0"), 0);
    EXPECT_EQ(saw(), std::vector<std::string>{"ms_init() done"});
    EXPECT_EQ(Zuv_uninit(), 0);
    EXPECT_EQ(saw(), (std::vector<std::string>{"ms_init() done", "ms_exit() done"}));
    Zuv_unload_media_engine();
    bctbx_set_log_level(BCTBX_LOG_DOMAIN, BCTBX_LOG_ERROR);
    bctbx_remove_log_handler(handler);
}

TEST(CallStates, NamesAndMoves)
{
    EXPECT_STREQ(CallStateName(kCallIncomingEarlyMedia), "LinphoneCallIncomingEarlyMedia");
    EXPECT_STREQ(CallStateName(18), "LinphoneCallReleased");
    EXPECT_STREQ(CallStateName(19), "undefined state");
    EXPECT_STREQ(CallStateName(-1), "undefined state");
    bool spurious = false;
    EXPECT_FALSE(CallStateMoveAllowed(kCallEnd, kCallStreamsRunning, &spurious));
    EXPECT_TRUE(spurious);
    EXPECT_TRUE(CallStateMoveAllowed(kCallError, kCallReleased, &spurious));
    EXPECT_FALSE(CallStateMoveAllowed(kCallReleased, kCallEnd, &spurious));
    EXPECT_FALSE(spurious);
    EXPECT_FALSE(CallStateMoveAllowed(kCallConnected, kCallConnected, &spurious));
    EXPECT_TRUE(CallStateMoveAllowed(kCallOutgoingProgress, kCallOutgoingEarlyMedia, &spurious));
}

} // namespace
