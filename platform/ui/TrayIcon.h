// The notification-area icon. Stands in for Shell_NotifyIcon (NIM_ADD,
// NIM_MODIFY, NIM_DELETE) over GtkStatusIcon.
//
// Mouse input on the icon reaches the owner window as the icon's callback
// message, posted with wParam the icon id and lParam the mouse message
// (WM_LBUTTONDOWN 513, WM_RBUTTONUP 517, ...), as the shell sends it.
//
// The icons live in a backend: the GTK one by default, FakeTray in tests
// (no display needed), which keeps what was asked for and can be clicked.
// UI thread only.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>

#include "platform/ui/WinTypes.h"

namespace platform::ui {

inline constexpr DWORD NIM_ADD = 0x0;
inline constexpr DWORD NIM_MODIFY = 0x1;
inline constexpr DWORD NIM_DELETE = 0x2;

// The notify-icon record. Only what the program fills is kept.
struct NotifyIconData {
    HWND hWnd = nullptr;        // owner: receives the callback message
    UINT uID = 0;               // the icon's id, echoed in wParam
    UINT uCallbackMessage = 0;  // message posted on mouse input (WM_TRAY_NOTIFY)
    int iconId = 0;             // resource id of the icon (for logs and fakes)
    std::string iconBytes;      // the icon picture, any format gdk-pixbuf reads; empty keeps the current one
    std::string tip;            // GBK: tooltip text
};

class TrayBackend {
public:
    virtual ~TrayBackend() = default;
    virtual bool Add(const NotifyIconData& data) = 0;
    virtual bool Modify(const NotifyIconData& data) = 0;
    virtual bool Delete(HWND owner, UINT id) = 0;
};

// Replaces the backend (nullptr restores the GTK one); icons of the old
// backend are dropped with it.
void SetTrayBackend(std::unique_ptr<TrayBackend> backend);

// A test backend: records the icons and lets a test click them.
class FakeTray : public TrayBackend {
public:
    struct Icon {
        NotifyIconData data;
        int changes = 0;  // NIM_MODIFY calls since NIM_ADD
    };
    bool Add(const NotifyIconData& data) override;
    bool Modify(const NotifyIconData& data) override;
    bool Delete(HWND owner, UINT id) override;
    // The icon, or nullptr when it is not in the tray.
    const Icon* Find(HWND owner, UINT id) const;
    // Posts the icon's callback message with the mouse message, as a click would.
    bool Click(HWND owner, UINT id, UINT mouseMessage) const;

private:
    std::map<std::pair<HWND, UINT>, Icon> m_icons;
};

// The GtkStatusIcon of an icon of the GTK backend, or nullptr (tests under Xvfb).
void* NativeTrayIconForTesting(HWND owner, UINT id);

}  // namespace platform::ui

// NIM_ADD, NIM_MODIFY or NIM_DELETE. Non-zero on success; adding an icon that
// exists, or changing or removing one that does not, fails.
BOOL Shell_NotifyIcon(DWORD message, const platform::ui::NotifyIconData& data);
