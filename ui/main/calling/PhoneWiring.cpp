// The dial pad's side of the main window's wiring (see PhoneWiring.h).
#include "ui/main/calling/PhoneWiring.h"

#include "app/ZQValue.h"
#include "app/zqresource.h"
#include "platform/SoundPlay.h"
#include "platform/ui/CWnd.h"
#include "src/sip/ZQDetect.h"
#include "store/TContact.h"
#include "ui/popups/CornerStack.h"
#include "ui/popups/SNFloat.h"
#include "ui/framework/zqskin.h"
#include "ui/main/calling/CallingHooks.h"
#include "ui/main/contacts/ContactHooks.h"
#include "ui/main/contacts/ListHooks.h"
#include "ui/main/window/SNMain.h"
#include "ui/main/calling/SNPhone.h"
#include "ui/main/calling/SNPhoneLists.h"
#include "ui/main/calling/SNRecall.h"
#include "ui/main/window/UIMain.h"
#include "ui/main/window/UIMainHooks.h"

#include <functional>
#include <utility>

namespace {

// A hook already set is left as it is: whoever set it before the main window
// was made (a test watching it, a screen that wires itself) keeps it.
template <class Signature, class Fn>
void Fill(std::function<Signature>& hook, Fn fn)
{
    if (!hook)
        hook = std::move(fn);
}

// The main window keeps its detector to itself; the dial pad restarts and
// stops that one (a second detector would outlive the sign-out's Stop).
struct MainDetector : UIMain {
    static ZQDetect* Of(UIMain* main) { return main ? (main->*&MainDetector::m_detect).get() : nullptr; }
};

// The three lists of one dial pad. The holder is a window without a face
// owned by the dial pad and made before the lists, so when the dial pad goes
// the window layer destroys the lists first and then the holder, which
// deletes itself: the lists live exactly as long as the dial pad.
class DialPadLists : public CWnd {
public:
    explicit DialPadLists(SNPhone* phone) : m_phone(phone) {}

    // Makes the lists for the dial pad unless it has them already.
    static void MakeFor(SNPhone* phone);
    static DialPadLists* Current() { return s_current; }

    // Shows list 0 (recent calls), 1 (contacts), 2 (search results) or 3
    // (the recent calls over the contacts) at the place (the dial pad's client
    // coordinates) and hides the others; -1 hides all.
    void Show(int list, const RECT& place);

    SNPhone* m_phone;
    SNPhoneHistory m_recent;
    SNPhoneContact m_contacts;
    SNPhoneResult m_results;

protected:
    void PostNcDestroy() override
    {
        if (s_current == this)
            s_current = nullptr;
        delete this;
    }

private:
    static inline DialPadLists* s_current = nullptr;  // the lists of the newest dial pad
};

void DialPadLists::MakeFor(SNPhone* phone)
{
    if (phone == nullptr || phone->m_hWnd == nullptr)
        return;
    if (s_current != nullptr && s_current->m_phone == phone)
        return;
    auto* lists = new DialPadLists(phone);
    if (!lists->Create(phone->m_hWnd)) {
        delete lists;
        return;
    }
    lists->m_recent.CreateIn(phone);
    lists->m_contacts.CreateIn(phone);
    lists->m_results.CreateIn(phone);
    s_current = lists;
}

void DialPadLists::Show(int list, const RECT& place)
{
    SNPhoneListPage* pages[3] = {&m_recent, &m_contacts, &m_results};
    // The skin's list rectangles reach down over the call button; each list
    // is cut to the place the dial pad gives.
    static constexpr int kListSkins[3] = {kSkin_snphonehistory_snmlsthistory, kSkin_snphoneContactRect_mlstcontact,
                                          kSkin_snphoneresult_mlstResult};
    RECT places[3] = {place, place, place};
    bool shown[3] = {list == 0, list == 1, list == 2};
    if (list == 3) {
        // The recent calls take their three rows, the address book the rest.
        shown[0] = shown[1] = true;
        const int split = place.top + 3 * m_recent.List().m_nItemHeight;
        places[0].bottom = split < place.bottom ? split : place.bottom;
        places[1].top = places[0].bottom;
    }
    for (int i = 0; i < 3; ++i) {
        SNPhoneListPage& page = *pages[i];
        if (page.m_hWnd == nullptr)
            continue;
        const bool visible = (page.GetStyle() & WS_VISIBLE) != 0;
        if (!shown[i]) {
            if (visible)
                page.ShowWindow(SW_HIDE);
            continue;
        }
        page.MoveWindow(places[i]);
        RECT inner = gSkin[kListSkins[i]].rect;
        const int height = places[i].bottom - places[i].top;
        if (inner.bottom > height)
            inner.bottom = height;
        if (page.List().m_hWnd != nullptr)
            page.List().MoveWindow(inner);
        // Showing reloads the recent calls and the address book: only when
        // the list comes into view, not at every key the dial pad takes.
        if (!visible)
            page.ShowWindow(SW_SHOW);
    }
}

SNPhone* DialPad()
{
    return gSNPhone != nullptr && gSNPhone->m_hWnd != nullptr ? gSNPhone : nullptr;
}

SNRecall* CallbackPage()
{
    return gSNRecall != nullptr && gSNRecall->m_hWnd != nullptr ? gSNRecall : nullptr;
}

// The callback page hides its keypad; a page already shown takes the
// layout at once, a hidden one at its next showing.
void HideRecallKeypad()
{
    SNRecall* recall = CallbackPage();
    if (recall == nullptr)
        return;
    recall->mKeypadHidden = 1;
    if ((recall->GetStyle() & WS_VISIBLE) != 0)
        recall->UpdateLayout();
}

// gValue.mCallee into the callback page's number box and "Recall" started.
void RecallCallee(const std::string& callee)
{
    SNRecall* recall = CallbackPage();
    if (recall == nullptr)
        return;
    recall->CallbackNumber(callee);
}

void WireCalling()
{
    CallingHooks& h = Calling();
    // Key and call-status tones: the program's WAVE resources, not waited for.
    Fill(h.playTone, [](int resource) {
        const unsigned char* data = nullptr;
        size_t size = 0;
        if (FindResource("WAVE", resource, &data, &size))
            platform::PlaySoundAsync(data, size);
    });
    Fill(h.stopTone, [] { platform::StopSound(); });
    Fill(h.restartDetection, [] {
        if (ZQDetect* detect = MainDetector::Of(gUIMain); detect != nullptr && gUIMain->m_hWnd != nullptr)
            detect->Start(gUIMain->m_hWnd);
    });
    Fill(h.stopDetection, [] {
        if (ZQDetect* detect = MainDetector::Of(gUIMain))
            detect->Stop();
    });
    // The default reaches the main window; the main panel is the right receiver.
    h.mainPanel = []() -> HWND {
        if (gSNMain != nullptr && gSNMain->m_hWnd != nullptr)
            return gSNMain->m_hWnd;
        return gUIMain != nullptr ? gUIMain->GetSafeHwnd() : nullptr;
    };
    Fill(h.createLists, [](SNPhone* phone) { DialPadLists::MakeFor(phone); });
    Fill(h.showList, [](int list, const RECT& place) {
        if (DialPadLists* lists = DialPadLists::Current())
            lists->Show(list, place);
    });
    Fill(h.searchList, [](const std::string& text) {
        if (DialPadLists* lists = DialPadLists::Current(); lists != nullptr && lists->m_results.m_hWnd != nullptr)
            lists->m_results.Search(text);
    });
    Fill(h.callTip, [](const std::string& tip, int page) {
        if (gSNFloat == nullptr || gSNFloat->m_hWnd == nullptr)
            return;
        gSNFloat->AddTip(TFloatTip {tip, kTipCallStatus});
        gSNFloat->ShowCallTip(page);
    });
    // While the page's call is up the corner pop-ups keep off the main
    // window, and so off the call-state panel and its hang-up button.
    Fill(h.callUnderWay, [](bool up) {
        if (!up) {
            EndCornerClearance();
            return;
        }
        if (gUIMain != nullptr && gUIMain->m_hWnd != nullptr) {
            RECT main;
            gUIMain->GetWindowRect(&main);
            KeepCornerClearOf(main);
        }
    });
    Fill(h.removeCallTip, [] {
        if (gSNFloat != nullptr && gSNFloat->m_hWnd != nullptr)
            gSNFloat->RemoveCallTip();
    });
}

void WireMainWindow()
{
    UIMainHooks& h = MainHooks();
    // After sign-in: the signed-in user's recent numbers in the number box,
    // and both panels painted anew.
    Fill(h.refreshDialPad, [] {
        SNPhone* phone = DialPad();
        if (phone == nullptr)
            return;
        phone->Loadhistoryinfo();
        phone->IdlePanel().Invalidate(1);
        phone->StatePanel().Invalidate(1);
    });
    Fill(h.loadRecallHistory, [] {
        if (SNRecall* recall = CallbackPage())
            recall->LoadHistory();
    });
    Fill(h.setRecallKeypadHidden, [] {
        if (SNRecall* recall = CallbackPage())
            recall->mKeypadHidden = 1;
    });
}

void WireLists()
{
    ListHooks& h = gListHooks();
    Fill(h.setDialText, [](const std::string& number) {
        if (SNPhone* phone = DialPad())
            phone->SetDialText(number);
    });
    Fill(h.callHistory, [](const THistory& row) {
        if (SNPhone* phone = DialPad())
            phone->Call(row);
    });
    Fill(h.callContact, [](const TContact& contact, int index) {
        if (SNPhone* phone = DialPad())
            phone->Call(contact, index);
    });
    Fill(h.hideRecallKeypad, [] { HideRecallKeypad(); });
    Fill(h.recallNumber, [](const std::string& number) { RecallCallee(number); });
}

void WireContacts()
{
    Fill(ContactHooks::CallContact(), [](const TContact& contact, int index) {
        if (SNPhone* phone = DialPad())
            phone->Call(contact, index);
    });
    Fill(ContactHooks::CallFamily(), [](const TFamily& family) {
        if (SNPhone* phone = DialPad())
            phone->Call(family.id, family.nickname, family.phonenumber);
    });
    // The contacts page has shown the callback page already.
    Fill(ContactHooks::StartRecall(), [](const std::string& callee) {
        HideRecallKeypad();
        RecallCallee(callee);
    });
}

} // namespace

void WirePhoneScreens(UIMain*)
{
    const bool ownLists = !Calling().createLists;
    WireCalling();
    WireMainWindow();
    WireLists();
    WireContacts();
    // The dial pad made before these hooks were set gets its lists now, in
    // the layout it shows.
    if (SNPhone* phone = DialPad(); phone != nullptr && ownLists) {
        DialPadLists::MakeFor(phone);
        if (DialPadLists* lists = DialPadLists::Current())
            lists->Show(phone->ListShown(), phone->PanelRect());
    }
}

PhoneListPages WiredPhoneLists()
{
    DialPadLists* lists = DialPadLists::Current();
    if (lists == nullptr)
        return {};
    return {&lists->m_recent, &lists->m_contacts, &lists->m_results};
}
