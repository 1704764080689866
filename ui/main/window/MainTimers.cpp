#include "ui/main/window/MainTimers.h"

#include "ui/framework/ResourcePicture.h"

#include "app/ZQValue.h"
#include "app/zqlog.h"
#include "app/zqsettings.h"
#include "app/zqutil.h"
#include "platform/NamedMutex.h"
#include "platform/ui/Image.h"
#include "platform/ui/Timers.h"
#include "service/TaskSession.h"
#include "ui/popups/UIAdvert.h"
#include "ui/framework/UIWeb.h"
#include "ui/main/window/UIMain.h"

namespace {

constexpr int kInfoCloseImage = 295;      // PNG resource drawn behind the information page
constexpr int kDefaultInfoShowTime = 20;  // s, when the configuration gives none

// Escapes a value for a single- or double-quoted HTML attribute.
std::string AttributeText(const std::string& value)
{
    std::string out;
    out.reserve(value.size());
    for (char c : value) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '\'': out += "&#39;"; break;
        case '"': out += "&quot;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += c; break;
        }
    }
    return out;
}

// A local file as the web view loads it.
std::string FileAddress(const std::string& path)
{
    return !path.empty() && path[0] == '/' ? "file://" + path : path;
}

UIAdvert* InfoPopup()
{
    return gUIMain ? dynamic_cast<UIAdvert*>(gUIMain->Popup("UIAdvert")) : nullptr;
}

} // namespace

int AdvertListOfPage(int scene)
{
    const char* position = nullptr;
    switch (scene) {
    case SCENE_PHONE: position = "000101"; break;
    case SCENE_RECALL: position = "000102"; break;
    case SCENE_CONTACT: position = "100001"; break;
    case SCENE_HISTORY: position = "000001"; break;
    case SCENE_ACCOUNTCENTER: position = "300901"; break;
    default: return -1;
    }
    for (size_t i = 0; i < kAdvertPositions.size(); ++i) {
        if (std::string(kAdvertPositions[i]) == position)
            return static_cast<int>(i);
    }
    return -1;
}

int PreviousAdvertIndex(int index, int length)
{
    // An index left over from a longer list would point past this one.
    if (index < 1 || index > length)
        index = length;
    return index - 1;
}

std::string AdvertPageHtml(const TAdvert& advert)
{
    // The three fixed pieces around the link and the picture.
    return std::string("<html><p><a href='") + AttributeText(advert.url) + "' target='_blank'><img src='" +
           AttributeText(advert.img) + "' style='position:absolute;top:0;left:0;border:none;'/></a></p></html>";
}

void MainTimers::Kill(UINT_PTR id)
{
    m_session.erase(id);
    if (m_links.owner)
        ::KillTimer(m_links.owner, id);
}

void MainTimers::Start(UINT_PTR id, UINT ms)
{
    m_session[id] = CurrentTaskSession();
    if (m_links.owner)
        ::SetTimer(m_links.owner, id, ms);
}

std::set<UINT_PTR> MainTimers::SessionTimers() const
{
    std::set<UINT_PTR> ids;
    for (const auto& [id, session] : m_session)
        ids.insert(id);
    return ids;
}

void MainTimers::NavigateStrip(const std::string& address)
{
    if (m_links.strip)
        m_links.strip->Navigate(address);
}

bool MainTimers::WaitForCall(UINT_PTR id)
{
    if (!m_links.callUp || !m_links.callUp()) {
        m_waitingForCall.erase(id);
        return false;
    }
    if (m_waitingForCall.insert(id).second)
        zqlog_write("通话中,桌面角落的弹窗(定时器%u)等通话结束再弹出", static_cast<unsigned>(id));
    Start(id, kCornerWaitsForCallMs);
    return true;
}

bool MainTimers::WaitForShownBubble(UINT_PTR id)
{
    // One bubble shows at a time and a new one takes the shown one's place:
    // a bubble due now (a notice, a pushed message, a greeting; two that
    // waited for the same call come within moments of each other) would wipe
    // out the one that came up a moment before, before anyone could read it.
    // It waits until that one has gone.
    if (!m_links.bubbleShowing || !m_links.bubbleShowing())
        return false;
    Start(id, kQueuedBubbleRetryMs);
    return true;
}

bool MainTimers::OnTimer(UINT_PTR id)
{
    // A timer of a session that has ended (its tick was already queued when
    // the sign-out stopped it) does nothing: what it would show or ask is the
    // signed-out account's.
    if (auto it = m_session.find(id); it != m_session.end() && it->second != CurrentTaskSession()) {
        Kill(id);
        return true;
    }
    // The pop-ups that rise at the desktop's corner by themselves wait while
    // a call is up: with the main window near that corner one would cover
    // the call-state panel and take the click meant for the hang-up.
    switch (id) {
    case kTimerSysNotice:
    case kTimerInfoPopup:
    case kTimerBubbleQueue:
    case kTimerPushMessage:
        if (WaitForCall(id))
            return true;
        break;
    default:
        break;
    }
    switch (id) {
    case kTimerSysNotice:
        Kill(id);
        if (gValue.pc_sys_notice == "1" && gUIMain && !WaitForShownBubble(id))
            gUIMain->OpenDialog("UIBubble");
        return true;
    case kTimerTrayBlink:
        if (m_links.trayUpdate)
            m_links.trayUpdate();
        else if (gUIMain)
            gUIMain->UpdateTrayIcon();
        return true;
    case kTimerInfoPopup:
        Kill(id);
        ShowInfoPopup();
        return true;
    case kTimerBubbleQueue: {
        Kill(id);
        if (WaitForShownBubble(id))
            return true;
        TPushMsg msg;
        if (m_links.takeQueuedBubble && m_links.takeQueuedBubble(msg) && gUIMain)
            gUIMain->OpenUIBubble(msg);
        return true;
    }
    case kTimerAdvert:
        AdvertStep();
        return true;
    case kTimerPushMessage:
        Kill(id);
        if (gValue.mLoginState == "loginOK" && gUIMain && !WaitForShownBubble(id)) {
            zqlog_write("过了25s,开始打开push消息,OpenUIBubble(gValue.mPushMsg)");
            gUIMain->OpenUIBubble(gValue.mPushMsg.Get());
            gUIMain->QueryBalance();
        }
        return true;
    case kTimerStripTarget:
        Kill(id);
        if (m_links.strip)
            m_links.strip->SetNewWindowTarget("", 1);
        return true;
    default:
        return false;
    }
}

void MainTimers::SetAdvertPage(int scene)
{
    if (AdvertListOfPage(scene) < 0)
        return; // pages without a list keep the last advertisement page rotating
    m_advertPage = scene;
    Start(kTimerAdvert, kAdvertStepMs);
}

void MainTimers::StartInfoTimer()
{
    std::string showInfo;
    zqperson_read("showinfo", showInfo);
    if (showInfo == "true")
        return;
    if (gValue.mInfoShowTime == 0)
        gValue.mInfoShowTime = kDefaultInfoShowTime;
    Start(kTimerInfoPopup, static_cast<UINT>(gValue.mInfoShowTime) * 1000u);
}

void MainTimers::StripOpensFreeCallPage()
{
    if (m_links.strip)
        m_links.strip->SetNewWindowTarget(gValue.GetWebLink("/free/index.htm"), 0);
}

void MainTimers::StartSignedInTimers()
{
    Start(kTimerStripTarget, kStripTargetMs);
    Start(kTimerAdvert, kAdvertStepMs);
}

void MainTimers::StartSysNoticeTimer()
{
    Start(kTimerSysNotice, 0);
}

void MainTimers::StartPushMessageTimer()
{
    if (gValue.pc_push != "1")
        return;
    Start(kTimerPushMessage, kPushBubbleMs);
    zqlog_write("收到push消息,25s后弹出");
}

void MainTimers::ShowInfoPopup()
{
    UIAdvert* popup = InfoPopup();
    if (!popup)
        return;
    // The pop-up comes up by itself (or from a click on the main window):
    // it must not take the keyboard from whatever the user is typing into.
    if (popup->m_hWnd) {
        popup->ShowWindow(SW_SHOWNOACTIVATE);
        return;
    }
    if (!gValue.mInfoOn)
        return;
    popup->SetPageSize(gValue.mInfoWidth, gValue.mInfoHeight);
    popup->SetUrl(gValue.mInfoUrl);
    popup->SetPicture(PngResourcePicture(kInfoCloseImage));
    if (!popup->Create(kDialogPopupTemplate, gUIMain))
        return;
    popup->ShowWindow(SW_SHOWNOACTIVATE);
    // Sign-out closes it with the other pop-ups.
    if (gUIMain)
        gUIMain->m_popupWindows.push_back(popup->m_hWnd);
}

void MainTimers::ShowInfoPopupNow()
{
    ShowInfoPopup();
    Kill(kTimerInfoPopup);
}

void MainTimers::StopForLogout()
{
    for (UINT_PTR id : SessionTimers())
        Kill(id);
    Kill(kTimerTrayBlink);
    m_waitingForCall.clear();
}

void MainTimers::ResetAdverts()
{
    gValue.mAdverts.Update([](TAdvertLists& lists) {
        for (TAdvertList& list : lists) {
            list.items.clear();
            list.index = 0;
        }
    });
    NavigateStrip(gValue.mOfficialWeb + kNewUserAdvertPage);
    if (m_links.countdownEnded)
        m_links.countdownEnded();
    if (gValue.mAdShowing && m_links.restoreIconLayout)
        m_links.restoreIconLayout();
}

void MainTimers::AdvertStep()
{
    // Two running copies of the program must not write temp.html at once.
    platform::NamedMutex mutex("doravud");
    if (!mutex.Lock(0)) {
        zqlog_write("关闭互斥锁--doravud");
        return;
    }
    const int listIndex = AdvertListOfPage(m_advertPage);
    if (listIndex < 0)
        return;
    // The step is taken under the lists' lock (the "GetAdvertConf" worker may
    // be adding to them); the page is written after it.
    bool empty = true;
    TAdvert shown;
    gValue.mAdverts.Update([&](TAdvertLists& lists) {
        TAdvertList& list = lists[static_cast<size_t>(listIndex)];
        if (list.items.empty())
            return;
        empty = false;
        list.index = PreviousAdvertIndex(list.index, static_cast<int>(list.items.size()));
        shown = list.items[static_cast<size_t>(list.index)];
    });
    if (empty) {
        NavigateStrip(gValue.mOfficialWeb + kNewUserAdvertPage);
        return;
    }
    zqlog_write_html("%s", AdvertPageHtml(shown).c_str());
    if (UIAdvert* popup = InfoPopup())
        popup->SetUrl(FileAddress(gValue.mTempHtml));
    NavigateStrip(FileAddress(gValue.mTempHtml));
}
