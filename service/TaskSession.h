// The signed-in session that server tasks belong to.
//
// A session begins when a sign-in starts and ends at sign-out (or when the
// sign-in is cancelled or refused). Every task started while a session runs
// carries that session's number (TaskRun::Session); a task started with no
// session (the start-up tasks, the update check) carries 0 and belongs to
// the program.
//
// The answer of a task whose session has ended changes nothing: its
// operation stops at the answer (PraseJsonHead reads it as 101) and its
// result is not posted; a result posted before the end that the window has
// not yet had is dropped when its turn comes. The check and what the operation writes after it are
// one step against the end of the session: the worker holds the session
// shared from the answer's check until the operation returns (TaskRun
// ::ClaimSession), and EndTaskSession takes it exclusively, so once that
// returns no worker of the ended session writes anything any more.
#pragma once

#include <cstdint>

// Starts a new session; tasks started from now on carry its number.
void BeginTaskSession();
// Ends the current session (nothing when none runs): stops every network
// wait of its tasks, then waits for any of them that is writing its answer.
// Call it on the UI thread, never from a task's worker.
void EndTaskSession();
// The number of the session that runs, 0 when none.
uint64_t CurrentTaskSession();
