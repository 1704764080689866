// The table of server tasks: every name ZQmobrv::Start accepts and the request
// operation its worker runs.
//
// A request operation runs on the worker thread, sends its request(s) through
// SignedRequest.h, stores what the answer carries in gValue and returns the
// code that the worker posts (0, 101 or the service's code). Every row has
// its operation (TaskTable.cpp checks it when it compiles).
//
// The task object's destruction joins its workers, usually on the UI thread:
// an operation that must wait for the UI thread (SendMessage, RunOnUiThread)
// passes run.StopToken() so that the wait ends when the owner goes.
#pragma once

#include "service/TaskRun.h"

#include <string>
#include <string_view>

using TaskOperation = int (*)(TaskRun& run);
// Reads what the task takes from gValue, on the thread that starts it, into
// the run's input (TaskRun::Input): the screens rewrite those members on the
// next click while a worker may still be running.
using TaskInput = std::string (*)();

// What a task's request does at the service. A changing request is sent
// once: asking again after an answer lost on the way would carry the change
// out a second time (a second callback, a second stored feedback), so only
// an attempt that never left is repeated, and a lost answer is told to the
// window as one that may have been carried out (TaskRun::AnswerLost).
// A read-only request is retried, each attempt signed anew.
// No zero value: a row that leaves it out does not compile (TaskTable.cpp).
enum class TaskKind { kReadOnly = 1, kChanging = 2 };

struct TaskEntry {
    const char* name;          // task name as the screens spell it (case-sensitive)
    TaskOperation op;          // request operation, never nullptr
    bool postsResult;          // false: the worker never posts (the push login task)
    TaskKind kind;             // every row says which
    TaskInput input = nullptr; // the request's data taken at the start; nullptr: none
};

// The entry of that name, or nullptr. Names are compared byte for byte.
const TaskEntry* FindTask(std::string_view name);
// True when the task of that name changes something at the service (an
// unknown name is read-only).
bool TaskChanges(std::string_view name);
// Every entry, in table order.
const TaskEntry* TaskTableBegin();
const TaskEntry* TaskTableEnd();
