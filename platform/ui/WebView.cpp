#include "platform/ui/WebView.h"

#include <fcntl.h>
#include <gtk/gtk.h>
#include <gtk/gtkx.h>
#include <spawn.h>
#include <sys/wait.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/Paths.h"
#include "platform/Process.h"
#include "platform/Text.h"
#include "platform/ui/DesktopHandler.h"
#include "platform/ui/WebEngine_internal.h"
#include "platform/ui/WebHostChannel.h"

extern char** environ;

namespace platform::ui {
namespace {

using webhost::Frame;
using webhost::FrameType;

std::string ToGbk(const std::string& utf8) { return platform::Utf8ToGbk(utf8); }

// The host's program: beside the program, else where the build put it.
// Empty when there is none (then views stay empty areas).
const std::string& HostProgram() {
    static const std::string path = [] {
        std::vector<std::string> candidates;
        if (const std::filesystem::path folder = platform::ExecutableFolder(); !folder.empty())
            candidates.push_back((folder / webengine::kHostProgram).string());
#ifdef TARVO_WEBHOST_PROGRAM
        candidates.push_back(TARVO_WEBHOST_PROGRAM);
#endif
        for (const std::string& candidate : candidates) {
            if (access(candidate.c_str(), X_OK) == 0) return candidate;
        }
        std::fprintf(stderr, "no web view host (%s): web views stay empty\n", webengine::kHostProgram);
        return std::string();
    }();
    return path;
}

// What the host process reports for one view.
class HostedViewEvents {
public:
    virtual void OnFrame(const Frame& frame) = 0;

protected:
    ~HostedViewEvents() = default;
};

// One running host process and the views it shows. The program never waits
// on it: frames go out through the channel's queue and come back through
// the main loop.
class Host : public std::enable_shared_from_this<Host> {
public:
    // The running host, started when there is none (or the last one ended).
    // Null when it cannot be started.
    static std::shared_ptr<Host> Running() {
        std::shared_ptr<Host>& current = Current();
        if (current && current->m_channel && current->m_channel->Open()) return current;
        current.reset();
        const std::string& program = HostProgram();
        if (program.empty()) return nullptr;
        auto host = std::shared_ptr<Host>(new Host());
        if (!host->Start(program)) return nullptr;
        current = host;
        return current;
    }

    uint32_t Add(HostedViewEvents& view) {
        const uint32_t id = ++m_lastId;
        m_views[id] = &view;
        Send(Frame{FrameType::kNewView, id, {}, {}});
        return id;
    }
    void Remove(uint32_t id) {
        m_views.erase(id);
        Send(Frame{FrameType::kDestroyView, id, {}, {}});
    }
    void Send(const Frame& frame) {
        if (m_channel) m_channel->Send(frame);
    }

private:
    Host() = default;

    static std::shared_ptr<Host>& Current() {
        static std::shared_ptr<Host> current;
        return current;
    }

    bool Start(const std::string& program) {
        int fds[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
            std::fprintf(stderr, "web view host: socketpair: %s\n", std::strerror(errno));
            return false;
        }
        // dup2 onto itself would leave the close-on-exec mark on the host's end.
        if (fds[1] == webengine::kHostFd) {
            const int moved = fcntl(fds[1], F_DUPFD_CLOEXEC, webengine::kHostFd + 1);
            close(fds[1]);
            fds[1] = moved;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], webengine::kHostFd);
        // Nothing else of ours (lock files, other sockets) goes with it.
        posix_spawn_file_actions_addclosefrom_np(&actions, webengine::kHostFd + 1);
        std::string arg0 = program;
        char* argv[] = {arg0.data(), nullptr};
        pid_t pid = 0;
        const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (rc != 0) {
            std::fprintf(stderr, "web view host %s: %s\n", program.c_str(), std::strerror(rc));
            close(fds[0]);
            return false;
        }
        // Reaps the host when it ends (the source then goes by itself).
        g_child_watch_add(pid, +[](GPid child, gint, gpointer) { g_spawn_close_pid(child); }, nullptr);
        m_pid = pid;
        const std::weak_ptr<Host> weak = weak_from_this();
        m_channel = std::make_unique<webhost::Channel>(
            fds[0],
            [weak](const Frame& frame) {
                if (const std::shared_ptr<Host> self = weak.lock()) self->OnFrame(frame);
            },
            [weak] {
                if (const std::shared_ptr<Host> self = weak.lock()) self->OnClosed();
            });
        return true;
    }

    void OnFrame(const Frame& frame) {
        // A view may go (and with it the last hold on this host) in its handler.
        const std::shared_ptr<Host> keep = shared_from_this();
        const auto it = m_views.find(frame.view);
        if (it != m_views.end()) {
            it->second->OnFrame(frame);
        } else if (frame.type == FrameType::kNewWindow && !frame.numbers.empty()) {
            Send(Frame{FrameType::kNewWindowAnswer, frame.view, {frame.numbers[0], 0}, {}});
        }
    }

    void OnClosed() {
        // Its views keep their places as empty areas; a view made later starts another host.
        std::fprintf(stderr, "web view host (process %d) ended: its %zu web views stay empty\n",
                     static_cast<int>(m_pid), m_views.size());
        if (Current().get() == this) {
            const std::shared_ptr<Host> keep = shared_from_this();
            Current().reset();
        }
    }

    std::unique_ptr<webhost::Channel> m_channel;
    std::map<uint32_t, HostedViewEvents*> m_views;  // the views shown, by id
    uint32_t m_lastId = 0;
    pid_t m_pid = 0;
};

}  // namespace

// One view: a GtkSocket in the program's window, the plug of the host's view
// inside it, and the host's reports turned into the view's events (GBK).
class WebView::Bridge final : public HostedViewEvents {
public:
    explicit Bridge(WebViewEvents& events) : m_events(events) {
        m_host = Host::Running();
        if (!m_host) {
            // Without the host the view is an empty area of the same place.
            m_widget = gtk_fixed_new();
            g_object_ref_sink(m_widget);
            return;
        }
        m_widget = gtk_socket_new();
        g_object_ref_sink(m_widget);
        // The host's plug went (the host ended): the socket stays, an empty area.
        g_signal_connect(m_widget, "plug-removed", G_CALLBACK(+[](GtkSocket*, gpointer) -> gboolean { return TRUE; }),
                         nullptr);
        g_signal_connect(m_widget, "key-press-event", G_CALLBACK(&Bridge::KeepEscapeFromPlug), nullptr);
        m_id = m_host->Add(*this);
    }

    ~Bridge() {
        if (m_host) m_host->Remove(m_id);
        g_signal_handlers_disconnect_by_data(m_widget, this);
        gtk_widget_destroy(m_widget);
        g_object_unref(m_widget);
    }

    GtkWidget* Widget() const { return m_widget; }
    const std::string& Uri() const { return m_uri; }

    void Load(std::string utf8) {
        if (!m_host) return;
        m_uri = utf8;  // the address as the engine reports it at once
        Send(FrameType::kLoad, std::move(utf8));
    }
    void Send(FrameType type, std::string text) {
        if (m_host) m_host->Send(Frame{type, m_id, {}, {std::move(text)}});
    }
    void Send(FrameType type) {
        if (m_host) m_host->Send(Frame{type, m_id, {}, {}});
    }

    void OnFrame(const Frame& frame) override {
        const std::string text = frame.texts.empty() ? std::string() : frame.texts[0];
        const int64_t number = frame.numbers.empty() ? 0 : frame.numbers[0];
        switch (frame.type) {
            case FrameType::kPlugId:
                Embed(static_cast<Window>(number));
                break;
            case FrameType::kUriChanged:
                m_uri = text;
                break;
            case FrameType::kBeforeNavigate:
                m_events.OnBeforeNavigate(ToGbk(text));
                break;
            case FrameType::kDocumentComplete:
                m_events.OnDocumentComplete(ToGbk(text));
                break;
            case FrameType::kNavigateError:
                m_events.OnNavigateError(ToGbk(text), static_cast<int>(number));
                break;
            case FrameType::kDownloadBegin:
                m_events.OnDownloadBegin();
                break;
            case FrameType::kDownloadComplete:
                m_events.OnDownloadComplete();
                break;
            case FrameType::kEscape:
                EscapeInWindow();
                break;
            case FrameType::kNewWindow: {
                // The handler may destroy this view: the answer goes through the host.
                const std::shared_ptr<Host> host = m_host;
                const uint32_t id = m_id;
                const bool handled = m_events.OnNewWindow(ToGbk(text));
                host->Send(Frame{FrameType::kNewWindowAnswer, id, {number, handled ? 1 : 0}, {}});
                break;
            }
            default:
                break;
        }
    }

private:
    // Escape pressed inside the page is Escape in the window that shows it,
    // as anywhere else in that window (a dialog closes on it).
    void EscapeInWindow() {
        GtkWidget* top = gtk_widget_get_toplevel(m_widget);
        GdkWindow* window = gtk_widget_is_toplevel(top) ? gtk_widget_get_window(top) : nullptr;
        if (window == nullptr) return;
        GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
        event->key.window = GDK_WINDOW(g_object_ref(window));
        event->key.send_event = TRUE;
        event->key.time = GDK_CURRENT_TIME;
        event->key.keyval = GDK_KEY_Escape;
        event->key.hardware_keycode = 9;
        if (GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(window)))
            gdk_event_set_device(event, gdk_seat_get_keyboard(seat));
        // The window hands a key it does not take to the widget holding its
        // focus: when that is this view's socket, the socket would pass the
        // Escape back into the page, whose plug reports it again, without end.
        s_escapeFromPage = true;
        gtk_widget_event(top, event);
        s_escapeFromPage = false;  // this view may be gone by now
        gdk_event_free(event);
    }
    static gboolean KeepEscapeFromPlug(GtkWidget* socket, GdkEventKey*, gpointer) {
        if (s_escapeFromPage) g_signal_stop_emission_by_name(socket, "key-press-event");
        return FALSE;
    }
    static inline bool s_escapeFromPage = false;  // the window is being told of a page's Escape

    // The plug goes into the socket once the socket has a window of its own.
    void Embed(Window plug) {
        m_plug = plug;
        if (gtk_widget_get_realized(m_widget)) {
            gtk_socket_add_id(GTK_SOCKET(m_widget), m_plug);
            return;
        }
        if (m_realizeHandler == 0) {
            m_realizeHandler = g_signal_connect(m_widget, "realize", G_CALLBACK(&Bridge::OnRealize), this);
        }
    }
    static void OnRealize(GtkWidget* widget, gpointer selfPtr) {
        auto* self = static_cast<Bridge*>(selfPtr);
        g_signal_handler_disconnect(widget, self->m_realizeHandler);
        self->m_realizeHandler = 0;
        gtk_socket_add_id(GTK_SOCKET(widget), self->m_plug);
    }

    WebViewEvents& m_events;
    std::shared_ptr<Host> m_host;  // null without the host program
    uint32_t m_id = 0;             // the view's id with its host
    GtkWidget* m_widget = nullptr; // owned reference: the socket, or an empty area
    Window m_plug = 0;             // the X window of the host's plug
    gulong m_realizeHandler = 0;   // set while the plug waits for the socket's window
    std::string m_uri;             // UTF-8: the address the host last reported, or last loaded
};

WebView::WebView(WebViewEvents& events) : m_bridge(std::make_unique<Bridge>(events)) {}

WebView::~WebView() = default;

GtkWidget* WebView::Widget() const { return m_bridge->Widget(); }

void WebView::Navigate(const std::string& address) {
    m_bridge->Load(address.empty() ? std::string("about:blank") : platform::GbkToUtf8(address));
}

std::string WebView::Address() const { return ToGbk(m_bridge->Uri()); }

void WebView::RunScript(const std::string& script_utf8) { m_bridge->Send(FrameType::kRunScript, script_utf8); }

void WebView::BlockContextMenu() { m_bridge->Send(FrameType::kBlockContextMenu); }

void WebView::AddStyleSheet(const std::string& css_utf8) { m_bridge->Send(FrameType::kAddStyleSheet, css_utf8); }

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

namespace {

constexpr char kDesktopOpener[] = "/usr/bin/xdg-open";

// Starts the opener as our child in a session of its own, with nothing of
// ours open in it, and hands its end to ended on the main loop.
int StartWatchedOpener(const std::string& address, bool folder, DesktopOpenEnded ended) {
    if (access(kDesktopOpener, X_OK) != 0) return errno;
    // Known at once, where the opener would take seconds to say it.
    if (!DesktopMayOpen(address, folder)) return kNoDesktopHandler;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int fd = 0; fd < 3; ++fd) posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", O_RDWR, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
    std::string arg0 = kDesktopOpener;
    std::string arg1 = platform::GbkToUtf8(address);
    char* argv[] = {arg0.data(), arg1.data(), nullptr};
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, kDesktopOpener, &actions, &attr, argv, environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return rc;
    auto* heard = new DesktopOpenEnded(std::move(ended));
    g_child_watch_add_full(
        G_PRIORITY_DEFAULT, pid,
        +[](GPid child, gint wait_status, gpointer data) {
            g_spawn_close_pid(child);
            const int status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
            (*static_cast<DesktopOpenEnded*>(data))(status);
        },
        heard, +[](gpointer data) { delete static_cast<DesktopOpenEnded*>(data); });
    return 0;
}

}  // namespace

int OpenInDesktopBrowser(const std::string& address, DesktopOpenEnded ended) {
    if (!IsBrowserAddress(address)) return EINVAL;
    // A control character could end the address early in the browser's eyes.
    for (unsigned char c : address) {
        if (c < 0x20 || c == 0x7F) return EINVAL;
    }
    if (ended) return StartWatchedOpener(address, false, std::move(ended));
    return platform::StartProcessHidden(kDesktopOpener, {address});
}

int OpenFolderOnDesktop(const std::string& folder, DesktopOpenEnded ended) {
    // Absolute: the opener would take a name starting with '-' for an option.
    if (folder.empty() || folder[0] != '/') return EINVAL;
    for (unsigned char c : folder) {
        if (c < 0x20 || c == 0x7F) return EINVAL;
    }
    if (ended) return StartWatchedOpener(folder, true, std::move(ended));
    return platform::StartProcessHidden(kDesktopOpener, {folder});
}

int OpenLinkOnDesktop(const std::string& address, DesktopOpenEnded ended) {
    // "scheme:" first, so that the opener never reads it as an option or a path.
    const size_t colon = address.find(':');
    if (colon == 0 || colon == std::string::npos || !std::isalpha(static_cast<unsigned char>(address[0])))
        return EINVAL;
    for (size_t i = 0; i < colon; ++i) {
        const unsigned char c = static_cast<unsigned char>(address[i]);
        if (!std::isalnum(c) && c != '+' && c != '.' && c != '-') return EINVAL;
    }
    for (unsigned char c : address) {
        if (c < 0x20 || c == 0x7F) return EINVAL;
    }
    if (ended) return StartWatchedOpener(address, false, std::move(ended));
    return platform::StartProcessHidden(kDesktopOpener, {address});
}

}  // namespace platform::ui
