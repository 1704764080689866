// Tray icon by login state:
//   "normal"   tip "{name} 未登录"  icon 129            blink timer stopped
//   "logining" tip "{name} 登录中"  icon 129 / 130 in turn, one per tick (800 ms)
//   "loginOK"  tip the account     icon 130            blink timer stopped
#include "ui/main/window/MainTray.h"

#include "app/ZQValue.h"
#include "app/zqresource.h"
#include "platform/ui/NativeWindow.h"
#include "platform/ui/Timers.h"
#include "ui/main/window/MainMenus.h"

namespace {

// The icon picture: an "ICON" resource, else a "PNG" one of the same id.
std::string IconBytes(int id)
{
    const unsigned char* data = nullptr;
    size_t size = 0;
    if (FindResource("ICON", id, &data, &size) || FindResource("PNG", id, &data, &size))
        return std::string(reinterpret_cast<const char*>(data), size);
    return {};
}

} // namespace

MainTray::~MainTray()
{
    Remove();
}

void MainTray::SetIcon(int resourceId)
{
    // A picture that is not there leaves the previous one (the tray keeps
    // what it has when given no bytes).
    m_data.iconId = resourceId;
    m_data.iconBytes = IconBytes(resourceId);
}

bool MainTray::Add(HWND owner)
{
    if (m_added)
        Remove();
    m_data = {};
    m_data.hWnd = owner;
    m_data.uID = kIconId;
    m_data.uCallbackMessage = WM_TRAY_NOTIFY;
    m_data.tip = gValue.mSoftwareName;
    SetIcon(kIconSignedOut);
    m_added = Shell_NotifyIcon(platform::ui::NIM_ADD, m_data) != 0;
    if (m_added)
        Update();
    return m_added;
}

void MainTray::Update()
{
    const std::string& state = gValue.mLoginState;
    if (state == "logining") {
        m_data.tip = gValue.mSoftwareName + " 登录中";
        SetIcon(m_data.iconId == kIconSignedOut ? kIconSignedIn : kIconSignedOut);
        if (m_data.hWnd)
            ::SetTimer(m_data.hWnd, kBlinkTimer, kBlinkMs);
    } else {
        if (m_data.hWnd)
            ::KillTimer(m_data.hWnd, kBlinkTimer);
        if (state == "loginOK") {
            m_data.tip = gValue.GetAccount();
            SetIcon(kIconSignedIn);
        } else {
            m_data.tip = gValue.mSoftwareName + " 未登录";
            SetIcon(kIconSignedOut);
        }
    }
    if (m_added)
        Shell_NotifyIcon(platform::ui::NIM_MODIFY, m_data);
}

void MainTray::Remove()
{
    if (!m_added)
        return;
    Shell_NotifyIcon(platform::ui::NIM_DELETE, m_data);
    m_added = false;
}

void MainTray::OnNotify(WPARAM iconId, LPARAM mouseMessage)
{
    if (iconId != kIconId)
        return;
    if (mouseMessage == WM_LBUTTONDOWN) {
        // Showing the main window brings the tip bar back with it when it was
        // visible (the main window's WM_SHOWWINDOW remembers that).
        PerformTrayCommand(kTrayOpenMain);
    } else if (mouseMessage == WM_RBUTTONUP) {
        ShowTrayMenu(m_data.hWnd);
    }
}
