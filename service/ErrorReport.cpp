#include "service/ErrorReport.h"

#include "app/ZQValue.h"
#include "app/zqlog.h"
#include "app/zqsettings.h"
#include "app/zqutil.h"
#include "platform/Paths.h"
#include "service/CompactJson.h"
#include "service/SignedRequest.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace {

std::mutex gLock;
ErrorReportTiming gTiming; // guarded by gLock
std::string gBase;         // guarded by gLock

std::string FieldText(const char* field, size_t width)
{
    // A text of the full width has no terminator.
    return std::string(field, strnlen(field, width));
}

std::string ProgramPath()
{
    std::string name, folder;
    SplitModulePath(name, folder);
    return folder + name;
}

} // namespace

void SetErrorReportTiming(const ErrorReportTiming& timing)
{
    std::lock_guard<std::mutex> g(gLock);
    gTiming = timing;
}

ErrorReportTiming GetErrorReportTiming()
{
    std::lock_guard<std::mutex> g(gLock);
    return gTiming;
}

void SetErrorReportBase(const std::string& base)
{
    std::lock_guard<std::mutex> g(gLock);
    gBase = base;
}

std::string GetErrorReportBase()
{
    {
        std::lock_guard<std::mutex> g(gLock);
        if (!gBase.empty())
            return gBase;
    }
    std::string fromConfig;
    zqappcfg_read("pc_errlog_http", fromConfig);
    return fromConfig;
}

const char* ErrorLogCategory(int level)
{
    switch (level) {
    case 1: return "io_error";
    case 2: return "rpc_timeout";
    case 3: return "db_conn_error";
    case 4: return "mini_sip_error";
    default: return "nokwown error!"; // the service files unknown levels under this word
    }
}

std::string BuildErrorLogBody(const ErrorReportClient& client, const std::vector<TErrLog>& records)
{
    Json::Value content(Json::objectValue);
    content["bid"] = client.brandId;
    content["uid"] = client.uid;
    content["pv"] = "mini";
    content["v"] = client.version;
    content["sipv"] = client.sipVersion;
    content["call"] = client.mobile;
    content["called"] = client.callee;

    const std::string src = client.programPath.substr(0, 255) + "_" + client.brandId + "_mini_" + client.version +
                            "_errorlogupload";
    std::string list = "[";
    for (const TErrLog& r : records) {
        Json::Value item(Json::objectValue);
        item["src"] = src;
        item["category"] = ErrorLogCategory(r.level);
        item["summary"] = FieldText(r.summary, sizeof r.summary);
        item["detail"] = FieldText(r.detail, sizeof r.detail);
        list += CompactJson(item) + ",";
    }
    if (list.back() == ',')
        list.pop_back();
    list += "]";
    return "content=" + CompactJson(content) + "&list=" + list;
}

// The passes of the configuration request:
//
//   SEND --answer--> HEAD (result)
//   SEND --no answer--> PAUSE (200 ms, doubling to the cap) --> SEND
//   SEND --no answer, passes used up--> 101
//   PAUSE --stop--> 101 (the task object is going; nothing is posted)
int TaskGetErrorLogConfig(TaskRun& run)
{
    run.mInterface = "ErrorLogConfig";
    const std::string base = GetErrorReportBase();
    if (base.empty()) {
        zqlog_write("GetErrorLogConfig: no error-report address\n");
        return 101;
    }
    const std::string url = base + "/reportcontrol.action?bid=" + gValue.mBrandId + "&pv=mini&v=" + gValue.mVersion +
                            "&sipv=" + gValue.mSipVersion;
    const ErrorReportTiming timing = GetErrorReportTiming();
    int pauseMs = timing.firstPauseMs;
    int rc = run.Send(false, url, false);
    for (int pass = 1; rc != 0 && pass < timing.maxPasses && !run.StopRequested(); ++pass) {
        zqlog_write("GetErrorLogConfig Request again!\n");
        if (!run.Pause(pauseMs))
            break;
        pauseMs = std::min(timing.maxPauseMs, pauseMs * 2);
        rc = run.Send(false, url, false);
    }

    Json::Value answer;
    int head = PraseJsonHead(answer, run);
    if (head != 0)
        return LogHeadFailure("GetErrorLogConfig", head);
    int value = 0;
    if (JsonInt(answer, "upflag", value))
        gValue.mErrLogUpFlag = value;
    if (JsonInt(answer, "size", value))
        gValue.mErrLogSize = value;
    return 0;
}

std::string InputErrorLogUpLoad()
{
    return gValue.mCallee;
}

int TaskErrorLogUpLoad(TaskRun& run)
{
    run.mInterface = "ErrorLogUpLoad";
    zqlog_write("ErrorLogUpLoad start!\n");
    const std::vector<TErrLog> records = zqerrlog_list();
    if (records.empty()) {
        zqlog_write("ErrorLogUpLoad return!\n");
        return 0;
    }
    ErrorReportClient client;
    client.programPath = ProgramPath();
    client.brandId = gValue.mBrandId;
    client.version = gValue.mVersion;
    client.sipVersion = gValue.mSipVersion;
    client.uid = gValue.mUid.Get();
    client.mobile = gValue.mMobile.Get();
    client.callee = run.Input(); // the callee when the task started
    run.mSendBuffer = BuildErrorLogBody(client, records);

    const int limit = gValue.mErrLogSize;
    if (limit != 0 && run.mSendBuffer.size() >= static_cast<size_t>(limit))
        return 2; // larger than the service accepts: the main window is told, nothing is sent

    const std::string base = GetErrorReportBase();
    if (!base.empty())
        run.Send(true, base + "/reportlist.action", false);
    Json::Value answer;
    int head = PraseJsonHead(answer, run);
    if (head != 0) {
        // The list and errlog.dat stay for the next request.
        zqlog_write("上报错误日志出错,ret=%d\n", head);
        return head;
    }
    // Only what this upload sent leaves the list and errlog.dat: the phone
    // may have logged more while it was under way.
    zqerrlog_remove_sent(records);
    return 0;
}
