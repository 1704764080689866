// Registration: the first REGISTER, refreshes, 423, challenges, unregistration.
//
//   IDLE --UaRegister--> IN FLIGHT --2xx--> REGISTERED --90% of period--> IN FLIGHT
//   IN FLIGHT --401/407--> (auto or UaRegisterRetryAuth) IN FLIGHT | FAILED
//   IN FLIGHT --423--> IN FLIGHT (larger period)      IN FLIGHT --other/timeout--> FAILED
//   FAILED --retryAfterFailureMs (1200 s) after the last REGISTER--> IN FLIGHT
//   any --UaRegisterUpdate(0)--> IN FLIGHT --2xx--> UNREGISTERED (no refresh)
//   any --UaRegisterEnd--> IN FLIGHT (Expires 0) when bound or in flight, else forgotten
#include "src/sip/ua/SipUa_internal.h"

#include <strings.h>

#include <algorithm>
#include <cstdint>

namespace {

constexpr int kMax423InARow = 3;                        // 423 answers followed before giving up

// Period granted by the registrar: the Contact's expires, else Expires, else what we asked.
int GrantedExpires(const osip_message_t* response, int asked)
{
    // The first Contact carrying an expires parameter wins, whichever binding it names; atoi gives
    // 0 for text that is not a number, and the caller falls back on that.
    osip_contact_t* c = nullptr;
    for (int i = 0; osip_message_get_contact(response, i, &c) >= 0 && c; ++i) {
        osip_generic_param_t* e = nullptr;
        osip_contact_param_get_byname(c, const_cast<char*>("expires"), &e);
        if (e && e->gvalue)
            return std::atoi(e->gvalue);
    }
    std::string v = UaHeaderValue(response, "expires");
    if (!v.empty())
        return std::atoi(v.c_str());
    return asked;
}

UaRegistration* Find(SipUa* ua, int rid)
{
    auto it = ua->registrations.find(rid);
    return it == ua->registrations.end() ? nullptr : &it->second;
}

} // namespace

void UaRegSend(SipUa* ua, UaRegistration* reg)
{
    // With no Contact given, a default one is built for the user part of the AOR.
    std::string contact = reg->params.contact.empty() ? UaDefaultContact(ua, UaUserOf(reg->params.aor))
                                                      : reg->params.contact;
    std::string headers;
    headers += "From: <" + UaUriOf(reg->params.aor) + ">;tag=" + reg->fromTag + reg->fromParams + "\r\n";
    headers += "To: <" + UaUriOf(reg->params.aor) + ">" + reg->toParams + "\r\n";
    headers += "Call-ID: " + reg->callId + "\r\n";
    headers += "CSeq: " + std::to_string(reg->cseq) + " REGISTER\r\n";
    headers += "Contact: <" + contact + ">\r\n";
    headers += "Expires: " + std::to_string(reg->expires) + "\r\n";
    std::string auth;
    if (!UaAuthLines(ua, &reg->auth, "REGISTER", reg->params.registrar, &auth))
        auth.clear();  // no credentials for that realm: the registrar will challenge again
    headers += auth;
    OsipMessagePtr m = UaBuildRequest(ua, "REGISTER", reg->params.registrar, headers, "", "");
    // The send time is stamped before the outcome is known, so RefreshDueAt measures both the
    // refresh and the retry after failure from this attempt.
    reg->lastSentMs = UaNow(ua);
    // Each REGISTER, including resends after 423 or a challenge, uses the next CSeq within the
    // same Call-ID.
    reg->cseq++;
    // When the request cannot be built or started, the registration becomes failed and not in
    // flight, so RefreshDueAt schedules the next try retryAfterFailureMs after lastSentMs.
    if (!m || !UaStartClient(ua, std::move(m), {UaOwnerKind::Registration, reg->id})) {
        reg->inFlight = false;
        reg->lastOk = false;
        UaEvent e;
        e.type = UaEventType::RegistrationFailure;
        e.rid = reg->id;
        e.method = "REGISTER";
        UaPostEvent(ua, std::move(e));
        return;
    }
    reg->inFlight = true;
}

void UaRegOnAnswer(SipUa* ua, int rid, const osip_message_t* response)
{
    UaRegistration* reg = Find(ua, rid);
    // An answer for a registration already removed by UaRegisterRemove or UaRegisterEnd is dropped
    // here.
    if (!reg)
        return;
    int status = response->status_code;
    // Provisional answers leave the REGISTER in flight.
    if (status < 200)
        return;
    reg->inFlight = false;
    if (status >= 200 && status < 300) {
        reg->lastOk = true;
        reg->retries423 = 0;
        reg->auth.autoTries = 0;
        // An unregistration grants nothing. Otherwise, asking 3600 with a Contact expires=600
        // grants 600, and the refresh falls 540000 ms after the send.
        reg->granted = reg->expires == 0 ? 0 : GrantedExpires(response, reg->expires);
        // A registrar that grants 0 or unparseable text is treated as granting what was asked.
        if (reg->granted <= 0 && reg->expires > 0)
            reg->granted = reg->expires;
        UaEvent e = UaMakeEvent(UaEventType::RegistrationSuccess, response);
        e.rid = rid;
        // The event reports the period asked for, not the one granted.
        e.expires = reg->expires;
        UaPostEvent(ua, std::move(e));
        return;
    }
    reg->lastOk = false;
    if (status == 423 && reg->retries423 < kMax423InARow && reg->expires > 0) {
        std::string minText = UaHeaderValue(response, "min-expires");
        int minExpires = minText.empty() ? 0 : std::atoi(minText.c_str());
        // Example: asking 60 with Min-Expires 3600 resends with 3600; with no usable Min-Expires,
        // 60 is doubled to 120.
        int next = minExpires > 0 ? std::max(reg->expires, minExpires) : reg->expires * 2;
        // The bound keeps a later doubling within int; past it, or after three 423s in a row, the
        // answer is reported as a failure.
        if (next > 0 && next <= 0x7fffffff / 2) {
            reg->retries423++;
            reg->expires = next;
            UaRegSend(ua, reg);
            return;
        }
    }
    // The challenge is recorded even when it is not answered automatically. If no credentials
    // match or autoAuthLimit is reached, the failure event lets the application call
    // UaRegisterRetryAuth.
    if ((status == 401 || status == 407) && UaRecordChallenges(&reg->auth, response) &&
        reg->auth.autoTries < ua->options.autoAuthLimit) {
        if (UaCanAnswer(ua, reg->auth)) {
            reg->auth.autoTries++;
            UaRegSend(ua, reg);
            return;
        }
    }
    UaEvent e = UaMakeEvent(UaEventType::RegistrationFailure, response);
    e.rid = rid;
    e.expires = reg->expires;
    UaPostEvent(ua, std::move(e));
}

void UaRegOnTimeout(SipUa* ua, int rid)
{
    UaRegistration* reg = Find(ua, rid);
    if (!reg)
        return;
    // A timeout leaves the same state as a failure answer, so a retry follows retryAfterFailureMs
    // later.
    reg->inFlight = false;
    reg->lastOk = false;
    UaEvent e;
    e.type = UaEventType::RegistrationFailure;
    e.rid = rid;
    e.method = "REGISTER";
    UaPostEvent(ua, std::move(e));
}

namespace {

// When the registration's next REGISTER is due on the UA clock; -1: none is.
int64_t RefreshDueAt(const SipUa* ua, const UaRegistration& reg)
{
    // Nothing is scheduled while a REGISTER is out, after an unregistration, or before the first
    // send.
    if (reg.inFlight || reg.expires == 0 || reg.lastSentMs < 0)
        return -1;
    // granted is in seconds, so multiplying by 900 gives 90% of it in ms: a grant of 3600 puts the
    // refresh 3240000 ms after the send.
    return reg.lastOk ? reg.lastSentMs + static_cast<int64_t>(reg.granted) * 900
                      : reg.lastSentMs + ua->options.retryAfterFailureMs;
}

} // namespace

void UaRegTimers(SipUa* ua)
{
    int64_t now = UaNow(ua);
    for (auto& [id, reg] : ua->registrations) {
        int64_t due = RefreshDueAt(ua, reg);
        if (due >= 0 && now >= due) {
            // Each refresh starts with a fresh budget of 423 resends and automatic challenge
            // answers.
            reg.retries423 = 0;
            reg.auth.autoTries = 0;
            UaRegSend(ua, &reg);
        }
    }
}

int64_t UaRegDueInMs(SipUa* ua)
{
    int64_t now = UaNow(ua);
    // INT64_MAX means no registration has anything due; a negative result means a refresh is
    // already late.
    int64_t soonest = INT64_MAX;
    for (const auto& [id, reg] : ua->registrations) {
        int64_t due = RefreshDueAt(ua, reg);
        if (due >= 0)
            soonest = std::min(soonest, due - now);
    }
    return soonest;
}

int UaRegister(SipUa* ua, const UaRegisterParams& params)
{
    if (!ua || params.registrar.empty() || params.aor.empty() || params.expires < 0)
        return kUaErrArgument;
    std::string host;
    int port = 0;
    // Registrar and AOR are parsed only to check them; the host and port found are not used.
    if (!UaHostPortOf(params.registrar, &host, &port) || !UaHostPortOf(params.aor, &host, &port) ||
        !UaSafeText(params.contact))
        return kUaErrArgument;
    UaApiLock g(ua);
    int rid = UaNewId(ua);
    UaRegistration reg;
    reg.id = rid;
    reg.params = params;
    reg.expires = params.expires;
    UaNewRequest nr;
    nr.method = "REGISTER";
    nr.fromUser = UaUserOf(params.aor);
    nr.fromTag = UaRandomToken(ua);
    nr.callId = UaRandomToken(ua) + "@" + UaLocalHost(ua);
    nr.cseq = 1;
    // The hook may rewrite the tag, Call-ID, CSeq and extra From/To parameters before they are
    // stored.
    if (ua->options.hooks)
        ua->options.hooks->OnNewRequest(nr);
    reg.fromTag = nr.fromTag;
    reg.fromParams = nr.fromParams;
    reg.toParams = nr.toParams;
    reg.callId = nr.callId;
    reg.cseq = nr.cseq;
    ua->registrations[rid] = reg;
    // The first REGISTER goes out on the UA thread; the lookup is repeated because the
    // registration may be removed before the task runs.
    UaPost(ua, [ua, rid] {
        if (UaRegistration* r = Find(ua, rid))
            UaRegSend(ua, r);
    });
    return rid;
}

int UaRegisterUpdate(SipUa* ua, int rid, int expires)
{
    if (!ua || expires < 0)
        return kUaErrArgument;
    UaApiLock g(ua);
    if (!Find(ua, rid))
        return kUaErrNotFound;
    // The new period is applied on the UA thread; 0 sends an unregistration, after which no
    // refresh is scheduled.
    UaPost(ua, [ua, rid, expires] {
        if (UaRegistration* r = Find(ua, rid)) {
            r->expires = expires;
            r->retries423 = 0;
            r->auth.autoTries = 0;
            UaRegSend(ua, r);
        }
    });
    return kUaOk;
}

int UaRegisterRetryAuth(SipUa* ua, int rid)
{
    if (!ua)
        return kUaErrArgument;
    UaApiLock g(ua);
    UaRegistration* reg = Find(ua, rid);
    if (!reg)
        return kUaErrNotFound;
    // With no challenge recorded there is nothing to answer yet.
    if (reg->auth.entries.empty())
        return kUaErrState;
    if (!UaCanAnswer(ua, reg->auth))
        return kUaErrNoCredentials;
    UaPost(ua, [ua, rid] {
        if (UaRegistration* r = Find(ua, rid))
            UaRegSend(ua, r);
    });
    return kUaOk;
}

int UaRegisterRemove(SipUa* ua, int rid)
{
    if (!ua)
        return kUaErrArgument;
    UaApiLock g(ua);
    // The entry is erased at once, without sending Expires 0; answers still arriving for it are
    // then ignored.
    if (ua->registrations.erase(rid) == 0)
        return kUaErrNotFound;
    return kUaOk;
}

int UaRegisterEnd(SipUa* ua, int rid, bool bound)
{
    if (!ua)
        return kUaErrArgument;
    UaApiLock g(ua);
    if (!Find(ua, rid))
        return kUaErrNotFound;
    // Decided on the UA's thread: whether a REGISTER is out is known there only.
    UaPost(ua, [ua, rid, bound] {
        UaRegistration* r = Find(ua, rid);
        if (!r)
            return;
        // With no binding and nothing in flight there is nothing to undo at the registrar, so the
        // registration is simply forgotten.
        if (!bound && !r->inFlight) {
            ua->registrations.erase(rid);
            return;
        }
        // Expires 0 stays: neither a 423 nor a refresh asks for a period again.
        r->expires = 0;
        r->retries423 = 0;
        r->auth.autoTries = 0;
        UaRegSend(ua, r);
    });
    return kUaOk;
}
