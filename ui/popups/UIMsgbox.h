// The program's only message box: a small skinned modal pop-up with one or
// two buttons and a read-only text. Every screen asks through Show.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "ui/framework/UIButton.h"
#include "ui/framework/UIDialog.h"
#include "ui/framework/UIEdit.h"

// What ends a message box, besides its buttons' ids (10000, 10001, 10002).
inline constexpr int kMsgboxEnter = 1;   // Enter (IDOK from the dialog manager)
inline constexpr int kMsgboxEscape = 2;  // Escape or closing the window

// The mode the box really runs in: 0, 1 and 4 as asked; any other mode runs
// as 0 (a single OK button), so that the box always has a button that ends it.
int MsgboxMode(int mode);
// The modal result for an input (a button id or kMsgboxEnter/kMsgboxEscape)
// in a mode; 0 for a button that the mode does not show.
int MsgboxResult(int mode, int input);

class UIMsgbox : public UIDialog {
public:
    // Modes: 0 = OK only; 1 = OK and Cancel; 4 = Yes and No.
    // Runs the box modally (text is GBK) and returns IDOK, IDCANCEL, IDYES or IDNO.
    static int Show(int mode, const std::string& text);

    // Tests stand an answerer in for the modal box (empty: the real box).
    static std::function<int(int mode, const std::string& text)>& TestAnswer();

    // A box that waits for nobody (one OK button, text GBK), for what must
    // not stop the user's work (a call's hang-up button): shown without
    // taking the keyboard, beside keepClear (screen coordinates) when its
    // place over the main window would cover it. Its button, Enter or Escape
    // hide it; the caller owns it (null when it could not be made).
    static std::unique_ptr<UIMsgbox> ShowNote(const std::string& text, CWnd* owner, const RECT& keepClear);

    UIMsgbox(int mode, std::string text);
    ~UIMsgbox() override;

    // The box that Show is running now (the innermost one), or null.
    static UIMsgbox* Current();

    int Mode() const { return m_mode; }
    const std::string& Text() const { return m_text; }
    UIButton m_btnOk;     // 10000, mode 0
    UIButton m_btnYes;    // 10001, OK or Yes
    UIButton m_btnNo;     // 10002, Cancel or No
    UIEdit m_edit;        // 10003, the message

    // All four corners cut, not only the top ones.
    void SetCornerRegion() override;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnButton(UINT id);
    void OnPaint();
    DECLARE_MESSAGE_MAP()

private:
    struct Modeless {};
    UIMsgbox(Modeless, std::string text);

    int m_mode;            // 0, 1 or 4 (MsgboxMode)
    std::string m_text;    // GBK
    UIMsgbox* m_outer = nullptr;  // the box that was current before this one
};
