/*
 * Each lookup narrows the one before: the host's window, then only once it has a native handle,
 * then only while it is also visible.
 */
#include "ui/host/MainWindowHost.h"

#include "platform/ui/CWnd.h"

MainWindowHost* gMainHost = nullptr;

CWnd* MainWindow()
{
    return gMainHost != nullptr ? &gMainHost->HostWindow() : nullptr;
}

CWnd* CreatedMainWindow()
{
    CWnd* wnd = MainWindow();
    return wnd != nullptr && wnd->m_hWnd != nullptr ? wnd : nullptr;
}

CWnd* VisibleMainWindow()
{
    CWnd* wnd = CreatedMainWindow();
    return wnd != nullptr && wnd->IsWindowVisible() ? wnd : nullptr;
}
