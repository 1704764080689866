/*
 * Connects the application's call and registration requests to the user-agent layer and turns its
 * events into SignallingHandlers callbacks. Each SipOp is owned by m_ops and looked up through
 * m_byCid (calls) or m_byRid (registrations). Offer/answer state lives on the op: local is ours,
 * remote is the far end's parsed SDP, and result is their negotiation. RunOfferAnswer picks
 * SipReadAnswer or SipAnswerOffer by the offerer flag. Public methods take the recursive mutex,
 * and ProcessEvents holds it while handlers run, so a handler may call back into these methods on
 * the same thread.
 */
#include "src/sip/SipSignalling.h"

#include "src/sip/SipOfferAnswer.h"

#include "src/sip/ua/SipLog.h"

#include <cstring>

namespace {

// User part of a SIP address text ("" when it has none).
std::string UserOf(const std::string& address)
{
    // Takes the text between "sip:" and '@', provided '@' comes before any '>' or ';'.
    // "<sip:alice@host>" gives "alice"; "<sip:host;x=a@b>" gives "".
    size_t colon = address.find("sip:");
    if (colon == std::string::npos)
        return {};
    size_t start = colon + 4;
    size_t at = address.find('@', start);
    size_t end = address.find_first_of(">;", start);
    if (at == std::string::npos || (end != std::string::npos && at > end))
        return {};
    return address.substr(start, at - start);
}

void Unimplemented()
{
    sip_log("Unimplemented SAL callback\n");
}

// Sent as the Allow header of each outgoing INVITE.
const char kAllow[] = "INVITE, ACK, CANCEL, OPTIONS, BYE, REFER, NOTIFY, MESSAGE, SUBSCRIBE, INFO";

} // namespace

// Default handlers only log; a subclass overrides the events it needs.
void SignallingHandlers::CallReceived(SipOp*) { Unimplemented(); }
void SignallingHandlers::CallRinging(SipOp*) { Unimplemented(); }
void SignallingHandlers::CallAccepted(SipOp*) { Unimplemented(); }
void SignallingHandlers::CallAck(SipOp*) { Unimplemented(); }
void SignallingHandlers::CallUpdating(SipOp*) { Unimplemented(); }
void SignallingHandlers::CallTerminated(SipOp*, const std::string&, int) { Unimplemented(); }
void SignallingHandlers::CallFailure(SipOp*, SipErrorKind, int, const std::string&, int) { Unimplemented(); }
void SignallingHandlers::CallReleased(SipOp*) { Unimplemented(); }
void SignallingHandlers::AuthRequested(SipOp*, const std::string&, const std::string&) { Unimplemented(); }
void SignallingHandlers::AuthSuccess(SipOp*, const std::string&, const std::string&) { Unimplemented(); }
void SignallingHandlers::RegisterSuccess(SipOp*, bool) { Unimplemented(); }
void SignallingHandlers::RegisterFailure(SipOp*, SipErrorKind, int, const std::string&, int) { Unimplemented(); }
void SignallingHandlers::DtmfReceived(SipOp*, char) { Unimplemented(); }
void SignallingHandlers::ReferReceived(SipOp*, const std::string&) { Unimplemented(); }
void SignallingHandlers::TextReceived(const std::string&, const std::string&) { Unimplemented(); }
void SignallingHandlers::PingReply(int, int) { Unimplemented(); }

// The ua and handlers are stored as raw pointers and are not deleted by the destructor; both must
// outlive this object.
SipSignalling::SipSignalling(SipUa* ua, SignallingHandlers* handlers) : m_ua(ua), m_handlers(handlers) {}

SipSignalling::~SipSignalling() = default;

// The op lives until ReleaseOp. Ops created for incoming INVITEs come from Handle, under the same
// lock.
SipOp* SipSignalling::NewOp()
{
    std::lock_guard<std::recursive_mutex> g(m_lock);
    m_ops.push_back(std::make_unique<SipOp>());
    return m_ops.back().get();
}

// Unhooks the op from both maps and removes its registration from the UA before freeing it. The
// caller's pointer is invalid afterwards, and null is ignored.
void SipSignalling::ReleaseOp(SipOp* op)
{
    std::lock_guard<std::recursive_mutex> g(m_lock);
    if (!op)
        return;
    if (op->cid >= 0) {
        sip_log("Cleaning cid %i\n", op->cid);
        m_byCid.erase(op->cid);
    }
    if (op->rid >= 0) {
        m_byRid.erase(op->rid);
        UaRegisterRemove(m_ua, op->rid);
    }
    m_ops.remove_if([op](const std::unique_ptr<SipOp>& p) { return p.get() == op; });
}

// ByCid and ByRid take no lock; Handle calls them while ProcessEvents holds it.
SipOp* SipSignalling::ByCid(int cid)
{
    auto it = m_byCid.find(cid);
    return it == m_byCid.end() ? nullptr : it->second;
}

SipOp* SipSignalling::ByRid(int rid)
{
    auto it = m_byRid.find(rid);
    return it == m_byRid.end() ? nullptr : it->second;
}

// The first call creates the UA registration and maps its rid. Later calls on an op that already
// has a rid send only the new expiry, so the registrar and AOR stay as first given.
int SipSignalling::Register(SipOp* op, const std::string& proxy, const std::string& from, int expires)
{
    std::lock_guard<std::recursive_mutex> g(m_lock);
    if (!op)
        return kUaErrArgument;
    op->kind = SipOp::Kind::Register;
    op->from = from;
    op->to = from;
    op->expires = expires;
    if (op->rid >= 0)
        return UaRegisterUpdate(m_ua, op->rid, expires);
    UaRegisterParams p;
    p.registrar = proxy;
    p.aor = from;
    p.contact = op->contact;
    p.expires = expires;
    int rid = UaRegister(m_ua, p);
    if (rid < 0)
        return rid;
    op->rid = rid;
    m_byRid[rid] = op;
    return kUaOk;
}

// Keeps the registration but refreshes it with expiry 0. EndRegistration below instead ends it in
// the UA, passing bound through.
int SipSignalling::Unregister(SipOp* op)
{
    std::lock_guard<std::recursive_mutex> g(m_lock);
    if (!op || op->rid < 0)
        return kUaErrNotFound;
    op->expires = 0;
    return UaRegisterUpdate(m_ua, op->rid, 0);
}

int SipSignalling::EndRegistration(SipOp* op, bool bound)
{
    std::lock_guard<std::recursive_mutex> g(m_lock);
    if (!op || op->rid < 0)
        return kUaErrNotFound;
    op->expires = 0;
    return UaRegisterEnd(m_ua, op->rid, bound);
}

// Credentials are added to the UA as a whole, then whichever transaction the op has is retried,
// registration first. An op with neither gets kUaErrState, though the credentials stay added.
int SipSignalling::Authenticate(SipOp* op, const UaCredentials& credentials)
{
    std::lock_guard<std::recursive_mutex> g(m_lock);
    if (!op)
        return kUaErrArgument;
    UaAddCredentials(m_ua, credentials);
    sip_log("Authentication info for username [%s], id[%s], realm [%s] added to eXosip\n",
                    credentials.username.c_str(), credentials.userId.c_str(), credentials.realm.c_str());
    if (op->rid >= 0)
        return UaRegisterRetryAuth(m_ua, op->rid);
    if (op->cid >= 0)
        return UaCallRetryAuth(m_ua, op->cid);
    return kUaErrState;
}

void SipSignalling::ForgetCredentials()
{
    std::lock_guard<std::recursive_mutex> g(m_lock);
    UaClearCredentials(m_ua);
}

// Makes this side the offerer, so op->local must be filled before the call; it is sent as the
// INVITE body. The cid is mapped only when the UA accepts the INVITE, and its negative error is
// returned otherwise.
int SipSignalling::Call(SipOp* op, const std::string& from, const std::string& to)
{
    std::lock_guard<std::recursive_mutex> g(m_lock);
    if (!op)
        return kUaErrArgument;
    op->kind = SipOp::Kind::Call;
    op->from = from;
    op->to = to;
    op->offerer = true;
    op->sdpSent = SdpWrite(op->local);
    UaInviteParams p;
    p.to = to;
    p.from = from;
    p.route = op->route;
    p.contact = op->contact;
    p.subject = "Phone call";
    p.sdp = op->sdpSent;
    p.headers.push_back({"Allow", kAllow});
    int cid = UaCallInvite(m_ua, p);
    if (cid < 0) {
        sip_log("Could not create call. Error %d (from=%s to=%s route=%s)\n", cid, from.c_str(), to.c_str(),
                        op->route.c_str());
        return cid;
    }
    op->cid = cid;
    m_byCid[cid] = op;
    return kUaOk;
}

// Does nothing until a remote description has been read; each run replaces the earlier result.
// Callers hold the lock.
void SipSignalling::RunOfferAnswer(SipOp* op)
{
    if (!op->haveRemote)
        return;
    op->result = op->offerer ? SipReadAnswer(op->local, op->remote) : SipAnswerOffer(op->local, op->remote);
    op->haveResult = true;
}

// Without early media a bodiless 180 is sent. With early media a 183 carries SDP: the answer when
// the far end offered, otherwise our offer.
int SipSignalling::CallNotifyRinging(SipOp* op, bool earlyMedia)
{
    std::lock_guard<std::recursive_mutex> g(m_lock);
    if (!op || op->cid < 0 || op->terminated)
        return kUaErrState;
    if (!earlyMedia)
        return UaCallAnswer(m_ua, op->cid, 180, "");
    if (!op->offerer) {
        RunOfferAnswer(op);
        // Our answer carries our own address and port with the negotiated payloads.
        op->sdpSent = SdpWrite(op->haveResult ? op->result : op->local);
    } else {
        op->sdpSent = SdpWrite(op->local);  // no offer came: 183 carries ours
    }
    return UaCallAnswer(m_ua, op->cid, 183, op->sdpSent);
}

// Redirect to a "sip:" target gives 302 with that contact, as in "sip:bob@host"; any other target
// gives 380 without one. Unknown reasons keep 486.
int SipSignalling::CallDecline(SipOp* op, SipDeclineReason reason, const std::string& redirect)
{
    std::lock_guard<std::recursive_mutex> g(m_lock);
    if (!op || op->cid < 0)
        return kUaErrState;
    int status = 486;
    switch (reason) {
    case SipDeclineReason::Busy:
        status = 486;
        break;
    case SipDeclineReason::TemporarilyUnavailable:
        status = 480;
        break;
    case SipDeclineReason::DoNotDisturb:
        status = 600;
        break;
    case SipDeclineReason::Media:
        status = 415;
        break;
    case SipDeclineReason::Redirect:
        status = redirect.compare(0, 4, "sip:") == 0 ? 302 : 380;
        break;
    }
    // Set before the response goes out, so CallReleased later sees the call as ended by us.
    op->terminated = true;  // our own ending: its release reports no failure
    return UaCallAnswer(m_ua, op->cid, status, "", status == 302 ? redirect : "");
}

// Repeated calls return kUaOk without sending a second termination.
int SipSignalling::CallTerminate(SipOp* op)
{
    std::lock_guard<std::recursive_mutex> g(m_lock);
    if (!op || op->cid < 0)
        return kUaErrState;
    if (op->terminated)
        return kUaOk;
    op->terminated = true;
    return UaCallTerminate(m_ua, op->cid);
}

// When the re-INVITE had no SDP, our 200 carries a fresh offer from local, and the answer is read
// at the ACK. Otherwise the far end's offer is answered.
int SipSignalling::CallAcceptUpdate(SipOp* op)
{
    std::lock_guard<std::recursive_mutex> g(m_lock);
    if (!op || op->cid < 0)
        return kUaErrState;
    if (op->answerInAck) {
        op->sdpSent = SdpWrite(op->local);
        return UaCallAnswer(m_ua, op->cid, 200, op->sdpSent);
    }
    bool offerer = op->offerer;
    // Flipped only for this negotiation and restored right after, so later events still see the
    // op's original role.
    op->offerer = false;  // the re-INVITE carried the far end's offer
    RunOfferAnswer(op);
    op->offerer = offerer;
    op->sdpSent = SdpWrite(op->haveResult ? op->result : op->local);
    return UaCallAnswer(m_ua, op->cid, 200, op->sdpSent);
}

// Polls without waiting and handles at most 256 events per call; returns how many were handled.
// Handlers run with the lock held.
int SipSignalling::ProcessEvents()
{
    std::lock_guard<std::recursive_mutex> g(m_lock);
    int n = 0;
    UaEvent e;
    // Bounded: events queued while these are handled wait for the next iteration.
    for (; n < 256 && UaEventWait(m_ua, 0, &e); ++n) {
        sip_log("linphone process event get a message %d\n", static_cast<int>(e.type));
        Handle(e);
        // Cleared so each wait starts from a default event.
        e = UaEvent();
    }
    return n;
}

// An empty or unreadable body leaves any earlier remote description in place.
void SipSignalling::ReadRemoteSdp(SipOp* op, const UaEvent& e)
{
    if (e.body.empty())
        return;
    MediaDescription md;
    if (SdpRead(e.body, &md) == 0) {
        op->remote = md;
        op->haveRemote = true;
    }
}

// Replaces the contact with the host and port the Via says the request was received from, when the
// event carries them.
void SipSignalling::UpdateContactFromVia(SipOp* op, const UaEvent& e)
{
    std::string host;
    int port = 0;
    if (UaEventViaReceived(e, &host, &port)) {
        op->contact = "sip:" + host + ":" + std::to_string(port);
        sip_log("Contact address updated to %s\n", op->contact.c_str());
    }
}

// Reports AuthSuccess once per authentication request: the flag is set when a 401 or 407 arrives
// and cleared here before the callback.
void SipSignalling::AuthSucceeded(SipOp* op)
{
    if (!op->authPending)
        return;
    op->authPending = false;
    m_handlers->AuthSuccess(op, op->authRealm, op->authUser);
}

// SipMapCallFailure may decline to report an event; only a reported failure sets failureReported,
// which CallReleased checks.
void SipSignalling::CallFailureFrom(SipOp* op, const UaEvent& e)
{
    SipFailure f;
    if (!SipMapCallFailure(e.status, e.reasonPhrase, UaEventHeader(e, "reason"), &f))
        return;
    op->failureReported = true;
    m_handlers->CallFailure(op, f.kind, f.reason, f.text, f.status);
}

// The first switch handles events found by rid and new INVITEs. The rest find their op by cid,
// which is null for an unknown or negative cid.
void SipSignalling::Handle(UaEvent& e)
{
    switch (e.type) {
    case UaEventType::RegistrationSuccess: {
        SipOp* op = ByRid(e.rid);
        if (!op)
            return;
        AuthSucceeded(op);
        m_handlers->RegisterSuccess(op, e.expires != 0);
        return;
    }
    case UaEventType::RegistrationFailure: {
        SipOp* op = ByRid(e.rid);
        if (!op)
            return;
        // A 401 or 407 becomes an authentication request, not a failure. The realm and user are
        // kept for the later AuthSuccess, which is expected after the application calls
        // Authenticate.
        if (e.status == 401 || e.status == 407) {
            op->authPending = true;
            op->authRealm = UaEventRealm(e);
            op->authUser = UserOf(op->from);
            m_handlers->AuthRequested(op, op->authRealm, op->authUser);
            return;
        }
        SipFailure f;
        if (SipMapRegisterFailure(e.status, e.reasonPhrase, &f))
            m_handlers->RegisterFailure(op, f.kind, f.reason, f.text, f.status);
        return;
    }
    case UaEventType::CallInvite: {
        // An incoming INVITE always gets a new op mapped by its cid.
        SipOp* op = NewOp();
        op->kind = SipOp::Kind::Call;
        op->cid = e.cid;
        m_byCid[e.cid] = op;
        op->from = UaEventFrom(e);
        op->to = UaEventTo(e);
        std::string host;
        int port = 0;
        // The address the Via says the request came from is preferred over the Contact header.
        op->contact = UaEventViaReceived(e, &host, &port) ? "sip:" + host + ":" + std::to_string(port) : UaEventContact(e);
        op->remoteUserAgent = UaEventUserAgent(e);
        op->replaces = UaEventHeader(e, "replaces");
        ReadRemoteSdp(op, e);
        // An INVITE without SDP makes this side the offerer: our offer goes in the 200 and the
        // answer comes in the ACK.
        op->offerer = !op->haveRemote;
        // Only flagged and logged; answering is left to the handler.
        if (UaEventHeader(e, "call-info").find("answer-after=") != std::string::npos) {
            op->autoAnswerAsked = true;
            sip_log("The caller asked to automatically answer the call(Emergency?)\n");
        }
        m_handlers->CallReceived(op);
        return;
    }
    default:
        break;
    }

    SipOp* op = e.cid >= 0 ? ByCid(e.cid) : nullptr;
    switch (e.type) {
    case UaEventType::CallReinvite:
        if (!op)
            return;
        // Without SDP the far end asks for our offer; its answer comes with the ACK.
        op->answerInAck = e.body.empty();
        // With an empty body, ReadRemoteSdp keeps the earlier remote description.
        ReadRemoteSdp(op, e);
        m_handlers->CallUpdating(op);
        return;
    case UaEventType::CallNoAnswer:
        if (!op) {
            sip_log("Call failure reported for a closed call, ignored.\n");
            return;
        }
        CallFailureFrom(op, e);
        return;
    case UaEventType::CallProceeding:
        if (!op)
            return;
        UpdateContactFromVia(op, e);
        return;
    case UaEventType::CallRinging:
        if (!op)
            return;
        UpdateContactFromVia(op, e);
        op->remoteUserAgent = UaEventUserAgent(e);
        ReadRemoteSdp(op, e);
        // Negotiation runs only when this provisional response carried SDP (early media).
        if (!e.body.empty())
            RunOfferAnswer(op);
        m_handlers->CallRinging(op);
        AuthSucceeded(op);
        return;
    case UaEventType::CallAnswered: {
        if (!op)
            return;
        ReadRemoteSdp(op, e);
        std::string ackSdp;
        // haveRemote may be left over from an earlier 183; the negotiation is run again with the
        // latest remote description.
        if (op->haveRemote) {
            RunOfferAnswer(op);
            if (!op->offerer) {
                // The offer came in the 200: our answer goes in the ACK.
                op->sdpSent = SdpWrite(op->haveResult ? op->result : op->local);
                ackSdp = op->sdpSent;
            }
        }
        // The ACK is always sent, empty when we were the offerer. A call terminated meanwhile is
        // then ended at once rather than reported as accepted.
        UaCallAck(m_ua, op->cid, ackSdp);
        if (op->terminated) {
            sip_log("This call has been already terminated.\n");
            UaCallTerminate(m_ua, op->cid);
            return;
        }
        m_handlers->CallAccepted(op);
        AuthSucceeded(op);
        return;
    }
    case UaEventType::CallRedirected:
    case UaEventType::CallRequestFailure:
    case UaEventType::CallServerFailure:
    case UaEventType::CallGlobalFailure:
        if (!op) {
            sip_log("Call failure reported for a closed call, ignored.\n");
            return;
        }
        // Authentication challenges on a call follow the same path as on a registration.
        if (e.status == 401 || e.status == 407) {
            op->authPending = true;
            op->authRealm = UaEventRealm(e);
            op->authUser = UserOf(op->from);
            m_handlers->AuthRequested(op, op->authRealm, op->authUser);
            return;
        }
        CallFailureFrom(op, e);
        return;
    case UaEventType::CallAck:
        if (!op)
            return;
        if (op->answerInAck) {
            // The answer to the offer of our 200. An ACK without one, or with one
            // that cannot be read, leaves the call with no description at all.
            op->answerInAck = false;
            // An unreadable answer clears the result instead of keeping a stale one.
            MediaDescription answer;
            if (!e.body.empty() && SdpRead(e.body, &answer) == 0) {
                op->remote = answer;
                op->haveRemote = true;
                op->result = SipReadAnswer(op->local, op->remote);
                op->haveResult = true;
            } else {
                op->result = MediaDescription();
                op->haveResult = false;
            }
        }
        m_handlers->CallAck(op);
        return;
    case UaEventType::CallClosed:
    case UaEventType::CallCancelled:
        if (!op)
            return;
        // Marking the call terminated stops CallReleased from reporting a failure afterwards.
        op->terminated = true;
        m_handlers->CallTerminated(op, UaEventFrom(e), SipHangupStatus(UaEventHeader(e, "reason"), e.status));
        return;
    case UaEventType::CallReleased:
        if (!op)
            return;
        // A release neither side asked for is reported as a failure built from an empty event,
        // unless one was already reported.
        if (!op->failureReported && !op->terminated) {
            UaEvent none;
            CallFailureFrom(op, none);
        }
        // Only the cid is unhooked; the op stays owned in m_ops until ReleaseOp, which then skips
        // the cid cleanup.
        m_byCid.erase(e.cid);
        op->cid = -1;
        m_handlers->CallReleased(op);
        return;
    case UaEventType::CallMessageNew:
        // op may be null for an unknown cid; the request is still answered.
        RequestInCall(op, e);
        return;
    case UaEventType::MessageNew:
        RequestOutsideCall(e);
        return;
    case UaEventType::MessageAnswered:
        // Only OPTIONS replies are reported, by transaction id and status.
        if (e.method == "OPTIONS")
            m_handlers->PingReply(e.tid, e.status);
        return;
    default:
        return;
    }
}

// For dtmf-relay, the first non-space character after "Signal=" is the key: "Signal= 5" gives '5'.
// A 200 is sent even when no key was found or no op matched.
void SipSignalling::RequestInCall(SipOp* op, const UaEvent& e)
{
    if (e.method == "INFO") {
        if (e.contentType.find("dtmf-relay") != std::string::npos) {
            size_t p = e.body.find("Signal=");
            if (p != std::string::npos) {
                p += 7;
                while (p < e.body.size() && e.body[p] == ' ')
                    ++p;
                if (p < e.body.size()) {
                    char key[2] = {e.body[p], 0};
                    sip_log("Receiving dtmf %s via SIP INFO.\n", key);
                    if (op)
                        m_handlers->DtmfReceived(op, key[0]);
                }
            }
            UaAnswerRequest(m_ua, e.tid, 200);
        } else if (e.contentType.find("media_control+xml") != std::string::npos) {
            sip_log("Receiving VFU request !\n");
            UaAnswerRequest(m_ua, e.tid, 200);
        } else {
            sip_log("Unhandled SIP INFO.\n");
            UaAnswerRequest(m_ua, e.tid, 501);
        }
    } else if (e.method == "MESSAGE") {
        m_handlers->TextReceived(UaEventFrom(e), e.body);
        UaAnswerRequest(m_ua, e.tid, 200);
    } else if (e.method == "REFER") {
        // REFER is accepted with 202 before the handler runs.
        UaAnswerRequest(m_ua, e.tid, 202);
        if (op)
            m_handlers->ReferReceived(op, UaEventHeader(e, "refer-to"));
    } else if (e.method == "NOTIFY" || e.method == "OPTIONS") {
        UaAnswerRequest(m_ua, e.tid, 200);
    } else {
        // Requests of any other method are refused with 501.
        UaAnswerRequest(m_ua, e.tid, 501);
    }
}

// Handles requests that belong to no call; each is answered here.
void SipSignalling::RequestOutsideCall(const UaEvent& e)
{
    if (e.method == "MESSAGE") {
        m_handlers->TextReceived(UaEventFrom(e), e.body);
        UaAnswerRequest(m_ua, e.tid, 200);
    } else if (e.method == "OPTIONS" || e.method == "NOTIFY") {
        UaAnswerRequest(m_ua, e.tid, 200);
    } else if (e.method == "SUBSCRIBE") {
        // SUBSCRIBE is accepted with 202 but not passed to any handler.
        UaAnswerRequest(m_ua, e.tid, 202);
    } else if (e.method == "REFER") {
        std::string host;
        int port = 0;
        bool local = UaEventViaReceived(e, &host, &port) ? host == "127.0.0.1" : false;
        if (!local) {
            sip_log("Ignored REFER not coming from this local loopback interface.\n");
            UaAnswerRequest(m_ua, e.tid, 403);
            return;
        }
        UaAnswerRequest(m_ua, e.tid, 202);
        m_handlers->ReferReceived(nullptr, UaEventHeader(e, "refer-to"));
    } else {
        sip_log("Unsupported request received:\n%s\n", e.method.c_str());
        UaAnswerRequest(m_ua, e.tid, 501);
    }
}
