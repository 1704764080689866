/*
 * Sets up each given web view: no context menu, and a style sheet hiding page overflow.
 */
#include "ui/framework/ZQControlSite.h"

#include "platform/ui/WebView.h"

const char* ZQControlSite::NoScrollBarsStyle() { return "html, body { overflow: hidden !important; }"; }

void ZQControlSite::Attach(platform::ui::WebView& browser) {
    browser.BlockContextMenu();
    browser.AddStyleSheet(NoScrollBarsStyle());
}
