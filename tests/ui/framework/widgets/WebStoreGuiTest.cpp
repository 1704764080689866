// The web views keep nothing on disk: the operator's pages carry the session
// key in their addresses, and a page may leave a cache entry, cookies and
// local storage behind. A real browser under Xvfb (in the web view host,
// which inherits the environment) loads such a page with the user's cache and
// data folders pointed at empty folders of the test's own. Pages tell the
// test what they hold by fetching an address of the page server.
#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/ui/WebView.h"
#include "tests/ui/framework/widgets/PageServer.h"
#include "tests/TimeScale.h"

namespace {

// Before GLib reads them (it keeps what it read first): the folders where a
// browser writes its cache and its data.
std::string MakeFolder(const char* variable)
{
    char pattern[] = "/tmp/tarvo-webstore-XXXXXX";
    const std::string folder = mkdtemp(pattern);
    setenv(variable, folder.c_str(), 1);
    return folder;
}
const std::string kCacheHome = MakeFolder("XDG_CACHE_HOME");
const std::string kDataHome = MakeFolder("XDG_DATA_HOME");

constexpr char kSecret[] = "5f4dcc3b5aa765d61d8327deb882cf99";

class NoEvents : public platform::ui::WebViewEvents {
public:
    std::vector<std::string> complete;
    void OnBeforeNavigate(const std::string&) override {}
    void OnDocumentComplete(const std::string& address) override { complete.push_back(address); }
    void OnNavigateError(const std::string&, int) override {}
    bool OnNewWindow(const std::string&) override { return true; }
    void OnDownloadBegin() override {}
    void OnDownloadComplete() override {}
};

// A web process that starts on a busy machine may take most of a minute.
bool Pump(const std::function<bool()>& pred, std::chrono::seconds bound = std::chrono::seconds(60))
{
    const auto deadline = std::chrono::steady_clock::now() + tarvo_test::Scaled(bound);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        g_usleep(2000);
    }
    return true;
}

// True once the page server was asked for path.
bool Asked(PageServer& server, const std::string& path)
{
    const std::vector<std::string> requests = server.Requests();
    return std::find(requests.begin(), requests.end(), path) != requests.end();
}

// Every file below folder, with a mark when it holds the secret.
std::vector<std::string> FilesBelow(const std::string& folder)
{
    std::vector<std::string> found;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file())
            continue;
        std::ifstream in(it->path(), std::ios::binary);
        std::stringstream content;
        content << in.rdbuf();
        found.push_back(it->path().string() +
                        (content.str().find(kSecret) != std::string::npos ? " (holds the key)" : ""));
    }
    return found;
}

TEST(WebStore, APageWithTheSessionKeyLeavesNothingOnDisk)
{
    setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 0);
    setenv("WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS", "1", 0);
    setenv("GDK_BACKEND", "x11", 0);
    if (!gtk_init_check(nullptr, nullptr))
        GTEST_SKIP() << "no display";
    PageServer server;
    const std::string path = std::string("/info.html?sessionKey=") + kSecret;
    server.Page(path, std::string("<html><body><script>"
                                  "document.cookie = 'k=") + kSecret + "; max-age=86400';"
                                  "localStorage.setItem('k', '" + kSecret + "');"
                                  "document.title = 'stored';"
                                  "</script>page</body></html>");
    GtkWidget* top = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    NoEvents events;
    {
        platform::ui::WebView view(events);
        gtk_container_add(GTK_CONTAINER(top), view.Widget());
        gtk_widget_show_all(top);
        view.Navigate(server.Url(path));
        ASSERT_TRUE(Pump([&] { return !events.complete.empty(); }));
        ASSERT_TRUE(Pump([&] {
            view.RunScript("fetch('/report?' + document.title)");
            return Pump([&] { return Asked(server, "/report?stored"); }, std::chrono::seconds(1));
        }));
        // The second view of the run shares the first one's cookies.
        NoEvents moreEvents;
        platform::ui::WebView second(moreEvents);
        server.Page("/cookie.html", "<html><body><script>"
                                    "fetch('/cookie?' + document.cookie);</script></body></html>");
        second.Navigate(server.Url("/cookie.html"));
        ASSERT_TRUE(Pump([&] { return Asked(server, std::string("/cookie?k=") + kSecret); }));
    }
    gtk_widget_destroy(top);
    // What a browser writes, it writes within a moment of the load.
    Pump([] { return false; }, std::chrono::seconds(2));
    // The browser's own folders (named after the program it runs in, the web
    // view host) stay empty, and no file anywhere holds the key (the
    // toolkit's settings and shader cache may live beside them).
    const std::string program = "tarvo-webview";
    EXPECT_EQ(FilesBelow(kCacheHome + "/" + program), std::vector<std::string>{});
    EXPECT_EQ(FilesBelow(kDataHome + "/" + program), std::vector<std::string>{});
    for (const std::string& folder : {kCacheHome, kDataHome})
        for (const std::string& file : FilesBelow(folder))
            EXPECT_EQ(file.find("(holds the key)"), std::string::npos) << file;
    std::filesystem::remove_all(kCacheHome);
    std::filesystem::remove_all(kDataHome);
}

} // namespace
