// Two accounts one after the other against the operator double: whatever the
// first account's session held, the second account, once signed in, sees
// what a fresh start of it shows. One row per kind of value the session may
// hold; a value added later is one more row.
#include "tests/ui/main/DoubleSpineFixture.h"

#include "service/TaskSession.h"
#include "src/sip/zqphone.h"
#include "ui/account/MenuRows.h"
#include "ui/account/UIIdeaBack.h"
#include "ui/host/SceneId.h"
#include "ui/main/window/MainTimers.h"
#include "ui/main/calling/SNPhone.h"
#include "ui/main/calling/SNRecall.h"

#include <json/json.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using spinetest::PumpFor;
using spinetest::PumpUntil;
using spinetest::RecordingMain;

class SessionValuesE2E : public spinetest::DoubleSpineTest {
protected:
    // Signs in and waits for the sign-in's answers that fill the values.
    void SignIn(const std::string& uid, const std::string& password, const std::string& balance)
    {
        gSNLogin->m_account.SetWindowText(uid);
        gSNLogin->m_password.SetWindowText(password);
        Click(gSNLogin->m_login);
        ASSERT_TRUE(PumpUntil([&] { return gValue.mLoginState == "loginOK"; }, 20000)) << uid;
        ASSERT_TRUE(PumpUntil([&] {
            return gValue.mBalance.Get() == balance && !gValue.mFamilyNumberList.Get().empty() &&
                   !gValue.mSysNotice.Get().content.empty() && gValue.mCredits.Get() != 0;
        }, 20000)) << uid << ": the sign-in's answers";
        // The rest of the sign-in's tasks land meanwhile.
        PumpFor(1500);
    }
};

TEST_F(SessionValuesE2E, TheNextAccountSeesWhatAFreshStartOfItShows)
{
    auto& m = MakeMain();
    m.realLogin = true;
    boxAnswer = IDNO;
    // The pages that show an account are made for each session: none before
    // a sign-in; each row looks its page up when it runs.
    EXPECT_EQ(m.Scene(SCENE_IDEABACK), nullptr);
    EXPECT_EQ(gSNRecall, nullptr);
    EXPECT_EQ(gSNPhone, nullptr);
    const auto feedbackPage = [&m] {
        auto* page = dynamic_cast<UIIdeaBack*>(m.Scene(SCENE_IDEABACK));
        EXPECT_NE(page, nullptr);
        return page;
    };

    struct Row {
        const char* name;
        std::function<void()> set;         // what the first account's session leaves behind
        std::function<std::string()> seen; // what the signed-in user sees of it
    };
    const std::vector<Row> rows = {
        {"balance", [] { gValue.mBalance.Set("98.76"); }, [] { return gValue.mBalance.Get(); }},
        {"credits", [] { gValue.mCredits.Set(999); }, [] { return std::to_string(gValue.mCredits.Get()); }},
        {"family numbers",
         [] {
             gValue.mFamilyNumberList.Set("13911112222");
             gValue.mFamilyNumber = gValue.mFamilyNumberNew = gValue.mFamilyNumberOld = "13911112222";
         },
         [] {
             return gValue.mFamilyNumberList.Get() + "|" + gValue.mFamilyNumber + "|" + gValue.mFamilyNumberNew + "|" +
                    gValue.mFamilyNumberOld;
         }},
        {"pushed message",
         [&m] {
             TPushMsg msg;
             msg.title = "for 1001";
             msg.content = "only the first account's";
             msg.pushId = "6101";
             gValue.mPushMsg.Set(msg);
             m.Timers().StartPushMessageTimer();
         },
         [&m] {
             const MessageChoice task = MessageForRow(2);
             return std::string(task.shown ? "shows " + task.message.content : task.emptyText) +
                    (m.Timers().SessionTimers().count(kTimerPushMessage) ? " and its bubble is due" : "");
         }},
        {"notice",
         [] { gValue.mSysNotice.Update([](TPushMsg& n) { n.content = "the first account's notice"; }); },
         [] { return gValue.mSysNotice.Get().content; }},
        {"binding",
         [] {
             gValue.mBindMobile = "13911113333";
             gValue.mBindCode = "4321";
             gValue.mBindEmail = "first@tarvo.test";
             gValue.mActIsRebind = "y";
         },
         [] { return gValue.mBindMobile + "|" + gValue.mBindCode + "|" + gValue.mBindEmail + "|" + gValue.mActIsRebind; }},
        {"caller-ID state",
         [] {
             gValue.mShowNumStatus.Set("true");
             gValue.mShowNumFee.Set("9.99");
         },
         [] { return gValue.mShowNumStatus.Get() + "|" + gValue.mShowNumFee.Get(); }},
        {"membership and gift",
         [] {
             gValue.mVipValidTime.Set("2099-01-01");
             gValue.mIsQQVip = 1;
             gValue.mGiftState = 3;
             gValue.mNewUserToday = 1;
         },
         [] {
             return gValue.mVipValidTime.Get() + "|" + std::to_string(gValue.mIsQQVip) + "|" +
                    std::to_string(gValue.mGiftState) + "|" + std::to_string(gValue.mNewUserToday);
         }},
        {"callback text",
         [] {
             gSNRecall->NumberBox().SetWindowText("13955556666");
             gSNRecall->SendMessage(WM_COMMAND, MAKEWPARAM(SNRecall::kIdNumberBox, CBN_EDITCHANGE),
                                    reinterpret_cast<LPARAM>(gSNRecall->NumberBox().m_hWnd));
             gValue.mCallee = "13955556666";
         },
         [this] {
             // What the call button would do with the box as it stands.
             boxes.clear();
             const std::string shown = gSNRecall->NumberBox().GetWindowText();
             gValue.mCallee.clear();
             gSNRecall->Call();
             return "box '" + shown + "', " + (boxes.empty() ? "calls back " + gValue.mCallee : boxes.back());
         }},
        {"dial pad text", [] { gSNPhone->SetDialText("13955557777"); }, [] { return gSNPhone->NumberText(); }},
        {"feedback text",
         [feedbackPage] {
             feedbackPage()->TextEdit().SetWindowText("the first account's complaint");
             gValue.mFeedbackText = "the%20first";
         },
         [feedbackPage] { return feedbackPage()->TextEdit().GetWindowText() + "|" + gValue.mFeedbackText; }},
        {"password change", [] { gValue.mNewPassword = "new-secret"; }, [] { return gValue.mNewPassword; }},
    };

    // A fresh start of the second account.
    ASSERT_NO_FATAL_FAILURE(SignIn("2002", "second456", "3.75"));
    std::vector<std::string> fresh;
    for (const Row& r : rows)
        fresh.push_back(r.seen());
    ASSERT_EQ(m.Logout(true), 0);

    // The first account, with every kind of value set, signs out.
    ASSERT_NO_FATAL_FAILURE(SignIn("1001", "tarvo123", "12.50"));
    for (const Row& r : rows)
        r.set();
    ASSERT_EQ(m.Logout(true), 0);
    // What signs a request is gone with the session.
    EXPECT_EQ(gValue.mUid.Get(), "");
    EXPECT_EQ(gValue.mPasswordMd5, "");
    EXPECT_EQ(gValue.mSessionKey, "");

    // The second account again.
    ASSERT_NO_FATAL_FAILURE(SignIn("2002", "second456", "3.75"));
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i].seen(), fresh[i]) << rows[i].name;
    EXPECT_TRUE(m.Timers().SessionTimers().count(kTimerPushMessage) == 0);
}

} // namespace
