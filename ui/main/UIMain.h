// The program's one top-level window and its main loop. It owns every page and
// pop-up, shows one page at a time (ShowScene), performs page actions
// (OpenPage), opens its pop-ups by class name (OpenDialog), runs sign-in and
// sign-out, and hands the phone layer's events to the dial pad.
//
// Pages and pop-ups reach it only through gUIMain. The operations they call
// are virtual so that a page's tests can stand a recording main window in.
//
// Pages are made in CreatePages (UIMainPages.cpp): each is created hidden as a
// child of the main window and registered under its scene id (AddScene);
// pop-ups are registered under their class name (AddPopup).
#pragma once

#include "ui/framework/UIDialog.h"
#include "ui/main/SceneId.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

struct TPushMsg;

class UIMain : public UIDialog {
public:
    UIMain();
    ~UIMain() override;

    // --- what pages, pop-ups and menus call ---
    virtual void ShowScene(int id);
    virtual void OpenPage(int action);
    virtual void OpenDialog(const char* className);
    virtual void OpenUIBubble(const TPushMsg& msg);
    virtual void LoginStart();
    virtual void LoginCancel();
    virtual void StartDownloadContact();
    virtual void QueryBalance();
    // Signs out; non-zero when the user keeps the call going instead.
    virtual int Logout(bool toLogin);
    virtual void Quit();
    virtual void UpdateTrayIcon();

    // The page registered under a scene id, or null.
    CWnd* Scene(int id) const;
    // The pop-up registered under a class name, or null.
    CWnd* Popup(const std::string& className) const;

protected:
    // Makes every page and pop-up (UIMainPages.cpp); called by OnInitDialog.
    void CreatePages();
    // Takes ownership of a page already created as a hidden child.
    void AddScene(int id, std::unique_ptr<CWnd> page);
    // Takes ownership of a pop-up; it is created when first opened.
    void AddPopup(const std::string& className, std::unique_ptr<CWnd> popup);

    std::map<int, CWnd*> m_scenes;
    std::map<std::string, CWnd*> m_popups;
    std::vector<std::unique_ptr<CWnd>> m_owned;  // pages and pop-ups, destroyed in reverse order
};

extern UIMain* gUIMain;

// The application callback handed to the phone layer; runs on its event thread.
void zqphone_callback(int event, int code, const char* text);
