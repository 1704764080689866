// The web pop-ups that the binding and sign-on pages open (the operator's
// sign-in pages for QQ, Sina Weibo and RenRen; the share page after a
// sign-on) are the bubble template of the pop-ups: this header is the seam
// through which whoever builds that template makes one for a page. Until a
// maker is set, pages open nothing.
#pragma once

#include "platform/ui/CWnd.h"

#include <functional>
#include <memory>
#include <string>

struct WebPopupSpec {
    std::string address;       // GBK, the page to show in the web view (at its top, offset 0)
    int width = 0;             // pixels, the page size
    int height = 0;            // pixels
    UINT templateId = 102;     // dialog template the pop-up is created from
    bool newsLayout = false;   // the template's news layout (off by default, as the template's)
    bool secondOption = true;  // show the page before it completes (the share pop-up turns it off)
};

// Creates the pop-up (empty title, closing, not hiding, on its close
// button) with parent as its parent and returns it created but hidden; the
// page sets its text, places and restores it. Null when it cannot. The
// pop-up belongs to the signed-in session (its address carries the account's
// uid and session key): the sign-out closes it.
using WebPopupMaker = std::function<std::unique_ptr<CWnd>(CWnd* parent, const WebPopupSpec& spec)>;

void SetWebPopupMaker(WebPopupMaker maker);
// The maker's pop-up, or null when no maker is set.
std::unique_ptr<CWnd> MakeWebPopup(CWnd* parent, const WebPopupSpec& spec);
