#include "ui/main/contacts/ListHooks.h"

#include "app/ZQValue.h"
#include "ui/main/window/UIMain.h"

ListHooks& gListHooks()
{
    static ListHooks hooks;
    return hooks;
}

// The callee becomes gValue.mCallee only when the callback page starts its
// request (SNRecall::CallbackNumber).
void StartCallbackTo(const std::string& number)
{
    ListHooks& hooks = gListHooks();
    if (hooks.hideRecallKeypad)
        hooks.hideRecallKeypad();
    if (gUIMain)
        gUIMain->ShowScene(SCENE_RECALL);
    if (hooks.recallNumber)
        hooks.recallNumber(number);
}
