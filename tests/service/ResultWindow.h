// A window that keeps the task results it receives. The task name is copied
// while the handler runs: the text lives only that long.
#pragma once

#include "platform/ui/CWnd.h"
#include "platform/ui/MessagePayload.h"
#include "platform/ui/Messages.h"

#include <string>
#include <utility>
#include <vector>

namespace servicetest {

class ResultWindow : public CWnd {
public:
    std::vector<std::pair<std::string, LPARAM>> results; // (task name, result code)
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_TASK_RESULT)
            results.emplace_back(platform::ui::MessageText(wParam), lParam);
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

} // namespace servicetest
