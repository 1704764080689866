// The dial pad over the real phone layer: registration at kamailio through
// the operator double's framing relay, a call to the double's sipp far end
// placed with the page's call button, answered, hung up with the same button.
// The phone's events come in on its own event thread and reach the page
// through SNPhone::DeliverPhoneEvent.
#include "CallingGuiFixture.h"

#include "src/sip/Zuv.h"
#include "tests/LoopbackHttp.h"
#include "tests/OperatorDouble.h"
#include "ui/main/calling/SNPhone.h"

#include <fstream>
#include <sstream>

namespace {

using callingtest::CallingGui;

using tarvo_test::OperatorDouble;

int ToPage(int event, int code, const char* text)
{
    SNPhone::DeliverPhoneEvent(event, code, text);
    return 0;
}

class PhonePageSip : public CallingGui {
protected:
    void SetUp() override
    {
        CallingGui::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The real phone, not the recorders.
        ResetCallingHooks();
        Calling().playTone = [this](int id) { rec.tones.push_back(id); };
        Calling().mainPanel = []() -> HWND { return nullptr; };
        phone = std::make_unique<SNPhone>();
        ASSERT_TRUE(phone->Create(kDialogChildTemplate, &host));
    }
    void DestroyPages() override
    {
        if (m_phoneUp) {
            zqphone_unregister();
            zqphone_uninit();
        }
        phone.reset();
    }
    void Click(UINT id) { phone->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }

    std::unique_ptr<SNPhone> phone;
    bool m_phoneUp = false;
};

TEST_F(PhonePageSip, CallButtonPlacesAndHangsUpARealCall)
{
    OperatorDouble d({.ttlSeconds = 120, .sipPeers = true});
    ASSERT_TRUE(d.Start());
    const int relay = d.State()["ports"]["sip_relay"].asInt();
    ZuvNetwork net;
    net.localIp = "127.0.0.1";
    net.sipPort = 0;
    net.loopbackOnly = true;
    Zuv_set_network(net);
    char version[64] = {};
    ASSERT_EQ(zqphone_init("tarvo", "1.0.0", version), 0);
    m_phoneUp = true;
    gValue.mBest.Set(TBestServer {"127.0.0.1", relay});
    const std::string uid = d.State()["account"]["uid"].asString();
    const std::string password = d.State()["account"]["password"].asString();
    ASSERT_EQ(zqphone_register("127.0.0.1", uid.c_str(), password.c_str(), ToPage), 0);
    ASSERT_TRUE(PumpUntil([] { return zqphone_state == 1; }, 15000));
    Pump();

    phone->SetDialText("13800000009");
    Click(SNPhone::kIdCall);
    EXPECT_FALSE(phone->IsIdle());
    EXPECT_EQ(phone->PanelMode(), SNPhone::kPanelCall);
    ASSERT_TRUE(PumpUntil([&] { return phone->StatePanel().Status() == "已接通对方"; }, 15000))
        << phone->StatePanel().Status();
    EXPECT_EQ(zqphone_state.load(), 4);

    Click(SNPhone::kIdCall);  // hangs up
    ASSERT_TRUE(PumpUntil([&] { return phone->StatePanel().Status() == "我方已挂机"; }, 15000))
        << phone->StatePanel().Status();
    EXPECT_TRUE(phone->IsIdle());
    auto rows = History();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].number, "13800000009");
    EXPECT_EQ(main->balanceQueries, 1);
}

} // namespace
