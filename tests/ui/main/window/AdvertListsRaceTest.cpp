// The advertisement lists between the "GetAdvertConf" worker, which adds the
// answer's entries, and the main window's rotation and sign-out on the UI
// thread, which neither waits for the task: the ThreadSanitizer build sees
// any access of the lists outside their lock.
#include "tests/ui/main/window/AroundFixture.h"

#include "service/ServiceSettings.h"
#include "service/ZQmobrv.h"
#include "store/request_sign.h"
#include "tests/service/LoopbackServer.h"
#include "ui/main/window/MainTimers.h"

#include <gtest/gtest.h>

using aroundtest::AroundTest;
using servicetest::LoopbackServer;
using servicetest::Reply;

namespace {

class AdvertListsRace : public AroundTest {
protected:
    void SetUp() override
    {
        AroundTest::SetUp();
        SetSignKeyFile(TARVO_SOURCE_ROOT "/tests/fixtures/signkeys.txt");
        ServiceTiming t;
        t.retryPauseMs = 1;
        SetServiceTiming(t);
        m_server = std::make_unique<LoopbackServer>(std::vector<Reply> {Reply::Json(
            R"({"result":0,"data":{"000101":[{"adpid":"000101","img":"http://i/1.png","url":"http://a/1"},)"
            R"({"adpid":"000101","img":"http://i/2.png","url":"http://a/2"}]}})")});
        gValue.mAgwHttp = gValue.mAgwHttps = m_server->Base();
        MainTimers::Links links;
        links.owner = m_owner.m_hWnd;
        m_timers.SetLinks(links);
        m_timers.SetAdvertPage(SCENE_PHONE);
    }
    void TearDown() override
    {
        m_task.Stop();
        SetServiceTiming(ServiceTiming {});
        AroundTest::TearDown();
    }
    size_t DialPadAdverts() { return gValue.mAdverts.Get()[0].items.size(); }

    std::unique_ptr<LoopbackServer> m_server;
    MainTimers m_timers;
    ZQmobrv m_task;
};

TEST_F(AdvertListsRace, TheRotationStepsWhileTheAnswerIsAdded)
{
    constexpr int kRounds = 8;
    int steps = 0;
    for (int round = 0; round < kRounds; ++round) {
        m_task.Start(nullptr, "GetAdvertConf");
        // The rotation timer started at sign-in does not wait for the task.
        while (m_task.Running()) {
            m_timers.AdvertStep();
            ++steps;
        }
    }
    m_timers.AdvertStep();
    EXPECT_EQ(DialPadAdverts(), 2u * kRounds) << "each answer is added whole, once";
    EXPECT_GT(steps, 0);
}

TEST_F(AdvertListsRace, SignOutEmptiesTheListsWhileTheAnswerIsAdded)
{
    for (int round = 0; round < 8; ++round) {
        m_task.Start(nullptr, "GetAdvertConf");
        while (m_task.Running())
            m_timers.ResetAdverts();
    }
    // A list holds whole answers only: an answer added after the last
    // sign-out is there in full, or not at all.
    EXPECT_EQ(DialPadAdverts() % 2, 0u);
}

} // namespace
