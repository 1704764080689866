/*
 * Keeps the account pages' links to windows built elsewhere as function-local statics, which
 * callers assign and must test before calling, and adds a centring helper and a poster of task
 * results.
 */
#include "ui/account/AccountSeams.h"

#include "app/ZQValue.h"
#include "app/zqutil.h"
#include "platform/ui/Image.h"
#include "platform/ui/MessagePayload.h"
#include "platform/ui/MessageQueue.h"

#include <map>
#include <mutex>

namespace account {

std::function<HWND()>& MainPanelWindow()
{
    static std::function<HWND()> fn;
    return fn;
}

std::function<void(CWnd*, const std::string&)>& QQBindPopup()
{
    static std::function<void(CWnd*, const std::string&)> fn;
    return fn;
}

POINT CentreInWorkArea(const RECT& w, const RECT& a)
{
    POINT p;
    // Example: a window spanning 0-400 in a work area spanning 0-1920 gives 0 + 960 + 0 - 200 =
    // 760.
    p.x = w.left / 2 + a.right / 2 + a.left / 2 - w.right / 2;
    p.y = w.top / 2 + a.bottom / 2 + a.top / 2 - w.bottom / 2;
    return p;
}

void PostTaskResult(HWND target, const std::string& taskName, LPARAM result)
{
    if (target != nullptr)
        ::PostMessage(target, WM_TASK_RESULT, 0, result, platform::ui::MakeTextPayload(taskName));
}

}  // namespace account
