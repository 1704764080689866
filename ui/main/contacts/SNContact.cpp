/*
 * Runs the contacts page: a search box, 26 letter buttons, and two owner-drawn lists (all
 * contacts, family numbers) switched by two tab buttons. Refresh reloads both vectors through
 * LoadContactLists whenever the page is shown or the search text changes. Clicks are mapped to row
 * areas by HitRowArea and lead to the editors (gSNInsert, gSNInsertFn), to ContactHooks calls or
 * to a callback request. While a list handles WM_PAINT it writes its control id into the shared
 * m_painting, and the draw-empty handlers paint only for the list whose id is there.
 */
#include "ui/main/contacts/SNContact.h"

#include "app/ZQValue.h"
#include "app/zqlog.h"
#include "platform/ui/DC.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/NativeWindow.h"
#include "platform/ui/PopupMenu.h"
#include "platform/ui/WinStyles.h"
#include "store/zqaction.h"
#include "store/zqcontact.h"
#include "ui/popups/UIMsgbox.h"
#include "ui/framework/ControlFactory.h"
#include "ui/framework/TDrawItem.h"
#include "ui/framework/zqskin.h"
#include "ui/host/DesktopOpen.h"
#include "ui/main/contacts/ContactHooks.h"
#include "ui/main/contacts/ContactRules.h"
#include "ui/main/contacts/SNInsert.h"
#include "ui/main/contacts/SNInsertFn.h"
#include "ui/main/window/UIMain.h"

// Points at the page while it exists, and the destructor clears it only if it still points at this
// object.
SNContact* gSNContact = nullptr;

using platform::ui::MessageMap;
using platform::ui::MessageMapEntry;
using platform::ui::OnCommandRange;
using platform::ui::OnMessage;

namespace {

// Tall enough for the row layout in PaintRow: the number ends at top + 40, and the bottom line
// falls at top + 45.
constexpr int kRowHeight = 46;            // pixels
constexpr COLORREF kRowNormal = 0xFFFFFF;
constexpr COLORREF kRowSelected = 0xFDEECB;
constexpr COLORREF kRowHover = 0xFFF6E1;
constexpr COLORREF kRowTopLine = 0xFCFCFB;
constexpr COLORREF kRowBottomLine = 0xD2CEC2;
constexpr COLORREF kNameColor = 0x2F2F28;
constexpr COLORREF kNumberColor = 0x5F5F58;
constexpr COLORREF kLetterText = 0x6E6E6F;
constexpr COLORREF kLetterChecked = 0x0C51FF;
constexpr int kLetterFill = 0xE8E8E8;

// Context-menu commands.
enum : UINT { kMenuCall = 1, kMenuEdit = 2, kMenuDelete = 3, kMenuCallFamily = 4, kMenuEditFamily = 5 };

SIZE ImageSize(const std::shared_ptr<platform::Image>& image, SIZE fallback)
{
    if (!image || !image->Ok())
        return fallback;
    return SIZE{image->Width(), image->Height()};
}

// One row of a strip of four (rows of equal height), or the whole picture
// when it is not taller than wide (a single picture).
void DrawStripRow(platform::DC& dc, const platform::Image& image, int x, int y, int row)
{
    if (!image.Ok())
        return;
    const int w = image.Width();
    // Decides the strip by the picture's own shape. A 32x128 call icon counts as a strip of four
    // 32-pixel rows; a 36x36 head counts as one picture, and its row is ignored.
    const bool strip = image.Height() > w;
    const int h = strip ? image.Height() / 4 : image.Height();
    dc.DrawImage(image, x, y, w, h, 0, strip ? h * row : 0, w, h);
}


// The callee becomes gValue.mCallee only when the page starts its request: an
// earlier callback still out reads the member when its answer comes.
void CallbackTo(const std::string& number)
{
    if (gUIMain)
        gUIMain->ShowScene(SCENE_RECALL);
    // The scene switch happens even when no recall hook is set; in that case no request starts.
    if (auto& start = ContactHooks::StartRecall())
        start(number);
}

} // namespace

LRESULT SNContactList::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_PAINT || m_painting == nullptr)
        return UIListCtrl::WindowProc(message, wParam, lParam);
    // The id is written only for the length of this paint, and the earlier value is put back
    // afterwards, so a paint that runs inside another one leaves the outer list's id in place.
    const int before = *m_painting;
    *m_painting = GetDlgCtrlID();
    const LRESULT r = UIListCtrl::WindowProc(message, wParam, lParam);
    *m_painting = before;
    return r;
}

SNContact::SNContact()
{
    gSNContact = this;
}

SNContact::~SNContact()
{
    if (gSNContact == this)
        gSNContact = nullptr;
}

const platform::ui::MessageMap* SNContact::ClassMessageMap()
{
    static constexpr MessageMapEntry kEntries[] = {
        OnMessage<&SNContact::OnPaint>(WM_PAINT),
        OnMessage<&SNContact::OnSetFocus>(WM_SETFOCUS),
        OnMessage<&SNContact::OnMouseWheel>(WM_MOUSEWHEEL),
        OnMessage<&SNContact::OnShowWindow>(WM_SHOWWINDOW),
        OnMessage<&SNContact::OnRowClick>(WM_LBUTTONDOWN),
        OnMessage<&SNContact::OnRowDoubleClick>(WM_LBUTTONDBLCLK),
        OnMessage<&SNContact::OnRowRightUp>(WM_RBUTTONUP),
        OnCommandRange<&SNContact::OnCommandIds>(kIdClear, kIdLetterLast),
        OnMessage<&SNContact::OnDrawItem>(WM_UI_DRAWITEM),
        OnMessage<&SNContact::OnDrawEmpty>(WM_UI_DRAWEMPTY),
        OnMessage<&SNContact::OnDrawItem2>(WM_UI_DRAWITEM2),
        OnMessage<&SNContact::OnDrawEmpty2>(WM_UI_DRAWEMPTY2),
    };
    static const MessageMap kMap(UIScene::ClassMessageMap(), kEntries);
    return &kMap;
}

BOOL SNContact::OnInitDialog()
{
    UIScene::OnInitDialog();
    // Both the page size and its picture come from the same skin element.
    MoveWindow(gSkin[kSkin_sncontact].rect);
    const TSkinElement& page = gSkin[kSkin_sncontact];
    m_background = page.bgImage;
    m_head = gSkin[kSkin_sncontact_sncontacthead1].bgImage;
    m_callIcon = gSkin[kSkin_sncontact_sncontactcall].bgImage;
    m_backIcon = gSkin[kSkin_sncontact_sncontactcallback].bgImage;
    const TSkinElement& listEl = gSkin[kSkin_sncontact_sncontactlist];
    // The name font comes from the list element's font. The number lines keep whatever font the
    // list itself selects.
    m_nameFont = platform::Font::Create(SkinLogFont(listEl));

    CreateSkinButton(m_clear, this, gSkin[kSkin_sncontact_sncontactdelete], kIdClear, 0);
    CreateSkinButton(m_add, this, gSkin[kSkin_sncontact_sncontactadd], kIdAdd, 0);
    CreateSkinEdit(m_search, this, kIdSearch, gSkin[kSkin_sncontact_sncontacteditnumber], 0, 0,
                   WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL);
    {
        // The page picture draws the box; the edit sits inside its frame.
        const RECT rc = gSkin[kSkin_sncontact_sncontacteditnumber].rect;
        // The edit is inset only when the box is taller than 12 pixels. A 200x24 box gives a
        // 192x20 edit at left + 4, top + 2.
        if (rc.Height() > 12) {
            m_search.MoveWindow(rc.left + 4, rc.top + 2, rc.Width() - 8, rc.Height() - 4);
            m_search.CoverBox(DrawnFieldBox(rc));
        }
    }

    // Both lists share the page's m_painting, which has to be set before the lists are created so
    // their first WM_PAINT already reports their id.
    m_list.m_painting = &m_painting;
    m_familyList.m_painting = &m_painting;
    UIList::CreateList(&m_list, this, listEl.rect, kIdList);
    m_list.m_nItemHeight = kRowHeight;
    m_list.m_nSelectedExtra = 0;
    m_list.m_nSelected = -1;
    m_list.m_clrBack = kRowNormal;
    UIList::CreateList(&m_familyList, this, gSkin[kSkin_sncontact_sncontactfamilyrect].rect,
                       kIdFamilyList);
    m_familyList.m_nItemHeight = kRowHeight;
    m_familyList.m_nSelectedExtra = 0;
    m_familyList.m_nSelected = -1;
    m_familyList.m_clrBack = kRowNormal;
    // The page opens on the all-contacts tab, so the family list and its add button start hidden.
    m_familyList.ShowWindow(SW_HIDE);

    CreateSkinButton(m_tabAll, this, gSkin[kSkin_sncontact_UICfgsncontactcallall], kIdTabAll, 1);
    CreateSkinButton(m_tabFamily, this, gSkin[kSkin_sncontact_UICfgsncontactcallfamilybumber], kIdTabFamily, 1);
    CreateSkinButton(m_addFamily, this, gSkin[kSkin_sncontact_sncontactaddfn], kIdAddFamily, 0);
    m_addFamily.ShowWindow(SW_HIDE);

    SkinButtonLook letter;
    // The fourth state colour is kLetterChecked. The fifth is left unset (textColorSet false).
    letter.textColors = {static_cast<int>(kLetterText), static_cast<int>(kLetterText), static_cast<int>(kLetterText),
                         static_cast<int>(kLetterChecked), static_cast<int>(kLetterText)};
    letter.textColorSet = {true, true, true, true, false};
    letter.fillColor = kLetterFill;
    letter.font = SkinLogFont(listEl);
    letter.hasFont = true;
    // Letter i gets id kIdLetterFirst + i - 1, which OnCommandIds turns back into i for
    // PressLetter.
    for (int i = 1; i <= 26; ++i) {
        letter.text = std::string(1, static_cast<char>('A' + i - 1));
        m_letters[i - 1].Create(letter.text, WS_CHILD | WS_VISIBLE, LetterButtonRect(i), this, kIdLetterFirst + i - 1);
        m_letters[i - 1].ApplySkinLook(letter);
    }
    return 1;
}

void SNContact::OnPaint()
{
    CPaintDC dc(this);
    if (m_background && m_background->Ok())
        dc.DrawImage(*m_background, 0, 0);
}

void SNContact::OnSetFocus()
{
    if (m_search.m_hWnd)
        m_search.SetFocus();
}

LRESULT SNContact::OnMouseWheel(WPARAM wParam, LPARAM)
{
    if (!m_list.m_hWnd || !m_list.ScrollBarShown())
        return 0;
    // The contacts list moves one line per wheel message: a positive delta scrolls up, anything
    // else scrolls down. The family list never gets wheel scrolling here.
    m_list.OnVScroll(static_cast<short>(HIWORD(wParam)) > 0 ? SB_LINEUP : SB_LINEDOWN);
    return 1;
}

void SNContact::OnShowWindow(WPARAM wParam, LPARAM)
{
    m_bShow = static_cast<int>(wParam);
    // The lists are reloaded on every showing, so contacts saved in the forms appear when the page
    // comes back.
    if (wParam)
        Refresh();
}

void SNContact::Refresh()
{
    std::string text = m_search.m_hWnd ? m_search.GetWindowText() : std::string();
    // The returned search kind is not used here.
    LoadContactLists(text, m_contacts, m_family);
    if (!m_list.m_hWnd)
        return;
    m_list.m_nCount = static_cast<int>(m_contacts.size());
    // m_keepInView holds a contact id and is used only once: it is cleared before searching, so a
    // later Refresh goes back to the top.
    const int keep = m_keepInView;
    m_keepInView = 0;
    int row = -1;
    // With more than one matching id, the last matching row is the one kept.
    for (size_t i = 0; keep > 0 && i < m_contacts.size(); ++i)
        if (m_contacts[i].id == keep)
            row = static_cast<int>(i);
    if (row >= 0) {
        // Back from the editor: the saved contact stays in view, chosen,
        // where the list was scrolled if it is still there.
        RECT client;
        m_list.GetClientRect(&client);
        m_list.m_nSelected = row;
        m_list.m_nScrollPos = ListScrollToShow(m_list.m_nScrollPos, row, m_list.Metrics(), m_list.m_nCount,
                                               client.Height());
    } else {
        m_list.m_nScrollPos = 0;
        m_list.m_nSelected = -1;
    }
    m_list.Invalidate(1);
    // The family list reports its length through m_nCount2, not m_nCount.
    m_familyList.m_nCount2 = static_cast<int>(m_family.size());
    m_familyList.Invalidate(1);
}

void SNContact::OnCommandIds(WPARAM wParam, LPARAM)
{
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    if (id == kIdSearch) {
        if (code == EN_CHANGE) {
            // An emptied search lists every contact again: no letter is
            // chosen any more.
            if (m_search.GetWindowText().empty())
                CheckLetter(0);
            Refresh();
            // Every text change records action 1000/6. Clicks record 1000/5 (add contact), 1000/8
            // (family tab) and 1000/9 (add family).
            zqaction_add(1000, 6);
        }
        return;
    }
    // Apart from the search edit's EN_CHANGE, only button clicks are handled; any other
    // notification in the id range is dropped.
    if (code != BN_CLICKED)
        return;
    switch (id) {
    case kIdClear:
        m_search.SetWindowText("");
        CheckLetter(0);
        m_search.SetFocus();
        return;
    case kIdAdd:
        if (gSNInsert)
            gSNInsert->AddContact(TContact {});
        zqaction_add(1000, 5);
        return;
    case kIdTabAll:
        ShowTab(true);
        return;
    case kIdTabFamily:
        ShowTab(false);
        zqaction_add(1000, 8);
        return;
    case kIdAddFamily:
        AddFamily();
        return;
    default:
        if (id >= kIdLetterFirst && id <= kIdLetterLast)
            PressLetter(static_cast<int>(id - kIdLetterFirst) + 1);
        return;
    }
}

void SNContact::ShowTab(bool contacts)
{
    m_list.ShowWindow(contacts ? SW_SHOW : SW_HIDE);
    m_add.ShowWindow(contacts ? SW_SHOW : SW_HIDE);
    m_familyList.ShowWindow(contacts ? SW_HIDE : SW_SHOW);
    m_addFamily.ShowWindow(contacts ? SW_HIDE : SW_SHOW);
    // The all-contacts tab swaps in the pictures of the second skin element the first time the
    // tabs are switched, and m_tabImages keeps this from happening again.
    if (!m_tabImages) {
        m_tabImages = 1;
        const TSkinElement& el = gSkin[kSkin_sncontact_UICfgsncontactcallall2];
        m_tabAll.m_imgNormal = el.bgImage;
        m_tabAll.m_imgChecked = el.bgImage2;
        m_tabAll.Invalidate(1);
    }
    m_tabAll.SetCheck(contacts ? 1 : 0);
    m_tabFamily.SetCheck(contacts ? 0 : 1);
    m_tabAll.Invalidate(1);
    m_tabFamily.Invalidate(1);
    // OnDrawEmpty2 reads this to hold back the family hint while the contacts tab is up.
    m_contactsTab = contacts ? 1 : 0;
}

void SNContact::PressLetter(int i)
{
    m_search.SetWindowText(std::string(1, static_cast<char>('A' + i - 1)));
    // Putting the selection at 0xFFFF puts the caret after the single letter, so typing goes on
    // from there.
    m_search.SetSel(0xFFFF, 0xFFFF);
    CheckLetter(i);
    m_search.SetFocus();
}

void SNContact::CheckLetter(int i)
{
    for (int k = 1; k <= 26; ++k) {
        // CheckLetter(0) clears every button. Only buttons whose state actually changes are
        // redrawn.
        if (m_letters[k - 1].GetCheck() == (k == i ? 1 : 0))
            continue;
        m_letters[k - 1].SetCheck(k == i ? 1 : 0);
        m_letters[k - 1].Invalidate(1);
    }
}

void SNContact::AddFamily()
{
    // A family number needs at least 1 credit. With fewer, a yes/no box (type 4) offers the pay
    // centre and the form does not open.
    if (gValue.mCredits.Get() < 1) {
        if (UIMsgbox::Show(4, "您的积分不够兑换亲情号,请先充值获得积分") == IDYES)
            OpenOperatorPage("/paycenter");
        return;
    }
    if (gSNInsertFn)
        gSNInsertFn->AddFamily(TFamily {});
    zqaction_add(1000, 9);
}

int SNContact::ClickedRow(WPARAM listId) const
{
    if (listId == kIdList) {
        // The row comes from the list's hover index, not from the click point. Out-of-range
        // indices, and ids of other controls, give -1.
        const int k = m_list.m_nHoverIndex;
        return k >= 0 && k < static_cast<int>(m_contacts.size()) ? k : -1;
    }
    if (listId == kIdFamilyList) {
        const int k = m_familyList.m_nHoverIndex;
        return k >= 0 && k < static_cast<int>(m_family.size()) ? k : -1;
    }
    return -1;
}

void SNContact::OnRowClick(WPARAM wParam, LPARAM lParam)
{
    const int row = ClickedRow(wParam);
    if (row < 0)
        return;
    const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    // Pictures that fail to load fall back to the RowImageSizes defaults, so clicks still hit
    // areas of the usual size.
    const RowImageSizes sizes{ImageSize(m_head, SIZE{36, 36}), ImageSize(m_callIcon, SIZE{32, 128}),
                              ImageSize(m_backIcon, SIZE{32, 128})};
    const RowArea area = HitRowArea(pt, sizes);
    if (wParam == kIdList) {
        const TContact contact = m_contacts[row]; // the handlers may refresh the list
        switch (area) {
        case RowArea::kHead:
            if (gSNInsert)
                gSNInsert->EditContact(contact);
            break;
        case RowArea::kCall:
            CallContact(contact, this);
            break;
        case RowArea::kCallback:
            // A contact callback needs a bound mobile number first. The family path does this
            // check inside CallbackFamily, which also opens the bind-mobile scene.
            if (gValue.mMobile.Get().empty())
                UIMsgbox::Show(0, "请先绑定手机号再回拨");
            else
                CallbackContact(contact);
            break;
        case RowArea::kNone:
            break;
        }
        return;
    }
    // For any id that is not the contact list, ClickedRow returned a row only for the family list,
    // so row indexes m_family here.
    const TFamily family = m_family[row];
    switch (area) {
    case RowArea::kHead:
        if (gSNInsertFn)
            gSNInsertFn->EditFamily(family);
        break;
    case RowArea::kCall:
        if (auto& call = ContactHooks::CallFamily())
            call(family);
        break;
    case RowArea::kCallback:
        CallbackFamily(family);
        break;
    case RowArea::kNone:
        break;
    }
}

void SNContact::OnRowDoubleClick(WPARAM wParam, LPARAM lParam)
{
    // Only the contacts list acts on double-click, and the head area does nothing there.
    if (wParam != kIdList)
        return;
    const int row = ClickedRow(wParam);
    if (row < 0)
        return;
    const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    const RowImageSizes sizes{ImageSize(m_head, SIZE{36, 36}), ImageSize(m_callIcon, SIZE{32, 128}),
                              ImageSize(m_backIcon, SIZE{32, 128})};
    const TContact contact = m_contacts[row];
    switch (HitRowArea(pt, sizes)) {
    case RowArea::kCall:
        CallContact(contact, this);
        break;
    case RowArea::kCallback:
        CallbackContact(contact);
        break;
    default:
        break;
    }
}

void SNContact::OnRowRightUp(WPARAM wParam, LPARAM)
{
    const int row = ClickedRow(wParam);
    if (row < 0)
        return;
    platform::ui::PopupMenu menu;
    if (wParam == kIdList) {
        const TContact contact = m_contacts[row];
        menu.AppendItem(kMenuCall, "呼叫联系人");
        menu.AppendSeparator();
        menu.AppendItem(kMenuEdit, "编辑联系人");
        // The Delete entry is offered only for contacts outside the "system" group. DeleteContact
        // refuses those as well.
        if (contact.usergroup != "system")
            menu.AppendItem(kMenuDelete, "删除联系人");
        switch (menu.Track(m_hWnd)) {
        case kMenuCall:
            CallContact(contact, this);
            break;
        case kMenuEdit:
            if (gSNInsert)
                gSNInsert->EditContact(contact);
            break;
        case kMenuDelete:
            DeleteContact(contact);
            break;
        default:
            break;
        }
        return;
    }
    const TFamily family = m_family[row];
    menu.AppendItem(kMenuCallFamily, "呼叫亲情号");
    menu.AppendSeparator();
    menu.AppendItem(kMenuEditFamily, "修改亲情号");
    switch (menu.Track(m_hWnd)) {
    case kMenuCallFamily:
        if (auto& call = ContactHooks::CallFamily())
            call(family);
        break;
    case kMenuEditFamily:
        if (gSNInsertFn)
            gSNInsertFn->EditFamily(family);
        break;
    default:
        break;
    }
}

void SNContact::CallContact(const TContact& contact, CWnd*)
{
    // A cancelled choice (-1) stops here. An index of 0, for a contact without numbers, still goes
    // on to the hook and the log.
    const int index = ChooseContactNumber(contact, ContactHooks::ChooseNumber());
    if (index < 0)
        return;
    if (auto& call = ContactHooks::CallContact())
        call(contact, index);
    zqlog_write("SNContact::CallContact 通讯录发起直拨呼叫 index = %d", index);
    zqaction_add(1001, 3);
}

void SNContact::CallbackContact(const TContact& contact)
{
    const int index = ChooseContactNumber(contact, ContactHooks::ChooseNumber());
    // Both a cancel (-1) and a contact without numbers (0) stop before any callback.
    if (index <= 0)
        return;
    CallbackTo(NumberOfIndex(contact, index));
}

void SNContact::CallbackFamily(const TFamily& family)
{
    if (gValue.mMobile.Get().empty()) {
        UIMsgbox::Show(0, "请先绑定手机号码,再使用回拨");
        if (gUIMain)
            gUIMain->ShowScene(SCENE_BINDMOBILE);
        return;
    }
    CallbackTo(family.phonenumber);
}

void SNContact::DeleteContact(const TContact& contact)
{
    if (contact.usergroup == "system") {
        UIMsgbox::Show(0, "特殊联系人, 不能删除!");
        return;
    }
    // Type 4 is a yes/no box, and deleting needs IDYES. Refresh then drops the row from both the
    // vector and the list count.
    if (UIMsgbox::Show(4, "确定要删除联系人\"" + contact.nickname + "\"吗?") != IDYES)
        return;
    zqcontact_delete(contact);
    Refresh();
}

void SNContact::PaintRow(TDrawItem& item, const std::string& name, const std::string& number, int nameRight)
{
    platform::DC& dc = *item.hdc;
    const RECT& rc = item.rc;
    // The fill rule matches PaintRowBase (selected, else hover, else normal), but this page uses
    // its own colours and draws with a pen of the default width.
    const COLORREF fill = (item.state & kDrawItemSelected) ? kRowSelected
                          : (item.state & kDrawItemHover)  ? kRowHover
                                                           : kRowNormal;
    dc.FillSolidRect(rc, fill);
    dc.SetPen(kRowBottomLine);
    dc.MoveTo(rc.left, rc.bottom - 1);
    dc.LineTo(rc.right, rc.bottom - 1);
    if (item.index > 0) {
        dc.SetPen(kRowTopLine);
        dc.MoveTo(rc.left, rc.top);
        dc.LineTo(rc.right, rc.top);
    }
    const int headRow = (item.state & kDrawItemSelected) ? 3 : (item.state & kDrawItemHover) ? 1 : 0;
    if (m_head)
        DrawStripRow(dc, *m_head, 10, rc.top + 7, headRow);

    dc.SetBkMode(TRANSPARENT);
    // The list's own font is saved so the number is drawn in it after the name font has been used.
    std::shared_ptr<platform::Font> listFont = dc.CurrentFont();
    if (m_nameFont)
        dc.SelectFont(m_nameFont);
    dc.SetTextColor(kNameColor);
    // The name uses x 50 to nameRight: 170 on contact rows and 120 on family rows.
    RECT nameRc{50, rc.top + 6, nameRight, rc.top + 24};
    dc.DrawText(name, nameRc, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
    if (listFont)
        dc.SelectFont(listFont);
    dc.SetTextColor(kNumberColor);
    RECT numberRc{50, rc.top + 26, 170, rc.top + 40};
    dc.DrawText(number, numberRc, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);

    // Both icons always draw strip row 0, whatever the row's state. The callback icon sits at x
    // 195 and the call icon at x 230, both 10 pixels below the row top.
    if (m_callIcon)
        DrawStripRow(dc, *m_callIcon, 230, rc.top + 10, 0);
    if (m_backIcon)
        DrawStripRow(dc, *m_backIcon, 195, rc.top + 10, 0);
}

LRESULT SNContact::OnDrawItem(WPARAM wParam, LPARAM)
{
    auto* item = reinterpret_cast<TDrawItem*>(wParam);
    // wParam carries the list's TDrawItem. Rows outside the vector return 0 and are left
    // unpainted.
    if (!item || !item->hdc || item->index < 0 || item->index >= static_cast<int>(m_contacts.size()))
        return 0;
    const TContact& c = m_contacts[item->index];
    // The second line shows the mobile number, or the fixed number when there is no mobile.
    PaintRow(*item, c.nickname, c.mobile.empty() ? c.fixphone : c.mobile, 170);
    return 1;
}

LRESULT SNContact::OnDrawItem2(WPARAM wParam, LPARAM)
{
    auto* item = reinterpret_cast<TDrawItem*>(wParam);
    if (!item || !item->hdc || item->index < 0 || item->index >= static_cast<int>(m_family.size()))
        return 0;
    const TFamily& f = m_family[item->index];
    PaintRow(*item, f.nickname, f.phonenumber, 120);
    return 1;
}

LRESULT SNContact::OnDrawEmpty(WPARAM wParam, LPARAM)
{
    auto* item = reinterpret_cast<TDrawItem*>(wParam);
    // Only the contact list's own empty area, and only when it has no row:
    // the text would otherwise show through below a short list.
    if (!item || !item->hdc || m_painting != kIdList)
        return 0;
    // The empty area is always filled white. The text goes in only when the search left no
    // contact.
    item->hdc->FillSolidRect(item->rc, 0xFFFFFF);
    if (!m_contacts.empty())
        return 1;
    item->hdc->SetTextColor(kNumberColor);
    RECT rc = item->rc;
    item->hdc->DrawText("查找不到联系人", rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    return 1;
}

LRESULT SNContact::OnDrawEmpty2(WPARAM wParam, LPARAM)
{
    auto* item = reinterpret_cast<TDrawItem*>(wParam);
    if (!item || !item->hdc || m_painting != kIdFamilyList)
        return 0;
    item->hdc->FillSolidRect(item->rc, 0xFFFFFF);
    if (m_contactsTab || !m_family.empty())
        return 1;
    item->hdc->SetTextColor(kNumberColor);
    RECT first{item->rc.left, item->rc.top + 10, item->rc.right, item->rc.top + 30};
    item->hdc->DrawText("暂时没有添加亲情号码,亲情号码资费更便宜!", first, DT_CENTER | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
    RECT second{item->rc.left, item->rc.top + 35, item->rc.right, item->rc.top + 55};
    item->hdc->DrawText("直拨资费0.08元/分钟,回拨资费0.12元/分钟", second, DT_CENTER | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
    if (m_addFamily.m_hWnd)
        m_addFamily.ShowWindow(SW_SHOW);
    return 1;
}
