// Request operations of the sign-in and account tasks. Each runs on its
// task's worker thread, sends one signed request, and on a zero answer head
// copies the answer's fields into gValue; it returns the code the task posts.
#pragma once

#include "service/TaskRun.h"

#include <string>

int TaskLogin(TaskRun& run);           // "Login": over HTTPS, once more with a new grant after two refused signatures
int TaskBalance(TaskRun& run);         // "Balance"
int TaskQuertinter(TaskRun& run);      // "Quertinter": credits
int TaskCheckQQVIP(TaskRun& run);      // "CheckQQVIP"
int TaskGetAtvMnyStatus(TaskRun& run); // "GetAtvMnyStatus"
int TaskChangePassword(TaskRun& run);  // "ChangePassword"
int TaskSendBindMobile(TaskRun& run);  // "SendBindMobile"
int TaskBindMobile(TaskRun& run);      // "BindMobile"
int TaskSendBindEmail(TaskRun& run);   // "SendBindEmail"
// The request data of the four tasks above, read from gValue when the task
// starts (the password, the new password, the number, code or address typed).
std::string InputChangePassword();
std::string InputSendBindMobile();
std::string InputBindMobile();
std::string InputSendBindEmail();
int TaskQueryShowNum(TaskRun& run);    // "QueryShowNum"
int TaskOpenShowNum(TaskRun& run);     // "OpenShowNum"
int TaskCloseShowNum(TaskRun& run);    // "CloseShowNum"
int TaskGetTotalCallTime(TaskRun& run);// "GetTotalCallTime"
int TaskQueryLeftTime(TaskRun& run);   // "QueryLeftTime"
int TaskCheckinSignOn(TaskRun& run);   // "checkinSignOn"

// The push connection logs out before a new sign-in; it registers how (the
// hook runs on the Login worker; nullptr: nothing to log out of).
using PushLogoutHook = void (*)();
void SetPushLogoutHook(PushLogoutHook hook);

// The password key of the password change, a setting since it is a secret of
// the operator's (default: the key the service uses).
void SetPasswordChangeKey(const std::string& key);
// "ChangePassword"'s text of one password: RC4 under the key, two lower-case
// hex digits per byte.
std::string EncipherPasswordHex(const std::string& password);

// The new-user rule of "GetAtvMnyStatus": 1 when today (yyyymmdd) is not
// later than the date in the first ten characters of firstLoginTime.
int NewUserToday(const std::string& firstLoginTime, int today);
