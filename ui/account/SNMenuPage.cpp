/*
 * Implements the shared menu page. BuildList fills m_rows and sizes the owner-drawn list to match.
 * The list sends WM_UI_DRAWITEM for each visible row, and OnDrawItem paints it from m_rows with
 * m_look. A left click is turned into the hovered row's id and handed to the subclass's OnRow. The
 * back id is caught in WindowProc.
 */
#include "ui/account/SNMenuPage.h"

#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/NativeWindow.h"
#include "ui/framework/ControlFactory.h"
#include "ui/host/MainWindowHost.h"
#include "ui/host/SceneId.h"

using namespace platform::ui;

void SNMenuPage::BuildList(const char* title, std::vector<TMenuRow> rows, COLORREF normal)
{
    CreateTitleButton(m_title, this, title, m_ids.title);
    UIList::CreateList(&m_list, this, RECT {0, 33, 318, 462}, m_ids.list);
    // With 44-pixel rows, the 429-pixel-high list shows nine full rows before it needs its scroll
    // bar.
    m_list.m_nItemHeight = 44;
    m_list.m_nSelectedExtra = 0;
    m_look.normal = normal;
    m_look.selected = RGB(225, 246, 255);
    m_look.hover = RGB(203, 238, 253);
    m_look.topLine = RGB(251, 252, 252);
    m_look.bottomLine = RGB(194, 206, 210);
    m_look.text = RGB(40, 47, 47);
    m_look.font = platform::Font::Create(-12, 400, "宋体");
    m_rows = std::move(rows);
    // The list's count follows m_rows, so every index it draws or reports is inside m_rows.
    // m_nSelected -1 means no row starts selected.
    m_list.m_nCount = static_cast<int>(m_rows.size());
    m_list.m_nScrollPos = 0;
    m_list.m_nSelected = -1;
}

LRESULT SNMenuPage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND && LOWORD(wParam) == m_ids.back) {
        // Returns 0 even without a host, so the back command never reaches the base class.
        if (gMainHost != nullptr)
            gMainHost->ShowScene(SCENE_ACCOUNTCENTER);
        return 0;
    }
    return UIScene::WindowProc(message, wParam, lParam);
}

void SNMenuPage::OnPaint()
{
    CPaintDC dc(this);
    if (m_background && m_background->Ok())
        dc.DrawImage(*m_background, 0, 0);
}

void SNMenuPage::OnShowWindow(WPARAM wParam, LPARAM)
{
    m_bShow = static_cast<int>(wParam);
    // Repaints on show only, so the background is redrawn whenever the page comes back.
    if (wParam)
        Invalidate(1);
}

void SNMenuPage::OnSetFocus()
{
    m_list.SetFocus();
}

LRESULT SNMenuPage::OnMouseWheel(WPARAM wParam, LPARAM)
{
    // Without a scroll bar there is nothing to scroll. Returning 0 leaves the wheel unhandled.
    if (!(m_list.GetStyle() & WS_VSCROLL))
        return 0;
    const short delta = static_cast<short>(HIWORD(wParam));
    // Moves one line per wheel message, whatever the size of delta. Only its sign picks the
    // direction.
    m_list.OnVScroll(delta > 0 ? SB_LINEUP : SB_LINEDOWN);
    return 1;
}

void SNMenuPage::OnListClick(WPARAM wParam, LPARAM)
{
    // Takes the row under the mouse from the list's hover index rather than from the click
    // coordinates.
    const int k = m_list.m_nHoverIndex;
    // The click must come from this page's list and land on an existing row. A click on the list's
    // empty area below the rows does nothing.
    if (wParam != m_ids.list || k < 0 || k >= static_cast<int>(m_rows.size()))
        return;
    OnRow(m_rows[k].id);
}

LRESULT SNMenuPage::OnDrawItem(WPARAM wParam, LPARAM)
{
    // wParam carries a pointer to the list's draw request. Null, a missing DC or an index outside
    // m_rows paint nothing.
    const auto* item = reinterpret_cast<const TDrawItem*>(wParam);
    if (item == nullptr || item->hdc == nullptr || item->index < 0 || item->index >= static_cast<int>(m_rows.size()))
        return 0;
    PaintMenuRow(*item->hdc, *item, m_look, m_rows[item->index].text, m_textLeft, m_textRight, m_arrow.get());
    return 0;
}

const MessageMap* SNMenuPage::ClassMessageMap()
{
    static constexpr MessageMapEntry kEntries[] = {
        OnMessage<&SNMenuPage::OnPaint>(WM_PAINT),
        OnMessage<&SNMenuPage::OnShowWindow>(WM_SHOWWINDOW),
        OnMessage<&SNMenuPage::OnSetFocus>(WM_SETFOCUS),
        OnMessage<&SNMenuPage::OnMouseWheel>(WM_MOUSEWHEEL),
        OnMessage<&SNMenuPage::OnListClick>(WM_LBUTTONDOWN),
        OnMessage<&SNMenuPage::OnDrawItem>(WM_UI_DRAWITEM),
    };
    static const MessageMap kMap(UIScene::ClassMessageMap(), kEntries);
    return &kMap;
}
