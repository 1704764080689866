/*
 * Holds a page whose web view is created on the first navigation that has a window and enabled web
 * views, sized to the page's client area.
 */
#include "ui/main/settings/SNNews.h"

#include "ui/framework/UIWeb.h"
#include "ui/framework/zqskin.h"
#include "ui/main/window/UIMain.h"

SNNews::SNNews() = default;

SNNews::~SNNews()
{
    m_web.reset(); // the browser goes before its container
    if (m_hWnd != nullptr)
        DestroyWindow();
}

void SNNews::Navigate(const std::string& address)
{
    m_address = address;
    // Without a window or enabled views, only the address is recorded.
    if (m_hWnd == nullptr || !UIMain::WebViewsEnabled())
        return;
    if (!m_web) {
        m_web = std::make_unique<UIWeb>();
        RECT rc;
        GetClientRect(&rc);
        m_web->Create(m_hWnd, rc, 10001);
    }
    m_web->Navigate(address);
}
