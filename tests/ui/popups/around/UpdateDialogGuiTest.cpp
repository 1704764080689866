// The update dialog on a real display (Xvfb), run modally as its callers run
// it: the check's outcomes, and the download of the updater package from the
// operator double's update server. A whole file ends the dialog with IDOK and
// starts the updater with the hand-off text; a cut transfer never reaches
// "done", and closing then starts nothing.
#include "app/ZQValue.h"
#include "app/zqsettings.h"
#include "service/ServiceSettings.h"
#include "platform/ui/MessageQueue.h"
#include "platform/ui/Timers.h"
#include "tests/TempDir.h"
#include "tests/OperatorDouble.h"
#include "tests/WaitUntil.h"
#include "tests/ui/framework/gui/GuiFixture.h"
#include "ui/popups/UIUpdate.h"
#include "tests/TimeScale.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

namespace {

// Watches the dialog from its own timer while the modal loop runs, and posts
// WM_CLOSE to it each time the next condition holds (or after the bound, to
// end a hang).
class Watcher : public CWnd {
public:
    std::vector<std::function<bool()>> steps; // the closes to make, in order
    HWND dialog = nullptr;
    bool timedOut = false;
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::now() + tarvo_test::Scaled(std::chrono::seconds(20));
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_TIMER && dialog) {
            timedOut = std::chrono::steady_clock::now() > deadline;
            if (timedOut || (!steps.empty() && steps.front()())) {
                ::PostMessage(dialog, WM_CLOSE, 0, 0);
                if (!steps.empty())
                    steps.erase(steps.begin());
                if (timedOut || steps.empty()) {
                    dialog = nullptr;
                    KillTimer(1);
                }
            }
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class UpdateDialog : public guitest::GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        if (IsSkipped())
            return;
        setenv("TARVO_DOCUMENTS", m_dir.Path().c_str(), 1);
        zqsyscfg_init(m_dir.File("system.ini").c_str());
        gValue.mTempFolder = "My tarvo/tarvo/temp/";
        gValue.mNewVersion.clear();
        gValue.mUpdateAddr.clear();
        gValue.mUpdateInfo.clear();
        UIUpdate::CheckHook() = [this](HWND owner) {
            ::PostMessage(owner, WM_TASK_RESULT, reinterpret_cast<WPARAM>(m_taskName), m_taskResult);
        };
        UIUpdate::StartHook() = [this](const std::string& path, const std::string& handOff) {
            m_started.push_back(path + " " + handOff);
            m_startedContent = ReadAll(path);
            return 0;
        };
        ASSERT_TRUE(m_watcher.Create());
    }
    void TearDown() override
    {
        SetHttpsCaFile("");
        UIUpdate::CheckHook() = nullptr;
        UIUpdate::StartHook() = nullptr;
        m_watcher.DestroyWindow();
        GuiTest::TearDown();
    }
    // Runs the dialog modally; closes it once ready() holds.
    int Run(UIUpdate& dialog, std::function<bool()> ready) { return RunSteps(dialog, {std::move(ready)}); }
    // Runs the dialog modally; closes it each time the next step holds.
    int RunSteps(UIUpdate& dialog, std::vector<std::function<bool()>> steps)
    {
        m_watcher.steps = std::move(steps);
        m_watcher.timedOut = false;
        m_watcher.deadline = std::chrono::steady_clock::now() + tarvo_test::Scaled(std::chrono::seconds(20));
        m_watcher.SetTimer(1, 20);
        platform::ui::PostUiCall([this, &dialog] { m_watcher.dialog = dialog.m_hWnd; });
        return dialog.DoModal();
    }
    std::string UpdateSetting()
    {
        std::string value;
        zqsyscfg_read("update", value);
        return value;
    }

    tarvo_test::TempDir m_dir;
    Watcher m_watcher;
    const char* m_taskName = "CheckUpdate";
    LPARAM m_taskResult = 0;
    std::vector<std::string> m_started;
    std::string m_startedContent;
};

TEST_F(UpdateDialog, TheCheckAnswerDecidesWhatTheDialogShows)
{
    struct Case {
        const char* task;
        LPARAM result;
        const char* version;
        const char* address;
        int state;
    } cases[] = {
        {"CheckUpdate", 101, "9.9.9", "http://127.0.0.1:9/x", kUpdateFailed},
        {"Balance", 0, "9.9.9", "http://127.0.0.1:9/x", kUpdateFailed},
        {"CheckUpdate", 0, "", "", kUpdateUpToDate},
        {"CheckUpdate", 0, "9.9.9", "", kUpdateUpToDate}, // a version without an address
    };
    for (const Case& c : cases) {
        m_taskName = c.task;
        m_taskResult = c.result;
        gValue.mNewVersion = c.version;
        gValue.mUpdateAddr = c.address;
        UIUpdate dialog;
        int seen = 0;
        const int result = Run(dialog, [&] {
            seen = dialog.State();
            return seen != kUpdateChecking;
        });
        EXPECT_EQ(seen, c.state) << c.task << " " << c.result << " " << c.version;
        EXPECT_EQ(result, IDCANCEL);
    }
    EXPECT_TRUE(m_started.empty());
    // The texts keep their "\n" except the new-version one.
    EXPECT_EQ(UpdateStateText(kUpdateFailed, "", ""), "连接服务器失败!\n请检查网络连接。");
    EXPECT_EQ(UpdateStateText(kUpdateNewVersion, "2.0", "a\nb"), "发现新版本v2.0!\r\na\r\nb");
}

TEST_F(UpdateDialog, AWholeDownloadEndsWithIdokAndStartsTheUpdaterWithTheHandOff)
{
    auto& server = tarvo_test::OperatorDouble::ForProgram();
    ASSERT_TRUE(server.ok());
    SetHttpsCaFile(server.State()["ca_file"].asString());
    const int fetchesBefore = static_cast<int>(server.Control("GET", "/requests?kind=update").size());
    // With an announced length, and without one (whole at the server's close).
    for (const char* query : {"chunk=1024&delay_ms=20", "nolength=1&chunk=1024&delay_ms=20"}) {
        zqsyscfg_write("update", "");
        m_started.clear();
        gValue.mNewVersion = "9.9.9";
        gValue.mUpdateAddr = server.Url("update") + "tarvo-setup.bin?" + query;
        UIUpdate dialog;
        std::vector<int> states;
        const int result = Run(dialog, [&] {
            if (states.empty() || states.back() != dialog.State())
                states.push_back(dialog.State());
            return dialog.State() == kUpdateDone;
        });
        EXPECT_FALSE(m_watcher.timedOut) << query;
        EXPECT_EQ(result, IDOK) << query;
        EXPECT_EQ(states.back(), kUpdateDone) << query;
        EXPECT_NE(dialog.Text().find("更新已完成"), std::string::npos) << query;
        ASSERT_EQ(m_started.size(), 1u) << query;
        const std::string path = m_dir.Path() + "/My tarvo/tarvo/temp/ZQUpdate.exe";
        EXPECT_EQ(m_started[0].rfind(path + " <info><src>" + path + "</src><dst>", 0), 0u) << m_started[0];
        EXPECT_NE(m_started[0].find("</dst><processname>"), std::string::npos);
        EXPECT_EQ(m_startedContent.size(), 4096u) << "the updater starts only once the whole file is in place";
        EXPECT_EQ(UpdateSetting(), "none");
    }
    // The offered address is http://: the file was asked for over HTTPS.
    const Json::Value fetches = server.Control("GET", "/requests?kind=update");
    ASSERT_EQ(static_cast<int>(fetches.size()), fetchesBefore + 2);
    for (int i = fetchesBefore; i < static_cast<int>(fetches.size()); ++i)
        EXPECT_EQ(fetches[i]["scheme"].asString(), "https");
}

// A package that did not arrive whole over a verified connection is told,
// and closing then starts nothing.
TEST_F(UpdateDialog, APackageNotFetchedWholeOverHttpsIsToldAndNothingStarts)
{
    auto& server = tarvo_test::OperatorDouble::ForProgram();
    ASSERT_TRUE(server.ok());
    SetHttpsCaFile(server.State()["ca_file"].asString());
    const std::string file = server.Url("update") + "tarvo-setup.bin";
    const struct {
        const char* what;
        std::string address;
        bool trusted; // the double's CA is trusted
    } cases[] = {
        {"a transfer cut short", file + "?chunk=512&cut=2048", true},
        {"a server whose certificate nobody vouches for", file, false},
        {"an address that is neither https nor http", "ftp" + file.substr(4), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetHttpsCaFile(c.trusted ? server.State()["ca_file"].asString() : "/etc/ssl/certs/ca-certificates.crt");
        zqsyscfg_write("update", "");
        m_started.clear();
        gValue.mNewVersion = "9.9.9";
        gValue.mUpdateAddr = c.address;
        UIUpdate dialog;
        const int result = Run(dialog, [&] { return dialog.State() != kUpdateDownloading &&
                                                    dialog.State() != kUpdateChecking; });
        EXPECT_FALSE(m_watcher.timedOut);
        EXPECT_EQ(result, IDCANCEL);
        EXPECT_EQ(dialog.State(), kUpdateNotFetched);
        EXPECT_EQ(dialog.Text(), "无法通过安全连接下载新版本!\n更新没有进行。");
        EXPECT_TRUE(m_started.empty());
        EXPECT_FALSE(std::filesystem::exists(m_dir.Path() + "/My tarvo/tarvo/temp/ZQUpdate.exe"));
        EXPECT_EQ(UpdateSetting(), "");
    }
}

TEST_F(UpdateDialog, AnUpdateAlreadyDownloadedIsStartedWithoutDownloadingAgain)
{
    zqsyscfg_write("update", "none");
    gValue.mNewVersion = "9.9.9";
    gValue.mUpdateAddr = "http://127.0.0.1:9/never-fetched";
    std::filesystem::create_directories(m_dir.Path() + "/My tarvo/tarvo/temp");
    std::ofstream(m_dir.Path() + "/My tarvo/tarvo/temp/ZQUpdate.exe") << "package";
    UIUpdate dialog;
    const int result = Run(dialog, [&] { return dialog.State() == kUpdateDone; });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(m_startedContent, "package");

    // Without the file nothing can start: the dialog does not claim it did.
    std::filesystem::remove(m_dir.Path() + "/My tarvo/tarvo/temp/ZQUpdate.exe");
    m_started.clear();
    UIUpdate again;
    EXPECT_EQ(RunSteps(again, {[&] { return again.State() == kUpdateDone; },
                               [&] { return again.State() == kUpdateNotStarted; }}),
              IDCANCEL);
    EXPECT_TRUE(m_started.empty());
}

// An updater that does not run (the file is no program for this machine)
// is told; the dialog stays until the user closes it, which ends it as a
// cancel, and system.ini's update is left as it was.
TEST_F(UpdateDialog, AnUpdaterThatDoesNotStartIsToldAndTheProgramGoesOn)
{
    auto& server = tarvo_test::OperatorDouble::ForProgram();
    ASSERT_TRUE(server.ok());
    SetHttpsCaFile(server.State()["ca_file"].asString());
    zqsyscfg_write("update", "");
    gValue.mNewVersion = "9.9.9";
    // The double's package is bytes, no program this machine runs.
    gValue.mUpdateAddr = server.Url("update") + "tarvo-setup.bin";
    UIUpdate::StartHook() = nullptr; // the real starter
    UIUpdate dialog;
    std::string told;
    const int result = RunSteps(dialog, {[&] { return dialog.State() == kUpdateDone; },
                                         [&] {
                                             told = dialog.Text();
                                             return dialog.State() == kUpdateNotStarted;
                                         }});
    EXPECT_FALSE(m_watcher.timedOut);
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(told, "升级程序无法启动!\n更新没有进行。");
    EXPECT_TRUE(dialog.ButtonShown(UIUpdate::kOkId));
    EXPECT_EQ(UpdateSetting(), "") << "system.ini's update is left as it was";
}

} // namespace
