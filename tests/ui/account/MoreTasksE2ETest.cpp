// The sign-on page's tasks against the operator double on
// loopback: the page starts the task, the double answers (or refuses through
// a knob), and the page's reaction to the real answer is checked together
// with what the double received.
#include "tests/OperatorDouble.h"
#include "tests/ui/account/MorePagesFixture.h"

#include "service/ServiceSettings.h"
#include "store/request_sign.h"
#include "ui/account/SNSignOn.h"

#include <gtest/gtest.h>

#include <memory>

using namespace platform::ui;
using Trace = std::vector<std::string>;

namespace {

tarvo_test::OperatorDouble* gDouble = nullptr;

class MoreTasksE2E : public moretest::MorePagesTest {
protected:
    static void SetUpTestSuite()
    {
        guitest::GuiTest::SetUpTestSuite();
        gDouble = new tarvo_test::OperatorDouble;
        if (!gDouble->Start()) {
            delete gDouble;
            gDouble = nullptr;
        }
    }
    static void TearDownTestSuite()
    {
        delete gDouble;
        gDouble = nullptr;
    }
    void SetUp() override
    {
        moretest::MorePagesTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_NE(gDouble, nullptr) << "the operator double did not start";
        ASSERT_FALSE(gDouble->Control("POST", "/reset").isNull());
        SetSignKeyFile(TARVO_SOURCE_ROOT "/tests/fixtures/signkeys.txt");
        ServiceTiming t;
        t.retryPauseMs = 1;
        SetServiceTiming(t);
        const Json::Value& s = gDouble->State();
        gValue.mAgwHttp = gDouble->Url("api_http");
        gValue.mAgwHttps = gDouble->Url("api_https");
        gValue.mBrandId = s["brand"].asString();
        gValue.mVersion = "1.0.0";
        gValue.mUserAgent = "UA";
        gValue.mAccountType = "uid";
        gValue.mUid.Set(s["account"]["uid"].asString());
        gValue.mMobile.Set(s["account"]["mobile"].asString());
        gValue.mPassword = s["account"]["password"].asString();
        gValue.mPasswordMd5 = s["account"]["password_md5"].asString();
        gValue.mSign.Set(TSignToken {});
        gValue.mToday = 20261214;
        gValue.pc_sign = "1";
        gValue.pc_share = "0";
    }
    void TearDown() override
    {
        SetServiceTiming(ServiceTiming {});
        moretest::MorePagesTest::TearDown();
    }
    bool WaitForBoxes(size_t n)
    {
        return guitest::PumpUntil([&] { return boxes.size() >= n; }, 20000);
    }
};

TEST_F(MoreTasksE2E, SignOnIsAcceptedThenRefusedByTheService)
{
    auto page = std::make_unique<SNSignOn>();
    ASSERT_TRUE(page->Create(kDialogChildTemplate, &main));
    page->SendMessage(WM_COMMAND, 10002, 0);
    ASSERT_TRUE(WaitForBoxes(1));
    EXPECT_EQ(boxes[0], (std::pair<int, std::string> {4, "恭喜您获得一分钟话费,分享给好友吧!"}));
    EXPECT_EQ(gDouble->Requests("/check_in").size(), 1u);
    std::string day;
    zqperson_read("signon", day);
    EXPECT_EQ(day, "20261214");
    EXPECT_EQ(Taken(), (Trace {"record 3046 1", "QueryBalance"}));

    // The service refuses an account without a bound mobile: the binding page on Yes.
    ASSERT_TRUE(gDouble->Knobs(R"({"api_faults": {"/check_in": {"mode": "code", "code": 11, "reason": "no mobile"}}})"));
    page->SendMessage(WM_COMMAND, 10002, 0);
    ASSERT_TRUE(WaitForBoxes(2));
    EXPECT_EQ(boxes[1], (std::pair<int, std::string> {4, "权限不足,请先绑定手机号码!现在去绑定"}));
    EXPECT_EQ(Taken(), (Trace {"record 3046 1", "OpenPage 3014"}));

    // Any other refusal shows the service's reason.
    ASSERT_TRUE(gDouble->Knobs(R"({"api_faults": {"/check_in": {"mode": "code", "code": 500, "reason": "busy"}}})"));
    page->SendMessage(WM_COMMAND, 10002, 0);
    ASSERT_TRUE(WaitForBoxes(3));
    EXPECT_EQ(boxes[2], (std::pair<int, std::string> {0, "busy"}));
}

// Feedback typed into the page and sent to the service is a user's path:
// the whole-program suite types it with the keyboard (tests/program/test_forms.py).

} // namespace
