// The call-history page (SCENE_HISTORY): the History rows of the contact
// store, newest first, with a search box. A row calls its number again
// (directly, or by callback for a callback request), opens the contact form,
// and its context menu deletes one record, every record of the number, or
// all of them. Reloads on every showing and after every delete.
#pragma once

#include "ui/framework/UIButton.h"
#include "ui/framework/UIEdit.h"
#include "ui/framework/UIList.h"
#include "ui/framework/UIScene.h"
#include "ui/main/calling/CallRecords.h"
#include "ui/main/contacts/ListRowPaint.h"

#include <memory>

namespace platform {
class Font;
class Image;
}

class SNHistory : public UIScene {
public:
    // Control ids.
    static constexpr UINT kIdClear = 10000;
    static constexpr UINT kIdSearch = 10001;
    static constexpr UINT kIdList = 10002;
    // Context-menu commands.
    enum MenuCommand : UINT {
        kMenuCall = 1,
        kMenuAddContact = 2,
        kMenuEditContact = 3,
        kMenuDeleteRecord = 4,
        kMenuDeleteNumber = 5,
        kMenuDeleteAll = 6,
        kMenuEditFamily = 7, // a family number's call: its family number's form
    };

    SNHistory();
    ~SNHistory() override;

    // Reloads the records for the search box's text and resets the list.
    void Refresh();

    const HistoryRecords& Records() const { return m_records; }
    UIList& List() { return m_list; }
    UIEdit& SearchBox() { return m_search; }

protected:
    BOOL OnInitDialog() override;

private:
    void OnPaint();
    void OnShowWindow(WPARAM wParam, LPARAM);
    void OnSetFocus();
    LRESULT OnMouseWheel(WPARAM wParam, LPARAM);
    void OnClear(WPARAM wParam, LPARAM);
    void OnSearchChanged(WPARAM wParam, LPARAM);
    void OnRowClick(WPARAM wParam, LPARAM lParam);
    void OnRowDoubleClick(WPARAM wParam, LPARAM lParam);
    void OnRowContextMenu(WPARAM wParam, LPARAM lParam);
    LRESULT OnDrawItem(WPARAM wParam, LPARAM);
    LRESULT OnDrawEmpty(WPARAM wParam, LPARAM);

    // The record under the list's mouse for a message the list forwarded, or null.
    const THistory* ClickedRow(WPARAM controlId, int* index = nullptr) const;
    void CallDirect(const THistory& row);
    void CallBack(const THistory& row);
    // The contact form for the row's contact (a new one for a row of none);
    // for a family number's call, that family number's form, or nothing
    // when no family row holds its number any more.
    void OpenContactForm(const THistory& row);

    HistoryRecords m_records;
    UIButton m_clear;
    UIEdit m_search;
    UIList m_list;
    SkinStrip m_success;
    SkinStrip m_failure;
    SkinStrip m_call;
    SkinStrip m_recall;
    std::shared_ptr<platform::Font> m_nameFont;  // "宋体" 12
    DECLARE_MESSAGE_MAP()
};
