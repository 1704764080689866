// The phone API's pure parts: how the core's status texts become events, and
// how the event sink turns events into state callbacks and flow records.
#pragma once

#include <string>

constexpr size_t kZuvEventTextMax = 255;  // bytes kept of an event text

enum ZuvEventType {
    kZuvReady = 0,
    kZuvRegistration = 1,
    kZuvUnregistered = 2,
    kZuvCallProgress = 3,
    kZuvIncoming = 4,
    kZuvCallEnded = 5,
    kZuvIncomingConnected = 6,
    kZuvQuality = 7,
    kZuvUplinkSinglePass = 8,
    kZuvRtpSinglePass = 9,
    kZuvMediaFailure = 10,
    kZuvCallUpdated = 11,
    // Not delivered: queued when a call is placed, ahead of its own events, so
    // that the sink knows a call is under way even before anything answers it
    // (its end is then told like any other).
    kZuvCallPlaced = 100,
};

struct ZuvEvent {
    int type = 0;
    int code = 0;
    std::string text;  // at most kZuvEventTextMax bytes
    bool fromMedia = false; // the media engine's notice (a call's first packets, its RTP time-out), not the SIP stack's
};

// Whether the sink's state says a call is under way (ringing in, being placed, connected).
bool ZuvCallIsUp(int sinkState);

// The event a status text with its code gives; false when it gives none.
// *connected is set when the text says the call is connected (the engine is told so first).
bool ZuvMapStatus(const std::string& text, int code, ZuvEvent* out, bool* connected);

// What the sink does with one event.
struct ZuvSinkAction {
    bool callState = false;     // call the state callback with (event, subState, text, code)
    int subState = 0;
    bool record = false;        // append a failure record to the flow buffer and log it whole
    bool logOnly = false;       // log callback only: summary and detail split at the first ':'
    int logLevel = 0;
};

// One event through the sink; *sinkState is the last sub-state passed on, but
// for a registration's success while a call is up, which leaves the call's.
ZuvSinkAction ZuvSinkStep(const ZuvEvent& event, int* sinkState);
