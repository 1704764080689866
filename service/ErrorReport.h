// The error-report service: a separate endpoint of the operator's with two
// unsigned requests. "GetErrorLogConfig" asks whether and how much of the
// error log (store/zqerrlog.h) to send; "ErrorLogUpLoad" posts it.
//
// The service's base address is fixed by the operator; here it is a setting
// (appconfig.ini pc_errlog_http, or SetErrorReportBase). Without one, the
// configuration request fails at once as an unreachable service would.
#pragma once

#include "service/TaskRun.h"
#include "store/zqerrlog.h"

#include <string>
#include <vector>

// How hard "GetErrorLogConfig" tries: passes of one request with its own
// retries, each failed pass followed by a pause that doubles up to a cap.
struct ErrorReportTiming {
    int maxPasses = 6;          // passes before the task gives up with 101
    int firstPauseMs = 200;     // ms after the first failed pass
    int maxPauseMs = 30000;     // ms: the longest pause between passes
};
void SetErrorReportTiming(const ErrorReportTiming& timing);
ErrorReportTiming GetErrorReportTiming();

// The service's base address, e.g. "http://host:port" (no trailing '/').
// Empty: appconfig.ini pc_errlog_http.
void SetErrorReportBase(const std::string& base);
std::string GetErrorReportBase();

int TaskGetErrorLogConfig(TaskRun& run); // "GetErrorLogConfig": mErrLogUpFlag, mErrLogSize
int TaskErrorLogUpLoad(TaskRun& run);    // "ErrorLogUpLoad": 2 when the body is too large
// What "ErrorLogUpLoad" takes when it starts (TaskTable.h): the last callee,
// which the dial pad may change while the upload runs.
std::string InputErrorLogUpLoad();

// What the upload's records say about the client.
struct ErrorReportClient {
    std::string programPath; // the program file's full path, at most 255 bytes used
    std::string brandId;
    std::string version;
    std::string sipVersion;
    std::string uid;
    std::string mobile;      // the caller's number
    std::string callee;      // the last number called
};

// The upload body "content=<json>&list=<json array>" (values not form-encoded):
// each JSON object compact, members by name, ending in a line feed.
std::string BuildErrorLogBody(const ErrorReportClient& client, const std::vector<TErrLog>& records);
// The category word of a record's level.
const char* ErrorLogCategory(int level);
