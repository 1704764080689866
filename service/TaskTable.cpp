#include "service/TaskTable.h"

#include "service/AccountTasks.h"

#include <iterator>

namespace {

// In the order ZQmobrv::Start compares names. The spellings ("Quertinter",
// "checkinSignOn") are what the screens send and stay as they are.
// FIXME: the configuration, contact, upload and push tasks get their
// operations with those subsystems; until then they post 101.
constexpr TaskEntry kTasks[] = {
    {"Login", TaskLogin, true},
    {"GetCPC", nullptr, true},
    {"Balance", TaskBalance, true},
    {"CheckUpdate", nullptr, true},
    {"SendInstallInfo", nullptr, true},
    {"CheckContact", nullptr, true},
    {"DownloadContact", nullptr, true},
    {"UploadContact", nullptr, true},
    {"GetTotalCallTime", TaskGetTotalCallTime, true},
    {"Recall", nullptr, true},
    {"GetAtvMnyStatus", TaskGetAtvMnyStatus, true},
    {"GetSysNotice", nullptr, true},
    {"GetStaticConf", nullptr, true},
    {"QueryLeftTime", TaskQueryLeftTime, true},
    {"CheckQQVIP", TaskCheckQQVIP, true},
    {"ChangePassword", TaskChangePassword, true},
    {"SendBindMobile", TaskSendBindMobile, true},
    {"BindMobile", TaskBindMobile, true},
    {"SendBindEmail", TaskSendBindEmail, true},
    {"QueryShowNum", TaskQueryShowNum, true},
    {"OpenShowNum", TaskOpenShowNum, true},
    {"CloseShowNum", TaskCloseShowNum, true},
    {"TCPLogin", nullptr, false},
    {"TCPLink", nullptr, true},
    {"CheckFamilyNumber", nullptr, true},
    {"AddFamilyNumber", nullptr, true},
    {"ModifyFamilyNumber", nullptr, true},
    {"UserAction", nullptr, true},
    {"IdeaBack", nullptr, true},
    {"Quertinter", TaskQuertinter, true},
    {"ConfigMoreUI", nullptr, true},
    {"checkinSignOn", TaskCheckinSignOn, true},
    // No log-out request exists: the name is accepted and runs what
    // "IdeaBack" runs, as it always has. No screen starts it.
    {"LoginOut", nullptr, true},
    {"GetErrorLogConfig", nullptr, true},
    {"ErrorLogUpLoad", nullptr, true},
    {"GetAdvertConf", nullptr, true},
    {"PushReadFeedback", nullptr, true},
};

static_assert(std::size(kTasks) == 37);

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
