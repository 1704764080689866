#include "src/sip/ZuvStatus.h"

#include <algorithm>
#include <cctype>

namespace {

bool Has(const std::string& text, const char* what)
{
    return text.find(what) != std::string::npos;
}

} // namespace

// The sink states of a call under way: 2 ringing in, 3 being placed, 4 connected.
bool ZuvCallIsUp(int sinkState)
{
    return sinkState >= 2 && sinkState <= 4;
}

bool ZuvMapStatus(const std::string& text, int code, ZuvEvent* out, bool* connected)
{
    *connected = false;
    std::string low = text.substr(0, 511);
    std::transform(low.begin(), low.end(), low.begin(), [](unsigned char c) { return std::tolower(c); });
    int type = -1;
    if (Has(low, "call updated")) {
        type = kZuvCallUpdated;
    } else if (Has(low, "unregistration on") && Has(text, "done")) {
        type = kZuvUnregistered;
    } else if (low.compare(0, 16, "registration on ") == 0 && Has(low, "successful")) {
        type = kZuvRegistration;
    } else if (low.compare(0, 16, "registration on ") == 0 && Has(low, "failed")) {
        type = kZuvRegistration;
        if (Has(low, "server down") || Has(low, "access database error") || Has(low, "unkown error"))
            code = 503;
    } else if (Has(low, "is contacting you.")) {
        type = kZuvIncoming;
    } else if (Has(low, "connected.") || Has(low, "call answered.")) {
        *connected = true;
        type = code == 0 ? kZuvIncomingConnected : kZuvCallProgress;
    } else if (Has(low, "call terminated.") || Has(low, "call ended")) {
        type = kZuvCallEnded;
        if (Has(low, "call ended"))
            code = 0;
        else
            code = code == 550 ? 3 : code == 551 ? 2 : 1;
    } else if (Has(low, "remote ringing") || Has(low, "early media")) {
        type = kZuvCallProgress;
        code = 183;
    } else if (Has(low, "ready")) {
        type = kZuvReady;
    } else {
        if (code == 403) {
            if (Has(low, "forbidden") && Has(low, "caller binding number"))
                code = 403;
            else if (Has(low, "forbidden") && Has(low, "callee too short"))
                code = 405;
            else
                code = 407;
        } else if (code == 480 || code == 603) {
            code = 480;
        } else if (code == 502) {
            code = Has(low, "callee") ? 501 : 502;
        }
        if (code <= 0)
            return false;
        type = kZuvCallProgress;
    }
    out->type = type;
    out->code = code;
    out->text = text.substr(0, kZuvEventTextMax);
    return true;
}

ZuvSinkAction ZuvSinkStep(const ZuvEvent& e, int* sinkState)
{
    ZuvSinkAction a;
    auto call = [&](int sub) {
        a.callState = true;
        a.subState = sub;
    };
    switch (e.type) {
    case kZuvReady:
        call(0);
        *sinkState = 0;
        break;
    case kZuvRegistration:
        if (e.code == 200) {
            // The registration is refreshed at nine tenths of its period,
            // calls or no calls: a call that is up (ringing in, being placed
            // or connected) stays the sink's state, or its end would be taken
            // for a second one and never told.
            call(1);
            if (!ZuvCallIsUp(*sinkState))
                *sinkState = 1;
        } else {
            call(0);
            a.record = true;
            a.logLevel = e.code == 403 ? 1 : 4;
            *sinkState = 0;
        }
        break;
    case kZuvUnregistered:
        call(0);
        *sinkState = 0;
        break;
    case kZuvCallProgress:
        if (*sinkState == 4)
            break;
        // The engine tells a call's first packets on its own queue, which can
        // deliver the notice after the call's end: it is then no progress of
        // any call, and taking it for one would leave the phone "calling".
        if (e.fromMedia && !ZuvCallIsUp(*sinkState))
            break;
        if (e.code == 200) {
            call(4);
            *sinkState = 4;
        } else if (e.code < 200) {
            call(3);
            *sinkState = 3;
        } else if (e.code == 487) {
            *sinkState = 1;
        } else {
            call(1);
            a.record = true;
            switch (e.code) {
            case 402: case 403: case 404: case 480: case 486: case 501: case 502: case 503:
                a.logLevel = 1;
                break;
            default:
                a.logLevel = 4;
            }
            *sinkState = 1;
        }
        break;
    case kZuvIncoming:
        call(2);
        *sinkState = 2;
        break;
    case kZuvCallEnded:
        if (*sinkState == 1)
            break;
        // The engine's RTP time-out, like its first packets, can come after
        // the call's end (a sign-out ended it): it ends no call then, and
        // taking it for one would set the phone registered and idle.
        if (e.fromMedia && !ZuvCallIsUp(*sinkState))
            break;
        call(1);
        a.record = true;
        a.logLevel = e.code == 2 ? 4 : 1;
        *sinkState = 1;
        break;
    case kZuvIncomingConnected:
        call(4);
        *sinkState = 4;
        break;
    case kZuvQuality:
    case kZuvUplinkSinglePass:
    case kZuvRtpSinglePass:
    case kZuvCallUpdated:
        call(*sinkState);
        break;
    case kZuvCallPlaced:
        *sinkState = 3;
        break;
    case kZuvMediaFailure:
        a.logOnly = true;
        a.logLevel = e.code == 14 ? 1 : 4;
        break;
    default:
        break;
    }
    return a;
}
