// How the operator's failure answers become an error kind, a reason and the
// status handed to call control; and the status of a far-end hang-up.
#pragma once

#include <string>

enum class SipErrorKind { NoResponse, Protocol, Failure, Other };

// Reasons, numbered as call control shows them.
enum SipReason {
    kSipReasonDeclined = 0,
    kSipReasonBusy = 1,
    kSipReasonRedirected = 2,
    kSipReasonTemporarilyUnavailable = 3,
    kSipReasonNotFound = 4,
    kSipReasonDoNotDisturb = 5,
    kSipReasonMedia = 6,
    kSipReasonForbidden = 7,
    kSipReasonAccountExpired = 8,
    kSipReasonNoBalance = 9,
    kSipReasonServerUnreachable = 10,
    kSipReasonAccountFrozen = 11,
    kSipReasonOther = 12,
    kSipReasonProxyAuthFailed = 13,
    kSipReasonUnknown = 14,
};

struct SipFailure {
    SipErrorKind kind = SipErrorKind::Other;
    int reason = kSipReasonUnknown;
    std::string text;  // reason phrase, then a blank and the Reason header when there is one
    int status = 0;    // status handed on (may differ from the answer's)
};

// "%s %s" of the reason phrase and the Reason header value; the phrase alone without one.
std::string SipFailureText(const std::string& reasonPhrase, const std::string& reasonHeader);

// A call's failure answer (status 0: none came). false for 401/407 (authentication)
// and 422 (left to the session timer): nothing is reported for those.
bool SipMapCallFailure(int status, const std::string& reasonPhrase, const std::string& reasonHeader,
                       SipFailure* out);

// A registration's failure answer. false for 401/407 (authentication). A 423
// reaches it only once the UA has stopped asking for a longer period (a
// fourth in a row): a failure like any other.
bool SipMapRegisterFailure(int status, const std::string& reasonPhrase, SipFailure* out);

// Status of a BYE or CANCEL: the number after "cause=" in its Reason header, up
// to the next ';' or the end of the text; else answerStatus when above 0, else -1.
int SipHangupStatus(const std::string& reasonHeader, int answerStatus = 0);
