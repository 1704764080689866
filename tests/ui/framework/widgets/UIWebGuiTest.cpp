// The web view with a real browser under Xvfb, against pages served on
// 127.0.0.1. The browser runs with compositing off and no sandbox, so the
// test also runs as root in CI containers.
#include <gtk/gtk.h>
#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/ui/NativeHost.h"
#include "tests/platform/ui/UiTestSupport.h"
#include "tests/ui/framework/widgets/PageServer.h"
#include "ui/framework/UIWeb.h"

namespace {

// The first page of a run also starts the web engine's processes, which on a
// machine busy with a whole parallel test run took longer than 20 s once.
constexpr std::chrono::seconds kWebBound{60};

struct Heard {
    UINT message;
    std::string address;
};

class UIWebGuiTest : public uitest::UiThreadTest {
protected:
    static void SetUpTestSuite() {
        setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 0);
        setenv("WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS", "1", 0);
        setenv("GDK_BACKEND", "x11", 0);
    }
    void SetUp() override {
        if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "no display";
        UiThreadTest::SetUp();
        top = gtk_offscreen_window_new();
        gtk_window_set_default_size(GTK_WINDOW(top), 320, 240);
        fixed = gtk_fixed_new();
        gtk_container_add(GTK_CONTAINER(top), fixed);
        ASSERT_TRUE(parent.Create());
        platform::ui::SetNativeContainer(parent.m_hWnd, fixed);
        parent.onMessage = [this](UINT m, WPARAM wp, LPARAM lp) {
            if (m == WM_UI_WEBNAVIGATE) {
                EXPECT_EQ(lp, reinterpret_cast<LPARAM>(web.get()));
                heard.push_back({m, platform::ui::MessageText(wp)});
            } else if (m == WM_UI_WEBCOMPLETE) {
                heard.push_back({m, platform::ui::MessageText(wp)});
            }
        };
        web = std::make_unique<UIWeb>();
        ASSERT_TRUE(web->Create(parent.m_hWnd, {0, 0, 300, 200}, 10004));
        web->RegisterWindow(parent.m_hWnd);
        ASSERT_NE(web->Browser(), nullptr);
        gtk_widget_show_all(top);
        g_signal_connect_after(web->Browser()->Widget(), "load-changed", G_CALLBACK(OnLoadChanged), this);
        UIWeb::SetShellOpen([this](const std::string& a) {
            opened.push_back(a);
            return 0;
        });
        server.Page("/a.html", "<html><body>a</body></html>");
        server.Page("/b.html", "<html><body>b</body></html>");
        server.Page("/style.html",
                    "<html><body style='height:5000px'><script>"
                    "document.title = getComputedStyle(document.documentElement).overflow;</script></body></html>");
        server.Page("/scripterror.html",
                    "<html><body><script>noSuchFunction();</script>"
                    "<script>document.title = 'still running';</script></body></html>");
        server.Page("/links.html",
                    "<html><body>"
                    "<a id='ext' href='" + server.Url("/b.html") + "' target='_blank'>b</a>"
                    "<a id='js' href='javascript:void(0)' target='_blank'>js</a>"
                    "<a id='same' href='" + server.Url("/b.html") + "' "
                    "style='position:absolute;left:0;top:0;display:block;width:200px;height:100px'>same</a>"
                    "</body></html>");
    }
    void TearDown() override {
        UIWeb::SetShellOpen(nullptr);
        web.reset();
        if (top) gtk_widget_destroy(top);
        UiThreadTest::TearDown();
    }

    // Runs GTK's loop and the window queue until pred holds or the bound passes.
    bool Pump(const std::function<bool()>& pred, std::chrono::milliseconds bound = kWebBound) {
        const auto deadline = std::chrono::steady_clock::now() + bound;
        while (!pred()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            while (g_main_context_iteration(nullptr, FALSE)) {
            }
            platform::ui::PumpMessages();
            g_usleep(2000);
        }
        return true;
    }
    // A real mouse click on the widget, as the display would deliver it.
    static void Click(GtkWidget* w, int x, int y, guint state) {
        GdkWindow* win = gtk_widget_get_window(w);
        GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default()));
        for (GdkEventType t : {GDK_MOTION_NOTIFY, GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE}) {
            GdkEvent* ev = gdk_event_new(t);
            if (t == GDK_MOTION_NOTIFY) {
                ev->motion.window = GDK_WINDOW(g_object_ref(win));
                ev->motion.x = x;
                ev->motion.y = y;
                ev->motion.state = state;
                ev->motion.time = GDK_CURRENT_TIME;
            } else {
                ev->button.window = GDK_WINDOW(g_object_ref(win));
                ev->button.x = x;
                ev->button.y = y;
                ev->button.button = 1;
                ev->button.state = state | (t == GDK_BUTTON_RELEASE ? GDK_BUTTON1_MASK : 0);
                ev->button.time = GDK_CURRENT_TIME;
            }
            gdk_event_set_device(ev, pointer);
            gtk_widget_event(w, ev);
            gdk_event_free(ev);
        }
    }
    size_t Count(UINT m, const std::string& address) {
        size_t n = 0;
        for (const auto& h : heard) n += h.message == m && h.address == address;
        return n;
    }
    // True once the browser finished loading address (whatever the view announced).
    bool Completed(const std::string& address) {
        return Pump([&] { return std::count(finished.begin(), finished.end(), address) > 0; });
    }
    static void OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
        if (event == WEBKIT_LOAD_FINISHED) {
            static_cast<UIWebGuiTest*>(self)->finished.push_back(webkit_web_view_get_uri(view));
        }
    }

    PageServer server;
    GtkWidget* top = nullptr;
    GtkWidget* fixed = nullptr;
    uitest::RecordingWindow parent;
    std::unique_ptr<UIWeb> web;
    std::vector<Heard> heard;
    std::vector<std::string> opened;
    std::vector<std::string> finished;  // addresses whose load finished, in order
};

TEST_F(UIWebGuiTest, AnnouncesHttpNavigationsAndCompletions) {
    const std::string a = server.Url("/a.html");
    web->Navigate(a);
    ASSERT_TRUE(Pump([&] { return Count(WM_UI_WEBCOMPLETE, a) == 1; }));
    ASSERT_GE(heard.size(), 2u);
    EXPECT_EQ(heard[0].message, static_cast<UINT>(WM_UI_WEBNAVIGATE));
    EXPECT_EQ(heard[0].address, a);
    EXPECT_EQ(Count(WM_UI_WEBNAVIGATE, a), 1u);

    // Suppressed once: the next navigation is not announced, the one after is.
    const std::string b = server.Url("/b.html");
    web->m_bSuppressNext = 1;
    web->Navigate(b);
    ASSERT_TRUE(Pump([&] { return Count(WM_UI_WEBCOMPLETE, b) == 1; }));
    EXPECT_EQ(Count(WM_UI_WEBNAVIGATE, b), 0u);
    web->Navigate(a);
    ASSERT_TRUE(Pump([&] { return Count(WM_UI_WEBCOMPLETE, a) == 2; }));
    EXPECT_EQ(Count(WM_UI_WEBNAVIGATE, a), 2u);

    // A page that is not http is not announced, but completes.
    web->Navigate("");
    ASSERT_TRUE(Pump([&] { return Count(WM_UI_WEBCOMPLETE, "about:blank") == 1; }));
    EXPECT_EQ(Count(WM_UI_WEBNAVIGATE, "about:blank"), 0u);
}

// A view that may never show a page (the advertisement strip, hidden until
// signed in) makes its browser when first navigated, loading that address,
// or when first shown, loading the address it was made with.
TEST_F(UIWebGuiTest, ADeferredViewMakesItsBrowserWhenFirstNavigatedOrShown) {
    const std::string a = server.Url("/a.html");
    const std::string b = server.Url("/b.html");
    const auto loaded = [](UIWeb& view, const std::string& address) {
        return view.Browser() != nullptr && view.m_bDownloadComplete == 1 && view.Browser()->Address() == address;
    };

    UIWeb navigated;
    ASSERT_TRUE(navigated.CreateDeferred(parent.m_hWnd, {0, 0, 300, 100}, 10005, a));
    navigated.Show(false);
    navigated.MoveWindow({0, 10, 300, 110});
    EXPECT_EQ(navigated.Browser(), nullptr);
    navigated.Navigate(b);
    ASSERT_NE(navigated.Browser(), nullptr);
    ASSERT_TRUE(Pump([&] { return loaded(navigated, b); }));
    EXPECT_FALSE(gtk_widget_get_visible(navigated.Browser()->Widget()));
    navigated.Show(true);
    EXPECT_TRUE(gtk_widget_get_visible(navigated.Browser()->Widget()));

    UIWeb shown;
    ASSERT_TRUE(shown.CreateDeferred(parent.m_hWnd, {0, 100, 300, 200}, 10006, a));
    shown.Show(true);
    ASSERT_NE(shown.Browser(), nullptr);
    EXPECT_TRUE(gtk_widget_get_visible(shown.Browser()->Widget()));
    ASSERT_TRUE(Pump([&] { return loaded(shown, a); }));
    const std::vector<std::string> requests = server.Requests();
    EXPECT_EQ(std::count(requests.begin(), requests.end(), "/a.html"), 1)
        << "the first address is loaded by the view shown only";
}

TEST_F(UIWebGuiTest, FailedNavigationsKeepCompletionsSilentUntilABlankPage) {
    const std::string missing = server.Url("/missing.html");
    web->Navigate(missing);  // 404
    ASSERT_TRUE(Completed(missing));
    EXPECT_EQ(web->m_bNavError, 1);
    EXPECT_EQ(Count(WM_UI_WEBNAVIGATE, missing), 1u);
    EXPECT_EQ(Count(WM_UI_WEBCOMPLETE, missing), 0u);

    // A later http navigation is announced, yet its completion stays silent.
    const std::string a = server.Url("/a.html");
    web->Navigate(a);
    ASSERT_TRUE(Completed(a));
    EXPECT_EQ(Count(WM_UI_WEBNAVIGATE, a), 1u);
    EXPECT_EQ(Count(WM_UI_WEBCOMPLETE, a), 0u);

    web->Navigate("about:blank");
    ASSERT_TRUE(Pump([&] { return Count(WM_UI_WEBCOMPLETE, "about:blank") == 1; }));
    EXPECT_EQ(web->m_bNavError, 0);
    web->Navigate(a);
    ASSERT_TRUE(Pump([&] { return Count(WM_UI_WEBCOMPLETE, a) == 1; }));

    // A refused connection is a failure too.
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
    close(s);
    web->Navigate("http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/");
    ASSERT_TRUE(Pump([&] { return web->m_bNavError == 1; }));
}

TEST_F(UIWebGuiTest, NewWindowsOpenInTheDesktopBrowserAndShiftClickDoesNothing) {
    const std::string links = server.Url("/links.html");
    const std::string b = server.Url("/b.html");
    web->Navigate(links);
    ASSERT_TRUE(Pump([&] { return Count(WM_UI_WEBCOMPLETE, links) == 1; }));

    web->Browser()->RunScript("document.getElementById('ext').click()");
    ASSERT_TRUE(Pump([&] { return opened.size() == 1; }));
    EXPECT_EQ(opened[0], b);

    web->SetNewWindowTarget(server.Url("/free.htm"), 0);
    web->Browser()->RunScript("document.getElementById('ext').click()");
    ASSERT_TRUE(Pump([&] { return opened.size() == 2; }));
    EXPECT_EQ(opened[1], server.Url("/free.htm"));

    // Shift+click on an ordinary link: no navigation. A plain click after it
    // is the first navigation the window hears of.
    Click(web->Browser()->Widget(), 20, 20, GDK_SHIFT_MASK);
    Pump([] { return false; }, std::chrono::milliseconds(300));
    Click(web->Browser()->Widget(), 20, 20, 0);
    ASSERT_TRUE(Pump([&] { return Count(WM_UI_WEBCOMPLETE, b) == 1; }));
    EXPECT_EQ(Count(WM_UI_WEBNAVIGATE, b), 1u);
    EXPECT_EQ(opened.size(), 2u);  // nothing else reached the desktop's browser
    EXPECT_EQ(heard.back().address, b);
    for (const auto& path : server.Requests()) EXPECT_NE(path, "/free.htm");  // the fake shell fetched nothing
}

TEST_F(UIWebGuiTest, PagesGetNoScrollBarsNoContextMenuAndNoScriptErrorPrompt) {
    const std::string page = server.Url("/style.html");
    web->Navigate(page);
    ASSERT_TRUE(Pump([&] { return Count(WM_UI_WEBCOMPLETE, page) == 1; }));
    ASSERT_TRUE(Pump([&] {
        const char* t = webkit_web_view_get_title(WEBKIT_WEB_VIEW(web->Browser()->Widget()));
        return t && std::string(t) == "hidden";
    }));
    // A script error neither stops the page's other scripts nor asks anything.
    const std::string broken = server.Url("/scripterror.html");
    web->Navigate(broken);
    ASSERT_TRUE(Pump([&] { return Count(WM_UI_WEBCOMPLETE, broken) == 1; }));
    ASSERT_TRUE(Pump([&] {
        const char* t = webkit_web_view_get_title(WEBKIT_WEB_VIEW(web->Browser()->Widget()));
        return t && std::string(t) == "still running";
    }));
    EXPECT_TRUE(g_signal_has_handler_pending(web->Browser()->Widget(), g_signal_lookup("context-menu", WEBKIT_TYPE_WEB_VIEW),
                                             0, FALSE));
}

// The advertisement strip's page points its picture at whatever the
// operator's list says: an address that answers with a page, one that is
// missing, or a real picture. Only the real one may show; the others leave
// no broken-picture sign behind.
TEST_F(UIWebGuiTest, PicturesThatFailToLoadShowNothing) {
    server.Page("/pictures.html",
                "<html><body>"
                "<img id='page' src='" + server.Url("/a.html") + "'>"
                "<img id='missing' src='" + server.Url("/missing.png") + "'>"
                "<img id='empty' src=''>"
                "<img id='good' src='data:image/png;base64,"
                "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAIAAACQd1PeAAAADElEQVR4nGP4z8AAAAMBAQDJ/pLvAAAAAElFTkSuQmCC'>"
                "</body></html>");
    const std::string page = server.Url("/pictures.html");
    web->Navigate(page);
    ASSERT_TRUE(Pump([&] { return Count(WM_UI_WEBCOMPLETE, page) == 1; }));
    const auto title = [&] {
        const char* t = webkit_web_view_get_title(WEBKIT_WEB_VIEW(web->Browser()->Widget()));
        return std::string(t ? t : "");
    };
    const std::string expected = "page:hidden missing:hidden empty:hidden good:visible";
    EXPECT_TRUE(Pump([&] {
        web->Browser()->RunScript(
            "document.title = Array.prototype.map.call(document.images, function (i) {"
            "  return i.id + ':' + getComputedStyle(i).visibility; }).join(' ')");
        return title() == expected;
    })) << title();
}

}  // namespace
