/*
 * Edits one family number on a skinned form and saves it through the service. AddFamily and
 * EditFamily store the record, set the mode and show the scene; FillForm then fills the edits,
 * either on WM_SHOWWINDOW or directly when no show message comes. Save checks the form, then
 * either updates the store at once for a name-only change or starts an add or modify task on this
 * window. Each answer arrives as WM_TASK_RESULT, and OnTaskAnswer stores the snapshot that was
 * sent before returning to the contacts page. Refresh starts a CheckFamilyNumber task;
 * m_refreshing stays set until that answer comes back.
 */
#include "ui/main/contacts/SNInsertFn.h"

#include "service/TaskSession.h"

#include "app/ZQValue.h"
#include "app/zqlog.h"
#include "platform/ui/Image.h"
#include "platform/ui/MessagePayload.h"
#include "platform/ui/NativeWindow.h"
#include "platform/ui/WinStyles.h"
#include "service/ContactTasks.h"
#include "service/TaskResult.h"
#include <utility>
#include "store/ContactStatements.h"
#include "store/zqcontact.h"
#include "ui/popups/UIMsgbox.h"
#include "ui/framework/ControlFactory.h"
#include "ui/framework/zqskin.h"
#include "ui/host/DesktopOpen.h"
#include "ui/main/contacts/ContactHooks.h"
#include "ui/main/contacts/ContactRules.h"
#include "ui/main/window/UIMain.h"
#include "ui/main/window/UIMainHooks.h"

#include <algorithm>
#include <vector>

// Set by the constructor and cleared by the destructor only while it still points at this
// instance.
SNInsertFn* gSNInsertFn = nullptr;

using platform::ui::MessageMap;
using platform::ui::MessageMapEntry;
using platform::ui::OnCommandRange;
using platform::ui::OnMessage;

namespace {

// Both edits use this style; the number edit adds ES_NUMBER.
constexpr DWORD kNameStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL;

// Insets the skin box by 6 px on each side. Example: X 100, Y 50, Width 170, Higth 30 gives {106,
// 56, 264, 74}.
RECT InsideBox(const TSkinElement& box)
{
    return RECT{box.X + 6, box.Y + 6, box.X + box.Width - 6, box.Y + box.Higth - 6};
}

} // namespace

SNInsertFn::SNInsertFn()
{
    gSNInsertFn = this;
}

SNInsertFn::~SNInsertFn()
{
    // The task objects stop and join their workers on destruction; nothing
    // is posted to this window afterwards.
    if (gSNInsertFn == this)
        gSNInsertFn = nullptr;
}

const platform::ui::MessageMap* SNInsertFn::ClassMessageMap()
{
    static constexpr MessageMapEntry kEntries[] = {
        OnMessage<&SNInsertFn::OnPaint>(WM_PAINT),
        OnMessage<&SNInsertFn::OnShowWindow>(WM_SHOWWINDOW),
        OnMessage<&SNInsertFn::OnTaskResult>(WM_TASK_RESULT),
        OnCommandRange<&SNInsertFn::OnCommandIds>(kIdEdit, kIdSave),
    };
    static const MessageMap kMap(UIScene::ClassMessageMap(), kEntries);
    return &kMap;
}

BOOL SNInsertFn::OnInitDialog()
{
    UIScene::OnInitDialog();
    MoveWindow(gSkin[kSkin_insertfn].rect);
    const TSkinElement& page = gSkin[kSkin_insertfn];
    m_addImage = page.bgImage;
    m_changeImage = page.bgImage2 && page.bgImage2->Ok() ? page.bgImage2 : page.bgImage;
    CreateTitleButton(m_title, this, "添加亲情号", kIdTitle);
    CreateSkinButton(m_back, this, gSkin[kSkin_insertfn_insertbackfn], kIdBack, 0);
    CreateSkinButton(m_save, this, gSkin[kSkin_insertfn_insertconfirmfn], kIdSave, 1);
    const int panels[5] = {kSkin_insertfn_insertnamefn, kSkin_insertfn_insertphonefn,
                           kSkin_insertfn_insertphonefnintroduce, kSkin_insertfn_insertnamefnrecallmoney,
                           kSkin_insertfn_insertphonefncallmoney};
    for (int i = 0; i < 5; ++i)
        CreateSkinEdit(m_captions[i], this, kIdEdit, gSkin[panels[i]], 0, 1, 0);
    const TSkinElement& nameBox = gSkin[kSkin_insertfn_insertnamefn2];
    const TSkinElement& numberBox = gSkin[kSkin_insertfn_insertphonefn2];
    // The edits are created on the skin boxes and then moved inside them, so the frame drawn by
    // the page picture stays visible.
    CreateSkinEdit(m_name, this, kIdEdit, nameBox, 0, 0, kNameStyle);
    CreateSkinEdit(m_number, this, kIdEdit, numberBox, 0, 0, kNameStyle | ES_NUMBER);
    m_name.MoveWindow(InsideBox(nameBox));
    m_number.MoveWindow(InsideBox(numberBox));
    m_name.SetEditColors(0xFFFFFF, nameBox.fgCorlor);
    m_number.SetEditColors(0xFFFFFF, numberBox.fgCorlor);
    m_name.SetLimitText(32);
    m_number.SetLimitText(32);
    return 1;
}

void SNInsertFn::OnPaint()
{
    CPaintDC dc(this);
    const auto& image = (m_mode & kChange) ? m_changeImage : m_addImage;
    if (image && image->Ok())
        dc.DrawImage(*image, 0, 0);
}

void SNInsertFn::Open(int mode)
{
    m_mode = mode;
    // The family form always returns to the contacts page.
    m_returnPage = SCENE_CONTACT;
    // Cleared first so the form is filled exactly once: if ShowScene delivers WM_SHOWWINDOW,
    // FillForm sets m_filled there and the call below is skipped.
    m_filled = false;
    if (gUIMain)
        gUIMain->ShowScene(SCENE_INSERTFN);
    // A form already on the screen gets no new WM_SHOWWINDOW: fill it here.
    if (!m_filled)
        FillForm();
}

void SNInsertFn::AddFamily(const TFamily& family)
{
    m_record = family;
    Open(kAdd | kFill);
}

void SNInsertFn::EditFamily(const TFamily& family)
{
    m_record = family;
    // Keeps the number the row had when opened, so Save can spot a name-only change and report the
    // old number.
    m_rowNumber = family.phonenumber;
    Open(kChange | kFill);
}

void SNInsertFn::OnShowWindow(WPARAM wParam, LPARAM)
{
    m_bShow = static_cast<int>(wParam);
    if (wParam)
        FillForm();
}

void SNInsertFn::FillForm()
{
    m_filled = true;
    // The fields are only overwritten in fill mode and once the edits exist; otherwise what is on
    // screen stays.
    if ((m_mode & kFill) && m_name.m_hWnd) {
        m_name.SetWindowText(m_record.nickname);
        m_number.SetWindowText(m_record.phonenumber);
    }
    if (m_title.m_hWnd) {
        m_title.SetWindowText(Title());
        m_title.Invalidate(1);
    }
    ShowLimit();
    Invalidate(1);
}

void SNInsertFn::ShowLimit()
{
    UIEdit& text = m_captions[kLimitCaption];
    if (!text.m_hWnd)
        return;
    const std::string limit =
        FamilyLimitText(gSkin[kSkin_insertfn_insertphonefnintroduce].DefText, gValue.mFamilyMax.Get());
    // The caption is rewritten and repainted only when its text actually changes.
    if (text.GetWindowText() != limit) {
        text.SetWindowText(limit);
        text.Invalidate(1);
    }
}

std::string SNInsertFn::Title() const
{
    return (m_mode & kChange) ? "修改亲情号" : "添加亲情号";
}

void SNInsertFn::OnCommandIds(WPARAM wParam, LPARAM)
{
    if (HIWORD(wParam) != BN_CLICKED)
        return;
    if (LOWORD(wParam) == kIdBack)
        Back();
    else if (LOWORD(wParam) == kIdSave)
        Save();
}

void SNInsertFn::Back()
{
    if (gUIMain)
        gUIMain->ShowScene(m_returnPage);
}

void SNInsertFn::Save()
{
    // The earlier save's request may have been carried out: its answer is
    // the one to show, and a second request would be refused for it.
    if (m_addTask.RefuseWhileChangeOut("AddFamilyNumber") ||
        m_modifyTask.RefuseWhileChangeOut("ModifyFamilyNumber")) {
        UIMsgbox::Show(0, kTaskStillOutText);
        return;
    }
    // m_refreshing is set by Refresh and cleared only when the CheckFamilyNumber answer arrives.
    if (Refreshing()) {
        UIMsgbox::Show(0, "正在从服务器刷新亲情号列表,\r\n请稍候再保存");
        return;
    }
    for (auto [edit, name] : {std::pair<UIEdit*, const char*>{&m_name, "姓名"}, {&m_number, "亲情号码"}}) {
        if (edit->m_hWnd && !edit->TextFitsCodePage()) {
            UIMsgbox::Show(0, UnstorableTextMessage(name));
            return;
        }
    }
    TFamily f = m_record;
    f.nickname = m_name.m_hWnd ? m_name.GetWindowText() : std::string();
    f.phonenumber = m_number.m_hWnd ? m_number.GetWindowText() : std::string();
    const std::string refusal = CheckFamilyForm(f);
    // The typed values are kept in m_record even when the check refuses them.
    m_record = f;
    if (!refusal.empty()) {
        UIMsgbox::Show(0, refusal);
        return;
    }
    // The answer stores what its request sent, whatever the form holds by
    // the time it comes.
    NoteFamilyChangeByUser();
    if (m_mode & kAdd) {
        gValue.mFamilyNumber = m_record.phonenumber;
        // Snapshot of what this request sends; OnTaskAnswer stores this copy, not the live form.
        m_addSent = m_record;
        m_addTask.Start(m_hWnd, "AddFamilyNumber");
        return;
    }
    if (m_mode & kChange) {
        gValue.mFamilyNumberNew = m_record.phonenumber;
        gValue.mFamilyNumberOld = m_rowNumber;
        // The number is unchanged, so no task is started. If the local update fails, no box
        // appears and the form stays open.
        if (m_record.phonenumber == m_rowNumber) {
            // Only the name changed: the operator keeps numbers, not names.
            if (zqcontact_update_family(m_record) == 0) {
                UIMsgbox::Show(0, "亲情号修改成功");
                if (gUIMain)
                    gUIMain->ShowScene(SCENE_CONTACT);
            }
            return;
        }
        m_modifySent = m_record;
        m_modifyTask.Start(m_hWnd, "ModifyFamilyNumber");
    }
}

void SNInsertFn::OnTaskResult(WPARAM wParam, LPARAM lParam)
{
    // wParam carries the task's name as text; lParam carries its result code.
    OnTaskAnswer(platform::ui::MessageText(wParam), static_cast<int>(lParam));
}

void SNInsertFn::Refresh()
{
    m_refreshing = true;
    m_refreshTask.Start(m_hWnd, "CheckFamilyNumber");
}

void SNInsertFn::OnTaskAnswer(const std::string& task, int result)
{
    zqlog_write("SNInsertFn:taskname=%s, result=%d", task.c_str(), result);
    // Handled before the sign-in check, so m_refreshing is always cleared and Save cannot stay
    // blocked after a sign-out.
    if (task == "CheckFamilyNumber") {
        m_refreshing = false;
        ShowLimit();
        // The family tab shows what the service holds now.
        if (result == 0 && MainHooks().reloadContacts)
            MainHooks().reloadContacts();
        return;
    }
    // Posted just before a sign-out: the signed-out user's answer stores
    // nothing and shows nothing.
    if (gValue.mLoginState != "loginOK")
        return;
    // The request may or may not have been carried out, so the list is fetched again from the
    // server and the user is asked to check it.
    if (result != 0 && TaskResultAnswerLost() && (task == "AddFamilyNumber" || task == "ModifyFamilyNumber")) {
        Refresh();
        UIMsgbox::Show(0, task == "AddFamilyNumber"
                              ? "未收到服务器的确认,\r\n亲情号可能已经添加,\r\n请在亲情号列表中查看"
                              : "未收到服务器的确认,\r\n亲情号可能已经修改,\r\n请在亲情号列表中查看");
        return;
    }
    if (task == "AddFamilyNumber") {
        if (result == 0) {
            // Stored before the box: a sign-out under it closes this
            // account's store, and the next account's is not this one's.
            std::vector<TFamily> rows;
            zqcontact_query(contact_sql::kAllFamily, rows);
            // The number is inserted only when no local row holds it yet, for example when a
            // refresh has already brought it in.
            const bool held = std::any_of(rows.begin(), rows.end(),
                                          [&](const TFamily& r) { return r.phonenumber == m_addSent.phonenumber; });
            if (!held)
                zqcontact_insert_family(m_addSent);
            // Captured before the modal box. If the session changes while the box is open, as on a
            // sign-out, the page switch is skipped.
            const uint64_t session = CurrentTaskSession();
            UIMsgbox::Show(0, "亲情号添加成功");
            if (gUIMain && CurrentTaskSession() == session)
                gUIMain->ShowScene(SCENE_CONTACT);
        } else if (result == 2) {
            // Not enough credits for another number: the exchange page
            // offers more.
            const std::string reason = TaskResultReason();
            // Box type 4 asks yes or no; only a yes opens the credits exchange page.
            if (UIMsgbox::Show(4, reason.empty() ? "积分不足,\r\n是否前往兑换积分?" : reason) == IDYES)
                OpenOperatorPage("/ucenter/creditsexchgpage.act");
        } else {
            UIMsgbox::Show(0, TaskResultFailureText(result));
        }
        return;
    }
    if (task == "ModifyFamilyNumber") {
        if (result != 0) {
            UIMsgbox::Show(0, TaskResultFailureText(result));
            return;
        }
        // Only the row that was changed: the account's other family numbers
        // stay as they are. Stored before the box, as an addition is.
        zqcontact_update_family(m_modifySent);
        const uint64_t session = CurrentTaskSession();
        UIMsgbox::Show(0, "亲情号修改成功");
        if (gUIMain && CurrentTaskSession() == session)
            gUIMain->ShowScene(SCENE_CONTACT);
    }
}
