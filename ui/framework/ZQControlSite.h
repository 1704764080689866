// The browser's control site: what the program, as the browser's host,
// answers when the browser asks. Applied to every browser a UIWeb makes:
// - no context menu (WebKit's "context-menu" is answered as handled);
// - no scroll bars (a user style sheet hides the top page's overflow);
// - no script-error prompts: WebKit shows none, scripts keep running;
// - no external object for the page's scripts: nothing is injected.
// Shift+click on a link is swallowed by the browser wrapper itself (WebView.h).
#pragma once

namespace platform::ui {
class WebView;
}

class ZQControlSite {
public:
    static void Attach(platform::ui::WebView& browser);
    // The style sheet behind "no scroll bars".
    static const char* NoScrollBarsStyle();
};
