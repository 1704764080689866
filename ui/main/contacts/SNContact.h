// The contacts page (SCENE_CONTACT): the address book and the family numbers
// on two tabs, a search box with a column of letter buttons, and per row a
// direct call, a callback and the editor; a right click offers the same and,
// for contacts, deletion.
#pragma once

#include "store/TContact.h"
#include "ui/framework/UIButton.h"
#include "ui/framework/UIEdit.h"
#include "ui/framework/UIList.h"
#include "ui/framework/UIScene.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace platform {
class Font;
class Image;
} // namespace platform
struct TDrawItem;

// A list that tells its page which list is painting, so the page knows
// whose empty area it is asked to paint (both lists ask for both).
class SNContactList : public UIListCtrl {
public:
    int* m_painting = nullptr; // the page's "list now painting" id

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

class SNContact : public UIScene {
public:
    SNContact();
    ~SNContact() override;

    // Control ids.
    enum : UINT {
        kIdClear = 10000,
        kIdAdd = 10001,
        kIdSearch = 10002,
        kIdList = 10003,
        kIdFamilyList = 10004,
        kIdTabAll = 10005,
        kIdTabFamily = 10006,
        kIdAddFamily = 10007,
        kIdLetterFirst = 10008,
        kIdLetterLast = 10033,
    };

    // Direct call to a contact through the dial pad; both numbers: the user chooses.
    static void CallContact(const TContact& contact, CWnd* owner);
    // Callback to a contact: the callback page calls it back on its chosen number.
    static void CallbackContact(const TContact& contact);

    // Reads the search box and fills both lists again.
    void Refresh();
    // The next refresh (the page shown again) keeps this contact's row in
    // view and chosen, rather than going back to the top.
    void KeepInView(int contactId) { m_keepInView = contactId; }

    const std::vector<TContact>& Contacts() const { return m_contacts; }
    const std::vector<TFamily>& Family() const { return m_family; }
    bool ContactsTab() const { return m_contactsTab != 0; }
    UIEdit& SearchBox() { return m_search; }
    UIListCtrl& ContactList() { return m_list; }
    UIListCtrl& FamilyList() { return m_familyList; }
    UIButton& LetterButton(int i) { return m_letters[i - 1]; } // 1 = "A"
    UIButton& TabAll() { return m_tabAll; }
    UIButton& TabFamily() { return m_tabFamily; }
    UIButton& AddFamilyButton() { return m_addFamily; }
    UIButton& AddButton() { return m_add; }

protected:
    BOOL OnInitDialog() override;
    void OnPaint();
    void OnSetFocus();
    LRESULT OnMouseWheel(WPARAM wParam, LPARAM lParam);
    void OnShowWindow(WPARAM wParam, LPARAM lParam);
    void OnRowClick(WPARAM wParam, LPARAM lParam);
    void OnRowDoubleClick(WPARAM wParam, LPARAM lParam);
    void OnRowRightUp(WPARAM wParam, LPARAM lParam);
    void OnCommandIds(WPARAM wParam, LPARAM lParam);
    LRESULT OnDrawItem(WPARAM wParam, LPARAM lParam);
    LRESULT OnDrawEmpty(WPARAM wParam, LPARAM lParam);
    LRESULT OnDrawItem2(WPARAM wParam, LPARAM lParam);
    LRESULT OnDrawEmpty2(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    void ShowTab(bool contacts);
    void PressLetter(int i);
    // Shows letter i (1 = "A") as the chosen one; 0: none.
    void CheckLetter(int i);
    void AddFamily();
    void DeleteContact(const TContact& contact);
    void CallbackFamily(const TFamily& family);
    // The row a forwarded click names in the list it came from, or -1.
    int ClickedRow(WPARAM listId) const;
    void PaintRow(TDrawItem& item, const std::string& name, const std::string& number, int nameRight);

    std::vector<TContact> m_contacts; // rows of the contact list
    std::vector<TFamily> m_family;    // rows of the family list
    std::uint8_t m_contactsTab = 1;   // 1 while the contacts tab is active
    std::uint8_t m_tabImages = 0;     // 1 once a tab button was first pressed
    int m_painting = 0;               // id of the list now painting, 0 none
    int m_keepInView = 0;             // contact id the next refresh shows, 0 none

    UIButton m_clear, m_add, m_tabAll, m_tabFamily, m_addFamily;
    std::array<UIButton, 26> m_letters;
    UIEdit m_search;
    SNContactList m_list, m_familyList;

    std::shared_ptr<platform::Image> m_head;       // head strip (or one picture)
    std::shared_ptr<platform::Image> m_callIcon;   // strip of four
    std::shared_ptr<platform::Image> m_backIcon;   // callback strip of four
    std::shared_ptr<platform::Image> m_background; // the page
    std::shared_ptr<platform::Font> m_nameFont;    // the list element's face, height, weight
};

extern SNContact* gSNContact;
