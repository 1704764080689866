#include "service/TaskTable.h"

#include "service/AccountTasks.h"
#include "service/ConfigTasks.h"
#include "service/ContactTasks.h"
#include "service/ErrorReport.h"
#include "service/PushTasks.h"
#include "service/UploadTasks.h"

#include <iterator>

namespace {

// In the order ZQmobrv::Start compares names. The spellings ("Quertinter",
// "checkinSignOn") are what the screens send and stay as they are.
constexpr TaskEntry kTasks[] = {
    {"Login", TaskLogin, true},
    {"GetCPC", TaskGetCPC, true},
    {"Balance", TaskBalance, true},
    {"CheckUpdate", TaskCheckUpdate, true},
    {"SendInstallInfo", TaskSendInstallInfo, true},
    {"CheckContact", TaskCheckContact, true},
    {"DownloadContact", TaskDownloadContact, true},
    {"UploadContact", TaskUploadContact, true},
    {"GetTotalCallTime", TaskGetTotalCallTime, true},
    {"Recall", TaskRecall, true, InputRecall},
    {"GetAtvMnyStatus", TaskGetAtvMnyStatus, true},
    {"GetSysNotice", TaskGetSysNotice, true},
    {"GetStaticConf", TaskGetStaticConf, true},
    {"QueryLeftTime", TaskQueryLeftTime, true},
    {"CheckQQVIP", TaskCheckQQVIP, true},
    {"ChangePassword", TaskChangePassword, true, InputChangePassword},
    {"SendBindMobile", TaskSendBindMobile, true, InputSendBindMobile},
    {"BindMobile", TaskBindMobile, true, InputBindMobile},
    {"SendBindEmail", TaskSendBindEmail, true, InputSendBindEmail},
    {"QueryShowNum", TaskQueryShowNum, true},
    {"OpenShowNum", TaskOpenShowNum, true},
    {"CloseShowNum", TaskCloseShowNum, true},
    {"TCPLogin", TaskTcpLogin, false},
    {"TCPLink", TaskTcpLink, true},
    {"CheckFamilyNumber", TaskCheckFamilyNumber, true, InputCheckFamilyNumber},
    {"AddFamilyNumber", TaskAddFamilyNumber, true, InputAddFamilyNumber},
    {"ModifyFamilyNumber", TaskModifyFamilyNumber, true, InputModifyFamilyNumber},
    {"UserAction", TaskUserAction, true},
    {"IdeaBack", TaskIdeaBack, true, InputIdeaBack},
    {"Quertinter", TaskQuertinter, true},
    {"ConfigMoreUI", TaskConfigMoreUI, true},
    {"checkinSignOn", TaskCheckinSignOn, true},
    // No log-out request exists: the name is accepted and runs what
    // "IdeaBack" runs, as it always has. No screen starts it.
    {"LoginOut", TaskIdeaBack, true, InputIdeaBack},
    {"GetErrorLogConfig", TaskGetErrorLogConfig, true},
    {"ErrorLogUpLoad", TaskErrorLogUpLoad, true, InputErrorLogUpLoad},
    {"GetAdvertConf", TaskGetAdvertConf, true},
    {"PushReadFeedback", TaskPushReadFeedback, true, InputPushReadFeedback},
};

static_assert(std::size(kTasks) == 37);

constexpr bool EveryRowHasItsOperation()
{
    for (const TaskEntry& e : kTasks)
        if (e.op == nullptr)
            return false;
    return true;
}
// The address sanitizer's build cannot take a function's address as a
// constant; the other builds check the table.
#if !defined(__SANITIZE_ADDRESS__)
static_assert(EveryRowHasItsOperation(), "a task the screens may start has no operation");
#endif

} // namespace

const TaskEntry* FindTask(std::string_view name)
{
    for (const TaskEntry& e : kTasks)
        if (name == e.name)
            return &e;
    return nullptr;
}

const TaskEntry* TaskTableBegin()
{
    return std::begin(kTasks);
}

const TaskEntry* TaskTableEnd()
{
    return std::end(kTasks);
}
