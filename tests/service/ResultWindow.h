// A window that keeps the task results it receives: name, code, and what the
// result carries beside them (TaskResult.h). All is copied while the handler
// runs: the texts live only that long.
#pragma once

#include "platform/ui/CWnd.h"
#include "platform/ui/MessagePayload.h"
#include "platform/ui/Messages.h"
#include "service/TaskResult.h"

#include <string>
#include <utility>
#include <vector>

namespace servicetest {

class ResultWindow : public CWnd {
public:
    std::vector<std::pair<std::string, LPARAM>> results; // (task name, result code)
    std::vector<std::string> reasons;                    // the reason of each
    std::vector<bool> lost;                              // whether its answer was lost
    std::vector<std::string> failureTexts;               // what a page tells of it (TaskResultFailureText)
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_TASK_RESULT) {
            results.emplace_back(platform::ui::MessageText(wParam), lParam);
            reasons.push_back(TaskResultReason());
            lost.push_back(TaskResultAnswerLost());
            failureTexts.push_back(lParam != 0 ? TaskResultFailureText(static_cast<int>(lParam)) : std::string());
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

} // namespace servicetest
