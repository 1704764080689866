// The feedback page ("意见反馈"): the user types free text, the page puts it
// into gValue.mFeedbackText (UTF-8, percent-encoded, FeedbackText.h) and runs
// "IdeaBack", which sends it to the operator. A success is confirmed and
// clears the text; a failure is silent and keeps the text for another try.
#pragma once

#include "service/ZQmobrv.h"
#include "ui/framework/UIButton.h"
#include "ui/framework/UIEdit.h"
#include "ui/framework/UIScene.h"

class UIIdeaBack : public UIScene {
public:
    UIEdit& TextEdit() { return m_text; }
    ZQmobrv& Task() { return m_task; } // for tests
    // Sign-out: the text not yet sent is the signed-out user's.
    void EndSession() override;

protected:
    BOOL OnInitDialog() override;
    void OnPaint();
    void OnBack();
    void OnSubmit();
    void OnTaskResult(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    UIButton m_title;
    UIButton m_back;
    UIButton m_submit;
    UIEdit m_text;
    std::shared_ptr<platform::Image> m_background; // PNG 298
    ZQmobrv m_task;                                // "IdeaBack", results to this page
    std::string m_sentText;                        // GBK: the text the running "IdeaBack" sent
};
