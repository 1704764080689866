// How a message lays a bubble out, and what the web pop-up reads from the
// addresses its page goes to.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "app/AddressForLog.h"
#include "ui/popups/UIBubble.h"
#include "ui/popups/UIBubbleTemplate.h"
#include "ui/popups/WebSignIn.h"

namespace {

const RECT kWork{0, 0, 1280, 1000};

TEST(BubbleLayout, SitsOnTheWorkAreasBottomRightCornerAtTheMessagesSizePlusItsFrame) {
  TPushMsg msg;
  msg.width = 300;
  msg.height = 200;
  const BubbleLayout l = BubbleLayoutFor(msg, kWork);
  EXPECT_EQ(l.window.right, 1280);
  EXPECT_EQ(l.window.bottom, 1000);
  EXPECT_EQ(l.window.Width(), 306);
  EXPECT_EQ(l.window.Height(), 227);
  EXPECT_EQ(l.close.left, 306 - 32);
  EXPECT_EQ(l.close.right, 306 - 2);
  EXPECT_EQ(l.timerMs, 20000u);
  // The caption lies on the 24-pixel header band, left of the close button;
  // the message area spans the bubble less 16 pixels each side.
  EXPECT_EQ(l.title.top, 0);
  EXPECT_EQ(l.title.bottom, 24);
  EXPECT_LE(l.title.right, l.close.left);
  EXPECT_EQ(l.content.left, 16);
  EXPECT_EQ(l.content.right, 306 - 16);
}

TEST(BubbleLayout, ShowsWhatTheKindAndTheButtonTextAskFor) {
  struct Case {
    int kind;
    std::string buttonText;
    int seconds;
    std::string target;
    std::string wantText;
    bool edit, rich, detail;
    unsigned timerMs;
  } cases[] = {
      {0, "", 20, "http://h/a", "查看详情", true, false, true, 20000},
      {0, "去看看", 5, "3006", "去看看", true, false, true, 5000},
      // Nothing to open (the greeting): no button that would only close.
      {0, "", 20, "", "查看详情", true, false, false, 20000},
      {3, "", 20, "", "查看详情", false, true, true, 20000},
      {3, "", 0, "", "", false, true, false, 0},  // no default caption: the button stays hidden
      {3, "打开", 0, "", "打开", false, true, true, 0},
      {-1, "", 0, "http://h/b", "", true, false, true, 0},
  };
  for (const Case& c : cases) {
    TPushMsg msg;
    msg.kind = c.kind;
    msg.buttonText = c.buttonText;
    msg.showSeconds = c.seconds;
    msg.target = c.target;
    const BubbleLayout l = BubbleLayoutFor(msg, kWork);
    SCOPED_TRACE("kind " + std::to_string(c.kind) + " '" + c.buttonText + "' " + std::to_string(c.seconds));
    EXPECT_EQ(l.buttonText, c.wantText);
    EXPECT_EQ(l.showContentEdit, c.edit);
    EXPECT_EQ(l.showRichText, c.rich);
    EXPECT_EQ(l.showDetail, c.detail);
    EXPECT_EQ(l.timerMs, c.timerMs);
  }
}

TEST(WebSignIn, ReadsTheFourValuesBetweenTheirMarkers) {
  struct Case {
    std::string address;
    bool close, signIn;
    std::string p1, p2, p3, p4;
  } cases[] = {
      {"http://h/ok.html?param1=alice&param2=s3cret&param3=qq&param4=x", true, true, "alice", "s3cret", "qq", "x"},
      {"http://h/ok.html?param1=a&param2=b&param3=&param4=d&param5=e", true, true, "a", "b", "", "d"},
      // An empty password does not sign in but still closes.
      {"http://h/ok.html?param1=alice&param2=&param3=q&param4=", true, false, "alice", "", "q", ""},
      {"http://h/ok.html?param1=&param2=pw&param3=q&param4=", true, false, "", "pw", "q", ""},
      // Markers missing or out of order: not a sign-in result.
      {"http://h/ok.html?param1=a&param2=b&param3=c", false, false, "", "", "", ""},
      {"http://h/ok.html?param4=d&param3=c&param2=b&param1=a", false, false, "", "", "", ""},
      {"http://h/page.html", false, false, "", "", "", ""},
      {"http://h/cb?error=access_denied&error_description=The+end-user+or+authorization+server+denied+the+request.",
       true, false, "", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    const WebSignInResult r = ParseWebSignIn(c.address);
    EXPECT_EQ(r.close, c.close);
    EXPECT_EQ(r.signIn, c.signIn);
    EXPECT_EQ(r.param1, c.p1);
    EXPECT_EQ(r.param2, c.p2);
    EXPECT_EQ(r.param3, c.p3);
    EXPECT_EQ(r.param4, c.p4);
  }
}

TEST(WebSignIn, AnAtSignArrivesEscapedAndTheSinaDenialIsRecognised) {
  EXPECT_EQ(WebAddressUnescapeAt("a?param1=me%40mail.com%40x&param2=p"), "a?param1=me@mail.com@x&param2=p");
  EXPECT_EQ(ParseWebSignIn(WebAddressUnescapeAt("x?param1=me%40m.cn&param2=p&param3=3&param4=4")).param1, "me@m.cn");
  EXPECT_TRUE(IsSinaDenied("http://h/sinawblogin_red.html?error_uri=%2Foauth&error=access_denied&error_description=x"));
  EXPECT_FALSE(IsSinaDenied("http://h/sinawblogin_red.html?error_uri=%2Foauth&code=1"));
  EXPECT_FALSE(IsSinaDenied("http://h/other.html?error_uri=1&error=access_denied&error_description=x"));
}

// The sign-in addresses that once brought a password to the log (dropped
// '%' signs and repeated markers rebuilt it next to a "&param2="), among
// others: the line the pop-up logs holds no value of the query at all, so
// nothing of the password the reader took from it.
TEST(WebSignIn, TheLoggedAddressHoldsNoValueOfItsQuery) {
  struct Case {
    std::string address;  // or, with a file name, the input of the web sign-in fuzz corpus
    const char* file;
    const char* logged;   // nullptr: only the rule below is checked
  } cases[] = {
      {"http://h/ok?param1=alice&param2=s3cret&param3=qq&param4=x", nullptr, "http://h/ok?param1&param2&param3&param4"},
      {"http://h/ok?param1=al@ice&param2=p%26w&x&param3=q&param4=1", nullptr, "http://h/ok?param1&param2&param3&param4"},
      // Found first: a '%' in the password made a piece of it an end marker.
      {"http://h/ok?param1=a&param2=ab&%param3=SECRETPART&param3=q&param4=1", nullptr,
       "http://h/ok?param1&param2&param3&param4"},
      // Found second: '%' signs that went joined a marker of their own.
      {"http://h/ok?param1=a&param2=pw&param3=q&param4=r&param%2=pw&param3=", nullptr,
       "http://h/ok?param1&param2&param3&param4&param3"},
      {"", "d6d0a78e5a6c550b9b27cbd38b1782190abb9186", nullptr},
      // Found third: markers repeated inside the password itself.
      {"", "password-in-log-3", nullptr},
      // A '#' inside the password: what follows it is no field of the log's.
      {"http://h/ok?param1=a&param2=ab#cd=1&param3=q&param4=1", nullptr, "http://h/ok?param1&param2"},
      // A field before the query is a field too, its value no more logged
      // than the others; the password is read after "?param1=".
      {"http://h/x&param2=early?param1=a&param2=late&param3=&param4=", nullptr,
       "http://h/x&param2&param2&param3&param4"},
  };
  for (Case& c : cases) {
    if (c.file != nullptr) {
      std::ifstream in(std::string(TARVO_WEBSIGNIN_CORPUS) + "/" + c.file, std::ios::binary);
      ASSERT_TRUE(in) << c.file;
      c.address.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    SCOPED_TRACE(c.file != nullptr ? c.file : c.address);
    const std::string address = WebAddressUnescapeAt(c.address);
    const WebSignInResult read = ParseWebSignIn(address);
    EXPECT_TRUE(read.signIn);
    const std::string logged = AddressForLog(address);
    if (c.logged != nullptr) EXPECT_EQ(logged, c.logged);
    EXPECT_EQ(logged.find('='), std::string::npos) << logged;
    const size_t fields = logged.find_first_of("?&;");
    if (fields != std::string::npos) EXPECT_EQ(logged.find(read.param2, fields), std::string::npos) << logged;
  }
}

}  // namespace
