// What TaskRun and ZQmobrv share with the session (service/TaskSession.cpp).
#pragma once

#include "platform/ui/MessagePayload.h"

#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <stop_token>

class TaskRun;

namespace task_session {

// Held shared by a worker while it writes an answer of its session.
std::shared_mutex& ApplyLock();
// A task run of a session and its stop source, so that the end of its
// session stops its network waits. Forgotten when the run is gone.
void Enrol(const std::shared_ptr<TaskRun>& run, std::stop_source stop);

} // namespace task_session
