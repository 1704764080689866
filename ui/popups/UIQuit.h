// The quit confirmation: a picture with three texts, a quit and a stay
// button, and one list row "下次退出不再提醒" whose box the user ticks.
// Run modally: 101 (IDQUIT) to quit (the quit button or Enter), IDCANCEL to
// stay. The box is kept in
// person.ini "showtip" ("true" ticked); every opening starts it unticked.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/DCTypes.h"
#include "ui/framework/UIButton.h"
#include "ui/framework/UIDialog.h"
#include "ui/framework/UIList.h"
#include "ui/framework/UIRichEdit.h"

namespace platform {
class Font;
class Image;
}  // namespace platform

// Whether a click at a row-relative position falls on the tick box of the
// row (the icon's natural size, from (2, 6) to (w + 2, h + 11)).
bool QuitBoxHit(POINT rowPos, int iconWidth, int iconHeight);

class UIQuit : public UIDialog {
public:
    // A row of its icon list (kept inside the class: other screens have
    // icon lists of their own).
    struct TListItem {
        int id = 0;                               // what clicks act on
        std::shared_ptr<platform::Image> icon;    // drawn at natural size
        std::string text;                         // GBK
    };

    explicit UIQuit(CWnd* owner);
    ~UIQuit() override;

    UIButton m_btnClose;  // 10000
    UIButton m_btnQuit;   // 10001
    UIButton m_btnStay;   // 10002
    UIListCtrl m_list;    // 10003
    UIRichEdit m_title;   // 10004
    UIRichEdit m_body;    // 10005
    UIRichEdit m_offer;   // 10006
    TListItem m_row;      // the one row of the list

    // Toggles the "showtip" setting and the row's icon, as a click on the box does.
    void ToggleShowTip();

protected:
    BOOL OnInitDialog() override;
    void OnOK() override { EndDialog(101); }  // Enter quits, as the quit button does
    void OnCancel() override { EndDialog(IDCANCEL); }
    void OnButton(UINT id);
    void OnPaint();
    LRESULT OnDrawItem(WPARAM, LPARAM);
    LRESULT OnListClick(WPARAM, LPARAM);
    LRESULT OnWheel(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    std::shared_ptr<platform::Image> m_checked;    // PNG 305
    std::shared_ptr<platform::Image> m_unchecked;  // PNG 306
    std::shared_ptr<platform::Font> m_rowFont;     // -12 / 400 / "宋体"
};
