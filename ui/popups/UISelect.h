// The two-choice picker: two text buttons and a close button over a small
// picture. Run modally: 100 (IDFIRSTCHOICE) for the first text, 101
// (IDSECONDCHOICE) for the second, IDCANCEL when closed.
#pragma once

#include <string>

#include "ui/framework/UIButton.h"
#include "ui/framework/UIDialog.h"

class UISelect : public UIDialog {
public:
    UISelect(CWnd* owner, std::string first, std::string second);

    UIButton m_btnClose;   // 10000
    UIButton m_btnFirst;   // 10001
    UIButton m_btnSecond;  // 10002

    void SetCornerRegion() override;

protected:
    BOOL OnInitDialog() override;
    void OnCancel() override { EndDialog(IDCANCEL); }
    void OnButton(UINT id);
    void OnPaint();
    DECLARE_MESSAGE_MAP()

private:
    std::string m_first;   // GBK caption of 10001
    std::string m_second;  // GBK caption of 10002
};
