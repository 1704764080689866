#include "service/UploadTasks.h"

#include "app/ZQValue.h"
#include "app/zqlog.h"
#include "app/zqutil.h"
#include "service/CompactJson.h"
#include "service/Redact.h"
#include "service/SignedRequest.h"

#include <cstdio>

namespace {

int SignedHead(TaskRun& run, const std::string& data, const char* path, const char* logWord, Json::Value& answer)
{
    run.mInterface = path;
    SignedRequest(run, "uid", data, path, false);
    int head = PraseJsonHead(answer, run);
    return head != 0 ? LogHeadFailure(logWord, head) : 0;
}

} // namespace

std::string UsageValues(const std::vector<TAction>& records)
{
    std::string values;
    char one[64];
    for (const TAction& a : records) {
        if (!values.empty())
            values += "|";
        std::snprintf(one, sizeof one, "%04d,%03d,%d,%d", a.adpid, a.adid, a.ctime, a.usedtime);
        values += one;
    }
    return values;
}

std::string UsageJson(const std::vector<TAction>& records)
{
    Json::Value usage(Json::objectValue);
    usage["keys"] = "adpid,adid,ctime,usedtime";
    usage["values"] = UsageValues(records);
    std::string text = CompactJson(usage);
    text.pop_back(); // the final line feed
    return text;
}

int TaskUserAction(TaskRun& run)
{
    // Taken records leave the action list now, whatever becomes of the upload.
    std::vector<TAction> records;
    zqaction_take(records);
    if (records.empty())
        return 0;
    Json::Value answer;
    return SignedHead(run, "act=" + UrlEncode(UsageJson(records)), "/statistic/act_upload", "UserAction", answer);
}

std::string InputIdeaBack()
{
    // The feedback page has escaped the text already; the whole data is
    // form-encoded once more as a request parameter.
    return "content=" + gValue.mFeedbackText + "&clientVer=" + gValue.mVersion + "&mobile=" + gValue.mMobile.Get() +
           "&productId=minizq&title=idea&email=" + gValue.mEmail.Get();
}

int TaskIdeaBack(TaskRun& run)
{
    Json::Value answer;
    return SignedHead(run, run.Input(), "/statistic/feedback", "IdeaBack", answer);
}

std::string PushReadFeedbackInput(const std::string& pushId)
{
    return "push_id=" + pushId;
}

int TaskPushReadFeedback(TaskRun& run)
{
    Json::Value answer;
    int head = SignedHead(run, run.Input(), "/statistic/push_notify", "PushReadFeedback", answer);
    if (head != 0)
        return head;
    std::string result;
    // By its head, as every answer is logged: one huge result would pass the
    // log's size bound, and the log would go with every earlier line.
    if (JsonString(answer, "result", result))
        zqlog_write("push阅读上报结果=%s\n", LogHead(result).c_str());
    return 0;
}
