/*
 * Table tests for how SIP failure answers become a SipFailure, which holds a kind, a reason code,
 * the status passed on and a text. SipMapCallFailure reads a status together with its reason
 * phrase and Reason header. SipMapRegisterFailure reads a status and its phrase. SipHangupStatus
 * picks the status to report for a hangup from a Reason cause. A false return means the answer is
 * not turned into a failure.
 */
#include "src/sip/SipFailure.h"

#include <gtest/gtest.h>

namespace {

TEST(SipFailure, CallFailureTable)
{
    // passedOn is what SipMapCallFailure writes to f.status. It differs from status where the
    // failure is re-coded, e.g. a 403 with a balance text goes out as 402.
    struct Row {
        int status;
        const char* phrase;
        const char* reasonHeader;
        SipErrorKind kind;
        int reason;
        int passedOn;
    };
    // Within one status the phrase or Reason text decides. 403 counts as Forbidden only for the
    // exact phrase "Forbidden", and any other phrase is a proxy authentication failure. 487
    // becomes an expired account, passed on as 503, for the phrase "User Invalid" or the Q.850
    // Reason shown. "User Freeze" as phrase or Reason text gives a frozen account, passed on as
    // 502, under 488 or 499. 440 and 503 both go out as 530, and status 0 is no response.
    const Row rows[] = {
        {400, "Bad Request", "", SipErrorKind::Other, kSipReasonUnknown, 400},
        {403, "Forbidden", "SIP;text=\"balance is not enough\"", SipErrorKind::Failure, kSipReasonNoBalance, 402},
        {403, "Forbidden", "", SipErrorKind::Failure, kSipReasonForbidden, 403},
        {403, "Denied", "", SipErrorKind::Failure, kSipReasonProxyAuthFailed, 403},
        {403, "", "", SipErrorKind::Failure, kSipReasonProxyAuthFailed, 403},
        {403, "forbidden", "", SipErrorKind::Failure, kSipReasonProxyAuthFailed, 403},  // case-sensitive
        {404, "Not Found", "", SipErrorKind::Failure, kSipReasonNotFound, 404},
        {415, "Unsupported Media Type", "", SipErrorKind::Failure, kSipReasonMedia, 415},
        {440, "Max-Breadth Exceeded", "", SipErrorKind::Failure, kSipReasonServerUnreachable, 530},
        {503, "Service Unavailable", "", SipErrorKind::Failure, kSipReasonServerUnreachable, 530},
        {480, "Temporarily Unavailable", "", SipErrorKind::Failure, kSipReasonTemporarilyUnavailable, 480},
        {486, "Busy Here", "", SipErrorKind::Failure, kSipReasonBusy, 486},
        {487, "User Invalid", "", SipErrorKind::Failure, kSipReasonAccountExpired, 503},
        {487, "Request Terminated", "Q.850;text=\"Inconpetncia\"", SipErrorKind::Failure, kSipReasonAccountExpired, 503},
        {487, "Request Terminated", "", SipErrorKind::Failure, kSipReasonUnknown, 487},
        {488, "User Freeze", "", SipErrorKind::Failure, kSipReasonAccountFrozen, 502},
        {499, "Not Acceptable", "SIP;text=\"User Freeze\"", SipErrorKind::Failure, kSipReasonAccountFrozen, 502},
        {488, "Not Acceptable Here", "", SipErrorKind::Failure, kSipReasonOther, 488},
        {600, "Busy Everywhere", "", SipErrorKind::Failure, kSipReasonDoNotDisturb, 600},
        {603, "Decline", "", SipErrorKind::Failure, kSipReasonDeclined, 603},
        {500, "Server Internal Error", "", SipErrorKind::Failure, kSipReasonUnknown, 500},
        {0, "", "", SipErrorKind::NoResponse, kSipReasonUnknown, 0},
    };
    for (const auto& r : rows) {
        SipFailure f;
        ASSERT_TRUE(SipMapCallFailure(r.status, r.phrase, r.reasonHeader, &f)) << r.status << " " << r.phrase;
        EXPECT_EQ(f.kind, r.kind) << r.status << " " << r.phrase;
        EXPECT_EQ(f.reason, r.reason) << r.status << " " << r.phrase;
        EXPECT_EQ(f.status, r.passedOn) << r.status << " " << r.phrase;
    }
    SipFailure f;
    // 401, 407 and 422 are not mapped: the call returns false.
    EXPECT_FALSE(SipMapCallFailure(401, "Unauthorized", "", &f));
    EXPECT_FALSE(SipMapCallFailure(407, "Proxy Authentication Required", "", &f));
    EXPECT_FALSE(SipMapCallFailure(422, "Session Interval Too Small", "", &f));
    // The text joins the phrase and the Reason header with one space.
    ASSERT_TRUE(SipMapCallFailure(404, "Not Found", "SIP;cause=404", &f));
    EXPECT_EQ(f.text, "Not Found SIP;cause=404");
}

TEST(SipFailure, RegistrationFailures)
{
    SipFailure f;
    // No response to a REGISTER is reported as 408, while a call with no response keeps status 0.
    ASSERT_TRUE(SipMapRegisterFailure(0, "", &f));
    EXPECT_EQ(f.kind, SipErrorKind::NoResponse);
    EXPECT_EQ(f.status, 408);
    ASSERT_TRUE(SipMapRegisterFailure(403, "Forbidden", &f));
    EXPECT_EQ(f.kind, SipErrorKind::Failure);
    EXPECT_EQ(f.reason, kSipReasonForbidden);
    // A status with no mapping of its own is Other, and its text is the phrase alone.
    ASSERT_TRUE(SipMapRegisterFailure(500, "Oops", &f));
    EXPECT_EQ(f.kind, SipErrorKind::Other);
    EXPECT_EQ(f.text, "Oops");
    EXPECT_FALSE(SipMapRegisterFailure(401, "", &f));
    // The UA answers a 423 itself; one it hands on is the registration failing.
    ASSERT_TRUE(SipMapRegisterFailure(423, "Interval Too Brief", &f));
    EXPECT_EQ(f.kind, SipErrorKind::Other);
    EXPECT_EQ(f.status, 423);
}

TEST(SipFailure, HangupStatusFromReasonCause)
{
    struct Row {
        const char* reason;
        int answer;
        int status;
    };
    // A numeric cause in the Reason header wins, wherever it stands in the text. With no usable
    // cause the answer status is returned, and -1 when that status is 0.
    const Row rows[] = {
        {"SIP;cause=551;text=\"Rtp timeout\"", 0, 551},
        {"SIP;cause=550;text=\"No balance\"", 0, 550},
        {"Q.850;cause=550", 0, 550},  // at the end of the text
        {"", 0, -1},
        {"", 200, 200},
        {"SIP;text=\"none\"", 0, -1},
        {"SIP;cause=;text=x", 0, -1},
        {"SIP;cause=abc;", 487, 487},
    };
    for (const auto& r : rows)
        EXPECT_EQ(SipHangupStatus(r.reason, r.answer), r.status) << r.reason;
}

} // namespace
