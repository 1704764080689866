// The web view with a real browser under Xvfb, against pages served on
// 127.0.0.1. The browser runs in the web view host (a process of its own)
// with compositing off and no sandbox, so the test also runs as root in CI
// containers. The test sees the page as the program does: through the
// view's events, scripts it runs (a page reports what the test asks by
// fetching an address of the page server), the X server's pixels, and
// pointer and keys through XTest, on an X server of the test's own.
#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/ui/NativeHost.h"
#include "tests/platform/ui/UiTestSupport.h"
#include "tests/ui/framework/gui/OwnXServer.h"
#include "tests/ui/framework/widgets/PageServer.h"
#include "ui/framework/UIWeb.h"
#include "tests/TimeScale.h"

// X11's headers last: their macros (None, Bool, Status) clash with C++ names.
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>
#include <gtk/gtkx.h>

namespace {

// The first page of a run also starts the web engine's processes, which on a
// machine busy with a whole parallel test run took longer than 20 s once.
constexpr std::chrono::seconds kWebBound{60};

struct Heard {
    UINT message;
    std::string address;
};

// The view of the program's windows, which also notes every document the
// browser finished, whatever the window announced.
class NotingWeb : public UIWeb {
public:
    std::vector<std::string> finished;  // addresses whose load finished, in order
    void OnDocumentComplete(const std::string& address) override {
        finished.push_back(address);
        UIWeb::OnDocumentComplete(address);
    }
};

Display* XDisplay() { return GDK_DISPLAY_XDISPLAY(gdk_display_get_default()); }

// The processes whose parent is parent and whose command is name.
std::vector<pid_t> ChildrenNamed(pid_t parent, const std::string& name) {
    std::vector<pid_t> found;
    DIR* proc = opendir("/proc");
    if (!proc) return found;
    while (dirent* entry = readdir(proc)) {
        const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
        if (pid <= 0) continue;
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        std::getline(stat, line);
        const size_t open = line.find('('), close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos) continue;
        const std::string command = line.substr(open + 1, close - open - 1);
        char state = 0;
        int ppid = 0;
        if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &ppid) != 2) continue;
        if (ppid == parent && command == name && state != 'Z') found.push_back(pid);
    }
    closedir(proc);
    return found;
}

class UIWebGuiTest : public uitest::UiThreadTest {
protected:
    static void SetUpTestSuite() {
        setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 0);
        setenv("WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS", "1", 0);
        setenv("GDK_BACKEND", "x11", 0);
        // The pointer and the keyboard of the display are this test's alone.
        s_ownServer = guitest::StartOwnXServer();
    }
    void SetUp() override {
        if (!s_ownServer || !gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "no display";
        int event, error, major, minor;
        if (!XTestQueryExtension(XDisplay(), &event, &error, &major, &minor)) GTEST_SKIP() << "no XTest";
        UiThreadTest::SetUp();
        top = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_move(GTK_WINDOW(top), kLeft, kTop);
        gtk_window_set_default_size(GTK_WINDOW(top), 320, 240);
        fixed = gtk_fixed_new();
        gtk_container_add(GTK_CONTAINER(top), fixed);
        ASSERT_TRUE(parent.Create());
        platform::ui::SetNativeContainer(parent.m_hWnd, fixed);
        parent.onMessage = [this](UINT m, WPARAM wp, LPARAM lp) {
            if (m == WM_UI_WEBNAVIGATE) {
                EXPECT_EQ(lp, reinterpret_cast<LPARAM>(static_cast<UIWeb*>(web.get())));
                heard.push_back({m, platform::ui::MessageText(wp)});
            } else if (m == WM_UI_WEBCOMPLETE) {
                heard.push_back({m, platform::ui::MessageText(wp)});
            }
        };
        web = std::make_unique<NotingWeb>();
        ASSERT_TRUE(web->Create(parent.m_hWnd, {0, 0, 300, 200}, 10004));
        web->RegisterWindow(parent.m_hWnd);
        ASSERT_NE(web->Browser(), nullptr);
        gtk_widget_show_all(top);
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
        const auto deadline = std::chrono::steady_clock::now() + tarvo_test::Scaled(bound);
        while (!pred()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            while (g_main_context_iteration(nullptr, FALSE)) {
            }
            platform::ui::PumpMessages();
            g_usleep(2000);
        }
        return true;
    }
    // The pointer to (x, y) of the view and a click of button there, through
    // the X server, with shift held when asked.
    void Click(int x, int y, unsigned button = 1, bool shift = false) {
        Display* d = XDisplay();
        int ox = 0, oy = 0;
        gdk_window_get_origin(gtk_widget_get_window(web->Browser()->Widget()), &ox, &oy);
        const KeyCode shiftKey = XKeysymToKeycode(d, XK_Shift_L);
        XTestFakeMotionEvent(d, -1, ox + x, oy + y, CurrentTime);
        XFlush(d);
        Pump([] { return false; }, std::chrono::milliseconds(100));
        if (shift) XTestFakeKeyEvent(d, shiftKey, True, CurrentTime);
        XTestFakeButtonEvent(d, button, True, CurrentTime);
        XTestFakeButtonEvent(d, button, False, CurrentTime);
        if (shift) XTestFakeKeyEvent(d, shiftKey, False, CurrentTime);
        XFlush(d);
        Pump([] { return false; }, std::chrono::milliseconds(100));
    }
    void Type(const std::string& ascii) {
        Display* d = XDisplay();
        for (char c : ascii) {
            const KeyCode code = XKeysymToKeycode(d, static_cast<KeySym>(c));
            XTestFakeKeyEvent(d, code, True, CurrentTime);
            XTestFakeKeyEvent(d, code, False, CurrentTime);
        }
        XFlush(d);
    }
    // The view's pixels as the X server shows them (RGB, row by row).
    std::vector<unsigned char> Pixels(int x, int y, int w, int h) {
        int ox = 0, oy = 0;
        gdk_window_get_origin(gtk_widget_get_window(web->Browser()->Widget()), &ox, &oy);
        GdkPixbuf* shot = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), ox + x, oy + y, w, h);
        std::vector<unsigned char> out;
        if (!shot) return out;
        const int stride = gdk_pixbuf_get_rowstride(shot), channels = gdk_pixbuf_get_n_channels(shot);
        const guchar* p = gdk_pixbuf_get_pixels(shot);
        for (int row = 0; row < h; ++row)
            for (int col = 0; col < w; ++col)
                for (int c = 0; c < 3; ++c) out.push_back(p[row * stride + col * channels + c]);
        g_object_unref(shot);
        return out;
    }
    size_t Count(UINT m, const std::string& address) {
        size_t n = 0;
        for (const auto& h : heard) n += h.message == m && h.address == address;
        return n;
    }
    // True once the browser finished loading address (whatever the view announced).
    bool Completed(const std::string& address) {
        return Pump([&] { return std::count(web->finished.begin(), web->finished.end(), address) > 0; });
    }
    // The page's answer to expression (a script's string value): the page
    // fetches /report?<answer> from the page server. True once the answer
    // was want; the expression is asked again until then.
    bool Reports(const std::string& expression, const std::string& want) {
        const std::string path = "/report?" + want;
        return Pump([&] {
            const std::vector<std::string> requests = server.Requests();
            if (std::count(requests.begin(), requests.end(), path) > 0) return true;
            web->Browser()->RunScript("fetch('" + server.Url("/report?") + "' + (" + expression + "))");
            Pump([] { return false; }, std::chrono::milliseconds(100));
            return false;
        }, std::chrono::seconds(20));
    }

    static constexpr int kLeft = 100, kTop = 100;  // the test window on the screen
    static inline bool s_ownServer = false;
    PageServer server;
    GtkWidget* top = nullptr;
    GtkWidget* fixed = nullptr;
    uitest::RecordingWindow parent;
    std::unique_ptr<NotingWeb> web;
    std::vector<Heard> heard;
    std::vector<std::string> opened;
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
    Click(20, 20, 1, true);
    Pump([] { return false; }, std::chrono::milliseconds(300));
    Click(20, 20);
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
    EXPECT_TRUE(Reports("document.title", "hidden"));

    // A right click shows no menu: the pixels around it stay as they were.
    Pump([] { return false; }, std::chrono::milliseconds(300));
    const std::vector<unsigned char> before = Pixels(100, 50, 150, 140);
    ASSERT_FALSE(before.empty());
    Click(100, 50, 3);
    Pump([] { return false; }, std::chrono::milliseconds(700));
    EXPECT_TRUE(Pixels(100, 50, 150, 140) == before) << "a context menu showed";
    Display* d = XDisplay();
    XTestFakeKeyEvent(d, XKeysymToKeycode(d, XK_Escape), True, CurrentTime);
    XTestFakeKeyEvent(d, XKeysymToKeycode(d, XK_Escape), False, CurrentTime);
    XFlush(d);

    // A script error neither stops the page's other scripts nor asks anything.
    const std::string broken = server.Url("/scripterror.html");
    web->Navigate(broken);
    ASSERT_TRUE(Pump([&] { return Count(WM_UI_WEBCOMPLETE, broken) == 1; }));
    EXPECT_TRUE(Reports("encodeURIComponent(document.title)", "still%20running"));
}

// Escape pressed in a page while the view holds its window's focus reaches the
// window once: a window that does not take the key hands it to the widget with
// the focus, the view, and from there it must not go back into the page.
TEST_F(UIWebGuiTest, EscapeInAPageReachesItsWindowOnce) {
    int escapes = 0;
    g_signal_connect(top, "key-press-event", G_CALLBACK(+[](GtkWidget*, GdkEventKey* e, gpointer n) -> gboolean {
                         if (e->keyval == GDK_KEY_Escape && e->send_event) ++*static_cast<int*>(n);
                         return FALSE;
                     }),
                     &escapes);
    const std::string page = server.Url("/a.html");
    web->Navigate(page);
    ASSERT_TRUE(Pump([&] { return Count(WM_UI_WEBCOMPLETE, page) == 1; }));
    Pump([] { return false; }, std::chrono::milliseconds(300));
    Click(20, 20);
    GtkWidget* socket = web->Browser()->Widget();
    ASSERT_TRUE(Pump([&] { return gtk_window_get_focus(GTK_WINDOW(top)) == socket; }));

    Display* d = XDisplay();
    XTestFakeKeyEvent(d, XKeysymToKeycode(d, XK_Escape), True, CurrentTime);
    XTestFakeKeyEvent(d, XKeysymToKeycode(d, XK_Escape), False, CurrentTime);
    XFlush(d);
    ASSERT_TRUE(Pump([&] { return escapes > 0; }));
    Pump([&] { return escapes > 1; }, std::chrono::seconds(1));
    EXPECT_EQ(escapes, 1);

    // A page that takes Escape itself keeps it: the window hears nothing.
    server.Page("/keeps.html",
                "<html><body><script>document.onkeydown = function (e) {"
                "if (e.key === 'Escape') { e.preventDefault(); document.title = 'kept'; } };</script></body></html>");
    const std::string keeps = server.Url("/keeps.html");
    web->Navigate(keeps);
    ASSERT_TRUE(Pump([&] { return Count(WM_UI_WEBCOMPLETE, keeps) == 1; }));
    Click(20, 20);
    ASSERT_TRUE(Pump([&] { return gtk_window_get_focus(GTK_WINDOW(top)) == socket; }));
    XTestFakeKeyEvent(d, XKeysymToKeycode(d, XK_Escape), True, CurrentTime);
    XTestFakeKeyEvent(d, XKeysymToKeycode(d, XK_Escape), False, CurrentTime);
    XFlush(d);
    EXPECT_TRUE(Reports("document.title", "kept"));
    Pump([] { return false; }, std::chrono::milliseconds(500));
    EXPECT_EQ(escapes, 1);
}

// Keys and clicks reach the page through the program's window, as a user
// gives them: a click in a form field, typing, and the field holds the text.
TEST_F(UIWebGuiTest, TheKeyboardAndThePointerReachThePage) {
    server.Page("/form.html",
                "<html><body style='margin:0'>"
                "<input id='f' style='position:absolute;left:0;top:0;width:200px;height:40px'>"
                "</body></html>");
    const std::string page = server.Url("/form.html");
    web->Navigate(page);
    ASSERT_TRUE(Pump([&] { return Count(WM_UI_WEBCOMPLETE, page) == 1; }));
    Pump([] { return false; }, std::chrono::milliseconds(300));
    Click(20, 20);
    Type("tarvo42");
    EXPECT_TRUE(Reports("document.getElementById('f').value", "tarvo42"));
}

// The host process ending under the program (killed, crashed) costs the
// program nothing but its pages: each view stays in its place as an empty
// area, and a view made later starts another host.
TEST_F(UIWebGuiTest, ViewsOutliveTheirHostAndALaterViewStartsAnother) {
    const std::string a = server.Url("/a.html");
    web->Navigate(a);
    ASSERT_TRUE(Pump([&] { return Count(WM_UI_WEBCOMPLETE, a) == 1; }));
    const std::vector<pid_t> hosts = ChildrenNamed(getpid(), "tarvo-webview");
    ASSERT_EQ(hosts.size(), 1u);
    GtkWidget* socket = web->Browser()->Widget();
    ASSERT_TRUE(GTK_IS_SOCKET(socket));
    ASSERT_NE(gtk_socket_get_plug_window(GTK_SOCKET(socket)), nullptr);

    ASSERT_EQ(kill(hosts[0], SIGKILL), 0);
    ASSERT_TRUE(Pump([&] { return gtk_socket_get_plug_window(GTK_SOCKET(socket)) == nullptr; }));
    Pump([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(web->Browser()->Widget(), socket);
    EXPECT_EQ(gtk_widget_get_parent(socket), fixed) << "the view keeps its place";
    EXPECT_TRUE(gtk_widget_get_visible(socket));
    web->Navigate(server.Url("/b.html"));  // goes nowhere
    web->Browser()->RunScript("1");
    Pump([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(Count(WM_UI_WEBNAVIGATE, server.Url("/b.html")), 0u);
    const std::string hostEntry = "/proc/" + std::to_string(hosts[0]);
    EXPECT_TRUE(Pump([&] { return access(hostEntry.c_str(), F_OK) != 0; }, std::chrono::seconds(5)))
        << "the host that ended was reaped";

    NotingWeb later;
    ASSERT_TRUE(later.Create(parent.m_hWnd, {0, 200, 300, 240}, 10007));
    ASSERT_NE(later.Browser(), nullptr);
    gtk_widget_show(later.Browser()->Widget());
    later.Navigate(a);
    ASSERT_TRUE(Pump([&] { return std::count(later.finished.begin(), later.finished.end(), a) == 1; }));
    const std::vector<pid_t> next = ChildrenNamed(getpid(), "tarvo-webview");
    ASSERT_EQ(next.size(), 1u);
    EXPECT_NE(next[0], hosts[0]);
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
    EXPECT_TRUE(Reports("encodeURIComponent(Array.prototype.map.call(document.images, function (i) {"
                        "  return i.id + ':' + getComputedStyle(i).visibility; }).join(' '))",
                        "page%3Ahidden%20missing%3Ahidden%20empty%3Ahidden%20good%3Avisible"));
}

}  // namespace
