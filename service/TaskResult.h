// What a server task's WM_TASK_RESULT carries beside its name and code.
//
// The worker hands the window its own answer's reason and whether its answer
// was lost on the way, inside the message itself: two tasks that finish
// close together each show their own reason, never the other's.
//
//   LRESULT SNPage::OnTaskResult(WPARAM wParam, LPARAM lParam)
//   {
//       if (lParam != 0 && TaskResultAnswerLost()) ...       // may have been done
//       else if (lParam != 0) UIMsgbox::Show(0, TaskResultFailureText());
//   }
#pragma once

#include "platform/ui/MessagePayload.h"

#include <cstdint>
#include <string>

// How the last request of a run ended on the way, whatever the answer said.
enum class TaskTransport : uint8_t {
    kUnknown,   // the run sent no request (or the result was posted with a plain name)
    kAnswered,  // an answer with status 200 came whole; the code is its head's (101: not JSON)
    kNotSent,   // no connection: the request never reached the service
    kBadStatus, // the service answered with a status other than 200 (a server in trouble)
    kNoAnswer,  // the request went out and no whole answer came (time-out, cut answer)
};

struct TTaskOutcome {
    std::string name;        // task name, GBK; wParam points at it while the handler runs
    std::string reason;      // GBK: the service's "reason" of a refused answer; empty when none
    bool answerLost = false; // a changing request went out and its answer was lost (no head,
                             // cut head or body, time-out): the service may have carried it out
    uint64_t session = 0;    // the task session it belongs to; 0 for a task of no session
    TaskTransport transport = TaskTransport::kUnknown; // how its last request ended on the way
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
TaskTransport TaskResultTransport();

// What to tell the user of the failed result being handled (code its
// lParam): the service's reason, or when it gave none, what happened in
// words (the service could not be reached, did not answer, answered with
// something unreadable, or refused with this code). Never empty.
std::string TaskResultFailureText(int code);

// Told when a changing task is asked for again while its earlier request is
// still out: nothing is sent, the earlier answer will come.
inline constexpr const char* kTaskStillOutText = "正在等待服务器的确认,\r\n请稍候...";
