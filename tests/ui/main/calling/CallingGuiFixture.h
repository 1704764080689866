// The calling screens on a real display (Xvfb in CI): the test's thread is
// the UI thread, timers run on a fake clock the test moves, the contact store
// and person.ini live in a temporary folder, a recording main window stands
// in as gUIMain, and recorders stand in for the phone, tones and the tip bar.
#pragma once

#include "app/ZQValue.h"
#include "app/zqlog.h"
#include "app/zqsettings.h"
#include "platform/ui/GtkHost.h"
#include "service/ServiceSettings.h"
#include "platform/ui/Timers.h"
#include "platform/ui/UiThread.h"
#include "src/sip/zqphone.h"
#include "store/zqcontact.h"
#include "tests/TempDir.h"
#include "tests/TimeScale.h"
#include "ui/popups/UIMsgbox.h"
#include "ui/framework/UIDialog.h"
#include "ui/framework/zqskin.h"
#include "ui/main/calling/CallingHooks.h"
#include "ui/main/window/UIMain.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace callingtest {

inline const int kSharedDirSet = (setenv("TARVO_SHARED_DIR", TARVO_SOURCE_ROOT "/res/skin", 1), 0);

// The main window as the pages see it, recording what they ask of it.
struct RecordingMain : UIMain {
    std::vector<int> scenes;
    int balanceQueries = 0;
    int loginCancels = 0;
    std::vector<bool> logouts;  // the toLogin flag of every sign-out
    void ShowScene(int id) override { scenes.push_back(id); }
    void QueryBalance() override { ++balanceQueries; }
    void LoginCancel() override { ++loginCancels; }
    int Logout(bool toLogin) override
    {
        logouts.push_back(toLogin);
        return 0;
    }
};

// The window the pages are children of.
struct Host : UIDialog {
    Host() : UIDialog(kDialogPopupTemplate)
    {
        m_nWidth = 320;
        m_nHeight = 676;
    }
};

// What the hooks were asked.
struct Recorder {
    std::vector<std::string> calls;   // numbers given to the phone
    std::string dtmf;                 // keys sent as DTMF
    std::vector<int> tones;           // WAVE resources played
    std::vector<std::string> tips;    // call-status tips
    std::vector<std::string> opened;  // addresses and folders opened
    std::vector<std::string> recordings;  // folders recording started into
    int recordStops = 0;
    int hangups = 0;
    int detectionStops = 0;
    int detectionRestarts = 0;
    int callResult = 0;               // what the phone answers to a call
    bool noSoundDevice = false;       // the engine runs on its null device
    bool callUp = true;               // the phone still holds a call
};

class CallingGui : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_ok = platform::ui::GtkInit() == 0;
        if (s_ok)
            zqskin_load_file(TARVO_SOURCE_ROOT "/res/skin/config_tarvo.xml");
    }

    void SetUp() override
    {
        if (!s_ok)
            GTEST_SKIP() << "no X display (run under xvfb-run)";
        ASSERT_EQ(platform::ui::UiThreadStart(), 0);
        platform::ui::SetUiClockForTesting([this] { return m_now.load(); });
        zqlog_init((m_dir.Path() + "/").c_str());
        zqperson_init(m_dir.File("person.ini").c_str());
        ASSERT_EQ(zqcontact_open(m_dir.Path() + "/", ZQContactOptions {}), 0);
        gValue.mLoginState = "loginOK";
        gValue.mMobile.Set({});
        gValue.mCallee.clear();
        gValue.mOfficialWeb = "http://127.0.0.1:9";
        // Server tasks the pages start go to a closed loopback port and fail at once.
        gValue.mAgwHttp = gValue.mAgwHttps = "http://127.0.0.1:9";
        ServiceTiming timing;
        timing.retryPauseMs = 1;
        timing.connectTimeoutMs = 500;
        timing.receiveTimeoutMs = 500;
        timing.startWaitMs = 0;
        timing.httpsConnectTimeoutMs = 500;
        timing.httpsTotalTimeoutMs = 1000;
        SetServiceTiming(timing);
        zqphone_state = 1;
        UIMsgbox::TestAnswer() = [this](int, const std::string& text) {
            messages.push_back(text);
            return 1;
        };
        ResetCallingHooks();
        CallingHooks& h = Calling();
        h.call = [this](const char* n) {
            rec.calls.push_back(n);
            return rec.callResult;
        };
        h.hangup = [this] { return ++rec.hangups, 0; };
        h.callInProgress = [this] { return rec.callUp; };
        h.sendDtmf = [this](char c) { return rec.dtmf.push_back(c), 0; };
        h.recordStart = [this](const char* f) { return rec.recordings.push_back(f), 0; };
        h.recordStop = [this] { return ++rec.recordStops, 0; };
        h.zuvRecordStop = [] { return -1; };
        h.soundDeviceMissing = [this] { return rec.noSoundDevice; };
        h.playTone = [this](int id) { rec.tones.push_back(id); };
        h.stopTone = [] {};
        h.openAddress = [this](const std::string& a) { rec.opened.push_back(a); };
        h.openFolder = [this](const std::string& f) { rec.opened.push_back("folder:" + f); };
        h.restartDetection = [this] { ++rec.detectionRestarts; };
        h.stopDetection = [this] { ++rec.detectionStops; };
        h.callTip = [this](const std::string& tip, int page) { rec.tips.push_back(tip + "@" + std::to_string(page)); };
        h.mainPanel = []() -> HWND { return nullptr; };
        main = std::make_unique<RecordingMain>();
        ASSERT_TRUE(host.Create(kDialogPopupTemplate, nullptr));
    }

    void TearDown() override
    {
        if (!s_ok)
            return;
        DestroyPages();
        host.DestroyWindow();
        main.reset();
        platform::ui::UiThreadStop();
        platform::ui::SetUiClockForTesting({});
        UIMsgbox::TestAnswer() = {};
        ResetCallingHooks();
        zqcontact_close();
        zqperson_init("");
        zqlog_uninit();
        zqphone_state = 0;
        SetServiceTiming(ServiceTiming {});
    }

    // Pages the test made; destroyed before the host.
    virtual void DestroyPages() {}

    // Runs the loop until pred holds or 5 s (scaled with the build) pass.
    static bool PumpUntil(const std::function<bool()>& pred, int boundMs = 5000)
    {
        const auto deadline = std::chrono::steady_clock::now() + tarvo_test::Scaled(std::chrono::milliseconds(boundMs));
        while (!pred()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            if (!gtk_main_iteration_do(FALSE))
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    static void Pump(int passes = 20)
    {
        for (int i = 0; i < passes; ++i)
            while (gtk_events_pending())
                gtk_main_iteration_do(FALSE);
        for (int i = 0; i < passes; ++i)
            gtk_main_iteration_do(FALSE);
    }
    // Moves the fake clock on (in steps of at most 1 s, so that a repeating
    // timer fires at each step) and lets due timers fire.
    void Advance(int64_t ms)
    {
        while (ms > 0) {
            const int64_t step = ms > 1000 ? 1000 : ms;
            m_now += step;
            ms -= step;
            platform::ui::PumpMessages();
            platform::ui::PumpMessages();
        }
        Pump(3);
    }

    static std::vector<THistory> History()
    {
        std::vector<THistory> rows;
        zqcontact_query("select * from History ORDER BY id ASC", rows);
        return rows;
    }

    static inline bool s_ok = false;
    tarvo_test::TempDir m_dir;
    std::atomic<int64_t> m_now {1000000};
    std::unique_ptr<RecordingMain> main;
    Host host;
    Recorder rec;
    std::vector<std::string> messages;
};

} // namespace callingtest
