// What ends the message box, mode by mode, and the small pop-ups' own rules.
#include <gtest/gtest.h>

#include "platform/ui/Messages.h"
#include "ui/popups/UIMsgbox.h"
#include "ui/popups/UIQuit.h"
#include "ui/popups/UIThirtCount.h"

namespace {

// The three button inputs, fed to MsgboxResult alongside kMsgboxEnter and kMsgboxEscape.
constexpr int kOk = 10000, kYes = 10001, kNo = 10002;

// Mode 0 ends with IDOK on every accepted input, mode 1 with IDOK or IDCANCEL, and mode 4 with
// IDYES or IDNO. A result of 0 is what an input outside the mode's row gives.
TEST(MsgboxResult, EveryInputOfEveryModeEndsAsTheTableSays) {
  struct Case {
    int mode, input, want;
  } cases[] = {
      {0, kOk, IDOK},          {0, kMsgboxEnter, IDOK},     {0, kMsgboxEscape, IDOK},
      {0, kYes, 0},            {0, kNo, 0},
      {1, kYes, IDOK},         {1, kNo, IDCANCEL},          {1, kMsgboxEnter, IDOK},
      {1, kMsgboxEscape, IDCANCEL}, {1, kOk, 0},
      {4, kYes, IDYES},        {4, kNo, IDNO},              {4, kMsgboxEnter, IDYES},
      {4, kMsgboxEscape, IDNO}, {4, kOk, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(MsgboxResult(c.mode, c.input), c.want) << "mode " << c.mode << " input " << c.input;
  // Pins the values of the mode 4 results.
  EXPECT_EQ(IDYES, 6);
  EXPECT_EQ(IDNO, 7);
}

// Any mode other than 0, 1 or 4 maps to 0, so OK and Escape still end the box with IDOK.
TEST(MsgboxResult, AModeOutsideZeroOneFourRunsAsASingleOkBoxSoItCanAlwaysBeEnded) {
  for (int mode : {-1, 2, 3, 5, 99}) {
    EXPECT_EQ(MsgboxMode(mode), 0) << mode;
    EXPECT_EQ(MsgboxResult(mode, kOk), IDOK) << mode;
    EXPECT_EQ(MsgboxResult(mode, kMsgboxEscape), IDOK) << mode;
  }
  for (int mode : {0, 1, 4}) EXPECT_EQ(MsgboxMode(mode), mode);
}

TEST(ThirtCount, CountsDownFrom2959InOneThousandSevenHundredNinetyNineTicks) {
  int minutes = 29, seconds = 59, ticks = 0;
  bool ended = false;
  std::vector<std::pair<int, int>> seen;
  // The 5000 cap stops the loop if the tick never reports an end.
  while (!ended && ticks < 5000) {
    ended = ThirtCountTick(minutes, seconds);
    ++ticks;
    if (ticks <= 60) seen.emplace_back(minutes, seconds);
  }
  EXPECT_TRUE(ended);
  // 29:59 is 29 * 60 + 59 = 1799 seconds, one tick each.
  EXPECT_EQ(ticks, 1799);
  EXPECT_EQ(minutes, 0);
  EXPECT_EQ(seconds, 0);
  // 29:01 -> 29:00 -> 28:59: a minute turns over only at :00.
  EXPECT_EQ(seen[57], (std::pair<int, int>{29, 1}));
  // seen[i] is the state after i + 1 ticks: 58 ticks leave 1741 s (29:01), 59 leave 29:00, and 60
  // leave 28:59.
  EXPECT_EQ(seen[58], (std::pair<int, int>{29, 0}));
  EXPECT_EQ(seen[59], (std::pair<int, int>{28, 59}));
}

TEST(QuitBox, OnlyTheTickBoxOfTheRowTogglesTheSetting) {
  struct Case {
    int x, y;
    bool hit;
  } cases[] = {{2, 6, true}, {14, 23, true}, {15, 10, false}, {1, 10, false}, {5, 5, false}, {5, 24, false}, {60, 15, false}};
  for (const Case& c : cases) EXPECT_EQ(QuitBoxHit(POINT{c.x, c.y}, 13, 13), c.hit) << c.x << "," << c.y;
}

}  // namespace
