// The web view's rules, driven through its browser events without a browser.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/zqlog.h"
#include "platform/Paths.h"
#include "platform/ui/WebView.h"
#include "tests/TempDir.h"
#include "tests/platform/ui/UiTestSupport.h"
#include "ui/framework/UIWeb.h"

namespace {

// One message a window received: its number, the address text read from its wparam through
// MessageText, and its lparam. The defaulted equality lets whole lists of them be compared in one
// expectation.
struct Heard {
    UINT message;
    std::string address;
    LPARAM lParam;
    bool operator==(const Heard&) const = default;
};

// Two recording windows are registered with one UIWeb whose browser events are called directly.
// The shell-open hook is swapped so that new-window cases record addresses instead of starting a
// browser.
class UIWebRulesTest : public uitest::UiThreadTest {
protected:
    void SetUp() override {
        UiThreadTest::SetUp();
        for (auto* w : {&first, &second}) {
            ASSERT_TRUE(w->Create());
            // Each window keeps only the navigate and complete messages and 2099, the number the
            // renumbering test assigns. Anything else the window receives is dropped so the list
            // comparisons stay exact.
            w->onMessage = [this, w](UINT m, WPARAM wp, LPARAM lp) {
                if (m == WM_UI_WEBNAVIGATE || m == WM_UI_WEBCOMPLETE || m == 2099) {
                    (w == &first ? heardFirst : heardSecond).push_back({m, platform::ui::MessageText(wp), lp});
                }
            };
        }
        // The control is created as a child of first with id 10003. Both windows are then
        // registered, and every test below expects each announcement once in each window's list.
        ASSERT_TRUE(web.Create(first.m_hWnd, {0, 0, 100, 100}, 10003));
        web.RegisterWindow(first.m_hWnd);
        web.RegisterWindow(second.m_hWnd);
        // The hook captures this, so TearDown resets it to nullptr before the fixture is gone.
        // Each address the control hands to the shell lands in opened.
        UIWeb::SetShellOpen([this](const std::string& a) {
            opened.push_back(a);
            return 0;
        });
    }
    void TearDown() override {
        UIWeb::SetShellOpen(nullptr);
        UiThreadTest::TearDown();
    }
    // Announcements carry the control's own address as lparam, while completions carry 0, as the
    // expected lists below show.
    LPARAM Self() { return reinterpret_cast<LPARAM>(&web); }

    uitest::RecordingWindow first, second;
    UIWeb web;
    std::vector<Heard> heardFirst, heardSecond;
    std::vector<std::string> opened;
};

TEST_F(UIWebRulesTest, StartsWithTheDocumentedValues) {
    EXPECT_EQ(web.m_uCompleteMsg, WM_UI_WEBCOMPLETE);
    EXPECT_EQ(web.m_uNavigateMsg, WM_UI_WEBNAVIGATE);
    EXPECT_EQ(web.m_bSuppressNext, 0);
    // New windows start out routed to the desktop browser.
    EXPECT_EQ(web.m_bOpenExternal, 1);
    EXPECT_EQ(web.m_bNavError, 0);
    EXPECT_EQ(web.Browser(), nullptr);  // no native parent here
}

// Which navigations are announced: any address holding "http://" or "ftp://"
// anywhere, to every registered window in order, unless suppressed once.
TEST_F(UIWebRulesTest, AnnouncesHttpAndFtpNavigationsToEveryRegisteredWindow) {
    struct Case {
        const char* address;
        bool announced;
    } cases[] = {
        {"http://127.0.0.1/a.htm", true},
        {"ftp://127.0.0.1/file", true},
        {"about:blank?next=http://127.0.0.1/", true},  // merely contains it
        {"https://127.0.0.1/secure", false},
        {"about:blank", false},
        {"file:///tmp/temp.html", false},
        {"HTTP://127.0.0.1/upper", false},             // the text is matched as written
    };
    // The lists are cleared each round so every case is judged alone. The control's flags persist
    // between rounds, but none of these cases sets them.
    for (const Case& c : cases) {
        heardFirst.clear();
        heardSecond.clear();
        web.OnBeforeNavigate(c.address);
        const std::vector<Heard> expected =
            c.announced ? std::vector<Heard>{{WM_UI_WEBNAVIGATE, c.address, Self()}} : std::vector<Heard>{};
        EXPECT_EQ(heardFirst, expected) << c.address;
        EXPECT_EQ(heardSecond, expected) << c.address;
    }
}

// Trace: the flag is 1, and about:blank is not announced, so the flag stays 1. The first http
// address is swallowed and drops the flag to 0, so only the second one is heard.
TEST_F(UIWebRulesTest, SuppressFlagSilencesExactlyOneAnnouncedNavigation) {
    web.m_bSuppressNext = 1;
    web.OnBeforeNavigate("about:blank");  // not an announced kind: the flag stays
    EXPECT_EQ(web.m_bSuppressNext, 1);
    web.OnBeforeNavigate("http://127.0.0.1/one");
    web.OnBeforeNavigate("http://127.0.0.1/two");
    EXPECT_EQ(heardFirst, (std::vector<Heard>{{WM_UI_WEBNAVIGATE, "http://127.0.0.1/two", Self()}}));
    EXPECT_EQ(web.m_bSuppressNext, 0);
}

TEST_F(UIWebRulesTest, ErrorFlagSilencesCompletionsUntilANonWebNavigation) {
    web.OnDocumentComplete("http://127.0.0.1/ok");
    web.OnNavigateError("http://127.0.0.1/missing", 404);
    EXPECT_EQ(web.m_bNavError, 1);
    web.OnDocumentComplete("http://127.0.0.1/missing");
    web.OnBeforeNavigate("res://ieframe.dll/dnserror.htm");  // the browser's error page: nothing
    web.OnBeforeNavigate("http://127.0.0.1/again");          // announced, flag stays
    web.OnDocumentComplete("http://127.0.0.1/again");
    EXPECT_EQ(web.m_bNavError, 1);
    web.OnBeforeNavigate("about:blank");                     // clears it
    EXPECT_EQ(web.m_bNavError, 0);
    web.OnDocumentComplete("about:blank");
    EXPECT_EQ(heardFirst, (std::vector<Heard>{{WM_UI_WEBCOMPLETE, "http://127.0.0.1/ok", 0},
                                              {WM_UI_WEBNAVIGATE, "http://127.0.0.1/again", Self()},
                                              {WM_UI_WEBCOMPLETE, "about:blank", 0}}));
}

// The log goes to a temporary folder. The query keeps its parameter names and loses every value,
// so the key never reaches log.log.
TEST_F(UIWebRulesTest, AFailedNavigationIsLoggedWithoutAnyValueOfItsQuery) {
    tarvo_test::TempDir dir;
    zqlog_init((dir.Path() + "/").c_str());
    web.OnNavigateError("http://127.0.0.1/quickLogin.act?uid=7&sessionKey=S3CR3T&sessionKeyType=pwd", 404);
    zqlog_uninit();
    std::string log;
    ASSERT_TRUE(platform::ReadFile(dir.File("log.log"), log));
    EXPECT_NE(log.find("网页错误：http://127.0.0.1/quickLogin.act?uid&sessionKey&sessionKeyType\r\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("S3CR3T"), std::string::npos);
}

// Both messages share 2099, which the fixture's filter passes, and their lparam still tells them
// apart.
TEST_F(UIWebRulesTest, OwnersMayRenumberTheMessages) {
    web.m_uNavigateMsg = 2099;
    web.m_uCompleteMsg = 2099;
    web.OnBeforeNavigate("http://127.0.0.1/x");
    web.OnDocumentComplete("http://127.0.0.1/x");
    EXPECT_EQ(heardFirst, (std::vector<Heard>{{2099, "http://127.0.0.1/x", Self()}, {2099, "http://127.0.0.1/x", 0}}));
}

// With external on, the link is opened when useLink is 1, and the stored target is opened when it
// is 0. Non-web addresses such as javascript, file and smb are refused but still reported as
// handled, so no window appears. An empty link, or external off, returns false.
TEST_F(UIWebRulesTest, NewWindowsGoToTheDesktopBrowserOnlyForWebAddresses) {
    struct Case {
        int external;
        unsigned char useLink;
        const char* stored;
        const char* link;
        bool handled;
        const char* opened;  // nullptr: nothing opened
    } cases[] = {
        {1, 1, "", "http://127.0.0.1/ad", true, "http://127.0.0.1/ad"},
        {1, 1, "", "https://127.0.0.1/ad", true, "https://127.0.0.1/ad"},
        {1, 0, "http://127.0.0.1/free.htm", "http://127.0.0.1/ad", true, "http://127.0.0.1/free.htm"},
        {1, 1, "", "javascript:alert(1)", true, nullptr},   // refused, and no window either
        {1, 1, "", "file:///etc/passwd", true, nullptr},
        {1, 0, "smb://host/share", "http://127.0.0.1/ad", true, nullptr},
        {1, 1, "", "", false, nullptr},                     // no link to read: the browser decides
        {0, 1, "", "http://127.0.0.1/ad", false, nullptr},  // the browser opens its own window
    };
    // SetNewWindowTarget runs every round, so a stored target from one case never leaks into the
    // next.
    for (const Case& c : cases) {
        opened.clear();
        web.m_bOpenExternal = c.external;
        web.SetNewWindowTarget(c.stored, c.useLink);
        EXPECT_EQ(web.OnNewWindow(c.link), c.handled) << c.link;
        EXPECT_EQ(opened, c.opened ? std::vector<std::string>{c.opened} : std::vector<std::string>{}) << c.link;
    }
}

// Begin clears the flag and complete sets it.
TEST_F(UIWebRulesTest, DownloadFlagFollowsBeginAndComplete) {
    web.OnDownloadBegin();
    EXPECT_EQ(web.m_bDownloadComplete, 0);
    web.OnDownloadComplete();
    EXPECT_EQ(web.m_bDownloadComplete, 1);
}

TEST(WebView, OnlyHttpAndHttpsAddressesMayReachTheDesktopBrowser) {
    const std::pair<const char*, bool> cases[] = {
        {"http://127.0.0.1/", true}, {"HTTPS://127.0.0.1/", true}, {"http://", false},
        {"javascript:alert(1)", false}, {"file:///etc/passwd", false}, {" http://x", false},
        {"-http://x", false}, {"ftp://127.0.0.1/", false}, {"", false},
    };
    for (auto [a, ok] : cases) EXPECT_EQ(platform::ui::IsBrowserAddress(a), ok) << a;
    // OpenInDesktopBrowser returns EINVAL for a refused scheme, and for an http address carrying a
    // newline.
    EXPECT_EQ(platform::ui::OpenInDesktopBrowser("file:///etc/passwd"), EINVAL);
    EXPECT_EQ(platform::ui::OpenInDesktopBrowser("http://127.0.0.1/\n--help"), EINVAL);
}

}  // namespace
