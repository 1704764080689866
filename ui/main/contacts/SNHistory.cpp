/*
 * Shows the call-history records on a skinned page as an owner-drawn list, filtered by the search
 * box text. Refresh reloads m_records from that text and resets the list's count, scroll and
 * selection; it runs each time the page is shown, on every search edit change and after any delete
 * from the context menu. The list forwards its mouse and draw messages here with its own id in
 * wParam, and ClickedRow maps each one to the record under the list's hover index. Clicks are
 * tested against the status and action picture areas, and OnDrawItem paints each row from the four
 * strips and the name font loaded in OnInitDialog.
 */
#include "ui/main/contacts/SNHistory.h"

#include "platform/ui/DC.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/NativeWindow.h"
#include "platform/ui/PopupMenu.h"
#include "ui/framework/ControlFactory.h"
#include "ui/framework/zqskin.h"
#include "ui/main/contacts/ListHooks.h"
#include "ui/main/contacts/ListRowPaint.h"
#include "ui/main/contacts/SNInsertFn.h"

#include <algorithm>

using namespace platform::ui;

namespace {

constexpr RowColors kHistoryRowColors{0xFFFFFF, 0xFDEECB, 0xFFF6E1, 0xFCFCFB, 0xD2CEC2};
// Becomes the list's item height; every offset OnDrawItem draws at, up to top + 40, stays inside
// it.
constexpr int kRowHeight = 46;
// Row-relative places of the two hit areas and of what each row draws.
constexpr int kStatusAreaX = 10, kStatusAreaY = 7;
// Used both for the click test and for drawing the call or recall strip, so the clickable area
// lies over the drawn icon.
constexpr int kActionAreaX = 255, kActionAreaY = 10;
// The status picture is drawn at x 6, while the click test measures m_success's area from x 10
// (kStatusAreaX).
constexpr int kStatusImageX = 6;
constexpr int kNameDateGap = 6; // pixels between a cut name and the date

} // namespace

// Chained to UIScene's map, so messages not listed here go to the base scene. The mouse and draw
// entries receive messages the list forwards, not clicks on the page itself.
const MessageMap* SNHistory::ClassMessageMap()
{
    static constexpr MessageMapEntry kEntries[] = {
        OnMessage<&SNHistory::OnPaint>(WM_PAINT),
        OnMessage<&SNHistory::OnShowWindow>(WM_SHOWWINDOW),
        OnMessage<&SNHistory::OnSetFocus>(WM_SETFOCUS),
        OnMessage<&SNHistory::OnMouseWheel>(WM_MOUSEWHEEL),
        OnCommand<&SNHistory::OnClear>(kIdClear),
        OnCommand<&SNHistory::OnSearchChanged>(kIdSearch),
        OnMessage<&SNHistory::OnRowClick>(WM_LBUTTONDOWN),
        OnMessage<&SNHistory::OnRowDoubleClick>(WM_LBUTTONDBLCLK),
        OnMessage<&SNHistory::OnRowContextMenu>(WM_RBUTTONUP),
        OnMessage<&SNHistory::OnDrawItem>(WM_UI_DRAWITEM),
        OnMessage<&SNHistory::OnDrawEmpty>(WM_UI_DRAWEMPTY),
    };
    static const MessageMap kMap(UIScene::ClassMessageMap(), kEntries);
    return &kMap;
}

SNHistory::SNHistory() = default;
SNHistory::~SNHistory() = default;

BOOL SNHistory::OnInitDialog()
{
    UIScene::OnInitDialog();
    MoveWindow(gSkin[kSkin_snhistory].rect);
    m_success = StripOf(gSkin[kSkin_snhistory_historycallsuccess]);
    m_failure = StripOf(gSkin[kSkin_snhistory_historycallfail]);
    m_call = StripOf(gSkin[kSkin_snhistory_historycall]);
    m_recall = StripOf(gSkin[kSkin_snhistory_historyrecall]);
    m_nameFont = ListNameFont();

    CreateSkinButton(m_clear, this, gSkin[kSkin_snhistory_historydelete], kIdClear, 1);
    CreateSkinEdit(m_search, this, kIdSearch, gSkin[kSkin_snhistory_editblank], 0, 0, 0);
    // The rect given at creation is replaced at once by the skin's list rect; a selection of -1
    // means no row is chosen.
    UIList::CreateList(&m_list, this, RECT{0, 45, 308, 462}, kIdList);
    m_list.MoveWindow(gSkin[kSkin_snhistory_historylist].rect);
    m_list.m_clrBack = 0xFFFFFF; // white under the last row, as the rows
    m_list.m_nItemHeight = kRowHeight;
    m_list.m_nSelectedExtra = 0;
    m_list.m_nSelected = -1;
    return 1;
}

void SNHistory::Refresh()
{
    // The search box may not exist yet when the page is shown before it is created; an empty
    // filter is used then.
    m_records.Load(m_search.m_hWnd ? m_search.GetWindowText() : std::string());
    m_list.m_nCount = m_records.Count();
    // Row indexes now refer to the newly loaded set, so the old scroll position and selection no
    // longer apply.
    m_list.m_nScrollPos = 0;
    m_list.m_nSelected = -1;
    if (m_list.m_hWnd)
        m_list.Invalidate(1);
}

void SNHistory::OnPaint()
{
    CPaintDC dc(this);
    const TSkinElement& page = gSkin[kSkin_snhistory];
    if (page.bgImage && page.bgImage->Ok())
        dc.DrawImage(*page.bgImage, 0, 0);
}

void SNHistory::OnShowWindow(WPARAM wParam, LPARAM)
{
    // Reloading on every show makes calls made since the last visit appear.
    m_bShow = static_cast<int>(wParam);
    if (wParam)
        Refresh();
}

void SNHistory::OnSetFocus()
{
    if (m_list.m_hWnd)
        m_list.SetFocus();
}

LRESULT SNHistory::OnMouseWheel(WPARAM wParam, LPARAM)
{
    // Returns 0, leaving the wheel unhandled, when the list is missing or has no vertical scroll
    // bar. Otherwise each wheel message moves exactly one line, whatever the size of the delta.
    if (!m_list.m_hWnd || (m_list.GetStyle() & WS_VSCROLL) == 0)
        return 0;
    const int delta = static_cast<short>(HIWORD(wParam));
    m_list.OnVScroll(delta > 0 ? SB_LINEUP : SB_LINEDOWN);
    return 1;
}

void SNHistory::OnClear(WPARAM wParam, LPARAM)
{
    if (HIWORD(wParam) != BN_CLICKED)
        return;
    // Emptying the box shows every record again once the edit reports the change through
    // OnSearchChanged.
    m_search.SetWindowText("");
    m_search.SetFocus();
}

void SNHistory::OnSearchChanged(WPARAM wParam, LPARAM)
{
    if (HIWORD(wParam) == EN_CHANGE)
        Refresh();
}

const THistory* SNHistory::ClickedRow(WPARAM controlId, int* index) const
{
    if (controlId != kIdList)
        return nullptr;
    // The row comes from the list's hover index, not from the point in lParam; the index is passed
    // back even when it names no record.
    const int k = m_list.m_nHoverIndex;
    if (index)
        *index = k;
    return m_records.Row(k);
}

void SNHistory::OnRowClick(WPARAM wParam, LPARAM lParam)
{
    const THistory* row = ClickedRow(wParam);
    if (!row)
        return;
    const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    const THistory copy = *row; // the actions may reload the records
    // The status area is tested first: it opens the contact or family form. The action area calls
    // the number again, using a callback for a callback record.
    if (InStripArea(m_success, kStatusAreaX, kStatusAreaY, pt)) {
        OpenContactForm(copy);
    } else if (InStripArea(m_call, kActionAreaX, kActionAreaY, pt)) {
        if (IsCallbackRecord(copy))
            CallBack(copy);
        else
            CallDirect(copy);
    }
}

void SNHistory::OnRowDoubleClick(WPARAM wParam, LPARAM)
{
    // A double click anywhere on the row always makes a direct call, even for a callback record.
    if (const THistory* row = ClickedRow(wParam))
        CallDirect(*row);
}

void SNHistory::OnRowContextMenu(WPARAM wParam, LPARAM)
{
    int index = -1;
    const THistory* row = ClickedRow(wParam, &index);
    if (!row)
        return;
    const THistory copy = *row;
    PopupMenu menu;
    menu.AppendItem(kMenuCall, "呼叫联系人");
    menu.AppendSeparator();
    // Filled by FamilyOfCall. The edit-family item is only added when that lookup succeeded, so
    // family holds a real row whenever that command comes back.
    TFamily family;
    if (IsFamilyCall(copy)) {
        if (FamilyOfCall(copy, &family))
            menu.AppendItem(kMenuEditFamily, "修改亲情号");
    } else if (copy.contactID < 1) {
        menu.AppendItem(kMenuAddContact, "添加联系人");
    } else {
        menu.AppendItem(kMenuEditContact, "编辑联系人");
    }
    menu.AppendSeparator();
    menu.AppendItem(kMenuDeleteRecord, "删除记录");
    menu.AppendItem(kMenuDeleteNumber, "同号删除");
    menu.AppendItem(kMenuDeleteAll, "全部删除");
    // Any command not handled below, including a dismissed menu, falls through to default.
    const UINT command = menu.Track(m_hWnd);

    ListHooks& hooks = gListHooks();
    switch (command) {
    case kMenuCall:
        CallDirect(copy);
        break;
    case kMenuAddContact:
        // The hooks may be unset; a missing hook makes the command do nothing.
        if (hooks.addContactFromHistory)
            hooks.addContactFromHistory(copy);
        break;
    case kMenuEditContact:
        if (hooks.editContactFromHistory)
            hooks.editContactFromHistory(copy);
        break;
    case kMenuEditFamily:
        if (gSNInsertFn)
            gSNInsertFn->EditFamily(family);
        break;
    case kMenuDeleteRecord:
    case kMenuDeleteNumber:
    case kMenuDeleteAll:
        // The records are those the menu was built on (nothing reloads while it is open).
        if (command == kMenuDeleteRecord)
            m_records.DeleteRecord(index);
        else if (command == kMenuDeleteNumber)
            m_records.DeleteNumber(index);
        else
            HistoryRecords::DeleteAll();
        // Reloads with the current filter, so the deleted rows disappear and the list returns to
        // the top.
        Refresh();
        break;
    default:
        break;
    }
}

void SNHistory::CallDirect(const THistory& row)
{
    // The hook is given RedialCopyOf(row), not the record itself.
    if (gListHooks().callHistory)
        gListHooks().callHistory(RedialCopyOf(row));
}

void SNHistory::CallBack(const THistory& row)
{
    // Only the number is used; the callback page chooses how to call it back.
    StartCallbackTo(row.number);
}

void SNHistory::OpenContactForm(const THistory& row)
{
    ListHooks& hooks = gListHooks();
    // Family numbers are checked first, so a family call never opens the contact editor even if it
    // carries a contactID.
    if (IsFamilyCall(row)) {
        TFamily family;
        if (FamilyOfCall(row, &family) && gSNInsertFn)
            gSNInsertFn->EditFamily(family);
    } else if (row.contactID < 1) {
        if (hooks.addContactFromHistory)
            hooks.addContactFromHistory(row);
    } else if (hooks.editContactFromHistory) {
        hooks.editContactFromHistory(row);
    }
}

LRESULT SNHistory::OnDrawItem(WPARAM wParam, LPARAM)
{
    // wParam carries a pointer to the TDrawItem. Every path returns 0.
    const TDrawItem& item = *reinterpret_cast<const TDrawItem*>(wParam);
    const THistory* row = m_records.Row(item.index);
    if (!row || !item.hdc)
        return 0;
    platform::DC& dc = *item.hdc;
    PaintRowBase(item, kHistoryRowColors);
    const int left = item.rc.left, top = item.rc.top;
    const bool callback = IsCallbackRecord(*row);

    // An unconfirmed callback gets no status picture; otherwise the failure or success strip is
    // drawn, at the frame matching the item's state.
    if (!IsUnconfirmedCallback(*row))
        DrawStripRow(dc, IsFailedRecord(*row) ? m_failure : m_success, left + kStatusImageX, top + 7,
                     StripRowForState(item.state));

    // The date stands right-aligned beside the name: a long name is cut
    // (its "…" drawn) before the date begins, never under it.
    const RECT date {left + 150, top + 8, left + 236, top + 22};
    // Example: the date box spans left+150 to left+236. A date 70 px wide gives dateLeft =
    // max(150, 166) = left+166, so nameRight = min(168, 160) = left+160. A 40 px date gives
    // dateLeft = left+196, so nameRight stays at left+168. A date wider than 86 px is clamped to
    // left+150, leaving the name up to left+144.
    const int dateLeft = std::max(date.left, date.right - static_cast<int>(dc.GetTextExtent(row->moment).cx));
    const int nameRight = std::min(left + 168, dateLeft - kNameDateGap);
    // SelectFont returns the font that was selected before; it is put back after the name so the
    // number and date use the list's own font.
    const std::shared_ptr<platform::Font> listFont = dc.SelectFont(m_nameFont);
    DrawRowText(dc, HistoryDisplayName(*row), RECT{left + 50, top + 6, nameRight, top + 24}, kRowNameColor, DT_LEFT);
    dc.SelectFont(listFont);
    DrawRowText(dc, row->number, RECT{left + 50, top + 26, left + 168, top + 40}, kRowDetailColor, DT_LEFT);
    DrawRowText(dc, row->moment, date, kRowDetailColor, DT_RIGHT);
    const RECT duration {left + 168, top + 26, left + 236, top + 40};
    // A confirmed callback shows no duration and no label.
    if (!callback)
        DrawRowText(dc, row->duration, duration, kRowDetailColor, DT_RIGHT);
    else if (IsUnconfirmedCallback(*row))
        DrawRowText(dc, "未确认", duration, kRowDetailColor, DT_RIGHT);

    // The action strip is always drawn at frame 0, whatever the row's state.
    DrawStripRow(dc, callback ? m_recall : m_call, left + kActionAreaX, top + kActionAreaY, 0);
    return 0;
}

LRESULT SNHistory::OnDrawEmpty(WPARAM wParam, LPARAM)
{
    const TDrawItem& item = *reinterpret_cast<const TDrawItem*>(wParam);
    // Paints the not-found message when the list has no rows to show.
    if (item.hdc)
        PaintEmptyList(item, "查找不到通话记录");
    return 0;
}
