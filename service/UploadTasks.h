// Request operations of the usage, feedback and read-report uploads: signed
// API requests like every other task. The error-report service has its own
// file (ErrorReport.h).
#pragma once

#include "service/TaskRun.h"
#include "store/zqaction.h"

#include <string>
#include <vector>

int TaskUserAction(TaskRun& run);       // "UserAction": up to 1000 usage records
int TaskIdeaBack(TaskRun& run);         // "IdeaBack": the user's feedback
int TaskPushReadFeedback(TaskRun& run); // "PushReadFeedback": a pushed message was read

// The feedback request's data, read when "IdeaBack" starts (TaskTable.h):
// the page may take the next text while this one is still being sent.
std::string InputIdeaBack();
// The read report's data for a message: "push_id=" + its id. The bubble
// starts the task with its own message's (ZQmobrv::Start with input): the
// last pushed message may be another by the time the detail button is used.
std::string PushReadFeedbackInput(const std::string& pushId);

// "%04d,%03d,%d,%d" of adpid, adid, ctime, usedtime per record, joined by "|".
std::string UsageValues(const std::vector<TAction>& records);
// The compact usage JSON {"keys":...,"values":...} without its final line feed.
std::string UsageJson(const std::vector<TAction>& records);
