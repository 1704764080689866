// The common ground of the message centre and the more page: a title, a back
// button to the account centre and one owner-drawn menu list whose rows the
// page paints and whose clicks act on the row's id.
#pragma once

#include "ui/account/MenuRows.h"
#include "ui/framework/UIButton.h"
#include "ui/framework/UIList.h"
#include "ui/framework/UIScene.h"

#include <memory>
#include <vector>

class SNMenuPage : public UIScene {
public:
    const std::vector<TMenuRow>& Rows() const { return m_rows; }
    UIListCtrl& List() { return m_list; }

protected:
    struct Ids {
        UINT title;
        UINT back;
        UINT list;
    };
    SNMenuPage(Ids ids, int textLeft, int textRight) : m_ids(ids), m_textLeft(textLeft), m_textRight(textRight) {}

    // Creates the title, the list and its drawing objects with the rows;
    // the page makes its back button itself.
    void BuildList(const char* title, std::vector<TMenuRow> rows, COLORREF normal);
    // What a click on the row with this id does.
    virtual void OnRow(int id) = 0;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnPaint();
    void OnShowWindow(WPARAM, LPARAM);
    void OnSetFocus();
    LRESULT OnMouseWheel(WPARAM, LPARAM);
    void OnListClick(WPARAM, LPARAM);
    LRESULT OnDrawItem(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

    Ids m_ids;
    int m_textLeft;  // pixels, the caption's box in a row
    int m_textRight;
    UIButton m_title;
    UIButton m_back;
    UIListCtrl m_list;
    std::vector<TMenuRow> m_rows;
    MenuRowLook m_look;
    std::shared_ptr<platform::Image> m_background; // drawn at (0, 0)
    std::shared_ptr<platform::Image> m_arrow;      // right-hand picture, null: none
};
