// The web view host: the program that runs every web view of Tarvo, so that
// the engine's libraries live in this process and not in the program's
// (WebEngine_internal.h). The program starts it with its end of a socket
// pair as descriptor kHostFd; each view the program asks for is a WebKit
// view inside a GtkPlug whose window id goes back to the program, which
// embeds it. The host ends when the program's end of the socket closes
// (the program ended or crashed), so it never outlives the program.

#include <fcntl.h>
#include <gtk/gtk.h>
#include <gtk/gtkx.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <string>

#include "platform/ui/WebEngine_internal.h"
#include "platform/ui/WebHostChannel.h"

namespace platform::ui::webengine {
namespace {

using webhost::Frame;
using webhost::FrameType;

class Host;

// One view: its plug, its engine view, and the listener sending its events.
class HostedView final : public Listener {
public:
    HostedView(Host& host, uint32_t id);
    ~HostedView();
    HostedView(const HostedView&) = delete;
    HostedView& operator=(const HostedView&) = delete;

    View& Engine() { return *m_view; }

    void BeforeNavigate(const char* uri) override { Send(FrameType::kBeforeNavigate, uri); }
    void DocumentComplete(const char* uri) override { Send(FrameType::kDocumentComplete, uri); }
    void NavigateError(const char* uri, int status) override;
    bool NewWindow(const char* uri) override;
    void DownloadBegin() override { Send(FrameType::kDownloadBegin, nullptr); }
    void DownloadComplete() override { Send(FrameType::kDownloadComplete, nullptr); }

private:
    void Send(FrameType type, const char* text);
    static void OnUriChanged(GObject* view, GParamSpec*, gpointer self);

    Host& m_host;
    uint32_t m_id;
    GtkWidget* m_plug = nullptr;  // owned reference
    std::unique_ptr<View> m_view;
};

class Host {
public:
    explicit Host(int fd)
        : m_channel(fd, [this](const Frame& f) { OnFrame(f); }, [] { gtk_main_quit(); }) {}

    void Send(const Frame& frame) { m_channel.Send(frame); }

    // The program's answer to a new-window request; false (not handled) when
    // none comes in time. Frames read meanwhile are handled afterwards, in order.
    bool AskNewWindow(uint32_t view, const char* uri) {
        const int64_t number = ++m_lastRequest;
        m_channel.Send(Frame{FrameType::kNewWindow, view, {number}, {uri ? uri : ""}});
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kNewWindowAnswerMs);
        Frame frame;
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !m_channel.WaitFrame(frame, left)) return false;
            if (frame.type == FrameType::kNewWindowAnswer) {
                if (frame.numbers.size() == 2 && frame.numbers[0] == number) return frame.numbers[1] != 0;
                continue;  // the answer to a request that already gave up
            }
            m_later.push_back(frame);
            if (!m_laterSource) m_laterSource = g_idle_add(&Host::HandleLater, this);
        }
    }

private:
    static gboolean HandleLater(gpointer selfPtr) {
        auto* self = static_cast<Host*>(selfPtr);
        self->m_laterSource = 0;
        while (!self->m_later.empty()) {
            const Frame frame = self->m_later.front();
            self->m_later.pop_front();
            self->Handle(frame);
        }
        return G_SOURCE_REMOVE;
    }

    void OnFrame(const Frame& frame) {
        // Frames that arrived during a wait go first.
        if (!m_later.empty()) {
            m_later.push_back(frame);
            if (!m_laterSource) m_laterSource = g_idle_add(&Host::HandleLater, this);
            return;
        }
        Handle(frame);
    }

    void Handle(const Frame& frame) {
        const std::string text = frame.texts.empty() ? std::string() : frame.texts[0];
        if (frame.type == FrameType::kNewView) {
            if (m_views.count(frame.view) == 0) m_views[frame.view] = std::make_unique<HostedView>(*this, frame.view);
            return;
        }
        const auto it = m_views.find(frame.view);
        if (it == m_views.end()) return;
        View& view = it->second->Engine();
        switch (frame.type) {
            case FrameType::kLoad:
                view.Load(text.c_str());
                break;
            case FrameType::kRunScript:
                view.RunScript(text.c_str());
                break;
            case FrameType::kBlockContextMenu:
                view.BlockContextMenu();
                break;
            case FrameType::kAddStyleSheet:
                view.AddStyleSheet(text.c_str());
                break;
            case FrameType::kDestroyView:
                m_views.erase(it);
                break;
            default:
                break;
        }
    }

    webhost::Channel m_channel;
    std::map<uint32_t, std::unique_ptr<HostedView>> m_views;
    std::deque<Frame> m_later;  // frames read while waiting for an answer
    unsigned m_laterSource = 0;
    int64_t m_lastRequest = 0;  // number of the last new-window request
};

HostedView::HostedView(Host& host, uint32_t id) : m_host(host), m_id(id) {
    m_plug = gtk_plug_new(0);
    g_object_ref_sink(m_plug);
    m_view.reset(MakeView(*this));
    gtk_container_add(GTK_CONTAINER(m_plug), m_view->Widget());
    g_signal_connect(m_view->Widget(), "notify::uri", G_CALLBACK(&HostedView::OnUriChanged), this);
    // The keyboard inside the page is the plug's: the program's window never
    // hears of Escape there unless it is told. The page gets the key first;
    // the engine hands a key the page left alone to the plug once more, and
    // only then (after the plug's own handling) is the window told, once.
    g_signal_connect_after(m_plug, "key-press-event", G_CALLBACK(+[](GtkWidget*, GdkEventKey* e, gpointer selfPtr) -> gboolean {
                         if (e->keyval == GDK_KEY_Escape) static_cast<HostedView*>(selfPtr)->Send(FrameType::kEscape, nullptr);
                         return FALSE;
                     }),
                     this);
    gtk_widget_show_all(m_plug);
    m_host.Send(Frame{FrameType::kPlugId, m_id, {static_cast<int64_t>(gtk_plug_get_id(GTK_PLUG(m_plug)))}, {}});
}

HostedView::~HostedView() {
    g_signal_handlers_disconnect_by_data(m_view->Widget(), this);
    m_view.reset();
    gtk_widget_destroy(m_plug);
    g_object_unref(m_plug);
}

void HostedView::Send(FrameType type, const char* text) {
    Frame frame{type, m_id, {}, {}};
    if (text) frame.texts.emplace_back(text);
    m_host.Send(frame);
}

void HostedView::NavigateError(const char* uri, int status) {
    m_host.Send(Frame{FrameType::kNavigateError, m_id, {status}, {uri ? uri : ""}});
}

bool HostedView::NewWindow(const char* uri) { return m_host.AskNewWindow(m_id, uri); }

void HostedView::OnUriChanged(GObject* view, GParamSpec*, gpointer selfPtr) {
    auto* self = static_cast<HostedView*>(selfPtr);
    const char* uri = webkit_web_view_get_uri(WEBKIT_WEB_VIEW(view));
    self->Send(FrameType::kUriChanged, uri ? uri : "");
}

}  // namespace
}  // namespace platform::ui::webengine

int main(int argc, char** argv) {
    using namespace platform::ui::webengine;
    // The engine's own processes must not hold the program's socket open.
    if (fcntl(kHostFd, F_SETFD, FD_CLOEXEC) != 0) {
        std::fprintf(stderr, "%s: started without its socket (descriptor %d)\n", kHostProgram, kHostFd);
        return 2;
    }
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "%s: no display\n", kHostProgram);
        return 1;
    }
    {
        Host host(kHostFd);
        gtk_main();
    }
    return 0;
}
