// What pages and pop-ups may ask of the main window: show a page, perform a
// page action, open a pop-up or a bubble, sign in and out, quit, and the
// window itself to own and place pop-ups over.
//
// The main window (ui/main, UIMain) implements it and registers itself while
// it lives; pages and pop-ups know only this interface, so they never depend
// on the main window's folder. Their tests stand a recording host in. UI
// thread only.
#pragma once

class CWnd;
struct TPushMsg;

class MainWindowHost {
public:
    virtual void ShowScene(int id) = 0;
    virtual void OpenPage(int action) = 0;
    virtual void OpenDialog(const char* className) = 0;
    virtual void OpenUIBubble(const TPushMsg& msg) = 0;
    virtual void LoginStart() = 0;
    virtual void LoginCancel() = 0;
    virtual void StartDownloadContact() = 0;
    virtual void QueryBalance() = 0;
    // Signs out; non-zero when the user keeps the call going instead.
    virtual int Logout(bool toLogin) = 0;
    virtual void Quit() = 0;
    virtual void UpdateTrayIcon() = 0;
    // The main window itself: the owner of pop-ups, and what they centre on.
    virtual CWnd& HostWindow() = 0;

protected:
    ~MainWindowHost() = default;
};

// The main window while it exists, or null.
extern MainWindowHost* gMainHost;

// The main window's own window object while it exists (created or not), or null.
CWnd* MainWindow();
// The main window when it is created, or null.
CWnd* CreatedMainWindow();
// The main window when it is created and shown on the screen, or null.
CWnd* VisibleMainWindow();
