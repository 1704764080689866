// The three lists in the lower half of the dial pad (SNPhone), which owns
// them and shows one at a time:
//   SNPhoneContact  the whole address book in pinyin order (reloads when shown)
//   SNPhoneHistory  the three newest calls (reloads when shown)
//   SNPhoneResult   the contacts matching what is being dialled (Search)
// A click on a row puts its number into the dial pad's number box; a click on
// the row's call icon, or a double click, dials it at once (a recent callback
// request starts a new callback instead). The numbers go out through
// gListHooks() (ui/main/contacts/ListHooks.h).
//
// How the dial pad holds them: three members (or unique_ptrs) of the dial
// pad; in its OnInitDialog, page.CreateIn(this) for each (created hidden as a
// child and placed at its skin group's rectangle); ShowWindow(SW_SHOW) on the
// one to show and SW_HIDE on the others; while the number box changes, show
// SNPhoneResult and call its Search with the box's text.
#pragma once

#include "platform/ui/DCTypes.h"
#include "store/ContactList.h"
#include "store/TContact.h"
#include "ui/framework/UIList.h"
#include "ui/framework/UIScene.h"
#include "ui/main/contacts/ListRowPaint.h"

#include <memory>
#include <string>
#include <vector>

namespace platform {
class DC;
class Font;
class Image;
}

// What the three pages share: one owner-drawn list (id 10000, rows 46
// high), its painting messages and its forwarded clicks.
class SNPhoneListPage : public UIScene {
public:
    static constexpr UINT kIdList = 10000;
    static constexpr int kCallAreaX = 256; // row-relative left of the call icon's hit area
    static constexpr int kCallAreaY = 14;  // row-relative top of the call icon's hit area

    SNPhoneListPage();
    ~SNPhoneListPage() override;

    // Creates the page hidden as a child of the dial pad at its group's rectangle.
    BOOL CreateIn(CWnd* dialPad);
    UIList& List() { return m_list; }
    int RowCount() const { return m_list.m_nCount; }

protected:
    BOOL OnInitDialog() override;

    // The page's skin group (placement, background).
    virtual const TSkinElement& Group() const = 0;
    // The list's skin element (rectangle).
    virtual const TSkinElement& ListElement() const = 0;
    virtual void LoadImages() = 0;
    virtual void PaintBackground(platform::DC& dc);
    virtual void PaintRow(const TDrawItem& item) = 0;
    virtual const char* EmptyText() const = 0;
    // A row was clicked (or double-clicked) at the row-relative point.
    virtual void RowAction(int index, POINT pt, bool doubleClick) = 0;

    // Sets the row count and resets scroll and selection, repainting.
    void ResetList(int count);
    // The call icon's hit area holds the point.
    bool InCallArea(POINT pt) const;
    // Paints the two text lines of a row; nameTop is 6 (4 for the search results).
    void PaintTexts(const TDrawItem& item, const std::string& name, const std::string& number, int nameTop);

    UIList m_list;
    SkinStrip m_callIcon;
    std::shared_ptr<platform::Font> m_nameFont;

    void OnPaint();
    void OnShowWindow(WPARAM wParam, LPARAM);
    virtual void OnShown() {}
    void OnRowClick(WPARAM wParam, LPARAM lParam);
    void OnRowDoubleClick(WPARAM wParam, LPARAM lParam);
    LRESULT OnDrawItem(WPARAM wParam, LPARAM);
    LRESULT OnDrawEmpty(WPARAM wParam, LPARAM);
    DECLARE_MESSAGE_MAP()
};

// The address book, in pinyin order.
class SNPhoneContact : public SNPhoneListPage {
public:
    void Reload();
    const std::vector<TContact>& Rows() const { return m_rows; }

protected:
    const TSkinElement& Group() const override;
    const TSkinElement& ListElement() const override;
    void LoadImages() override;
    void PaintBackground(platform::DC& dc) override;
    void PaintRow(const TDrawItem& item) override;
    const char* EmptyText() const override { return "无通讯录"; }
    void RowAction(int index, POINT pt, bool doubleClick) override;
    void OnShown() override { Reload(); }

private:
    std::vector<TContact> m_rows;
    SkinStrip m_head;
};

// The three newest calls.
class SNPhoneHistory : public SNPhoneListPage {
public:
    void Reload();
    const std::vector<THistory>& Rows() const { return m_rows; }

protected:
    const TSkinElement& Group() const override;
    const TSkinElement& ListElement() const override;
    void LoadImages() override;
    void PaintRow(const TDrawItem& item) override;
    const char* EmptyText() const override { return "无最近联系人信息"; }
    void RowAction(int index, POINT pt, bool doubleClick) override;
    void OnShown() override { Reload(); }

private:
    std::vector<THistory> m_rows;
    SkinStrip m_success, m_failure, m_recall;
};

// The contacts that match the number box; keeps the last result while hidden.
class SNPhoneResult : public SNPhoneListPage {
public:
    // The dial pad calls this with the number box's text (GBK).
    void Search(const std::string& text);
    const ContactList& Rows() const { return m_rows; }

protected:
    BOOL OnInitDialog() override;
    const TSkinElement& Group() const override;
    const TSkinElement& ListElement() const override;
    void LoadImages() override;
    void PaintRow(const TDrawItem& item) override;
    const char* EmptyText() const override { return "查找不到联系人"; }
    void RowAction(int index, POINT pt, bool doubleClick) override;

private:
    void OnSize(WPARAM, LPARAM);
    LRESULT OnMouseWheel(WPARAM wParam, LPARAM);
    DECLARE_MESSAGE_MAP()

    ContactList m_rows; // read as rows are drawn
    SkinStrip m_head;   // PNG resource 190
};
