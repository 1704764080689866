// The main window against one operator double for the whole test program: each
// test starts from the double's reset, with the whole program pointed at it; at
// its end a signed-in user is signed out. With the phone (the default), the
// double has its SIP peers (kamailio and the sipp far end), the phone is up for
// each test and goes down before the window and its hooks.
#pragma once

#include "tests/OperatorDouble.h"
#include "tests/ui/main/PointAtDouble.h"
#include "tests/ui/main/SpineFixture.h"

#include "src/sip/zqphone.h"

#include <json/json.h>

#include <memory>
#include <string>

namespace spinetest {

template <bool kWithPhone>
class DoubleSpineBase : public SpineTest {
protected:
    static void SetUpTestSuite()
    {
        SpineTest::SetUpTestSuite();
        if (!s_display)
            return;
        s_double = std::make_unique<tarvo_test::OperatorDouble>(
            tarvo_test::OperatorDoubleOptions{.ttlSeconds = 170, .sipPeers = kWithPhone});
        s_double->Start();
    }
    static void TearDownTestSuite() { s_double.reset(); }

    void SetUp() override
    {
        SpineTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(s_double && s_double->ok()) << "the operator double did not start";
        Control("/reset", Json::Value(Json::objectValue));
        PointAtDouble(*s_double);
        if constexpr (kWithPhone) {
            char version[64] = {};
            ASSERT_EQ(zqphone_init("tarvo", "1.0.0", version), 0);
            m_phoneUp = true;
        }
    }
    void TearDown() override
    {
        if (main && gValue.mLoginState == "loginOK")
            main->Logout(false);
        // The phone's event thread calls into the main window: it stops
        // before the window and its hooks go.
        if constexpr (kWithPhone) {
            if (m_phoneUp) {
                zqphone_unregister();
                zqphone_uninit();
                m_phoneUp = false;
            }
        }
        SpineTest::TearDown();
        LeaveDouble();
    }

    // A request to the double's control endpoint (POST, or GET).
    Json::Value Control(const std::string& path, const Json::Value& body, bool post = true)
    {
        return s_double->Control(post ? "POST" : "GET", path, body);
    }

    static inline std::unique_ptr<tarvo_test::OperatorDouble> s_double;
    bool m_phoneUp = false;
};

using DoubleSpineTest = DoubleSpineBase<true>;

} // namespace spinetest
