// The pop-ups' rules without a display: the gift pop-up's state choice and
// the update dialog's texts and hand-off.
#include "ui/popups/UIGetBalanceOne.h"
#include "ui/popups/UIUpdate.h"

#include <gtest/gtest.h>

namespace {

// Each row gives GiftPopupState a mobile, a status and a flag and names the state it must return;
// the table covers no mobile, a mobile with status "None" and each flag, a status other than
// "None", and an empty status.
TEST(PopupRules, TheGiftStateFollowsMobileGiftStatusAndFlag)
{
    struct Case {
        const char* mobile;
        const char* status;
        const char* flag;
        int state;
    } cases[] = {
        {"", "None", "n", 1},           {"", "None", "y", 1},
        {"138", "None", "n", 3},        {"138", "None", "y", 5},
        {"138", "None", "", 0},         // another flag: unchanged
        {"138", "2024-01-01", "n", 4},  {"138", "2024-01-01", "y", 0},
        {"", "2024-01-01", "n", 0},     {"138", "", "n", 0},
    };
    // Joining the three inputs with bars in the failure message tells which row failed.
    for (const Case& c : cases)
        EXPECT_EQ(GiftPopupState(c.mobile, c.status, c.flag), c.state) << c.mobile << "|" << c.status << "|" << c.flag;
}

TEST(PopupRules, UpdateTextsAndHandOff)
{
    // The up-to-date call passes non-empty version arguments and still expects fixed text.
    EXPECT_EQ(UpdateStateText(kUpdateChecking, "", ""), "正在检查新版本信息...");
    EXPECT_EQ(UpdateStateText(kUpdateUpToDate, "9", "x"), "当前已经是最新版本!");
    EXPECT_EQ(UpdateStateText(kUpdateDone, "", ""), "更新已完成!\n请重新启动程序。");
    // The hand-off is an XML string with the source, destination and process name elements, in
    // that order.
    EXPECT_EQ(UpdaterHandOff("/t/ZQUpdate.exe", "/opt/tarvo/tarvo", "tarvo"),
              "<info><src>/t/ZQUpdate.exe</src><dst>/opt/tarvo/tarvo</dst><processname>tarvo</processname></info>");
}

} // namespace
