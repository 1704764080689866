// Every page and pop-up of the main window, made hidden. One block per page
// or pop-up; ShowScene and OpenDialog find them by id and name.
//
// Two lives: what belongs to the machine (the sign-in page, the settings, the
// tip bar and the pop-ups of the window's frame) is made at start and lives
// as long as the window; the pages that show an account are made when a
// sign-in succeeds and go at its sign-out, so nothing of theirs reaches the
// next account. A retired page is hidden and let go of at once and destroyed
// once no handler of its can be on the stack (DestroyRetiredPages).
#include "ui/main/window/UIMain.h"

#include "platform/ui/MessageQueue.h"
#include "platform/ui/ModalLoop.h"

#include "ui/account/SNAccount.h"
#include "ui/account/SNAccountCenter.h"
#include "ui/account/SNBindEmail.h"
#include "ui/account/SNBindMobile.h"
#include "ui/account/SNBindPage.h"
#include "ui/popups/SNFloat.h"
#include "ui/account/SNMessageCenter.h"
#include "ui/account/SNMoreDetail.h"
#include "ui/account/SNPassword.h"
#include "ui/account/SNQQVIP.h"
#include "ui/account/SNSignOn.h"
#include "ui/popups/UIAboutMe.h"
#include "ui/popups/UIAdvert.h"
#include "ui/popups/UIBubble.h"
#include "ui/popups/UIBubbleTemplate.h"
#include "ui/account/UIIdeaBack.h"
#include "ui/popups/UIUpdate.h"
#include "ui/framework/zqskin.h"
#include "ui/main/contacts/SNContact.h"
#include "ui/main/contacts/SNHistory.h"
#include "ui/main/contacts/SNInsert.h"
#include "ui/main/contacts/SNInsertFn.h"
#include "ui/main/signin/SNLogin.h"
#include "ui/main/window/SNMain.h"
#include "ui/main/settings/SNNews.h"
#include "ui/main/calling/SNPhone.h"
#include "ui/main/calling/SNRecall.h"
#include "ui/main/settings/SNSysSetting.h"
#include "ui/main/signin/UIRegister.h"

#include <algorithm>
#include <iterator>

void UIMain::CreatePages()
{
    // sign-in page
    {
        auto login = std::make_unique<SNLogin>();
        login->Create(kDialogChildTemplate, this);
        AddScene(SCENE_LOGIN, std::move(login));
    }

    // tip bar (made now: ShowScene tells it every page), notice bubble, web pop-up
    {
        auto bar = std::make_unique<SNFloat>();
        bar->Create(kFloatTemplate, this);
        AddPopup("SNFloat", std::move(bar));
        AddPopup("UIBubble", std::make_unique<UIBubble>());
        AddPopup("UIBubbleTemplate", std::make_unique<UIBubbleTemplate>());
    }

    // settings: the machine's, shown signed in or not
    { auto p = std::make_unique<SNSysSetting>(); p->Create(kDialogChildTemplate, this); AddScene(SCENE_SYSSETTING, std::move(p)); }

    // about box, web registration, update dialog (modal), information pop-up
    {
        AddPopup("UIAboutMe", std::make_unique<UIAboutMe>());
        AddPopup("UIRegister", std::make_unique<UIRegister>());
        AddPopup("UIUpdate", std::make_unique<UIUpdate>(this));
        AddPopup("UIAdvert", std::make_unique<UIAdvert>());
    }
}

void UIMain::MakeSessionPages()
{
    if (!m_sessionPages.empty())
        return;
    auto add = [this](int id, std::unique_ptr<UIScene> p) {
        p->Create(kDialogChildTemplate, this);
        m_scenes[id] = p.get();
        m_sessionPages.push_back(std::move(p));
    };
    // main panel (above every page; id -100), news page
    add(-100, std::make_unique<SNMain>());
    {
        auto news = std::make_unique<SNNews>();
        news->Create(kDialogChildTemplate, this);
        news->MoveWindow(gSkin[kSkin_snphone].rect);
        m_scenes[SCENE_WEB] = news.get();
        m_sessionPages.push_back(std::move(news));
    }

    // contacts page, contact editor, family-number form
    add(SCENE_CONTACT, std::make_unique<SNContact>());
    add(SCENE_INSERT, std::make_unique<SNInsert>());
    add(SCENE_INSERTFN, std::make_unique<SNInsertFn>());

    // QQ, Sina and RenRen binding, QQ membership, daily sign-on, message centre, more page, feedback
    add(SCENE_BINDQQ, std::make_unique<SNBindQQ>());
    add(SCENE_BINDSINA, std::make_unique<SNBindSina>());
    add(SCENE_BINDRENREN, std::make_unique<SNBindRenRen>());
    add(SCENE_QQVIP, std::make_unique<SNQQVIP>());
    add(SCENE_SIGNON, std::make_unique<SNSignOn>());
    add(SCENE_MESSAGECENTER, std::make_unique<SNMessageCenter>());
    add(SCENE_MOREDETAIL, std::make_unique<SNMoreDetail>());
    add(SCENE_IDEABACK, std::make_unique<UIIdeaBack>());

    // account centre, account page, mobile and e-mail binding, password change
    add(SCENE_ACCOUNTCENTER, std::make_unique<SNAccountCenter>());
    add(SCENE_ACCOUNT, std::make_unique<SNAccount>());
    add(SCENE_BINDMOBILE, std::make_unique<SNBindMobile>());
    add(SCENE_BINDEMAIL, std::make_unique<SNBindEmail>());
    add(SCENE_PASSWORD, std::make_unique<SNPassword>());

    // call history (the dial-pad lists are the dial pad's own children)
    add(SCENE_HISTORY, std::make_unique<SNHistory>());

    // dial pad (with its call-state and idle panels), callback page
    add(SCENE_PHONE, std::make_unique<SNPhone>());
    add(SCENE_RECALL, std::make_unique<SNRecall>());
}

namespace {

// The globals that name a page let go of it when it retires, not only when
// it is destroyed later: nothing reaches a retired page through them.
template <class Page>
void Forget(Page*& global, const CWnd* page)
{
    if (global != nullptr && static_cast<const CWnd*>(global) == page)
        global = nullptr;
}

void ForgetGlobalsOf(const CWnd* page)
{
    Forget(gSNMain, page);
    Forget(gSNContact, page);
    Forget(gSNInsert, page);
    Forget(gSNInsertFn, page);
    Forget(gSNAccountCenter, page);
    Forget(gSNAccount, page);
    Forget(gSNPhone, page);
    Forget(gSNRecall, page);
}

} // namespace

void UIMain::RetireSessionPages()
{
    if (m_sessionPages.empty())
        return;
    for (auto it = m_scenes.begin(); it != m_scenes.end();) {
        const bool session = std::any_of(m_sessionPages.begin(), m_sessionPages.end(),
                                         [&](const auto& page) { return page.get() == it->second; });
        it = session ? m_scenes.erase(it) : std::next(it);
    }
    for (auto& page : m_sessionPages) {
        ForgetGlobalsOf(page.get());
        if (page->m_hWnd != nullptr)
            page->ShowWindow(SW_HIDE);
        m_retiredPages.push_back(std::move(page));
    }
    m_sessionPages.clear();
    // A handler of one of them may be on the stack (the sign-out came from a
    // page, or from inside a box a page opened): they are destroyed from the
    // loop, once every modal loop has returned.
    PostMessage(kMsgDestroyRetiredPages);
}

LRESULT UIMain::DestroyRetiredPages(WPARAM, LPARAM)
{
    if (m_retiredPages.empty())
        return 0;
    if (platform::ui::ModalLoopDepth() > 0) {
        const HWND self = m_hWnd;
        platform::ui::AfterModalLoops([self] { ::PostMessage(self, kMsgDestroyRetiredPages, 0, 0); });
        return 0;
    }
    // In reverse order of making, as the window's own pages go.
    while (!m_retiredPages.empty())
        m_retiredPages.pop_back();
    return 0;
}

bool UIMain::SessionPagesMade() const
{
    return !m_sessionPages.empty();
}
