// The sign-in flow of the main window against the operator double on
// loopback: a sign-in that fills the main panel and registers the phone, a
// wrong password, a cancel while the service is slow to answer, and a sign-out
// before the phone is registered.
#include "tests/ui/main/DoubleSpineFixture.h"

#include "platform/ui/NativeWindow.h"
#include "service/ZQNet.h"
#include "src/sip/zqphone.h"

#include <gtk/gtk.h>
#include <json/json.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

namespace {

using spinetest::PumpFor;
using spinetest::PumpUntil;

class SignInE2E : public spinetest::DoubleSpineTest {
protected:
    void SignIn(const std::string& account, const std::string& password)
    {
        gSNLogin->m_account.SetWindowText(account);
        gSNLogin->m_password.SetWindowText(password);
        Click(gSNLogin->m_login);
    }
};

TEST_F(SignInE2E, AWrongPasswordShowsTheServicesReason)
{
    auto& m = MakeMain();
    m.realLogin = true;
    SignIn("1001", "not-the-password");
    ASSERT_TRUE(PumpUntil([&] { return !boxes.empty(); }, 20000));
    EXPECT_FALSE(boxes[0].empty());
    EXPECT_NE(boxes[0], "服务器连接超时"); // the service's own reason
    EXPECT_EQ(gValue.mLoginState, "normal");
    EXPECT_EQ(gSNLogin->PanelMode(), kLoginPanelForm);
    EXPECT_TRUE(Visible(gSNLogin));
    // The service named the password: the keyboard waits in the password box
    // (the busy form had taken it from the fields), ready for the password again.
    GtkWidget* password = ::HostedWidgetOf(gSNLogin->m_password.m_hWnd);
    ASSERT_NE(password, nullptr);
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(gtk_widget_get_toplevel(password)));
    EXPECT_TRUE(focus != nullptr && (focus == password || gtk_widget_is_ancestor(focus, password)));
}

TEST_F(SignInE2E, CancelWhileTheServiceIsSlowStaysSignedOut)
{
    Json::Value knobs;
    knobs["api_faults"]["/account/login"]["mode"] = "slow";
    knobs["api_faults"]["/account/login"]["delay_ms"] = 1500;
    Control("/knobs", knobs);
    auto& m = MakeMain();
    m.realLogin = true;
    SignIn("1001", "tarvo123");
    ASSERT_TRUE(PumpUntil([&] {
        return Control("/requests?kind=api&path=/account/login", Json::Value(), false).size() > 0;
    }, 10000));
    Click(gSNLogin->m_cancel);
    EXPECT_EQ(gValue.mLoginState, "normal");
    EXPECT_EQ(gSNLogin->PanelMode(), kLoginPanelForm);
    PumpFor(2500); // past the answer's delay
    EXPECT_EQ(gValue.mLoginState, "normal");
    EXPECT_TRUE(Visible(gSNLogin));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(SignInE2E, ASignInFillsThePanelSavesTheLoginAndRegistersThePhone)
{
    auto& m = MakeMain();
    m.realLogin = true;
    SignIn("13800000001", "tarvo123");
    ASSERT_TRUE(PumpUntil([&] { return gValue.mLoginState == "loginOK"; }, 20000)) << (boxes.empty() ? "" : boxes[0]);
    EXPECT_EQ(gValue.mUid.Get(), "1001");
    EXPECT_TRUE(Visible(gSNMain));
    EXPECT_FALSE(Visible(gSNLogin));
    EXPECT_EQ(SNMain::CurrentTab(), 0);
    EXPECT_EQ(gSNMain->m_uid.GetWindowText(), "13800000001");
    // The balance arrives with the sign-in and again with "Balance".
    EXPECT_TRUE(PumpUntil([&] { return gSNMain->m_balance.GetWindowText() == "12.50元"; }));
    // The greeting of a returning account waits in the queue for its bubble.
    const auto greeting = std::find_if(m.m_bubbles.begin(), m.m_bubbles.end(), [](const TPushMsg& b) {
        return b.content.rfind("主人,", 0) == 0;
    });
    ASSERT_NE(greeting, m.m_bubbles.end());
    EXPECT_NE(greeting->content.find("您来看糯米,糯米真高兴。"), std::string::npos) << greeting->content;
    EXPECT_EQ(greeting->kind, 0);
    EXPECT_EQ(greeting->width, 300);
    EXPECT_EQ(greeting->height, 200);
    std::vector<TLoginInfo> rows;
    zqlogininfo_load(rows);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0].account, "13800000001");
    // The phone registers with the server the detection found.
    EXPECT_TRUE(PumpUntil([] { return zqphone_state.load() == 1; }, 30000));
    const TBestServer best = gValue.mBest.Get();
    EXPECT_EQ(best.mBestIp, "127.0.0.1");
    // Signing out unregisters and shows the sign-in page again.
    EXPECT_EQ(m.Logout(true), 0);
    EXPECT_EQ(zqphone_state.load(), 0);
    EXPECT_TRUE(Visible(gSNLogin));
}

TEST_F(SignInE2E, ARememberedServerIsRegisteredWithoutDetection)
{
    const int relay = s_double->State()["ports"]["sip_relay"].asInt();
    zqsyscfg_write("bestip", "127.0.0.1");
    zqsyscfg_write("bestport", std::to_string(relay).c_str());
    auto& m = MakeMain();
    m.realLogin = true;
    Control("/sip/reset", Json::Value(Json::objectValue));
    SignIn("1001", "tarvo123");
    ASSERT_TRUE(PumpUntil([&] { return gValue.mLoginState == "loginOK"; }, 20000));
    EXPECT_TRUE(PumpUntil([] { return zqphone_state.load() == 1; }, 20000));
    // No detection probe went out: the remembered server was used at once.
    const Json::Value sip = Control("/sip", Json::Value(), false);
    EXPECT_EQ(sip["stats"]["probes"].asInt(), 0) << Json::writeString(Json::StreamWriterBuilder(), sip["stats"]);
}

// The REGISTERs the relay took from the phone, oldest first (full texts).
std::vector<std::string> RegistersFromThePhone(const Json::Value& sip)
{
    std::vector<std::string> texts;
    for (const Json::Value& m : sip["messages"])
        if (m["dir"].asString() == "from_client" && m["first_line"].asString().rfind("REGISTER ", 0) == 0)
            texts.push_back(m["text"].asString());
    return texts;
}

TEST_F(SignInE2E, ASignOutBeforeThePhoneIsRegisteredRegistersNothing)
{
    auto& m = MakeMain();
    m.realLogin = true;
    struct Case {
        const char* name;
        const char* knobs;                           // what slows the phone down
        std::function<bool(const Json::Value&)> now; // sign out once the relay shows this
    };
    const Case cases[] = {
        // Every echo late: the detection is still probing.
        {"during detection", R"({"probe_faults": {"*": {"delay_ms": 400}}})",
         [](const Json::Value& sip) { return sip["stats"]["probes"].asInt() > 0; }},
        // The first REGISTER and its first retransmission lost: it is unanswered.
        {"while the REGISTER is unanswered", R"({"sip_drop_from_client": 2})",
         [](const Json::Value& sip) { return !RegistersFromThePhone(sip).empty(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Json::Value knobs;
        ASSERT_TRUE(Json::Reader().parse(c.knobs, knobs));
        Control("/knobs", knobs);
        Control("/sip/reset", Json::Value(Json::objectValue));
        SignIn("1001", "tarvo123");
        ASSERT_TRUE(PumpUntil([&] { return gValue.mLoginState == "loginOK"; }, 20000));
        ASSERT_TRUE(PumpUntil([&] { return c.now(Control("/sip", Json::Value(), false)); }, 20000));
        ASSERT_EQ(zqphone_state.load(), 0);
        ASSERT_EQ(m.Logout(true), 0);
        // Past the end of the slowed detection and every retransmission.
        EXPECT_FALSE(PumpUntil([] { return zqphone_state.load() != 0; }, 5000)) << "registered after the sign-out";
        const std::vector<std::string> registers = RegistersFromThePhone(Control("/sip", Json::Value(), false));
        if (!registers.empty()) {
            EXPECT_NE(registers.back().find("Expires: 0"), std::string::npos)
                << "the last REGISTER does not withdraw the binding:\n" << registers.back();
        }
        Control("/reset", Json::Value(Json::objectValue));
    }
}

} // namespace
