// The states of one call, with the names the call log writes.
#pragma once

enum PhoneCallState {
    kCallIdle = 0,
    kCallIncomingReceived = 1,
    kCallOutgoingInit = 2,
    kCallOutgoingProgress = 3,
    kCallOutgoingRinging = 4,
    kCallOutgoingEarlyMedia = 5,
    kCallConnected = 6,
    kCallStreamsRunning = 7,
    kCallPausing = 8,
    kCallPaused = 9,
    kCallResuming = 10,
    kCallRefered = 11,
    kCallError = 12,
    kCallEnd = 13,
    kCallPausedByRemote = 14,
    kCallUpdatedByRemote = 15,
    kCallIncomingEarlyMedia = 16,
    kCallUpdated = 17,
    kCallReleased = 18,
};

// The logged name of a state; "undefined state" for any other number.
const char* CallStateName(int state);

// Whether a call in state `from` may move to `to`: nothing leaves 18, a move
// to the same state changes nothing, and from 12 or 13 only 18 is accepted.
// *spurious is set when the move is refused as a spurious change (12/13 -> not 18).
bool CallStateMoveAllowed(int from, int to, bool* spurious);
