// Request operations of the configuration and notice tasks: the operator's
// static configuration, the system notice, advertisements, the update offer,
// the user status, the invitation data and the installation report. Each
// runs on its task's worker thread, sends one signed request and, on a zero
// answer head, copies the answer's fields into gValue; it returns the code
// the task posts.
#pragma once

#include "service/TaskRun.h"

#include <string>
#include <string_view>

int TaskGetStaticConf(TaskRun& run);   // "GetStaticConf": push and SIP servers, info pop-up, service phone
int TaskGetSysNotice(TaskRun& run);    // "GetSysNotice": gValue.mSysNotice.Get()
int TaskGetAdvertConf(TaskRun& run);   // "GetAdvertConf": appends to the five advertisement lists
int TaskCheckUpdate(TaskRun& run);     // "CheckUpdate"
int TaskConfigMoreUI(TaskRun& run);    // "ConfigMoreUI": mUserStatus and system.ini userstatus
int TaskGetCPC(TaskRun& run);          // "GetCPC": invitation data and config.ini [InviteID]
int TaskSendInstallInfo(TaskRun& run); // "SendInstallInfo"

// The notice content cut from a notice answer's raw text (its \u escapes
// already decoded): the text between "content" and "redirect_type", less
// the 3 characters after the colon and the 4 before "redirect_type", with
// each backslash-n turned into CR LF. The cut fits the service's layout (a
// blank after every colon and comma). found is false when the text has no
// "redirect_type"; a text too short for the cut gives "" with found true.
std::string CutNoticeContent(std::string_view decoded, bool& found);
