#include "ui/main/contacts/SNInsert.h"

#include "app/zqlog.h"
#include "app/zqutil.h"
#include "platform/ui/Image.h"
#include "platform/ui/NativeWindow.h"
#include "platform/ui/WinStyles.h"
#include "store/ContactStatements.h"
#include "store/SqlQuote.h"
#include "store/zqcontact.h"
#include "ui/popups/UIMsgbox.h"
#include "ui/framework/ControlFactory.h"
#include "ui/framework/zqskin.h"
#include "ui/main/contacts/ContactRules.h"
#include "ui/main/contacts/SNContact.h"
#include "ui/main/window/UIMain.h"

#include <vector>

SNInsert* gSNInsert = nullptr;

using platform::ui::MessageMap;
using platform::ui::MessageMapEntry;
using platform::ui::OnCommandRange;
using platform::ui::OnMessage;

namespace {

struct FieldPlace {
    int caption;     // skin element of the caption panel
    int box;         // skin element of the input box (its frame is in the page picture)
    DWORD style;     // besides WS_CHILD | WS_VISIBLE
    int limit;       // characters at most
    RECT fallback;   // where the edit goes when the skin has no box
};

const FieldPlace kFields[SNInsert::kFieldCount] = {
    {kSkin_insert_insertname, kSkin_insert_insertname2, WS_TABSTOP | ES_AUTOHSCROLL, 32, {106, 64, 271, 84}},
    {kSkin_insert_insertmobilephone, kSkin_insert_insertmobilephone2, WS_TABSTOP | ES_AUTOHSCROLL | ES_NUMBER, 32,
     {106, 110, 271, 130}},
    {kSkin_insert_insertphone, kSkin_insert_insertphone2, WS_TABSTOP | ES_AUTOHSCROLL | ES_NUMBER, 32,
     {106, 156, 271, 176}},
    {kSkin_insert_insertqq, kSkin_insert_insertqq2, WS_TABSTOP | ES_AUTOHSCROLL | ES_NUMBER, 16, {106, 202, 271, 222}},
    {kSkin_insert_insertemail, kSkin_insert_insertemail2, WS_TABSTOP | ES_AUTOHSCROLL, 64, {106, 248, 271, 268}},
    // The remark keeps its lines: a box of several lines, with a scroll bar
    // once they do not fit.
    {kSkin_insert_insertnotice, kSkin_insert_insertnotice2,
     WS_TABSTOP | ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL | WS_VSCROLL, 128, {106, 291, 271, 359}},
};

// The edit's place inside the box that the page picture frames.
RECT InsideBox(const TSkinElement& box, const RECT& fallback)
{
    if (box.Width <= 12 || box.Higth <= 12)
        return fallback;
    return RECT{box.X + 6, box.Y + 6, box.X + box.Width - 6, box.Y + box.Higth - 6};
}

} // namespace

SNInsert::SNInsert()
{
    gSNInsert = this;
}

SNInsert::~SNInsert()
{
    if (gSNInsert == this)
        gSNInsert = nullptr;
}

const platform::ui::MessageMap* SNInsert::ClassMessageMap()
{
    static constexpr MessageMapEntry kEntries[] = {
        OnMessage<&SNInsert::OnPaint>(WM_PAINT),
        OnMessage<&SNInsert::OnShowWindow>(WM_SHOWWINDOW),
        OnCommandRange<&SNInsert::OnCommandIds>(kIdEdit, kIdSave),
    };
    static const MessageMap kMap(UIScene::ClassMessageMap(), kEntries);
    return &kMap;
}

BOOL SNInsert::OnInitDialog()
{
    UIScene::OnInitDialog();
    MoveWindow(gSkin[kSkin_insert].rect);
    const TSkinElement& page = gSkin[kSkin_insert];
    m_addImage = page.bgImage;
    m_editImage = page.bgImage2 && page.bgImage2->Ok() ? page.bgImage2 : page.bgImage;
    CreateTitleButton(m_title, this, "添加联系人", kIdTitle);
    CreateSkinButton(m_back, this, gSkin[kSkin_insert_insertback], kIdBack, 0);
    CreateSkinButton(m_save, this, gSkin[kSkin_insert_insertconfirm], kIdSave, 1);
    for (int f = 0; f < kFieldCount; ++f) {
        const FieldPlace& p = kFields[f];
        CreateSkinEdit(m_captions[f], this, kIdEdit, gSkin[p.caption], 0, 1, 0);
        const TSkinElement& box = gSkin[p.box];
        m_edits[f].Create(WS_CHILD | WS_VISIBLE | p.style, InsideBox(box, p.fallback), this, kIdEdit);
        m_edits[f].SetEditColors(0xFFFFFF, box.fgCorlor);
        if (!box.DefText.empty())
            m_edits[f].SetCueText(box.DefText);
        if (!box.FontType.empty())
            m_edits[f].SetLogFont(SkinLogFont(box));
        m_edits[f].SetLimitText(p.limit);
        // A click anywhere on a one-line field's drawn box focuses it (the
        // remark keeps its scroll bar inside the box).
        if (box.Width > 12 && box.Higth > 12 && !(p.style & ES_MULTILINE))
            m_edits[f].CoverBox(DrawnFieldBox(box.rect));
    }
    return 1;
}

void SNInsert::OnPaint()
{
    CPaintDC dc(this);
    const auto& image = (m_mode & kEdit) ? m_editImage : m_addImage;
    if (image && image->Ok())
        dc.DrawImage(*image, 0, 0);
}

void SNInsert::Open(int mode, int returnPage)
{
    m_mode = mode;
    m_returnPage = returnPage;
    m_filled = false;
    if (gUIMain)
        gUIMain->ShowScene(SCENE_INSERT);
    // A form already on the screen gets no new WM_SHOWWINDOW: fill it here.
    if (!m_filled)
        FillForm();
}

void SNInsert::AddContact(const TContact& contact)
{
    m_record = contact;
    Open(kAdd | kFill, SCENE_CONTACT);
}

void SNInsert::EditContact(const TContact& contact)
{
    m_record = contact;
    Open(kEdit | kFill, SCENE_CONTACT);
}

void SNInsert::AddFromHistory(const THistory& history)
{
    m_history = history;
    m_record = TContact {};
    Open(kAdd | kFromHistory, SCENE_HISTORY);
}

void SNInsert::EditFromHistory(const THistory& history)
{
    m_history = history;
    Open(kEdit | kFromHistory, SCENE_HISTORY);
}

void SNInsert::OnShowWindow(WPARAM wParam, LPARAM)
{
    m_bShow = static_cast<int>(wParam);
    if (wParam)
        FillForm();
}

void SNInsert::SetEdits(const TContact& c)
{
    const std::string* values[kFieldCount] = {&c.nickname, &c.mobile, &c.fixphone, &c.qq, &c.email, &c.remark};
    for (int f = 0; f < kFieldCount; ++f)
        if (m_edits[f].m_hWnd)
            m_edits[f].SetWindowText(*values[f]);
}

void SNInsert::FillForm()
{
    m_filled = true;
    if (m_mode & kFill) {
        SetEdits(m_record);
        m_edits[kMobile].EnableWindow(1);
        m_edits[kFixphone].EnableWindow(1);
    } else if (m_mode & kFromHistory) {
        std::vector<TContact> rows;
        if (m_history.contactID >= 1)
            zqcontact_query(SqlFormat(contact_sql::kContactForEditor, m_history.contactID), rows);
        if (!rows.empty()) {
            m_record = rows.front();
            SetEdits(m_record);
        } else {
            // No contact (any more) behind the history row: the form adds one
            // for its number, so saving cannot rewrite a row that is gone.
            if (m_mode & kEdit)
                m_mode = kAdd | kFromHistory;
            m_record = TContact {};
            TContact shown;
            if (GetAccountType(m_history.number) == "mobile") {
                shown.mobile = m_history.number;
                m_history.numberType = "mobile";
            } else {
                shown.fixphone = m_history.number;
                m_history.numberType = "fixphone";
            }
            SetEdits(shown);
        }
    }
    if (m_title.m_hWnd) {
        m_title.SetWindowText(Title());
        m_title.Invalidate(1);
    }
    Invalidate(1);
}

std::string SNInsert::Title() const
{
    return (m_mode & kEdit) ? "修改联系人" : "添加联系人";
}

void SNInsert::OnCommandIds(WPARAM wParam, LPARAM)
{
    if (HIWORD(wParam) != BN_CLICKED)
        return;
    switch (LOWORD(wParam)) {
    case kIdBack:
        Back();
        break;
    case kIdSave:
        Save();
        break;
    default:
        break;
    }
}

void SNInsert::Back()
{
    if (gUIMain)
        gUIMain->ShowScene(m_returnPage);
}

void SNInsert::Save()
{
    // A character the store cannot keep would be saved as '?': the form
    // says which field holds one and keeps what was typed.
    static const char* const kFieldNames[kFieldCount] = {"姓名", "手机号", "固定电话", "QQ", "邮箱", "备注"};
    for (int f = 0; f < kFieldCount; ++f) {
        if (m_edits[f].m_hWnd && !m_edits[f].TextFitsCodePage()) {
            UIMsgbox::Show(0, UnstorableTextMessage(kFieldNames[f]));
            return;
        }
    }
    TContact c = m_record;
    std::string* fields[kFieldCount] = {&c.nickname, &c.mobile, &c.fixphone, &c.qq, &c.email, &c.remark};
    for (int f = 0; f < kFieldCount; ++f)
        *fields[f] = m_edits[f].m_hWnd ? m_edits[f].GetWindowText() : std::string();
    const std::string refusal = CheckContactForm(c);
    m_record = c;
    if (!refusal.empty()) {
        UIMsgbox::Show(0, refusal);
        return;
    }
    // A store that cannot take the contact (a read-only or full data folder,
    // no store at all) leaves the form open with what was typed, so that
    // nothing is lost without a word.
    static const char kNotSaved[] = "联系人没有保存:\r\n通讯录文件无法写入。";
    bool stored = true;
    if (m_mode & kAdd) {
        // The insert and the read of its id are one step: a contact download
        // inserting on its worker in between would take the history rows.
        // The transaction ends before any box opens, so that no worker waits
        // on the store while the user reads it.
        ContactTransaction transaction;
        stored = zqcontact_insert(m_record) == 0;
        if (stored) {
            std::vector<TContact> newest;
            zqcontact_query(contact_sql::kNewestContact, newest);
            if ((m_mode & kFromHistory) && !newest.empty()) {
                const TContact& n = newest.front();
                zqcontact_exec(SqlFormat(contact_sql::kAttachHistory, n.id, m_history.numberType, n.kuaipin,
                                         n.pinyin, n.nickname, m_history.number));
            }
            if (transaction.Active())
                stored = transaction.Commit() == 0;
        }
    } else if (m_mode & kEdit) {
        stored = zqcontact_update(m_record) == 0;
    }
    if (!stored) {
        zqlog_write("SNInsert: the contact could not be stored");
        UIMsgbox::Show(0, kNotSaved);
        return;
    }
    // The list the user came from shows the changed contact where it was.
    if ((m_mode & kEdit) && m_returnPage == SCENE_CONTACT && gSNContact)
        gSNContact->KeepInView(m_record.id);
    if (gUIMain)
        gUIMain->ShowScene(m_returnPage);
}
