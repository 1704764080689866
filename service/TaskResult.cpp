/*
 * Wraps a task's outcome as the payload of its window message and lets the handler read it back.
 * Bind points wParam at the stored name, and Expired makes the message drop a result whose session
 * has ended. The accessors look at the payload of the message now being handled and fall back to
 * defaults when it is not a task result.
 */
#include "service/TaskResult.h"

#include "platform/ui/MessageQueue.h"
#include "service/TaskSession.h"

#include <utility>

namespace {

class TaskResultPayload final : public platform::ui::MessagePayload {
public:
    explicit TaskResultPayload(TTaskOutcome outcome) : m_outcome(std::move(outcome)) {}
    // wParam points into m_outcome.name, so it stays valid only while this payload lives.
    void Bind(WPARAM& wParam, LPARAM&) override { wParam = reinterpret_cast<WPARAM>(m_outcome.name.c_str()); }
    // Session 0 never expires.
    bool Expired() const override { return m_outcome.session != 0 && m_outcome.session != CurrentTaskSession(); }
    const TTaskOutcome& Outcome() const { return m_outcome; }

private:
    TTaskOutcome m_outcome;
};

const TTaskOutcome* Current()
{
    // A message with another payload, or none, gives null here, so the accessors return their
    // defaults.
    const auto* payload = dynamic_cast<const TaskResultPayload*>(platform::ui::GetCurrentPayload());
    return payload ? &payload->Outcome() : nullptr;
}

} // namespace

platform::ui::PayloadPtr MakeTaskResultPayload(TTaskOutcome outcome)
{
    return std::make_unique<TaskResultPayload>(std::move(outcome));
}

std::string TaskResultReason()
{
    const TTaskOutcome* o = Current();
    return o ? o->reason : std::string();
}

bool TaskResultAnswerLost()
{
    const TTaskOutcome* o = Current();
    return o && o->answerLost;
}

TaskTransport TaskResultTransport()
{
    const TTaskOutcome* o = Current();
    return o ? o->transport : TaskTransport::kUnknown;
}

std::string TaskResultFailureText(int code)
{
    // The service's reason always wins over the transport text.
    std::string reason = TaskResultReason();
    if (!reason.empty())
        return reason;
    switch (TaskResultTransport()) {
    case TaskTransport::kNotSent:
        return "无法连接服务器,\r\n请检查网络连接后再试!";
    case TaskTransport::kNoAnswer:
        return "服务器连接超时";
    case TaskTransport::kBadStatus:
        return "服务器暂时无法处理请求,\r\n请稍后再试!";
    case TaskTransport::kAnswered:
        // Other answered codes fall through to the generic text, e.g. code 7 gives "操作失败(错误码7)…".
        if (code == 101)
            return "服务器的回应无法识别,\r\n请稍后再试!";
        break;
    case TaskTransport::kUnknown:
        break;
    }
    return "操作失败(错误码" + std::to_string(code) + "),\r\n请稍后再试!";
}
