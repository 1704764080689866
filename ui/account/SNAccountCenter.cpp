/*
 * Builds and runs the account centre's owner-drawn menu. OnInitDialog turns the row specs for the
 * live switches (account::CenterRowsFor(gValue)) into TCenterRow entries that share one arrow
 * picture and one badge picture. The list control asks OnDrawItem to paint each row by index.
 * OnLButtonDown maps the hovered index to that row's fixed id, looks the id up in a spec table
 * built with the four switches set to "1", shows the spec's scene and records an action.
 * gSNAccountCenter points at the newest instance from its construction until its own destructor
 * runs.
 */
#include "ui/account/SNAccountCenter.h"
#include "ui/framework/ResourcePicture.h"

#include "app/ZQValue.h"
#include "platform/ui/DC.h"
#include "platform/ui/NativeWindow.h"
#include "store/zqaction.h"
#include "ui/account/AccountRules.h"
#include "ui/account/AccountSeams.h"
#include "ui/account/MenuRowPaint.h"
#include "ui/framework/zqskin.h"
#include "ui/host/MainWindowHost.h"

using namespace platform::ui;

SNAccountCenter* gSNAccountCenter = nullptr;

namespace {

const account::MenuRowStyle kCenterRowStyle{RGB(255, 255, 254), RGB(225, 246, 255), RGB(203, 238, 253)};

const account::CenterRowSpec* SpecOf(int id)
{
    // Built once, on the first lookup. Because the lookup goes by id, a click does not depend on
    // which rows the real switches left in m_rows or on their order.
    static const std::vector<account::CenterRowSpec> all = [] {
        // Every row, whatever the switches: what a click on an id does.
        ZQValue on;
        on.pc_account_info = on.pc_sign = on.pc_sys_notice = on.pc_ideaback = "1";
        return account::CenterRowsFor(on);
    }();
    for (const auto& s : all)
        if (s.id == id)
            return &s;
    // An id with no spec returns null, and OnLButtonDown then ignores the click.
    return nullptr;
}

} // namespace

const MessageMap* SNAccountCenter::ClassMessageMap()
{
    static constexpr MessageMapEntry kEntries[] = {
        OnMessage<&SNAccountCenter::OnPaint>(WM_PAINT),
        OnMessage<&SNAccountCenter::OnShowWindow>(WM_SHOWWINDOW),
        OnMessage<&SNAccountCenter::OnSetFocus>(WM_SETFOCUS),
        OnMessage<&SNAccountCenter::OnMouseWheel>(WM_MOUSEWHEEL),
        OnMessage<&SNAccountCenter::OnLButtonDown>(WM_LBUTTONDOWN),
        OnMessage<&SNAccountCenter::OnNothing>(WM_LBUTTONDBLCLK),
        OnMessage<&SNAccountCenter::OnNothing>(WM_MOUSEMOVE),
        OnMessage<&SNAccountCenter::OnNothing>(WM_MOUSEHOVER),
        OnMessage<&SNAccountCenter::OnDrawItem>(WM_UI_DRAWITEM),
    };
    // Entries not matched here fall back to UIScene's map.
    static const MessageMap kMap(UIScene::ClassMessageMap(), kEntries);
    return &kMap;
}

SNAccountCenter::SNAccountCenter()
{
    // The newest instance becomes the global. The destructor clears it only while it still points
    // here, so destroying an older instance never clears a newer one.
    gSNAccountCenter = this;
}

SNAccountCenter::~SNAccountCenter()
{
    if (m_hWnd != nullptr)
        DestroyWindow();
    if (gSNAccountCenter == this)
        gSNAccountCenter = nullptr;
}

BOOL SNAccountCenter::OnInitDialog()
{
    UIScene::OnInitDialog();
    MoveWindow(gSkin[kSkin_account].rect); // the account pages share one page area
    // With 44-pixel rows, the 462-pixel-high list shows about 10 rows (462 / 44 ≈ 10.5) before the
    // scroll bar matters.
    UIList::CreateList(&m_list, this, RECT{0, 0, 318, 462}, kListId);
    m_list.m_nItemHeight = 44;
    m_list.m_nSelectedExtra = 0;

    m_arrow = PngResourcePicture(288);
    m_badge = PngResourcePicture(289);
    m_font = account::MenuRowFont();

    // Clearing first keeps a repeated init from doubling the rows.
    m_rows.clear();
    for (const auto& spec : account::CenterRowsFor(gValue)) {
        TCenterRow row;
        row.id = spec.id;
        row.icon = PngResourcePicture(spec.iconPng);
        row.arrow = m_arrow;
        // Rows share the one m_badge picture, so SetRowBadge can later put it back on a row or
        // take it off.
        row.badge = spec.badge ? m_badge : nullptr;
        row.text = spec.text;
        m_rows.push_back(std::move(row));
    }
    // The list draws m_nCount rows, so this count must match m_rows. Scrolling restarts at the
    // top, and -1 means no row is selected.
    m_list.m_nCount = static_cast<int>(m_rows.size());
    m_list.m_nScrollPos = 0;
    m_list.m_nSelected = -1;
    m_background = PngResourcePicture(303);
    return 1;
}

void SNAccountCenter::SetRowBadge(int rowId, bool on)
{
    // The loop does not stop at the first match, so every row with that id changes.
    for (TCenterRow& row : m_rows)
        if (row.id == rowId)
            row.badge = on ? m_badge : nullptr;
}

void SNAccountCenter::OnPaint()
{
    CPaintDC dc(this);
    RECT rc;
    GetClientRect(&rc);
    dc.FillSolidRect(rc, RGB(255, 255, 255));
    account::PaintPicture(dc, m_background, 0, 0);
}

void SNAccountCenter::OnShowWindow(WPARAM wParam, LPARAM)
{
    m_bShow = static_cast<int>(wParam);
    if (wParam) {
        Invalidate(1);
        m_list.Invalidate(1);
    }
}

void SNAccountCenter::OnSetFocus()
{
    if (m_list.m_hWnd)
        m_list.SetFocus();
}

LRESULT SNAccountCenter::OnMouseWheel(WPARAM wParam, LPARAM)
{
    if (!m_list.m_hWnd || !m_list.ScrollBarShown())
        return 0;
    // The high word is signed. For example 120 means up, and 65416 read as a short is -120, which
    // means down. Each wheel message scrolls one line, whatever its size.
    const short delta = static_cast<short>(HIWORD(wParam));
    m_list.OnVScroll(delta > 0 ? SB_LINEUP : SB_LINEDOWN);
    return 1;
}

void SNAccountCenter::OnLButtonDown(WPARAM wParam, LPARAM)
{
    // Only notices carrying the list's id count. The row comes from the hover index, not from the
    // click's position.
    if (wParam != kListId)
        return;
    const int index = m_list.m_nHoverIndex;
    if (index < 0 || index >= static_cast<int>(m_rows.size()))
        return;
    const int id = m_rows[index].id;
    const account::CenterRowSpec* spec = SpecOf(id);
    if (spec == nullptr)
        return;
    // Rows 1 and 2 lose their badge once clicked.
    if (id == 1 || id == 2)
        m_rows[index].badge = nullptr;
    if (gMainHost)
        gMainHost->ShowScene(spec->scene);
    // The action is recorded even when there is no host to switch the scene.
    zqaction_add(3009, spec->actionItem);
}

LRESULT SNAccountCenter::OnDrawItem(WPARAM wParam, LPARAM)
{
    auto* item = reinterpret_cast<TDrawItem*>(wParam);
    // The draw item arrives through wParam. A null item, a missing DC or an index outside m_rows
    // paints nothing.
    if (item == nullptr || item->hdc == nullptr || item->index < 0 || item->index >= static_cast<int>(m_rows.size()))
        return 0;
    platform::DC& dc = *item->hdc;
    const TCenterRow& row = m_rows[item->index];
    const RECT& rc = item->rc;
    account::PaintMenuRowFrame(dc, *item, kCenterRowStyle);
    account::PaintPicture(dc, row.icon, 27, rc.top + 11);
    // The caption is boxed into x 70–117, so the badge drawn at x 117 sits just after it.
    account::PaintMenuRowText(dc, row.text, RECT{70, rc.top + 16, 117, rc.top + 34}, m_font, RGB(40, 47, 47));
    if (row.badge)
        account::PaintPicture(dc, row.badge, 117, rc.top + 11);
    account::PaintPicture(dc, row.arrow, 262, rc.top + 11);
    return 0;
}
