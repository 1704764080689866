// What a server task's WM_TASK_RESULT carries beside its name and code.
//
// The worker hands the window its own answer's reason and whether its answer
// was lost on the way, inside the message itself: two tasks that finish
// close together each show their own reason, never the other's.
//
//   LRESULT SNPage::OnTaskResult(WPARAM wParam, LPARAM lParam)
//   {
//       if (lParam != 0 && TaskResultAnswerLost()) ...       // may have been done
//       else if (lParam != 0) UIMsgbox::Show(0, TaskResultReason());
//   }
#pragma once

#include "platform/ui/MessagePayload.h"

#include <cstdint>
#include <string>

struct TTaskOutcome {
    std::string name;        // task name, GBK; wParam points at it while the handler runs
    std::string reason;      // GBK: the service's "reason" of a refused answer; empty when none
    bool answerLost = false; // a changing request went out and its answer was lost (no head,
                             // cut head or body, time-out): the service may have carried it out
    uint64_t session = 0;    // the task session it belongs to; 0 for a task of no session
};

// The payload of WM_TASK_RESULT: wParam gets the NUL-ended name. A result of a
// session (session not 0) that has ended by the time the window's turn comes
// is dropped undelivered: the sign-out overtook it, and what it would show is
// the signed-out account's.
platform::ui::PayloadPtr MakeTaskResultPayload(TTaskOutcome outcome);

// Of the WM_TASK_RESULT being handled (UI thread, inside the handler): the
// reason of its refusal ("" when none, or for a message posted with a plain
// name) and whether its answer was lost.
std::string TaskResultReason();
bool TaskResultAnswerLost();
