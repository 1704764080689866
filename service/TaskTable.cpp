/*
 * Holds the fixed list of server tasks as a constexpr array and answers lookups against it.
 * FindTask walks the rows in table order and returns the first name that matches, so a name listed
 * twice would hide every later row of that name. TaskChanges builds on FindTask, and TaskRun's
 * constructor uses it to set mSendOnce. Compile-time checks fix the row count, make each row state
 * its kind and, outside address-sanitizer builds, its operation. TaskTableBegin and TaskTableEnd
 * give the array as a pointer range for callers that walk every row.
 */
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
    {"Login", TaskLogin, true, TaskKind::kReadOnly},
    {"GetCPC", TaskGetCPC, true, TaskKind::kReadOnly},
    {"Balance", TaskBalance, true, TaskKind::kReadOnly},
    {"CheckUpdate", TaskCheckUpdate, true, TaskKind::kReadOnly},
    {"SendInstallInfo", TaskSendInstallInfo, true, TaskKind::kChanging},
    {"CheckContact", TaskCheckContact, true, TaskKind::kReadOnly},
    {"DownloadContact", TaskDownloadContact, true, TaskKind::kReadOnly},
    {"UploadContact", TaskUploadContact, true, TaskKind::kChanging},
    {"GetTotalCallTime", TaskGetTotalCallTime, true, TaskKind::kReadOnly},
    {"Recall", TaskRecall, true, TaskKind::kChanging, InputRecall},
    {"GetAtvMnyStatus", TaskGetAtvMnyStatus, true, TaskKind::kReadOnly},
    {"GetSysNotice", TaskGetSysNotice, true, TaskKind::kReadOnly},
    {"GetStaticConf", TaskGetStaticConf, true, TaskKind::kReadOnly},
    {"QueryLeftTime", TaskQueryLeftTime, true, TaskKind::kReadOnly},
    {"CheckQQVIP", TaskCheckQQVIP, true, TaskKind::kReadOnly},
    {"ChangePassword", TaskChangePassword, true, TaskKind::kChanging, InputChangePassword},
    {"SendBindMobile", TaskSendBindMobile, true, TaskKind::kChanging, InputSendBindMobile},
    {"BindMobile", TaskBindMobile, true, TaskKind::kChanging, InputBindMobile},
    {"SendBindEmail", TaskSendBindEmail, true, TaskKind::kChanging, InputSendBindEmail},
    {"QueryShowNum", TaskQueryShowNum, true, TaskKind::kReadOnly},
    {"OpenShowNum", TaskOpenShowNum, true, TaskKind::kChanging},
    {"CloseShowNum", TaskCloseShowNum, true, TaskKind::kChanging},
    {"TCPLogin", TaskTcpLogin, false, TaskKind::kReadOnly},
    {"TCPLink", TaskTcpLink, true, TaskKind::kReadOnly},
    {"CheckFamilyNumber", TaskCheckFamilyNumber, true, TaskKind::kReadOnly, InputCheckFamilyNumber},
    {"AddFamilyNumber", TaskAddFamilyNumber, true, TaskKind::kChanging, InputAddFamilyNumber},
    {"ModifyFamilyNumber", TaskModifyFamilyNumber, true, TaskKind::kChanging, InputModifyFamilyNumber},
    {"UserAction", TaskUserAction, true, TaskKind::kChanging},
    {"IdeaBack", TaskIdeaBack, true, TaskKind::kChanging, InputIdeaBack},
    {"Quertinter", TaskQuertinter, true, TaskKind::kReadOnly},
    {"ConfigMoreUI", TaskConfigMoreUI, true, TaskKind::kReadOnly},
    {"checkinSignOn", TaskCheckinSignOn, true, TaskKind::kChanging},
    // No log-out request exists: the name is accepted and runs what
    // "IdeaBack" runs, as it always has. No screen starts it.
    {"LoginOut", TaskIdeaBack, true, TaskKind::kChanging, InputIdeaBack},
    {"GetErrorLogConfig", TaskGetErrorLogConfig, true, TaskKind::kReadOnly},
    {"ErrorLogUpLoad", TaskErrorLogUpLoad, true, TaskKind::kChanging, InputErrorLogUpLoad},
    {"GetAdvertConf", TaskGetAdvertConf, true, TaskKind::kReadOnly},
    // The bubble that was read starts it with its push id as the input.
    {"PushReadFeedback", TaskPushReadFeedback, true, TaskKind::kChanging},
};

// Adding or removing a row fails here until the count is changed too, so the table never grows or
// shrinks by accident.
static_assert(std::size(kTasks) == 37);

// Evaluated only by the static_assert below; one row with a null op makes it false.
constexpr bool EveryRowHasItsOperation()
{
    for (const TaskEntry& e : kTasks)
        if (e.op == nullptr)
            return false;
    return true;
}
// A row written as {"X", op, true} leaves kind value-initialized to 0, which is neither 1 nor 2,
// so it fails here.
constexpr bool EveryRowSaysItsKind()
{
    for (const TaskEntry& e : kTasks)
        if (e.kind != TaskKind::kReadOnly && e.kind != TaskKind::kChanging)
            return false;
    return true;
}
static_assert(EveryRowSaysItsKind(), "a task must say whether its request changes something at the service");

// The address sanitizer's build cannot take a function's address as a
// constant; the other builds check the table.
#if !defined(__SANITIZE_ADDRESS__)
static_assert(EveryRowHasItsOperation(), "a task the screens may start has no operation");
#endif

} // namespace

// A linear scan over the 37 rows, comparing as string_views of exact length: "login" does not find
// "Login", and an empty name finds nothing and returns nullptr.
const TaskEntry* FindTask(std::string_view name)
{
    for (const TaskEntry& e : kTasks)
        if (name == e.name)
            return &e;
    return nullptr;
}

bool TaskChanges(std::string_view name)
{
    const TaskEntry* e = FindTask(name);
    // An unknown name gets nullptr here and so counts as read-only: a TaskRun made for it has
    // mSendOnce false, and its requests are retried.
    return e && e->kind == TaskKind::kChanging;
}

const TaskEntry* TaskTableBegin()
{
    // With TaskTableEnd, a half-open range: End points one past the last row, so the range holds
    // all 37 entries.
    return std::begin(kTasks);
}

const TaskEntry* TaskTableEnd()
{
    return std::end(kTasks);
}
