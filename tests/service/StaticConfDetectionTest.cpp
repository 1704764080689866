// Detection starts at sign-in, often before the static configuration has
// answered, and waits on its own thread for the SIP servers that answer
// brings. The answer's worker fills them meanwhile (a name lookup per
// address): detection must get the addresses and their ports together, never
// the addresses alone. Run under ThreadSanitizer as well.
#include "service/ConfigTasks.h"

#include "app/ZQValue.h"
#include "service/TaskRun.h"
#include "src/sip/ZQDetect.h"
#include "tests/service/LoopbackServer.h"
#include "tests/service/ServiceTestEnv.h"
#include "tests/src/sip/phone/UdpEchoServer.h"
#include "tests/TimeScale.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <vector>

using servicetest::LoopbackServer;
using servicetest::Reply;

namespace {

class StaticConfDetection : public servicetest::ServiceTest {};

TEST_F(StaticConfDetection, DetectionWaitingForTheServersGetsTheirPortsWithThem)
{
    tarvo_test::EchoServer server(0);
    // Names, each looked up while the answer is read: a detection that read
    // the lists half-filled would find addresses and no port.
    std::string names;
    for (int i = 0; i < 1000; ++i)
        names += std::string(names.empty() ? "" : ",") + "\"localhost\"";
    LoopbackServer service({Reply::Json(R"({"result":0,"defaultconfig":{"bootini":{"driect_call":{"sip_addr":[)" +
                                        names + R"(],"sip_port":[)" + std::to_string(server.Port()) + "]}}}}")});
    PointAt(service.Base());
    gValue.mSipServers.Set({});
    gValue.mBest.Set({});

    std::mutex lock;
    std::condition_variable cv;
    std::vector<LPARAM> results;
    ZQDetect detector;
    ZQDetectTiming timing;
    timing.probes = 1;
    timing.replyTimeoutMs = 2000;
    timing.gapMs = 0;
    timing.listWaitMs = 1;  // looks at the lists as often as it can
    detector.SetTiming(timing);
    detector.SetNotify([&](LPARAM l) {
        std::lock_guard<std::mutex> g(lock);
        results.push_back(l);
        cv.notify_all();
    });
    detector.Start(nullptr);

    TaskRun run(nullptr, "GetStaticConf", {});
    ASSERT_EQ(TaskGetStaticConf(run), 0);
    std::unique_lock<std::mutex> l(lock);
    ASSERT_TRUE(cv.wait_for(l, tarvo_test::Scaled(std::chrono::seconds(10)), [&] { return !results.empty(); }))
        << "detection ended without a result";
    EXPECT_EQ(results[0], 0);
    l.unlock();
    detector.Stop();
    const TBestServer best = gValue.mBest.Get();
    EXPECT_EQ(best.mBestIp, "127.0.0.1");
    EXPECT_EQ(best.mBestPort, server.Port());
}

} // namespace
