// The update downloader against the operator double's update file server:
// progress counts, a missing length, 404, an unreachable host, binary
// content, a cut transfer, and destruction while the window does not answer.
#include "service/UpdateDownloader.h"

#include "platform/ui/CWnd.h"
#include "platform/ui/MessageQueue.h"
#include "platform/ui/UiThread.h"
#include "platform/ui/WindowRegistry.h"
#include "tests/TempDir.h"
#include "tests/service/LoopbackServer.h"
#include "tests/OperatorDouble.h"
#include "tests/WaitUntil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using tarvo_test::OperatorDouble;
using tarvo_test::WaitUntil;

namespace {

struct Progress {
    int32_t total;
    int32_t received;
    bool complete = false;
    bool operator==(const Progress&) const = default;
};

// Records every WM_DOWNLOAD_PROGRESS.
class ProgressWindow : public CWnd {
public:
    std::vector<Progress> progress;
    std::string name;
    bool inPlaceWhenComplete = false; // the file was at its path when a message said complete
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_DOWNLOAD_PROGRESS) {
            const auto* job = reinterpret_cast<const TDownTask*>(wParam);
            progress.push_back({job->total, job->received, job->complete});
            name = job->name;
            if (job->complete)
                inPlaceWhenComplete = std::filesystem::exists(job->filePath);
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

// The double's demo file: every byte value occurs.
std::string DemoFile(size_t size)
{
    std::string out(size, '\0');
    for (size_t i = 0; i < size; ++i)
        out[i] = static_cast<char>((i * 7 + (i >> 8)) & 0xFF);
    return out;
}

class Download : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(double_.ok()) << "the operator double did not start";
        ASSERT_EQ(platform::ui::UiThreadStart(), 0);
        ASSERT_TRUE(window_.Create());
    }
    void TearDown() override { platform::ui::UiThreadStop(); }

    std::string Url(const std::string& file, const std::string& query = {})
    {
        return double_.Url("update") + file + (query.empty() ? "" : "?" + query);
    }
    std::string AddFile(const std::string& name, int size)
    {
        Json::Value body;
        body["name"] = name;
        body["size"] = size;
        double_.Control("POST", "/update/file", body);
        return name;
    }
    TDownTask Job(const std::string& url, const std::string& file)
    {
        TDownTask job;
        job.name = "新版程序";
        job.url = url;
        job.filePath = dir_.File(file);
        job.window = window_.m_hWnd;
        return job;
    }
    // Runs the job on a downloader and pumps until it is done.
    void Run(const TDownTask& job)
    {
        UpdateDownloader downloader;
        downloader.AddTask(job);
        ASSERT_TRUE(WaitUntil([&] {
            platform::ui::PumpMessages();
            return downloader.PendingTasks() == 0;
        }));
    }
    bool Exists(const std::string& file) { return std::filesystem::exists(dir_.File(file)); }

    OperatorDouble& double_ = OperatorDouble::ForProgram();
    tarvo_test::TempDir dir_;
    ProgressWindow window_;
};

} // namespace

TEST_F(Download, TwoKilobytesInOneKilobytePiecesGiveFourMessages)
{
    const std::string name = AddFile("two.bin", 2048);
    Run(Job(Url(name, "chunk=1024&delay_ms=100"), "sub/dir/two.bin"));
    EXPECT_EQ(window_.progress,
              (std::vector<Progress>{{2048, 0}, {2048, 1024}, {2048, 2048}, {2048, 2048, true}}));
    EXPECT_TRUE(window_.inPlaceWhenComplete) << "the last message comes once the file is in place";
    EXPECT_EQ(window_.name, "新版程序");
    EXPECT_EQ(ReadAll(dir_.File("sub/dir/two.bin")), DemoFile(2048));
    EXPECT_FALSE(Exists("sub/dir/two.bin.part"));
}

TEST_F(Download, WithoutALengthTheTotalIsZeroAndTheFileIsSavedAtTheClose)
{
    Run(Job(Url("tarvo-setup.bin", "nolength=1&chunk=1000"), "setup.bin"));
    ASSERT_FALSE(window_.progress.empty());
    for (const Progress& p : window_.progress)
        EXPECT_EQ(p.total, 0);
    EXPECT_EQ(window_.progress.back(), (Progress{0, 4096, true}));
    EXPECT_TRUE(window_.inPlaceWhenComplete);
    EXPECT_EQ(ReadAll(dir_.File("setup.bin")), DemoFile(4096));
}

TEST_F(Download, BinaryContentArrivesIntactAndReplacesTheOldFile)
{
    std::ofstream(dir_.File("setup.bin"), std::ios::binary) << "old";
    Run(Job(Url("tarvo-setup.bin"), "setup.bin"));
    EXPECT_EQ(window_.progress.back(), (Progress{4096, 4096, true}));
    EXPECT_EQ(ReadAll(dir_.File("setup.bin")), DemoFile(4096));
}

TEST_F(Download, FailedRequestsSendNothingAndLeaveTheFileAlone)
{
    const char* urls[] = {"404", "unreachable"};
    for (const char* which : urls) {
        std::ofstream(dir_.File("setup.bin"), std::ios::binary | std::ios::trunc) << "old";
        // Port 1 on loopback: nobody listens there.
        Run(Job(std::string(which) == "404" ? Url("missing.bin") : "http://127.0.0.1:1/update/x.bin", "setup.bin"));
        EXPECT_TRUE(window_.progress.empty()) << which;
        EXPECT_EQ(ReadAll(dir_.File("setup.bin")), "old") << which;
        EXPECT_FALSE(Exists("setup.bin.part")) << which;
    }
}

TEST_F(Download, ATransferCutShortEndsWithShortCountsAndSavesNothing)
{
    std::ofstream(dir_.File("setup.bin"), std::ios::binary) << "old";
    Run(Job(Url("tarvo-setup.bin", "cut=1500"), "setup.bin"));
    ASSERT_FALSE(window_.progress.empty());
    EXPECT_EQ(window_.progress.back(), (Progress{4096, 1500}));
    EXPECT_EQ(ReadAll(dir_.File("setup.bin")), "old");
    EXPECT_FALSE(Exists("setup.bin.part"));
}

TEST_F(Download, TheStatusLineAloneSaysWhetherTheAnswerIsTheFile)
{
    struct Case {
        const char* what;
        std::string head;
        bool saved;
    };
    const Case cases[] = {
        {"200 without a reason phrase", "HTTP/1.1 200\r\nContent-Length: 5\r\n\r\n", true},
        {"200 with its reason", "HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\n", true},
        {"a refusal with a header line ending in 200 OK",
         "HTTP/1.0 404 Not Found\r\nX-Upstream: 200 OK\r\nContent-Length: 5\r\n\r\n", false},
        {"a refusal whose reason reads 200 OK", "HTTP/1.0 500 200 OK\r\nContent-Length: 5\r\n\r\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        window_.progress.clear();
        std::ofstream(dir_.File("setup.bin"), std::ios::binary | std::ios::trunc) << "old";
        servicetest::LoopbackServer server({servicetest::Reply::Raw(c.head + "fresh")});
        Run(Job(server.Base() + "setup.bin", "setup.bin"));
        EXPECT_EQ(ReadAll(dir_.File("setup.bin")), c.saved ? "fresh" : "old");
        if (c.saved) {
            EXPECT_FALSE(window_.progress.empty()) << "the download was dropped";
            if (!window_.progress.empty())
                EXPECT_EQ(window_.progress.back(), (Progress{5, 5, true}));
        } else
            EXPECT_TRUE(window_.progress.empty()) << "a refused request sends no message";
    }
}

TEST_F(Download, JobsRunOneAfterAnotherInOrder)
{
    UpdateDownloader downloader;
    downloader.AddTask(Job(Url("tarvo-setup.bin"), "a.bin"));
    downloader.AddTask(Job(Url(AddFile("small.bin", 10)), "b.bin"));
    ASSERT_TRUE(WaitUntil([&] {
        platform::ui::PumpMessages();
        return downloader.PendingTasks() == 0;
    }));
    ASSERT_GE(window_.progress.size(), 4u);
    EXPECT_EQ(window_.progress.front().total, 4096);
    EXPECT_EQ(window_.progress.back(), (Progress{10, 10, true}));
    EXPECT_EQ(ReadAll(dir_.File("a.bin")), DemoFile(4096));
    EXPECT_EQ(ReadAll(dir_.File("b.bin")), DemoFile(10));
}

TEST_F(Download, DestroyingTheDownloaderOnTheUiThreadWhileItSendsCompletes)
{
    {
        UpdateDownloader downloader;
        downloader.AddTask(Job(Url("tarvo-setup.bin", "chunk=512&delay_ms=200"), "setup.bin"));
        // The worker waits in its first progress send; this thread does not pump.
        ASSERT_TRUE(WaitUntil([] { return platform::ui::PendingSendCount() == 1; }));
    } // cancels the send and the transfer, joins the worker
    EXPECT_FALSE(Exists("setup.bin"));
    EXPECT_FALSE(Exists("setup.bin.part"));
}

TEST_F(Download, DestroyingTheWindowReleasesTheWorker)
{
    UpdateDownloader downloader;
    downloader.AddTask(Job(Url("tarvo-setup.bin", "chunk=1024&delay_ms=50"), "setup.bin"));
    ASSERT_TRUE(WaitUntil([] { return platform::ui::PendingSendCount() == 1; }));
    window_.DestroyWindow();
    // Later messages to the gone window return at once; the download goes on.
    ASSERT_TRUE(WaitUntil([&] {
        platform::ui::PumpMessages();
        return downloader.PendingTasks() == 0;
    }));
    EXPECT_TRUE(window_.progress.empty());
    EXPECT_EQ(ReadAll(dir_.File("setup.bin")), DemoFile(4096));
}
