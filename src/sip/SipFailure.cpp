/*
 * Maps SIP failure answers to a SipFailure. The text joins the reason phrase and the Reason
 * header. Call failures are sorted by status, and a few statuses are split further by fixed
 * phrases searched in that text; some of these also replace the status handed on. Registration
 * failures use a shorter mapping, and SipHangupStatus reads a cause number from a hang-up's Reason
 * header.
 */
#include "src/sip/SipFailure.h"

#include <cctype>
#include <cstdlib>

std::string SipFailureText(const std::string& reasonPhrase, const std::string& reasonHeader)
{
    if (reasonHeader.empty())
        return reasonPhrase;
    return reasonPhrase + " " + reasonHeader;
}

bool SipMapCallFailure(int status, const std::string& reasonPhrase, const std::string& reasonHeader,
                       SipFailure* out)
{
    // These defaults stay when no case changes them: kind Other, reason unknown and the answer's
    // own status, as for 400.
    SipFailure f;
    f.text = SipFailureText(reasonPhrase, reasonHeader);
    f.status = status;
    f.kind = SipErrorKind::Other;
    f.reason = kSipReasonUnknown;
    // The search covers the joined text, so a phrase in the Reason header counts as much as one in
    // the reason phrase.
    auto has = [&f](const char* s) { return f.text.find(s) != std::string::npos; };  // case-sensitive
    switch (status) {
    case 0:
        f.kind = SipErrorKind::NoResponse;
        break;
    case 400:
        break;
    case 401:
    case 407:
    case 422:
        // Returns before writing, so *out keeps whatever it held.
        return false;
    case 403:
        f.kind = SipErrorKind::Failure;
        // Checked before "Forbidden", so a text holding both counts as no balance: "Forbidden
        // balance is not enough" gives reason 9 and status 402.
        if (has("balance is not enough")) {
            f.reason = kSipReasonNoBalance;
            f.status = 402;
        } else if (has("Forbidden")) {
            f.reason = kSipReasonForbidden;
        } else {
            f.reason = kSipReasonProxyAuthFailed;
        }
        break;
    case 404:
        f.kind = SipErrorKind::Failure;
        f.reason = kSipReasonNotFound;
        break;
    case 415:
        f.kind = SipErrorKind::Failure;
        f.reason = kSipReasonMedia;
        break;
    case 440:
    case 503:
        f.kind = SipErrorKind::Failure;
        f.reason = kSipReasonServerUnreachable;
        // Both 440 and 503 are handed on as 530.
        f.status = 530;
        break;
    case 480:
        f.kind = SipErrorKind::Failure;
        f.reason = kSipReasonTemporarilyUnavailable;
        break;
    case 486:
        f.kind = SipErrorKind::Failure;
        f.reason = kSipReasonBusy;
        break;
    case 487:
        f.kind = SipErrorKind::Failure;
        // Without either phrase, a 487 stays a failure with reason unknown and status 487.
        if (has("User Invalid") || has("Inconpetncia")) {
            f.reason = kSipReasonAccountExpired;
            f.status = 503;
        }
        break;
    case 488:
    case 499:
        f.kind = SipErrorKind::Failure;
        if (has("User Freeze")) {
            f.reason = kSipReasonAccountFrozen;
            f.status = 502;
        } else {
            f.reason = kSipReasonOther;
        }
        break;
    case 600:
        f.kind = SipErrorKind::Failure;
        f.reason = kSipReasonDoNotDisturb;
        break;
    case 603:
        f.kind = SipErrorKind::Failure;
        f.reason = kSipReasonDeclined;
        break;
    default:
        // An unlisted positive status is a failure with reason unknown; a negative one stays
        // Other.
        if (status > 0)
            f.kind = SipErrorKind::Failure;
        break;
    }
    *out = f;
    return true;
}

bool SipMapRegisterFailure(int status, const std::string& reasonPhrase, SipFailure* out)
{
    SipFailure f;
    f.text = reasonPhrase;
    f.status = status;
    f.kind = SipErrorKind::Other;
    f.reason = kSipReasonUnknown;
    if (status == 0) {
        f.kind = SipErrorKind::NoResponse;
        // No answer is reported as a 408 with empty text. It has the same kind as a real 408, but
        // a real 408 keeps its phrase.
        f.status = 408;
        f.text.clear();
    } else if (status == 401 || status == 407) {
        return false;
    } else if (status == 403) {
        f.kind = SipErrorKind::Failure;
        f.reason = kSipReasonForbidden;
    } else if (status == 408) {
        f.kind = SipErrorKind::NoResponse;
    }
    *out = f;
    return true;
}

int SipHangupStatus(const std::string& reasonHeader, int answerStatus)
{
    // For "Q.850;cause=16;text=x" the digits are "16", giving 16; "cause= 17" skips the blank and
    // gives 17.
    size_t p = reasonHeader.find("cause=");
    if (p != std::string::npos) {
        p += 6;
        size_t e = reasonHeader.find(';', p);
        std::string digits = reasonHeader.substr(p, e == std::string::npos ? std::string::npos : e - p);
        size_t i = 0;
        while (i < digits.size() && digits[i] == ' ')
            ++i;
        // If the character after the blanks is not a digit, or the value is outside 1..99999, the
        // result falls through to answerStatus.
        if (i < digits.size() && std::isdigit(static_cast<unsigned char>(digits[i]))) {
            long v = std::strtol(digits.c_str() + i, nullptr, 10);
            if (v > 0 && v < 100000)
                return static_cast<int>(v);
        }
    }
    return answerStatus > 0 ? answerStatus : -1;
}
