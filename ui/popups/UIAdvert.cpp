#include "ui/popups/UIAdvert.h"

#include "platform/ui/Image.h"
#include "platform/ui/MessageQueue.h"
#include "platform/ui/NativeWindow.h"
#include "platform/ui/Screen.h"
#include "ui/framework/UIWeb.h"
#include "ui/popups/CornerStack.h"
#include "ui/popups/PopupArt.h"

#include <gtk/gtk.h>

using platform::ui::OnCommand;
using platform::ui::OnMessage;

const platform::ui::MessageMap* UIAdvert::ClassMessageMap()
{
    static constexpr platform::ui::MessageMapEntry kEntries[] = {
        OnMessage<&UIAdvert::OnPaint>(WM_PAINT),
        OnMessage<&UIAdvert::OnWebComplete>(WM_UI_WEBCOMPLETE),
        OnMessage<&UIAdvert::OnClose>(WM_CLOSE),
        OnCommand<&UIAdvert::OnCloseButton>(kCloseId),
        OnCommand<&UIAdvert::OnNothing>(kWebId),
    };
    static const platform::ui::MessageMap kMap(UIDialog::ClassMessageMap(), kEntries);
    return &kMap;
}

UIAdvert::UIAdvert() : UIDialog(kDialogPopupTemplate) {}

UIAdvert::~UIAdvert()
{
    DestroyWindow();
}

void UIAdvert::SetPageSize(int cx, int cy)
{
    m_pageWidth = cx;
    m_pageHeight = cy;
}

void UIAdvert::SetUrl(const std::string& urlGbk)
{
    m_url = urlGbk;
    if (m_hWnd && m_web)
        m_web->Navigate(m_url);
}

void UIAdvert::ShowWeb(bool show)
{
    m_webShown = show;
    if (m_web && m_web->Browser()) {
        GtkWidget* widget = m_web->Browser()->Widget();
        if (show)
            gtk_widget_show(widget);
        else
            gtk_widget_hide(widget);
    }
}

BOOL UIAdvert::OnInitDialog()
{
    UIDialog::OnInitDialog();
    ModifyStyleEx(0, WS_EX_TOOLWINDOW);
    const int width = m_pageWidth + 6;
    const int height = m_pageHeight + 3;
    // At the corner, above a notice bubble already there: both stay in sight.
    const POINT at = PlaceInCorner(m_hWnd, width, height);
    MoveWindow(at.x, at.y, width, height);

    m_web = std::make_unique<UIWeb>();
    m_web->Create(m_hWnd, RECT{6, 3, m_pageWidth, m_pageHeight}, kWebId);
    m_web->RegisterWindow(m_hWnd);
    // Navigation announcements arrive as completions too: the first one
    // already shows the page.
    m_web->m_uNavigateMsg = WM_UI_WEBCOMPLETE;
    m_web->Navigate(m_url);
    ShowWeb(false);
    // A close button over the page's top-right corner: the picture behind
    // the page is only a frame, and without a button the pop-up could be
    // closed by nothing but Escape, which a pop-up that opened without the
    // keyboard never gets. Made after the page, so it lies above it.
    m_btnClose.Create("", WS_CHILD | WS_VISIBLE, RECT{width - 27, 6, width - 6, 27}, this, kCloseId);
    m_btnClose.m_imgNormal = PopupImage(kPngCloseButton);
    m_btnClose.SetTipText("关闭");
    return 1;
}

LRESULT UIAdvert::OnWebComplete(WPARAM, LPARAM)
{
    ShowWeb(true);
    if (m_web)
        m_web->Invalidate();
    if (m_btnClose.m_hWnd)
        ::BringWindowToTop(m_btnClose.m_hWnd);
    Invalidate();
    return 0;
}

void UIAdvert::OnPaint()
{
    CPaintDC dc(this);
    if (m_picture)
        dc.DrawImage(*m_picture, 0, 0, m_pageWidth + 6, m_pageHeight + 3, 0, 0, m_picture->Width(),
                     m_picture->Height());
}

void UIAdvert::OnCancel()
{
    PostMessage(WM_CLOSE);
}

void UIAdvert::OnCloseButton()
{
    PostMessage(WM_CLOSE);
}

void UIAdvert::OnClose()
{
    m_web.reset();
    m_picture.reset();
    m_webShown = false;
    DestroyWindow();
}
