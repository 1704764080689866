// Modal loops. Stands in for the modal loop inside MFC's CDialog::DoModal and
// CWnd::RunModalLoop, and for PostQuitMessage.
//
// A modal loop runs the GLib main loop of the UI thread until the window's
// loop is ended, the window is destroyed, or a quit is posted. Only the
// window's owner is disabled meanwhile; posts, sends, timers (and the
// toolkit's own events) keep flowing, also in loops nested inside handlers.
// An inner loop must end before the outer one can return, as on Windows.
#pragma once

#include "platform/ui/Messages.h"

#include <functional>

namespace platform::ui {

// UI thread only. Returns the code given to EndModalLoop (IDOK, IDCANCEL,
// IDYES, IDNO or the program's own), or -1 when the window was destroyed
// first, a quit was posted, or hwnd is not a window.
int RunModalLoop(HWND hwnd);

// Ends the window's modal loop with the code. Called before the loop starts
// (from the window's set-up), the loop returns at once. Any thread.
BOOL EndModalLoop(HWND hwnd, int result);

// Runs the UI thread's loop until PostQuitMessage; returns its exit code.
int RunMessageLoop();

// How many modal loops run now (nested ones each counted). UI thread only.
int ModalLoopDepth();

// Runs fn as the outermost modal loop running now returns, or at once when
// none runs. The handler that opened that loop is still on the stack when fn
// runs: what must wait until it has returned (destroying its window) posts
// from fn. UI thread only.
void AfterModalLoops(std::function<void()> fn);

}  // namespace platform::ui

// Ends every modal loop and RunMessageLoop with the exit code. Any thread.
void PostQuitMessage(int exitCode);
