// The update downloader against the operator double's update file server,
// which offers http:// addresses and speaks HTTPS on the same port: progress
// counts, a missing length, binary content, what is never saved (404, an
// unreachable host, an untrusted certificate, a plain-HTTP-only server, an
// address of another scheme, a cut transfer), and destruction while the
// window does not answer.
#include "service/UpdateDownloader.h"

#include "platform/ui/CWnd.h"
#include "platform/ui/MessageQueue.h"
#include "platform/ui/UiThread.h"
#include "platform/ui/WindowRegistry.h"
#include "service/ServiceSettings.h"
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
    bool failed = false;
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
            progress.push_back({job->total, job->received, job->complete, job->failed});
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
        SetHttpsCaFile(double_.State()["ca_file"].asString());
        ASSERT_EQ(platform::ui::UiThreadStart(), 0);
        ASSERT_TRUE(window_.Create());
    }
    void TearDown() override
    {
        platform::ui::UiThreadStop();
        SetHttpsCaFile("");
    }
    // The double's update records: how each file was asked for.
    std::vector<std::string> Schemes()
    {
        std::vector<std::string> out;
        for (const Json::Value& r : double_.Control("GET", "/requests?kind=update"))
            out.push_back(r["scheme"].asString());
        return out;
    }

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
    const size_t asked = Schemes().size();
    Run(Job(Url(name, "chunk=1024&delay_ms=100"), "sub/dir/two.bin"));
    // The address is http://: asked for at the same host and port over HTTPS.
    ASSERT_EQ(Url(name).rfind("http://", 0), 0u);
    EXPECT_EQ(Schemes(), [&] {
        std::vector<std::string> want = Schemes();
        want.resize(asked);
        want.push_back("https");
        return want;
    }());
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

TEST_F(Download, WhatDoesNotComeWholeOverVerifiedHttpsIsNeverSaved)
{
    // A plain-HTTP server that would hand over a file: asked over HTTPS, it
    // never gets a request it can answer.
    servicetest::LoopbackServer plain({servicetest::Reply::Raw("HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\nfresh")});
    const struct {
        const char* what;
        std::string url;
        bool trusted; // the double's CA is trusted
        Progress last;
    } cases[] = {
        {"404", Url("missing.bin"), true, {0, 0, false, true}},
        // Port 1 on loopback: nobody listens there.
        {"an unreachable host", "http://127.0.0.1:1/update/x.bin", true, {0, 0, false, true}},
        {"a certificate nobody vouches for", Url("tarvo-setup.bin"), false, {0, 0, false, true}},
        {"a server that speaks only plain HTTP", plain.Base() + "setup.bin", true, {0, 0, false, true}},
        {"an address of another scheme", "ftp" + Url("tarvo-setup.bin").substr(4), true, {0, 0, false, true}},
        {"a transfer cut short", Url("tarvo-setup.bin", "cut=1500"), true, {4096, 1500, false, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetHttpsCaFile(c.trusted ? double_.State()["ca_file"].asString() : "/etc/ssl/certs/ca-certificates.crt");
        window_.progress.clear();
        std::ofstream(dir_.File("setup.bin"), std::ios::binary | std::ios::trunc) << "old";
        Run(Job(c.url, "setup.bin"));
        ASSERT_FALSE(window_.progress.empty()) << "the failure is told";
        EXPECT_EQ(window_.progress.back(), c.last);
        EXPECT_EQ(ReadAll(dir_.File("setup.bin")), "old");
        EXPECT_FALSE(Exists("setup.bin.part"));
    }
    ASSERT_EQ(plain.Connections(), 1u);
    EXPECT_EQ(plain.Requests()[0].find("GET "), std::string::npos) << "no request in the clear";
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
