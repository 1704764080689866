// The main window's icon in the notification area: its tip and picture follow
// the login state (blinking while signing in), a left click brings the main
// window back, a right click opens the tray menu (MainMenus.h).
//
// The main window owns one MainTray and calls it:
//   OnInitDialog       -> Add(m_hWnd)
//   UpdateTrayIcon()   -> Update()
//   WM_TIMER 106       -> Update()            (the blink)
//   WM_TRAY_NOTIFY     -> OnNotify(wParam, lParam)
//   Quit               -> Remove()
// UI thread only.
#pragma once

#include "app/zqresource.h"
#include "platform/ui/TrayIcon.h"

class MainTray {
public:
    static constexpr UINT kIconId = 10005;       // the icon's id, echoed in WM_TRAY_NOTIFY's wParam
    static constexpr int kIconSignedOut = 129;   // icon resource while signed out
    static constexpr int kIconSignedIn = kProgramIconId; // icon resource while signed in: the program's icon
    static constexpr UINT_PTR kBlinkTimer = 106; // main-window timer of the blink
    static constexpr UINT kBlinkMs = 800;        // ms between the two pictures while signing in

    MainTray() = default;
    ~MainTray();
    MainTray(const MainTray&) = delete;
    MainTray& operator=(const MainTray&) = delete;

    // Puts the icon in the tray for the owner window, showing the current state.
    bool Add(HWND owner);
    // Tip and picture from the login state; starts or stops the blink timer.
    void Update();
    // Takes the icon out of the tray.
    void Remove();
    // WM_TRAY_NOTIFY: left button down restores the main window, right button
    // up shows the tray menu at the pointer.
    void OnNotify(WPARAM iconId, LPARAM mouseMessage);

    // What the icon shows now (for the owner's tests).
    const platform::ui::NotifyIconData& Data() const { return m_data; }
    bool Added() const { return m_added; }

private:
    void SetIcon(int resourceId);

    platform::ui::NotifyIconData m_data; // the record handed to the tray
    bool m_added = false;                // the icon is in the tray
};
