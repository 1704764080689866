/*
 * Maps call state numbers to their logged names and decides which moves between states a call may
 * make.
 */
#include "src/sip/CallStates.h"

const char* CallStateName(int state)
{
    static const char* const kNames[] = {
        "LinphoneCallIdle",           "LinphoneCallIncomingReceived", "LinphoneCallOutgoingInit",
        "LinphoneCallOutgoingProgress", "LinphoneCallOutgoingRinging", "LinphoneCallOutgoingEarlyMedia",
        "LinphoneCallConnected",      "LinphoneCallStreamsRunning",   "LinphoneCallPausing",
        "LinphoneCallPaused",         "LinphoneCallResuming",         "LinphoneCallRefered",
        "LinphoneCallError",          "LinphoneCallEnd",              "LinphoneCallPausedByRemote",
        "LinphoneCallUpdatedByRemote", "LinphoneCallIncomingEarlyMedia", "LinphoneCallUpdated",
        "LinphoneCallReleased",
    };
    // The table has one name per state 0..18, so -1 or 19 gets the fallback instead of reading
    // outside kNames.
    if (state < 0 || state >= static_cast<int>(sizeof kNames / sizeof kNames[0]))
        return "undefined state";
    return kNames[state];
}

bool CallStateMoveAllowed(int from, int to, bool* spurious)
{
    *spurious = false;
    // Released is final, and a move to the current state is refused without being flagged as
    // spurious.
    if (from == kCallReleased || from == to)
        return false;
    // For example, a move from 13 to 7 is refused and flagged as spurious.
    if ((from == kCallError || from == kCallEnd) && to != kCallReleased) {
        *spurious = true;
        return false;
    }
    return true;
}
