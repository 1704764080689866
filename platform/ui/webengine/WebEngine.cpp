// The web engine behind platform/ui/WebView.h, over WebKitGTK 4.1: part of
// the web view host (WebHostMain.cpp), a program of its own.

#include <webkit2/webkit2.h>

#include "platform/ui/WebEngine_internal.h"

namespace platform::ui::webengine {
namespace {

// One store for every view of the program, kept in memory only: the operator's
// pages carry the session key in their addresses, so no cache, cookie, local
// storage or history of them may reach the disk. A page's cookies live as
// long as the program runs.
WebKitWebContext* SharedContext() {
    static WebKitWebContext* context = webkit_web_context_new_ephemeral();
    return context;
}

// Opens a window of its own for a page whose new-window request nobody handled.
GtkWidget* OpenOwnWindow(WebKitWebView* related) {
    GtkWidget* view = webkit_web_view_new_with_related_view(related);
    g_signal_connect(view, "ready-to-show", G_CALLBACK(+[](WebKitWebView* v, gpointer) {
                         GtkWidget* top = gtk_window_new(GTK_WINDOW_TOPLEVEL);
                         gtk_window_set_default_size(GTK_WINDOW(top), 800, 600);
                         gtk_container_add(GTK_CONTAINER(top), GTK_WIDGET(v));
                         gtk_widget_show_all(top);
                     }),
                     nullptr);
    g_signal_connect(view, "close", G_CALLBACK(+[](WebKitWebView* v, gpointer) {
                         gtk_widget_destroy(gtk_widget_get_toplevel(GTK_WIDGET(v)));
                     }),
                     nullptr);
    return view;
}

// A picture that fails to load would show the engine's broken-picture sign;
// it shows nothing instead (the operator's pages lay out around it all the
// same). Errors are caught as they happen, and once the document is
// complete for pictures that failed before the listener ran.
constexpr const char* kHideBrokenPictures = R"js(
(function () {
  function hide(img) { img.style.setProperty('visibility', 'hidden', 'important'); }
  function broken(img) { return img.complete && img.naturalWidth === 0; }
  document.addEventListener('error', function (e) {
    if (e.target && e.target.tagName === 'IMG') hide(e.target);
  }, true);
  function sweep() { Array.prototype.forEach.call(document.images, function (img) { if (broken(img)) hide(img); }); }
  document.addEventListener('DOMContentLoaded', sweep);
  window.addEventListener('load', sweep);
})();
)js";

gboolean NoContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer) { return TRUE; }

class WebKitView final : public View {
public:
    explicit WebKitView(Listener& listener) : m_listener(listener) {
        m_view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_context(SharedContext()));
        g_object_ref_sink(m_view);
        WebKitSettings* settings = webkit_web_view_get_settings(m_view);
        webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
        webkit_settings_set_enable_developer_extras(settings, FALSE);
        webkit_settings_set_javascript_can_open_windows_automatically(settings, TRUE);
        WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(m_view);
        WebKitUserScript* script =
            webkit_user_script_new(kHideBrokenPictures, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        webkit_user_content_manager_add_script(content, script);
        webkit_user_script_unref(script);

        g_signal_connect(m_view, "decide-policy", G_CALLBACK(&WebKitView::OnDecidePolicy), this);
        g_signal_connect(m_view, "create", G_CALLBACK(&WebKitView::OnCreate), this);
        g_signal_connect(m_view, "load-changed", G_CALLBACK(&WebKitView::OnLoadChanged), this);
        g_signal_connect(m_view, "load-failed", G_CALLBACK(&WebKitView::OnLoadFailed), this);
    }

    ~WebKitView() override {
        g_signal_handlers_disconnect_by_data(m_view, this);
        webkit_web_view_stop_loading(m_view);
        gtk_widget_destroy(GTK_WIDGET(m_view));
        g_object_unref(m_view);
    }

    GtkWidget* Widget() const override { return GTK_WIDGET(m_view); }
    void Load(const char* uri) override { webkit_web_view_load_uri(m_view, uri); }
    const char* Uri() const override { return webkit_web_view_get_uri(m_view); }
    void RunScript(const char* script) override {
        webkit_web_view_evaluate_javascript(m_view, script, -1, nullptr, nullptr, nullptr, nullptr, nullptr);
    }
    void BlockContextMenu() override { g_signal_connect(m_view, "context-menu", G_CALLBACK(NoContextMenu), nullptr); }
    void AddStyleSheet(const char* css) override {
        WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(m_view);
        WebKitUserStyleSheet* sheet = webkit_user_style_sheet_new(css, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                                  WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
        webkit_user_content_manager_add_style_sheet(content, sheet);
        webkit_user_style_sheet_unref(sheet);
    }

private:
    static gboolean OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer selfPtr) {
        auto* self = static_cast<WebKitView*>(selfPtr);
        if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
            type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
            return FALSE;
        }
        WebKitNavigationAction* action =
            webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        // Shift+click on a link would open a new browser window: it does nothing.
        const unsigned mods = webkit_navigation_action_get_modifiers(action) &
                              (GDK_SHIFT_MASK | GDK_CONTROL_MASK | GDK_MOD1_MASK);
        if (webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED &&
            mods == GDK_SHIFT_MASK && webkit_navigation_action_get_mouse_button(action) <= 1) {
            webkit_policy_decision_ignore(decision);
            return TRUE;
        }
        if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && !webkit_navigation_action_is_redirect(action)) {
            WebKitURIRequest* request = webkit_navigation_action_get_request(action);
            self->m_listener.BeforeNavigate(webkit_uri_request_get_uri(request));
        }
        return FALSE;  // WebKit's default: go ahead (a new-window action then reaches "create")
    }

    static GtkWidget* OnCreate(WebKitWebView* view, WebKitNavigationAction* action, gpointer selfPtr) {
        auto* self = static_cast<WebKitView*>(selfPtr);
        WebKitURIRequest* request = webkit_navigation_action_get_request(action);
        const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
        if (self->m_listener.NewWindow(uri)) return nullptr;
        return OpenOwnWindow(view);
    }

    static void OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer selfPtr) {
        auto* self = static_cast<WebKitView*>(selfPtr);
        switch (event) {
            case WEBKIT_LOAD_STARTED:
                self->m_failed = false;
                self->m_listener.DownloadBegin();
                break;
            case WEBKIT_LOAD_COMMITTED: {
                // The browser control reported HTTP error answers as navigation errors.
                WebKitWebResource* main = webkit_web_view_get_main_resource(view);
                WebKitURIResponse* response = main ? webkit_web_resource_get_response(main) : nullptr;
                const unsigned status = response ? webkit_uri_response_get_status_code(response) : 0;
                if (status >= 400 && !self->m_failed) {
                    self->m_failed = true;
                    self->m_listener.NavigateError(webkit_web_view_get_uri(view), static_cast<int>(status));
                }
                break;
            }
            case WEBKIT_LOAD_FINISHED:
                self->m_listener.DownloadComplete();
                self->m_listener.DocumentComplete(webkit_web_view_get_uri(view));
                break;
            default:
                break;
        }
    }

    static gboolean OnLoadFailed(WebKitWebView*, WebKitLoadEvent, const char* uri, GError* error, gpointer selfPtr) {
        auto* self = static_cast<WebKitView*>(selfPtr);
        const bool cancelled =
            error && ((error->domain == WEBKIT_NETWORK_ERROR && error->code == WEBKIT_NETWORK_ERROR_CANCELLED) ||
                      (error->domain == WEBKIT_POLICY_ERROR &&
                       error->code == WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE));
        if (!cancelled && !self->m_failed) {
            self->m_failed = true;
            self->m_listener.NavigateError(uri, 0);
        }
        return TRUE;  // no error page
    }

    Listener& m_listener;
    WebKitWebView* m_view = nullptr;  // owned reference (ref-sunk)
    bool m_failed = false;            // the current load has reported its failure
};

}  // namespace
}  // namespace platform::ui::webengine

platform::ui::webengine::View* platform::ui::webengine::MakeView(Listener& listener) {
    return new WebKitView(listener);
}
