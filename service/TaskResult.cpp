#include "service/TaskResult.h"

#include "platform/ui/MessageQueue.h"
#include "service/TaskSession.h"

#include <utility>

namespace {

class TaskResultPayload final : public platform::ui::MessagePayload {
public:
    explicit TaskResultPayload(TTaskOutcome outcome) : m_outcome(std::move(outcome)) {}
    void Bind(WPARAM& wParam, LPARAM&) override { wParam = reinterpret_cast<WPARAM>(m_outcome.name.c_str()); }
    bool Expired() const override { return m_outcome.session != 0 && m_outcome.session != CurrentTaskSession(); }
    const TTaskOutcome& Outcome() const { return m_outcome; }

private:
    TTaskOutcome m_outcome;
};

const TTaskOutcome* Current()
{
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
