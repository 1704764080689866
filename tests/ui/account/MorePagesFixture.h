// A recording main window and the set-up shared by the tests of the binding,
// sign-on, message, more and feedback pages: the pages are made as children
// of a main window that only writes down what they ask of it, the message box
// answers from the test, and the settings and action log start empty.
#pragma once

#include "app/ZQValue.h"
#include "app/zqsettings.h"
#include "store/zqaction.h"
#include "tests/TempDir.h"
#include "tests/ui/framework/gui/GuiFixture.h"
#include "ui/popups/UIMsgbox.h"
#include "ui/account/WebPopupHook.h"
#include "ui/framework/UIDialog.h"
#include "ui/main/window/UIMain.h"

#include <string>
#include <utility>
#include <vector>

namespace moretest {

// What the pages asked of the main window, in order ("ShowScene 3009"), with
// the action records written before each call.
struct RecordingMain : UIMain {
    RecordingMain()
    {
        m_nWidth = 320;
        m_nHeight = 676;
    }
    // Only the window: the pages under test are made by the test.
    BOOL OnInitDialog() override { return CDialog::OnInitDialog(); }

    void ShowScene(int id) override
    {
        TakeRecords();
        calls.push_back("ShowScene " + std::to_string(id));
    }
    void OpenPage(int action) override
    {
        TakeRecords();  // those written before the page action
        calls.push_back("OpenPage " + std::to_string(action));
    }
    // Moves the action records written so far into calls ("record 3050 1").
    void TakeRecords()
    {
        std::vector<TAction> taken;
        zqaction_take(taken);
        for (const TAction& a : taken)
            calls.push_back("record " + std::to_string(a.adpid) + " " + std::to_string(a.adid));
    }
    void OpenUIBubble(const TPushMsg& msg) override
    {
        TakeRecords();
        bubbles.push_back(msg);
        calls.push_back("OpenUIBubble");
    }
    void QueryBalance() override
    {
        TakeRecords();
        calls.push_back("QueryBalance");
    }

    std::vector<std::string> calls; // calls and action records, in order
    std::vector<TPushMsg> bubbles;
};

// A web pop-up standing in for the bubble template: a plain top-level dialog.
struct FakeWebPopup : UIDialog {
    FakeWebPopup() : UIDialog(kDialogPopupTemplate)
    {
        m_nWidth = 200;
        m_nHeight = 100;
    }
};

class MorePagesTest : public guitest::GuiTest {
protected:
    void SetUp() override
    {
        guitest::GuiTest::SetUp();
        if (IsSkipped())
            return;
        zqperson_init(m_dir.File("person.ini").c_str());
        std::vector<TAction> drop;
        zqaction_take(drop);
        UIMsgbox::TestAnswer() = [this](int mode, const std::string& text) {
            boxes.emplace_back(mode, text);
            return mode == 4 ? answer : IDOK;
        };
        SetWebPopupMaker([this](CWnd* parent, const WebPopupSpec& spec) -> std::unique_ptr<CWnd> {
            specs.push_back(spec);
            auto p = std::make_unique<FakeWebPopup>();
            if (!p->Create(kDialogPopupTemplate, parent))
                return nullptr;
            return p;
        });
        ASSERT_TRUE(main.Create(kDialogPopupTemplate, nullptr));
    }
    void TearDown() override
    {
        if (!IsSkipped()) {
            SetWebPopupMaker({});
            UIMsgbox::TestAnswer() = {};
            zqperson_init("");
        }
        guitest::GuiTest::TearDown();
    }
    // What the pages asked of the main window and the action records they
    // wrote, in order, since the last call.
    std::vector<std::string> Taken()
    {
        main.TakeRecords();
        return std::exchange(main.calls, {});
    }
    // A click on the list row at position k, as the list forwards it.
    template <class List>
    static void ClickRow(CWnd& page, List& list, int k)
    {
        list.m_nHoverIndex = k;
        page.SendMessage(WM_LBUTTONDOWN, static_cast<WPARAM>(list.GetDlgCtrlID()), 0);
    }

    tarvo_test::TempDir m_dir;
    RecordingMain main;
    std::vector<std::pair<int, std::string>> boxes; // (mode, text) of every message box
    int answer = IDYES;                             // the answer to Yes/No boxes
    std::vector<WebPopupSpec> specs;                // every pop-up the pages asked for
};

} // namespace moretest
