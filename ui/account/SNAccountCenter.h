// The account centre (page 10019): one owner-drawn menu from which the
// signed-in user reaches the account page, the sign-on page, the message
// centre, the settings, the feedback form and the further links. Which rows
// exist is fixed by the brand switches when the page is built; a click acts
// on a row's fixed id, never on its position.
#pragma once

#include "ui/framework/UIList.h"
#include "ui/framework/UIScene.h"

#include <memory>
#include <string>
#include <vector>

namespace platform {
class Font;
class Image;
}

// One menu row.
struct TCenterRow {
    int id = 0;                              // fixed identity 0-5
    std::shared_ptr<platform::Image> icon;   // left icon
    std::shared_ptr<platform::Image> arrow;  // right-hand arrow
    std::shared_ptr<platform::Image> badge;  // badge picture, or null for none
    std::string text;                        // caption (GBK)
};

class SNAccountCenter : public UIScene {
public:
    SNAccountCenter();
    ~SNAccountCenter() override;

    // Sets (on) or clears the badge of the row with that id; an id with no row
    // is ignored. No repaint: the page repaints when next shown.
    void SetRowBadge(int rowId, bool on);

    BOOL OnInitDialog() override;

    static constexpr UINT kListId = 10000;

    const std::vector<TCenterRow>& Rows() const { return m_rows; }
    UIListCtrl& List() { return m_list; }

protected:
    void OnPaint();
    void OnShowWindow(WPARAM wParam, LPARAM lParam);
    void OnSetFocus();
    LRESULT OnMouseWheel(WPARAM wParam, LPARAM lParam);
    void OnLButtonDown(WPARAM wParam, LPARAM lParam);
    void OnNothing() {}
    LRESULT OnDrawItem(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    UIListCtrl m_list;
    std::vector<TCenterRow> m_rows;
    std::shared_ptr<platform::Image> m_arrow;      // PNG 288
    std::shared_ptr<platform::Image> m_badge;      // PNG 289
    std::shared_ptr<platform::Image> m_background; // PNG 303
    std::shared_ptr<platform::Font> m_font;        // row font
};

extern SNAccountCenter* gSNAccountCenter;
