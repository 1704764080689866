// Where the account pages reach past their own folder: windows and pop-ups
// that other parts of the program build, and the program's pictures. Each
// seam defaults to nothing, so a page works before its neighbours are wired.
//
// Wired by whoever builds the other side:
// - MainPanelWindow: the main panel's window (SNMain), told of a new balance
//   (WM_TASK_RESULT "Balance") and of a changed account (WM_ACCOUNT_CHANGED).
// - QQBindPopup: opens the QQ sign-in web pop-up (UIBubbleTemplate) for the
//   address; when one is already open it restores that one instead.
#pragma once

#include "platform/ui/CWnd.h"
#include "platform/ui/DCTypes.h"

#include <functional>
#include <memory>
#include <string>

namespace platform {
class Image;
}

namespace account {

// The main panel's window, or nullptr (nothing is told then).
std::function<HWND()>& MainPanelWindow();

// Opens (or restores) the QQ web pop-up for the address, with parent as its
// owner. The address carries the session key: never log it.
std::function<void(CWnd* parent, const std::string& addressGbk)>& QQBindPopup();

// Where a window goes to sit in the middle of the work area: each edge
// halved on its own, truncating toward zero, as the pop-up always did.
POINT CentreInWorkArea(const RECT& window, const RECT& workArea);

// Posts WM_TASK_RESULT with a task name (carried by value) to a window.
void PostTaskResult(HWND target, const std::string& taskName, LPARAM result);

}  // namespace account
