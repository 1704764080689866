// The family-number form (SCENE_INSERTFN): adds or changes the account's
// family number. A new or changed number goes to the operator first
// ("AddFamilyNumber", "ModifyFamilyNumber"); the Family table follows only
// when the operator accepts, or at once when only the name changed.
#pragma once

#include "service/ZQmobrv.h"
#include "store/TContact.h"
#include "ui/framework/UIButton.h"
#include "ui/framework/UIEdit.h"
#include "ui/framework/UIScene.h"

#include <array>
#include <memory>
#include <string>

namespace platform {
class Image;
}

class SNInsertFn : public UIScene {
public:
    SNInsertFn();
    ~SNInsertFn() override;

    enum : int { kAdd = 0x01, kChange = 0x04, kFill = 0x10 };
    enum : UINT { kIdEdit = 10000, kIdBack = 10001, kIdSave = 10002, kIdTitle = 10006 };

    void AddFamily(const TFamily& family);
    void EditFamily(const TFamily& family);

    // Reads and checks the form, then stores a name change or asks the operator.
    void Save();
    void Back();
    // What the page does with a task's answer (the WM_TASK_RESULT handler).
    void OnTaskAnswer(const std::string& taskName, int result);

    int Mode() const { return m_mode; }
    const TFamily& Record() const { return m_record; }
    // True while the service's list is read after a lost answer (Save
    // waits). A read whose answer never comes (its session ended) holds
    // nothing up.
    bool Refreshing() { return m_refreshing && m_refreshTask.Running(); }
    UIEdit& NameEdit() { return m_name; }
    UIEdit& NumberEdit() { return m_number; }
    std::string Title() const;

protected:
    BOOL OnInitDialog() override;
    void OnPaint();
    void OnShowWindow(WPARAM wParam, LPARAM lParam);
    void OnCommandIds(WPARAM wParam, LPARAM lParam);
    void OnTaskResult(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    void Open(int mode);
    void FillForm();
    // The explanation names the count of family numbers the service allows
    // the account, when its family check told it.
    void ShowLimit();
    // After an answer lost on the way: the service may hold the change, so
    // the Family table is read anew from it before the form sends again.
    void Refresh();

    int m_mode = kAdd | kFill; // flags above
    int m_returnPage = 1000;   // scene shown after saving or going back
    TFamily m_record;          // the family number being added or changed
    std::string m_rowNumber;   // change mode: the number the row holds in the Family table
    TFamily m_addSent;         // the record the running "AddFamilyNumber" sent
    TFamily m_modifySent;      // the record (row id, new name and number) the running "ModifyFamilyNumber" sent
    bool m_filled = false;     // the form was filled since the last entry point
    ZQmobrv m_addTask;         // "AddFamilyNumber"
    ZQmobrv m_modifyTask;      // "ModifyFamilyNumber"
    ZQmobrv m_refreshTask;     // "CheckFamilyNumber" after a lost answer
    bool m_refreshing = false; // m_refreshTask runs: saving waits for it
    UIButton m_title, m_back, m_save;
    std::array<UIEdit, 5> m_captions; // read-only caption and explanation panels
    static constexpr size_t kLimitCaption = 2; // the one that names the count an account may hold
    UIEdit m_name, m_number;
    std::shared_ptr<platform::Image> m_addImage;    // background while adding
    std::shared_ptr<platform::Image> m_changeImage; // background while changing
};

extern SNInsertFn* gSNInsertFn;
