// The prompt that offers to sync new phone contacts, with a check box that
// makes the sync automatic from then on. Run modally: IDOK after the sync
// button or Enter (the caller then starts the contact download), else
// IDCANCEL.
#pragma once

#include <string>

#include "ui/framework/UIButton.h"
#include "ui/framework/UIDialog.h"
#include "ui/framework/UIEdit.h"

class UIMsgContact : public UIDialog {
public:
    explicit UIMsgContact(std::string text);

    UIButton m_btnSync;    // 10000
    UIButton m_btnCancel;  // 10001
    UIButton m_btnAuto;    // 10002, check box "自动同步 不再提示"
    UIEdit m_edit;         // 10003

    void SetCornerRegion() override;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override { OnButton(10000); }  // Enter syncs, as the sync button does
    void OnCancel() override { EndDialog(IDCANCEL); }
    void OnButton(UINT id);
    void OnPaint();
    DECLARE_MESSAGE_MAP()

private:
    std::string m_text;  // GBK
};
