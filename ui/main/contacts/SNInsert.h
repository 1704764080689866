// The contact editor (SCENE_INSERT): adds or changes one contact, opened
// from the contacts page, a history row or the main menu, and returns to
// the page it came from.
#pragma once

#include "store/TContact.h"
#include "ui/framework/UIButton.h"
#include "ui/framework/UIEdit.h"
#include "ui/framework/UIScene.h"

#include <array>
#include <memory>

namespace platform {
class Image;
}

class SNInsert : public UIScene {
public:
    SNInsert();
    ~SNInsert() override;

    // Mode flags.
    enum : int { kAdd = 0x01, kEdit = 0x04, kFill = 0x10, kFromHistory = 0x20 };
    enum : UINT { kIdEdit = 10000, kIdBack = 10001, kIdSave = 10002, kIdTitle = 10003 };
    enum Field { kName, kMobile, kFixphone, kQQ, kEmail, kRemark, kFieldCount };

    // Entry points: each sets mode, return page and record, then shows the form.
    void AddContact(const TContact& contact);
    void EditContact(const TContact& contact);
    void AddFromHistory(const THistory& history);
    void EditFromHistory(const THistory& history);

    // Reads, checks and stores the form; returns to the page it came from
    // unless a check refused it (the message is shown then).
    void Save();
    void Back();

    int Mode() const { return m_mode; }
    int ReturnPage() const { return m_returnPage; }
    const TContact& Record() const { return m_record; }
    const THistory& HistoryRecord() const { return m_history; }
    UIEdit& Edit(Field f) { return m_edits[f]; }
    std::string Title() const;

protected:
    BOOL OnInitDialog() override;
    void OnPaint();
    void OnShowWindow(WPARAM wParam, LPARAM lParam);
    void OnCommandIds(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    void Open(int mode, int returnPage);
    void FillForm();
    void SetEdits(const TContact& c);

    int m_mode = kAdd | kFill;       // flags above
    int m_returnPage = 1000;         // scene shown after saving or going back
    TContact m_record;               // the contact being added or changed
    THistory m_history;              // the history row the form came from
    bool m_filled = false;           // the form was filled since the last entry point
    UIButton m_title, m_back, m_save;
    std::array<UIEdit, 6> m_captions; // read-only caption panels
    std::array<UIEdit, kFieldCount> m_edits;
    std::shared_ptr<platform::Image> m_addImage;  // background while adding
    std::shared_ptr<platform::Image> m_editImage; // background while changing
};

extern SNInsert* gSNInsert;
