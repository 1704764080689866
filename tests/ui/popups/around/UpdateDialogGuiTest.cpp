// The update dialog on a real display (Xvfb), run modally as its callers run
// it: the check's outcomes, and the download of the updater package from the
// operator double's update server. A whole file ends the dialog with IDOK and
// starts the updater with the hand-off text; a cut transfer never reaches
// "done", and closing then starts nothing.
#include "app/ZQValue.h"
#include "app/zqsettings.h"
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

namespace {

// Watches the dialog from its own timer while the modal loop runs, and posts
// WM_CLOSE to it once the condition holds (or after the bound, to end a hang).
class Watcher : public CWnd {
public:
    std::function<bool()> ready;
    HWND dialog = nullptr;
    bool timedOut = false;
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::now() + tarvo_test::Scaled(std::chrono::seconds(20));
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_TIMER && dialog) {
            timedOut = std::chrono::steady_clock::now() > deadline;
            if (timedOut || (ready && ready())) {
                ::PostMessage(dialog, WM_CLOSE, 0, 0);
                dialog = nullptr;
                KillTimer(1);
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
        UIUpdate::CheckHook() = nullptr;
        UIUpdate::StartHook() = nullptr;
        m_watcher.DestroyWindow();
        GuiTest::TearDown();
    }
    // Runs the dialog modally; closes it once ready() holds.
    int Run(UIUpdate& dialog, std::function<bool()> ready)
    {
        m_watcher.ready = std::move(ready);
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
}

TEST_F(UpdateDialog, ACutDownloadStaysDownloadingAndClosingStartsNothing)
{
    auto& server = tarvo_test::OperatorDouble::ForProgram();
    ASSERT_TRUE(server.ok());
    gValue.mNewVersion = "9.9.9";
    gValue.mUpdateAddr = server.Url("update") + "tarvo-setup.bin?chunk=512&cut=2048";
    UIUpdate dialog;
    const int result = Run(dialog, [&] {
        // The transfer is over, its last line saying 2 KB of 4 KB.
        return dialog.Text().find("(2KB/4KB)") != std::string::npos && !dialog.Downloading();
    });
    EXPECT_FALSE(m_watcher.timedOut);
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(dialog.State(), kUpdateDownloading);
    EXPECT_TRUE(m_started.empty());
    EXPECT_FALSE(std::filesystem::exists(m_dir.Path() + "/My tarvo/tarvo/temp/ZQUpdate.exe"));
    EXPECT_NE(UpdateSetting(), "none");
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
    EXPECT_EQ(Run(again, [&] { return again.State() == kUpdateDone; }), IDCANCEL);
    EXPECT_TRUE(m_started.empty());
}

} // namespace
