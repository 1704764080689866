/*
 * Runs the three owner-drawn lists under the dial pad: the address book, the recent calls and the
 * search results. SNPhoneListPage handles the window messages, and each subclass supplies its skin
 * elements, images, rows, row painting and click action. When a page is shown, OnShown lets the
 * address book and recent calls reload; Reload or Search fills the rows and ResetList hands the
 * count to the list. The list then asks for each row through WM_UI_DRAWITEM, and a click on a row
 * goes to RowAction. RowAction always puts the row's number into the dial text, and calls it on a
 * double click or a hit on the call icon.
 */
#include "ui/main/calling/SNPhoneLists.h"

#include "ui/framework/ResourcePicture.h"

#include "app/zqutil.h"
#include "platform/ui/DC.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/NativeWindow.h"
#include "ui/framework/ControlFactory.h"
#include "ui/framework/zqskin.h"
#include "ui/main/calling/CallRecords.h"
#include "ui/main/contacts/ListHooks.h"
#include "ui/main/contacts/ListRowPaint.h"

using namespace platform::ui;

namespace {

// One colour set passed to PaintRowBase for the rows of all three pages.
constexpr RowColors kDialRowColors{0xFFFFFF, 0xFDEECB, 0xFFF6E1, 0xFCFCFB, 0xBDBDBD};
// Set as the list's item height in OnInitDialog; PaintTexts draws the number line at 28..44 within
// each row, and the name line starts 6 below the row's top (4 on the search results).
constexpr int kRowHeight = 46;
constexpr int kResultHeadResource = 190;
// The search list's first rectangle, 319 wide from y 33 and 328 high; OnSize later moves the list
// to the skin's list rectangle.
constexpr RECT kResultListStart{0, 33, 319, 33 + 328};

// Does nothing when no setDialText hook is installed.
void SetDialText(const std::string& number)
{
    if (gListHooks().setDialText)
        gListHooks().setDialText(number);
}

// Does nothing without a callContact hook; the contact goes out with its ContactDialIndex.
void CallContact(const TContact& contact)
{
    if (gListHooks().callContact)
        gListHooks().callContact(contact, ContactDialIndex(contact));
}

// The head picture of the search results, from the program's resources;
// the address book's head when the program carries none.
SkinStrip ResultHeadImage()
{
    if (auto image = PngResourcePicture(kResultHeadResource))
        return SkinStrip{image, 4};
    return StripOf(gSkin[kSkin_sncontact_sncontacthead1]);
}

void DrawImageAt(platform::DC& dc, const std::shared_ptr<platform::Image>& image, int x, int y)
{
    if (image && image->Ok())
        dc.DrawImage(*image, x, y);
}

} // namespace

// ---- the shared page -------------------------------------------------------

const MessageMap* SNPhoneListPage::ClassMessageMap()
{
    // Static, so the table and the map chained to UIScene's map at the next lines are built once
    // and shared by all pages.
    static constexpr MessageMapEntry kEntries[] = {
        OnMessage<&SNPhoneListPage::OnPaint>(WM_PAINT),
        OnMessage<&SNPhoneListPage::OnShowWindow>(WM_SHOWWINDOW),
        OnMessage<&SNPhoneListPage::OnRowClick>(WM_LBUTTONDOWN),
        OnMessage<&SNPhoneListPage::OnRowDoubleClick>(WM_LBUTTONDBLCLK),
        OnMessage<&SNPhoneListPage::OnDrawItem>(WM_UI_DRAWITEM),
        OnMessage<&SNPhoneListPage::OnDrawEmpty>(WM_UI_DRAWEMPTY),
    };
    static const MessageMap kMap(UIScene::ClassMessageMap(), kEntries);
    return &kMap;
}

SNPhoneListPage::SNPhoneListPage() = default;
SNPhoneListPage::~SNPhoneListPage() = default;

BOOL SNPhoneListPage::CreateIn(CWnd* dialPad)
{
    // On failure it returns 0 and leaves the page unplaced.
    if (!Create(kDialogChildTemplate, dialPad))
        return 0;
    MoveWindow(Group().rect);
    return 1;
}

BOOL SNPhoneListPage::OnInitDialog()
{
    UIScene::OnInitDialog();
    // Loaded before the list exists, so the strips and font are ready when the first
    // WM_UI_DRAWITEM arrives.
    LoadImages();
    UIList::CreateList(&m_list, this, ListElement().rect, kIdList);
    m_list.m_clrBack = 0xFFFFFF; // white under the last row, as the rows
    m_list.m_nItemHeight = kRowHeight;
    m_list.m_nSelectedExtra = 0;
    // -1 means no row is selected.
    m_list.m_nSelected = -1;
    return 1;
}

void SNPhoneListPage::PaintBackground(platform::DC& dc)
{
    DrawImageAt(dc, Group().bgImage, 0, 0);
}

void SNPhoneListPage::OnPaint()
{
    CPaintDC dc(this);
    PaintBackground(dc);
}

void SNPhoneListPage::OnShowWindow(WPARAM wParam, LPARAM)
{
    // OnShown runs only on showing, so the address book and recent calls reload each time they
    // appear, while the search results keep their last rows.
    m_bShow = static_cast<int>(wParam);
    if (wParam)
        OnShown();
}

// Scroll goes back to 0 because the old position may lie past a shorter new list. Reload or Search
// can run before the list window exists, and then only the fields are set.
void SNPhoneListPage::ResetList(int count)
{
    m_list.m_nCount = count;
    m_list.m_nScrollPos = 0;
    m_list.m_nSelected = -1;
    if (m_list.m_hWnd)
        m_list.Invalidate(1);
}

bool SNPhoneListPage::InCallArea(POINT pt) const
{
    return InStripArea(m_callIcon, kCallAreaX, kCallAreaY, pt);
}

void SNPhoneListPage::OnRowClick(WPARAM wParam, LPARAM lParam)
{
    // The row comes from the list's hover index rather than from the point, so a click with no
    // hovered row or a stale index beyond the count is dropped. wParam must carry the list's id.
    const int k = m_list.m_nHoverIndex;
    if (wParam != kIdList || k < 0 || k >= m_list.m_nCount)
        return;
    RowAction(k, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, false);
}

void SNPhoneListPage::OnRowDoubleClick(WPARAM wParam, LPARAM lParam)
{
    const int k = m_list.m_nHoverIndex;
    if (wParam != kIdList || k < 0 || k >= m_list.m_nCount)
        return;
    RowAction(k, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, true);
}

LRESULT SNPhoneListPage::OnDrawItem(WPARAM wParam, LPARAM)
{
    // wParam holds a pointer to the row's draw data; a null hdc or an index outside the count
    // paints nothing.
    const TDrawItem& item = *reinterpret_cast<const TDrawItem*>(wParam);
    if (item.hdc && item.index >= 0 && item.index < m_list.m_nCount)
        PaintRow(item);
    return 0;
}

LRESULT SNPhoneListPage::OnDrawEmpty(WPARAM wParam, LPARAM)
{
    const TDrawItem& item = *reinterpret_cast<const TDrawItem*>(wParam);
    // An empty list paints the page's EmptyText instead of rows.
    if (item.hdc)
        PaintEmptyList(item, EmptyText());
    return 0;
}

void SNPhoneListPage::PaintTexts(const TDrawItem& item, const std::string& name, const std::string& number,
                                 int nameTop)
{
    platform::DC& dc = *item.hdc;
    const int left = item.rc.left, top = item.rc.top;
    // SelectFont returns the previous font, which is put back so the number line uses the list's
    // own font. For a row at top 92 with nameTop 6, the name fills y 98..120 and the number
    // 120..136.
    const std::shared_ptr<platform::Font> listFont = dc.SelectFont(m_nameFont);
    DrawRowText(dc, name, RECT{left + 58, top + nameTop, left + 200, top + nameTop + 22}, kRowNameColor, DT_LEFT);
    dc.SelectFont(listFont);
    DrawRowText(dc, number, RECT{left + 58, top + 28, left + 200, top + 44}, kRowDetailColor, DT_LEFT);
}

// ---- the address book --------------------------------------------------------

const TSkinElement& SNPhoneContact::Group() const { return gSkin[kSkin_snphoneContactRect]; }
const TSkinElement& SNPhoneContact::ListElement() const { return gSkin[kSkin_snphoneContactRect_mlstcontact]; }

void SNPhoneContact::LoadImages()
{
    m_head = StripOf(gSkin[kSkin_sncontact_sncontacthead1]);
    m_callIcon = StripOf(gSkin[kSkin_sncontact_sncontactcall]);
    m_nameFont = ListNameFont();
}

void SNPhoneContact::PaintBackground(platform::DC& dc)
{
    // The list element's picture goes down first and the group's picture is drawn over it.
    DrawImageAt(dc, ListElement().bgImage, 0, 0);
    DrawImageAt(dc, Group().bgImage, 0, 0);
}

void SNPhoneContact::Reload()
{
    m_rows = LoadDialContacts();
    ResetList(static_cast<int>(m_rows.size()));
}

void SNPhoneContact::PaintRow(const TDrawItem& item)
{
    // The row vector is checked as well as the count, because List() lets the count be changed
    // from outside.
    if (item.index >= static_cast<int>(m_rows.size()))
        return;
    const TContact& row = m_rows[static_cast<size_t>(item.index)];
    PaintRowBase(item, kDialRowColors);
    // The head's strip row follows the item's state; the search results always use row 0.
    DrawStripRow(*item.hdc, m_head, item.rc.left + 10, item.rc.top + 7, StripRowForState(item.state));
    PaintTexts(item, row.nickname, ContactDialNumber(row), 6);
    DrawStripRow(*item.hdc, m_callIcon, item.rc.left + 256, item.rc.top + 10, 0);
}

void SNPhoneContact::RowAction(int index, POINT pt, bool doubleClick)
{
    if (index >= static_cast<int>(m_rows.size()))
        return;
    const TContact row = m_rows[static_cast<size_t>(index)]; // the hooks may reload the list
    SetDialText(ContactDialNumber(row));
    // A single click outside the call icon only fills the number box.
    if (doubleClick || InCallArea(pt))
        CallContact(row);
}

// ---- the recent calls --------------------------------------------------------

const TSkinElement& SNPhoneHistory::Group() const { return gSkin[kSkin_snphonehistory]; }
const TSkinElement& SNPhoneHistory::ListElement() const { return gSkin[kSkin_snphonehistory_snmlsthistory]; }

void SNPhoneHistory::LoadImages()
{
    m_success = StripOf(gSkin[kSkin_snhistory_historycallsuccess]);
    m_failure = StripOf(gSkin[kSkin_snhistory_historycallfail]);
    m_callIcon = StripOf(gSkin[kSkin_snhistory_historycall]);
    m_recall = StripOf(gSkin[kSkin_snhistory_historyrecall]);
    m_nameFont = platform::Font::Create(SkinLogFont(gSkin[kSkin_snphonehistory_snmlsthistory]));
}

void SNPhoneHistory::Reload()
{
    m_rows = LoadRecentCalls();
    ResetList(static_cast<int>(m_rows.size()));
}

void SNPhoneHistory::PaintRow(const TDrawItem& item)
{
    if (item.index >= static_cast<int>(m_rows.size()))
        return;
    const THistory& row = m_rows[static_cast<size_t>(item.index)];
    PaintRowBase(item, kDialRowColors);
    if (!IsUnconfirmedCallback(row)) // a callback whose answer never came is neither
        DrawStripRow(*item.hdc, IsFailedRecord(row) ? m_failure : m_success, item.rc.left + 10, item.rc.top + 7,
                     StripRowForState(item.state));
    PaintTexts(item, HistoryDisplayName(row), row.number, 6);
    // Callback records get the recall icon, everything else the call icon.
    DrawStripRow(*item.hdc, IsCallbackRecord(row) ? m_recall : m_callIcon, item.rc.left + 256,
                 item.rc.top + 10, 0);
}

void SNPhoneHistory::RowAction(int index, POINT pt, bool doubleClick)
{
    if (index >= static_cast<int>(m_rows.size()))
        return;
    const THistory row = m_rows[static_cast<size_t>(index)];
    SetDialText(row.number);
    // Without a double click or a hit on the call icon, only the dial text changes.
    if (!doubleClick && !InCallArea(pt))
        return;
    // A callback record starts a new callback to its number; other records go to the callHistory
    // hook as a RedialCopyOf copy, and nothing happens if that hook is unset.
    if (IsCallbackRecord(row))
        StartCallbackTo(row.number);
    else if (gListHooks().callHistory)
        gListHooks().callHistory(RedialCopyOf(row));
}

// ---- the search results ------------------------------------------------------

const MessageMap* SNPhoneResult::ClassMessageMap()
{
    static constexpr MessageMapEntry kEntries[] = {
        OnMessage<&SNPhoneResult::OnSize>(WM_SIZE),
        OnMessage<&SNPhoneResult::OnMouseWheel>(WM_MOUSEWHEEL),
    };
    static const MessageMap kMap(SNPhoneListPage::ClassMessageMap(), kEntries);
    return &kMap;
}

const TSkinElement& SNPhoneResult::Group() const { return gSkin[kSkin_snphoneresult]; }
const TSkinElement& SNPhoneResult::ListElement() const { return gSkin[kSkin_snphoneresult_mlstResult]; }

BOOL SNPhoneResult::OnInitDialog()
{
    SNPhoneListPage::OnInitDialog();
    // The base has just created the list at the skin's list rectangle; this overrides it until the
    // next WM_SIZE.
    m_list.MoveWindow(kResultListStart);
    return 1;
}

void SNPhoneResult::LoadImages()
{
    m_head = ResultHeadImage();
    m_callIcon = StripOf(gSkin[kSkin_snphoneresult_snphoneresultcall]);
    m_nameFont = ListNameFont();
}

void SNPhoneResult::OnSize(WPARAM, LPARAM)
{
    if (m_list.m_hWnd)
        m_list.MoveWindow(ListElement().rect);
}

LRESULT SNPhoneResult::OnMouseWheel(WPARAM wParam, LPARAM)
{
    // Without a vertical scrollbar the wheel is ignored and 0 is returned.
    if (!m_list.m_hWnd || (m_list.GetStyle() & WS_VSCROLL) == 0)
        return 0;
    // HIWORD is cast to short to keep the sign: 0xFF88 becomes -120, which scrolls one line down.
    // Any positive delta, such as 240, scrolls one line up, whatever its size.
    const int delta = static_cast<short>(HIWORD(wParam));
    m_list.OnVScroll(delta > 0 ? SB_LINEUP : SB_LINEDOWN);
    return 1;
}

void SNPhoneResult::Search(const std::string& text)
{
    m_rows = SearchDialContacts(text);
    ResetList(m_rows.Count());
}

void SNPhoneResult::PaintRow(const TDrawItem& item)
{
    // Row yields nothing for an index it cannot supply, and the row is then left unpainted.
    const std::optional<TContact> row = m_rows.Row(item.index);
    if (!row)
        return;
    PaintRowBase(item, kDialRowColors);
    DrawStripRow(*item.hdc, m_head, item.rc.left + 13, item.rc.top + 7, 0);
    PaintTexts(item, row->nickname, ContactDialNumber(*row), 4);
    DrawStripRow(*item.hdc, m_callIcon, item.rc.left + 256, item.rc.top + 10, 0);
}

void SNPhoneResult::RowAction(int index, POINT pt, bool doubleClick)
{
    const std::optional<TContact> row = m_rows.Row(index); // a copy: the hooks may search again
    if (!row)
        return;
    SetDialText(ContactDialNumber(*row));
    if (doubleClick || InCallArea(pt))
        CallContact(*row);
}
