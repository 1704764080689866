#include "platform/ui/WebView.h"

#include <dlfcn.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/Process.h"
#include "platform/Text.h"
#include "platform/ui/WebEngine_internal.h"

namespace platform::ui {
namespace {

std::string ToGbk(const char* utf8) { return utf8 ? platform::Utf8ToGbk(utf8) : std::string(); }

// The engine module: beside the program, else where the build put it.
webengine::MakeViewFn LoadEngine() {
    static const webengine::MakeViewFn make = [] {
        std::vector<std::string> candidates;
        char exe[PATH_MAX];
        const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
        if (n > 0) {
            std::string folder(exe, static_cast<size_t>(n));
            folder.resize(folder.rfind('/') + 1);
            candidates.push_back(folder + webengine::kModuleFile);
        }
#ifdef TARVO_WEBENGINE_MODULE
        candidates.push_back(TARVO_WEBENGINE_MODULE);
#endif
        for (const std::string& path : candidates) {
            if (access(path.c_str(), R_OK) != 0) continue;
            void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (module == nullptr) {
                std::fprintf(stderr, "web engine %s: %s\n", path.c_str(), dlerror());
                continue;
            }
            if (auto fn = reinterpret_cast<webengine::MakeViewFn>(dlsym(module, webengine::kMakeView))) return fn;
        }
        std::fprintf(stderr, "no web engine module (%s): web views stay empty\n", webengine::kModuleFile);
        return static_cast<webengine::MakeViewFn>(nullptr);
    }();
    return make;
}

}  // namespace

// The engine's events, with addresses in GBK.
class WebView::Bridge final : public webengine::Listener {
public:
    explicit Bridge(WebViewEvents& events) : m_events(events) {}
    void BeforeNavigate(const char* uri) override { m_events.OnBeforeNavigate(ToGbk(uri)); }
    void DocumentComplete(const char* uri) override { m_events.OnDocumentComplete(ToGbk(uri)); }
    void NavigateError(const char* uri, int status) override { m_events.OnNavigateError(ToGbk(uri), status); }
    bool NewWindow(const char* uri) override { return m_events.OnNewWindow(ToGbk(uri)); }
    void DownloadBegin() override { m_events.OnDownloadBegin(); }
    void DownloadComplete() override { m_events.OnDownloadComplete(); }

private:
    WebViewEvents& m_events;
};

WebView::WebView(WebViewEvents& events) : m_bridge(std::make_unique<Bridge>(events)) {
    if (const webengine::MakeViewFn make = LoadEngine()) m_view.reset(make(*m_bridge));
    if (!m_view) {
        // Without the engine the view is an empty area of the same place.
        m_empty = gtk_fixed_new();
        g_object_ref_sink(m_empty);
    }
}

WebView::~WebView() {
    m_view.reset();
    if (m_empty) {
        gtk_widget_destroy(m_empty);
        g_object_unref(m_empty);
    }
}

GtkWidget* WebView::Widget() const { return m_view ? m_view->Widget() : m_empty; }

void WebView::Navigate(const std::string& address) {
    const std::string utf8 = address.empty() ? std::string("about:blank") : platform::GbkToUtf8(address);
    if (m_view) m_view->Load(utf8.c_str());
}

std::string WebView::Address() const { return m_view ? ToGbk(m_view->Uri()) : std::string(); }

void WebView::RunScript(const std::string& script_utf8) {
    if (m_view) m_view->RunScript(script_utf8.c_str());
}

void WebView::BlockContextMenu() {
    if (m_view) m_view->BlockContextMenu();
}

void WebView::AddStyleSheet(const std::string& css_utf8) {
    if (m_view) m_view->AddStyleSheet(css_utf8.c_str());
}

bool IsBrowserAddress(std::string_view address) {
    auto startsNoCase = [&](std::string_view prefix) {
        if (address.size() < prefix.size()) return false;
        for (size_t i = 0; i < prefix.size(); ++i) {
            char c = address[i];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            if (c != prefix[i]) return false;
        }
        return true;
    };
    return (startsNoCase("http://") && address.size() > 7) || (startsNoCase("https://") && address.size() > 8);
}

int OpenInDesktopBrowser(const std::string& address) {
    if (!IsBrowserAddress(address)) return EINVAL;
    // A control character could end the address early in the browser's eyes.
    for (unsigned char c : address) {
        if (c < 0x20 || c == 0x7F) return EINVAL;
    }
    return platform::StartProcessHidden("/usr/bin/xdg-open", {address});
}

}  // namespace platform::ui
