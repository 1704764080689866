/*
 * Registers the main window in gUIMain and keeps its pages and pop-ups. AddScene and AddPopup put
 * each one into m_owned, which owns it, and into a map keyed by scene id or class name. Scene and
 * Popup search those maps and return null when nothing is registered.
 */
#include "ui/main/UIMain.h"

UIMain* gUIMain = nullptr;

UIMain::UIMain() : UIDialog(kDialogPopupTemplate)
{
    gUIMain = this;
}

UIMain::~UIMain()
{
    // Popped from the back, so pages and pop-ups are destroyed in the reverse of the order they
    // were added.
    while (!m_owned.empty())
        m_owned.pop_back();
    // Cleared only while it still points here, so a newer main window's registration survives.
    if (gUIMain == this)
        gUIMain = nullptr;
}

void UIMain::ShowScene(int) {}
void UIMain::OpenPage(int) {}
void UIMain::OpenDialog(const char*) {}
void UIMain::OpenUIBubble(const TPushMsg&) {}
void UIMain::LoginStart() {}
void UIMain::LoginCancel() {}
void UIMain::StartDownloadContact() {}
void UIMain::QueryBalance() {}
int UIMain::Logout(bool) { return 0; }
void UIMain::Quit() {}
void UIMain::UpdateTrayIcon() {}

CWnd* UIMain::Scene(int id) const
{
    auto it = m_scenes.find(id);
    return it == m_scenes.end() ? nullptr : it->second;
}

CWnd* UIMain::Popup(const std::string& className) const
{
    auto it = m_popups.find(className);
    return it == m_popups.end() ? nullptr : it->second;
}

void UIMain::AddScene(int id, std::unique_ptr<CWnd> page)
{
    // A second page under the same id replaces the map entry, but both pages stay owned until
    // destruction.
    m_scenes[id] = page.get();
    m_owned.push_back(std::move(page));
}

void UIMain::AddPopup(const std::string& className, std::unique_ptr<CWnd> popup)
{
    m_popups[className] = popup.get();
    m_owned.push_back(std::move(popup));
}

void zqphone_callback(int, int, const char*) {}
