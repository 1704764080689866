/*
 * Builds the settings page: a title, a back button and an owner-drawn list whose rows come from
 * SysSettingOptions and are painted by OnDrawItem. Switch icons come from PNG resources, falling
 * back to the first row of the skin's switch strip. Showing the page re-reads every option. A
 * click inside a switch icon toggles that option and swaps its icon, while a click anywhere on the
 * folder row opens the folder chooser.
 */
#include "ui/main/settings/SNSysSetting.h"

#include "ui/framework/ResourcePicture.h"

#include "app/zqutil.h"
#include "platform/ui/Bitmap.h"
#include "platform/ui/DC.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/NativeWindow.h"
#include "ui/framework/ControlFactory.h"
#include "ui/framework/zqskin.h"
#include "ui/main/window/UIMain.h"

using namespace platform::ui;

namespace {

// Row geometry and colours are shared by OnInitDialog and OnDrawItem. Eight rows of 44 pixels make
// 352, which fits inside the 429-pixel height of kListRect.
constexpr int kRowHeight = 44;
constexpr RECT kListRect{0, 33, 318, 462};
constexpr COLORREF kRowNormal = RGB(255, 255, 255);
constexpr COLORREF kRowSelected = RGB(225, 246, 255);
constexpr COLORREF kRowHover = RGB(203, 238, 253);
constexpr COLORREF kTopLine = RGB(251, 252, 252);
constexpr COLORREF kBottomLine = RGB(194, 206, 210);
constexpr COLORREF kRowText = RGB(40, 47, 47);
constexpr int kIconOffResource = 290;
constexpr int kIconOnResource = 291;
constexpr int kIconFolderResource = 288;

// The first row of a skin strip as a picture of its own.
std::shared_ptr<platform::Image> FirstRowOf(const std::shared_ptr<platform::Image>& strip)
{
    if (!strip || !strip->Ok())
        return nullptr;
    // The strip is taken as four equal rows stacked vertically, so a 120-pixel-high strip gives a
    // 30-pixel icon.
    const int w = strip->Width(), h = strip->Height() / 4;
    platform::Bitmap bmp(w, h);
    {
        platform::DC dc(bmp);
        dc.DrawImage(*strip, 0, 0, w, h, 0, 0, w, h);
    }
    return bmp.ToImage();
}

// A small folder picture for builds that carry no resource for it.
std::shared_ptr<platform::Image> DrawnFolderIcon()
{
    platform::Bitmap bmp(22, 18);
    {
        platform::DC dc(bmp);
        dc.FillSolidRect(RECT{0, 0, 22, 18}, 0xFFFFFF);
        dc.FillRoundRect(RECT{1, 2, 10, 7}, 2, RGB(245, 190, 70));
        dc.FillRoundRect(RECT{1, 4, 21, 17}, 2, RGB(250, 205, 90));
    }
    return bmp.ToImage();
}

} // namespace

std::function<void(bool)>& SNSysSetting::AdvertTopmostHook()
{
    // A function-local static, so one hook exists before any page and is shared by all pages. It
    // stays empty until the strip's owner sets it.
    static std::function<void(bool)> hook;
    return hook;
}

const MessageMap* SNSysSetting::ClassMessageMap()
{
    static constexpr MessageMapEntry kEntries[] = {
        OnMessage<&SNSysSetting::OnPaint>(WM_PAINT),
        OnMessage<&SNSysSetting::OnShowWindow>(WM_SHOWWINDOW),
        OnMessage<&SNSysSetting::OnSetFocus>(WM_SETFOCUS),
        OnMessage<&SNSysSetting::OnMouseWheel>(WM_MOUSEWHEEL),
        OnMessage<&SNSysSetting::OnLButtonDown>(WM_LBUTTONDOWN),
        OnCommandRange<&SNSysSetting::OnControl>(kIdBack, kIdList),
        OnMessage<&SNSysSetting::OnDrawItem>(WM_UI_DRAWITEM),
    };
    static const MessageMap kMap(UIScene::ClassMessageMap(), kEntries);
    return &kMap;
}

SNSysSetting::SNSysSetting() = default;
SNSysSetting::~SNSysSetting() = default;

BOOL SNSysSetting::OnInitDialog()
{
    UIScene::OnInitDialog();
    MoveWindow(gSkin[kSkin_syssetdlg].rect);
    CreateTitleButton(m_title, this, "系统设置", kIdTitle);
    CreateSkinButton(m_back, this, gSkin[kSkin_syssetdlg_syssetback], kIdBack, 1);
    UIList::CreateList(&m_list, this, kListRect, kIdList);
    m_list.m_nItemHeight = kRowHeight;
    m_list.m_nSelectedExtra = 0;

    // The program's own switch pictures; the skin's switch when it carries none.
    m_iconOff = PngResourcePicture(kIconOffResource);
    if (!m_iconOff)
        m_iconOff = FirstRowOf(gSkin[kSkin_syssetdlg_sychcontact].bgImage);
    m_iconOn = PngResourcePicture(kIconOnResource);
    if (!m_iconOn)
        m_iconOn = FirstRowOf(gSkin[kSkin_syssetdlg_sychcontact].bgImage2);
    m_iconFolder = PngResourcePicture(kIconFolderResource);
    if (!m_iconFolder)
        m_iconFolder = DrawnFolderIcon();
    // Height 12 is a cell of 12 pixels in 宋体, whose characters fill their
    // cell; the face that stands in for it here has a tall cell, and 12 would
    // draw 9-pixel characters: the rows ask for the 12-pixel characters.
    m_font = platform::Font::Create(-12, FW_NORMAL, "宋体");

    // Every row starts with the off icon (the folder row gets the folder icon). The real states
    // come from RefreshOptions when the page is shown.
    for (int id = 0; id < kOptionRowCount; ++id) {
        TListItem& row = m_rows[static_cast<size_t>(id)];
        row.id = id;
        row.icon = id == kOptionRecordPath ? m_iconFolder : m_iconOff;
        row.text = SysOptionAt(id).text;
    }
    m_list.m_nCount = kOptionRowCount;
    m_list.m_nScrollPos = 0;
    m_list.m_nSelected = -1;
    return 1;
}

void SNSysSetting::RefreshOptions()
{
    // Only the switch rows 0 to 6 read a value; row 7 shows its folder as text.
    for (int id = 0; id < kOptionRecordPath; ++id)
        m_rows[static_cast<size_t>(id)].icon = SysOptionIsOn(id) ? m_iconOn : m_iconOff;
    m_rows[kOptionRecordPath].text = RecordPathRowText();
    if (m_list.m_hWnd)
        m_list.Invalidate(1);
}

void SNSysSetting::OnPaint()
{
    CPaintDC dc(this);
    const TSkinElement& page = gSkin[kSkin_syssetdlg];
    if (page.bgImage && page.bgImage->Ok())
        dc.DrawImage(*page.bgImage, 0, 0);
}

void SNSysSetting::OnShowWindow(WPARAM wParam, LPARAM)
{
    // Hiding only records the state. Showing re-reads person.ini, so a value changed since the
    // last showing appears.
    m_bShow = static_cast<int>(wParam);
    if (wParam)
        RefreshOptions();
}

void SNSysSetting::OnSetFocus()
{
    if (m_list.m_hWnd)
        m_list.SetFocus();
}

LRESULT SNSysSetting::OnMouseWheel(WPARAM wParam, LPARAM)
{
    if (!m_list.m_hWnd || (m_list.GetStyle() & WS_VSCROLL) == 0)
        return 0;
    // The wheel delta is the signed high word. Each message moves one line, down for zero or
    // negative, so -120 scrolls down and 120 scrolls up.
    const int delta = static_cast<short>(HIWORD(wParam));
    m_list.OnVScroll(delta <= 0 ? SB_LINEDOWN : SB_LINEUP);
    return 1;
}

void SNSysSetting::OnControl(WPARAM wParam, LPARAM)
{
    if (LOWORD(wParam) == kIdBack && HIWORD(wParam) == BN_CLICKED && gUIMain)
        gUIMain->ShowScene(SCENE_ACCOUNTCENTER);
}

void SNSysSetting::OnLButtonDown(WPARAM wParam, LPARAM lParam)
{
    const int k = m_list.m_nHoverIndex;
    // Here wParam carries the list's id. The row acted on is the one under the pointer, not the
    // selected one.
    if (wParam != kIdList || k < 0 || k >= kOptionRowCount)
        return;
    const TListItem& row = m_rows[static_cast<size_t>(k)];
    // The record folder's row is one link: its text opens the chooser as its "›" does.
    if (row.id == kOptionRecordPath) {
        ChooseRecordFolder();
        return;
    }
    if (!row.icon)
        return;
    // The point is compared with the icon's box at kIconX, kIconY in row coordinates. For a
    // 30-pixel icon, only x from 279 to 308 toggles.
    const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
    if (x < kIconX || x >= kIconX + row.icon->Width() || y < kIconY || y >= kIconY + row.icon->Height())
        return;
    ToggleOption(row.id);
}

void SNSysSetting::ToggleOption(int row)
{
    SysOptionActions actions;
    // Changes the main window's z-order without moving, sizing or activating it, then passes the
    // same value to the advertisement hook when one is set.
    actions.setTopmost = [](bool topmost) {
        if (gUIMain && gUIMain->m_hWnd)
            ::SetWindowPos(gUIMain->m_hWnd, topmost ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                           SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        if (AdvertTopmostHook())
            AdvertTopmostHook()(topmost);
    };
    const bool on = ToggleSysOption(row, actions);
    // The icon follows the state ToggleSysOption returns, which stays the old one when person.ini
    // could not be written.
    m_rows[static_cast<size_t>(row)].icon = on ? m_iconOn : m_iconOff;
    if (m_list.m_hWnd)
        m_list.Invalidate(1);
}

void SNSysSetting::ChooseRecordFolder()
{
    // The chooser opens at the current recording folder. An empty result leaves the stored path
    // and the row text as they were.
    const std::string folder = BrowseFolder(reinterpret_cast<uintptr_t>(m_hWnd), RecordPath());
    if (!StoreRecordPath(folder))
        return;
    m_rows[kOptionRecordPath].text = RecordPathRowText();
    if (m_list.m_hWnd)
        m_list.Invalidate(1);
}

LRESULT SNSysSetting::OnDrawItem(WPARAM wParam, LPARAM)
{
    // wParam points to the list's draw request. Requests without a DC or outside the eight rows
    // draw nothing.
    const TDrawItem& item = *reinterpret_cast<const TDrawItem*>(wParam);
    if (!item.hdc || item.index < 0 || item.index >= kOptionRowCount)
        return 0;
    platform::DC& dc = *item.hdc;
    const TListItem& row = m_rows[static_cast<size_t>(item.index)];
    COLORREF fill = kRowNormal;
    if (item.state & kDrawItemSelected)
        fill = kRowSelected;
    else if (item.state & kDrawItemHover)
        fill = kRowHover;
    dc.FillSolidRect(item.rc, fill);
    // Every row gets a dark bottom line; all rows but the first also get a light top line.
    dc.SetPen(kBottomLine, 1);
    dc.MoveTo(item.rc.left, item.rc.bottom - 1);
    dc.LineTo(item.rc.right, item.rc.bottom - 1);
    if (item.index > 0) {
        dc.SetPen(kTopLine, 1);
        dc.MoveTo(item.rc.left, item.rc.top);
        dc.LineTo(item.rc.right, item.rc.top);
    }
    dc.SelectFont(m_font);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(kRowText);
    // Text sits between x 17 and 217, 18 pixels high from 16 below the row top, clear of the icon
    // at 279. A long folder path ends in an ellipsis.
    RECT text{17, item.rc.top + 16, 217, item.rc.top + 34};
    dc.DrawText(row.text, text, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    if (row.icon && row.icon->Ok())
        dc.DrawImage(*row.icon, kIconX, item.rc.top + kIconY);
    return 0;
}
