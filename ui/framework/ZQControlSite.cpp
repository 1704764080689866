#include "ui/framework/ZQControlSite.h"

#include <webkit2/webkit2.h>

#include "platform/ui/WebView.h"

namespace {

gboolean NoContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer) {
    return TRUE;
}

}  // namespace

const char* ZQControlSite::NoScrollBarsStyle() { return "html, body { overflow: hidden !important; }"; }

void ZQControlSite::Attach(platform::ui::WebView& browser) {
    WebKitWebView* view = WEBKIT_WEB_VIEW(browser.Widget());
    g_signal_connect(view, "context-menu", G_CALLBACK(NoContextMenu), nullptr);
    WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view);
    WebKitUserStyleSheet* sheet = webkit_user_style_sheet_new(NoScrollBarsStyle(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                              WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
    webkit_user_content_manager_add_style_sheet(content, sheet);
    webkit_user_style_sheet_unref(sheet);
}
