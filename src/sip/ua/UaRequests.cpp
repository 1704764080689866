// Message intake, the transaction-layer callbacks, and requests other than
// INVITE in and out of dialogs.
#include "src/sip/ua/SipUa_internal.h"

#include "src/sip/ua/SipLog.h"

#include <algorithm>
#include <cstring>

namespace {

// Recovers the SipUa that was stored as the application context of the osip_t owning this
// transaction; every callback below finds its UA this way.
SipUa* UaOf(osip_transaction_t* tr)
{
    return static_cast<SipUa*>(osip_get_application_context(static_cast<osip_t*>(tr->config)));
}

// Looks up who is waiting on this transaction in ua->owners. It returns false, leaving *out
// untouched, for a transaction with no entry, and the callbacks then stop.
bool OwnerOf(SipUa* ua, osip_transaction_t* tr, UaOwner* out)
{
    auto it = ua->owners.find(tr);
    if (it == ua->owners.end())
        return false;
    *out = it->second;
    return true;
}

// osip's send hook. The socket argument is ignored; the UA's own transport carries every message.
int SendMessage(osip_transaction_t* tr, osip_message_t* message, char* host, int port, int /*socket*/)
{
    return UaSendTransactionMessage(UaOf(tr), tr, message, host, port);
}

// Adds the transaction to ua->killed. The find keeps each transaction in that list at most once,
// whatever kind of transaction was killed.
void Killed(int /*type*/, osip_transaction_t* tr)
{
    SipUa* ua = UaOf(tr);
    if (std::find(ua->killed.begin(), ua->killed.end(), tr) == ua->killed.end())
        ua->killed.push_back(tr);
}

// Routes a response by owner kind. Registrations and calls see every response, provisional ones
// included. Plain and in-dialog requests act only on a final answer, which removes their outgoing
// entry and posts the answered event. Incoming transactions never get here with anything to do.
void Answered(SipUa* ua, const UaOwner& owner, osip_transaction_t* tr, const osip_message_t* response)
{
    switch (owner.kind) {
    case UaOwnerKind::Registration:
        UaRegOnAnswer(ua, owner.id, response);
        break;
    case UaOwnerKind::Call:
        UaCallOnAnswer(ua, owner.id, tr, response);
        break;
    case UaOwnerKind::CallRequest:
    case UaOwnerKind::Request: {
        // A provisional answer leaves the outgoing entry in place until a final answer or a
        // time-out arrives.
        if (response->status_code < 200)
            break;
        auto it = ua->outgoing.find(owner.id);
        UaEvent e = UaMakeEvent(owner.kind == UaOwnerKind::CallRequest ? UaEventType::CallMessageAnswered
                                                                       : UaEventType::MessageAnswered,
                                response);
        e.tid = owner.id;
        // If the outgoing entry is already gone, the event still goes out with its tid, but cid
        // keeps UaEvent's default.
        if (it != ua->outgoing.end()) {
            e.cid = it->second.cid;
            ua->outgoing.erase(it);
        }
        UaPostEvent(ua, std::move(e));
        break;
    }
    case UaOwnerKind::Incoming:
        break;
    }
}

// Time-outs take the same routing as answers. The request event here is built without a response,
// so the method is copied from the outgoing entry to tell the receiver which request went
// unanswered.
void TimedOut(SipUa* ua, const UaOwner& owner)
{
    switch (owner.kind) {
    case UaOwnerKind::Registration:
        UaRegOnTimeout(ua, owner.id);
        break;
    case UaOwnerKind::Call:
        UaCallOnTimeout(ua, owner.id);
        break;
    case UaOwnerKind::CallRequest:
    case UaOwnerKind::Request: {
        auto it = ua->outgoing.find(owner.id);
        UaEvent e;
        e.type = owner.kind == UaOwnerKind::CallRequest ? UaEventType::CallMessageAnswered
                                                        : UaEventType::MessageAnswered;
        e.tid = owner.id;
        if (it != ua->outgoing.end()) {
            e.cid = it->second.cid;
            e.method = it->second.method;
            ua->outgoing.erase(it);
        }
        UaPostEvent(ua, std::move(e));
        break;
    }
    case UaOwnerKind::Incoming:
        break;
    }
}

// Handles every status an INVITE or non-INVITE client transaction reports. Final responses are
// appended to ua->answered before the owner lookup, so transactions with no owner are listed too.
void OnClientMessage(int type, osip_transaction_t* tr, osip_message_t* message)
{
    SipUa* ua = UaOf(tr);
    // A 2xx repeated to an INVITE goes to the call code only; it is neither listed as answered nor
    // routed to the owner a second time.
    if (type == OSIP_ICT_STATUS_2XX_RECEIVED_AGAIN) {
        UaCallOnStray2xx(ua, message);
        return;
    }
    if (message && message->status_code >= 200)
        ua->answered.push_back(tr);
    UaOwner owner;
    if (!OwnerOf(ua, tr, &owner))
        return;
    Answered(ua, owner, tr, message);
}

// The response argument is unused; only the transaction's owner matters here.
void OnClientTimeout(int /*type*/, osip_transaction_t* tr, osip_message_t* /*message*/)
{
    SipUa* ua = UaOf(tr);
    UaOwner owner;
    if (OwnerOf(ua, tr, &owner))
        TimedOut(ua, owner);
}

// Client-side transport errors go down the time-out path, so an owner sees a failed send the same
// way it sees no answer.
void OnTransportError(int type, osip_transaction_t* tr, int /*error*/)
{
    if (type == OSIP_IST_TRANSPORT_ERROR || type == OSIP_NIST_TRANSPORT_ERROR)
        return;  // the far end retransmits; nothing to tell the owner
    OnClientTimeout(type, tr, nullptr);
}

void OnInvite(int /*type*/, osip_transaction_t* tr, osip_message_t* message)
{
    UaCallOnInvite(UaOf(tr), tr, message);
}

// Each non-INVITE request is offered to the call code first. If that code does not take it, the
// request gets a fresh id and an Incoming owner entry, which UaAnswerRequest looks up later, and
// the UI is told.
void OnServerRequest(int /*type*/, osip_transaction_t* tr, osip_message_t* request)
{
    SipUa* ua = UaOf(tr);
    if (UaCallOnRequest(ua, tr, request))
        return;
    int tid = UaNewId(ua);
    UaCall* call = UaFindDialog(ua, request);
    UaIncomingRequest in;
    in.id = tid;
    in.tr = tr;
    // A request is tied to a call only when a dialog matches and it carries a To tag. A matching
    // request with an empty To tag gets cid -1 and is posted as MessageNew.
    in.cid = call && !UaToTag(request).empty() ? call->id : -1;
    ua->incoming[tid] = in;
    // The Incoming kind makes Answered and TimedOut do nothing for this transaction.
    ua->owners[tr] = {UaOwnerKind::Incoming, tid};
    UaEvent e = UaMakeEvent(in.cid >= 0 ? UaEventType::CallMessageNew : UaEventType::MessageNew, request);
    e.tid = tid;
    e.cid = in.cid;
    UaPostEvent(ua, std::move(e));
}

// Installed for retransmissions and ACKs that the transaction state machines deal with on their
// own.
void Ignore(int /*type*/, osip_transaction_t* /*tr*/, osip_message_t* /*message*/) {}

} // namespace

// Serialises the message and hands it to the transport; it returns 0 on success and -1 on any
// failure, including null arguments.
int UaSendTransactionMessage(SipUa* ua, osip_transaction_t* tr, osip_message_t* message, const char* host,
                             int port)
{
    if (!ua || !message || !host)
        return -1;
    // Here "failure ACK" means an ACK sent by an INVITE client transaction itself.
    const bool failureAck = tr && tr->ctx_type == ICT && MSG_IS_ACK(message);
    if (failureAck && ua->holdFailureAcks) {
        // The transaction keeps its ACK until it is freed, after this turn.
        ua->heldAcks.push_back({tr, message, host, port});
        return 0;
    }
    // Max-Forwards 70 and the configured User-Agent are added only when the ACK has none, so
    // existing values stay as they are.
    if (failureAck) {
        osip_header_t* h = nullptr;
        if (osip_message_get_max_forwards(message, 0, &h) < 0)
            osip_message_set_max_forwards(message, "70");
        if (!ua->options.userAgent.empty() && osip_message_header_get_byname(message, "user-agent", 0, &h) < 0)
            osip_message_set_header(message, "User-Agent", ua->options.userAgent.c_str());
    }
    char* s = nullptr;
    size_t len = 0;
    if (osip_message_to_str(message, &s, &len) != 0 || !s)
        return -1;
    // A port of 0 or below falls back to 5060; for example, port -1 sends to 5060. The hook below
    // gets the same port.
    int rc = ua->transport->Send(s, len, host, port > 0 ? port : 5060);
    // The serialised text is freed whether or not the send succeeded.
    osip_free(s);
    if (rc != 0)
        return -1;
    // Only a successful send is counted and reported to the hook.
    ua->sentCount++;
    if (ua->options.hooks)
        ua->options.hooks->OnSent(message, host, port > 0 ? port : 5060);
    return 0;
}

// Binds every callback above to ua->osip. ICT and NICT statuses go to OnClientMessage, new
// non-INVITE requests to OnServerRequest, kills to Killed, and transport errors to
// OnTransportError.
void UaInstallCallbacks(SipUa* ua)
{
    osip_t* o = ua->osip;
    osip_set_cb_send_message(o, SendMessage);
    for (int t : {OSIP_ICT_STATUS_1XX_RECEIVED, OSIP_ICT_STATUS_2XX_RECEIVED, OSIP_ICT_STATUS_2XX_RECEIVED_AGAIN,
                  OSIP_ICT_STATUS_3XX_RECEIVED, OSIP_ICT_STATUS_4XX_RECEIVED, OSIP_ICT_STATUS_5XX_RECEIVED,
                  OSIP_ICT_STATUS_6XX_RECEIVED, OSIP_NICT_STATUS_1XX_RECEIVED, OSIP_NICT_STATUS_2XX_RECEIVED,
                  OSIP_NICT_STATUS_3XX_RECEIVED, OSIP_NICT_STATUS_4XX_RECEIVED, OSIP_NICT_STATUS_5XX_RECEIVED,
                  OSIP_NICT_STATUS_6XX_RECEIVED})
        osip_set_message_callback(o, t, OnClientMessage);
    osip_set_message_callback(o, OSIP_ICT_STATUS_TIMEOUT, OnClientTimeout);
    osip_set_message_callback(o, OSIP_NICT_STATUS_TIMEOUT, OnClientTimeout);
    osip_set_message_callback(o, OSIP_IST_INVITE_RECEIVED, OnInvite);
    for (int t : {OSIP_NIST_REGISTER_RECEIVED, OSIP_NIST_BYE_RECEIVED, OSIP_NIST_OPTIONS_RECEIVED,
                  OSIP_NIST_INFO_RECEIVED, OSIP_NIST_CANCEL_RECEIVED, OSIP_NIST_NOTIFY_RECEIVED,
                  OSIP_NIST_SUBSCRIBE_RECEIVED, OSIP_NIST_UNKNOWN_REQUEST_RECEIVED})
        osip_set_message_callback(o, t, OnServerRequest);
    for (int t : {OSIP_IST_INVITE_RECEIVED_AGAIN, OSIP_IST_ACK_RECEIVED, OSIP_IST_ACK_RECEIVED_AGAIN,
                  OSIP_NIST_REQUEST_RECEIVED_AGAIN, OSIP_ICT_STATUS_3456XX_RECEIVED_AGAIN,
                  OSIP_NICT_STATUS_2XX_RECEIVED_AGAIN, OSIP_NICT_STATUS_3456XX_RECEIVED_AGAIN})
        osip_set_message_callback(o, t, Ignore);
    for (int t : {OSIP_ICT_KILL_TRANSACTION, OSIP_IST_KILL_TRANSACTION, OSIP_NICT_KILL_TRANSACTION,
                  OSIP_NIST_KILL_TRANSACTION})
        osip_set_kill_transaction_callback(o, t, Killed);
    for (int t : {OSIP_ICT_TRANSPORT_ERROR, OSIP_IST_TRANSPORT_ERROR, OSIP_NICT_TRANSPORT_ERROR,
                  OSIP_NIST_TRANSPORT_ERROR})
        osip_set_transport_error_callback(o, t, OnTransportError);
}

// Parses one datagram and checks it. It then stamps the sender on the top Via of a request, lets
// the UA absorb a response it recognises as a retransmission, and then tries an existing
// transaction. Failing that, it deals with stray 2xx responses and ACKs, or opens a new server
// transaction.
void UaIntake(SipUa* ua, const std::string& text, const std::string& host, int port)
{
    osip_event_t* evt = osip_parse(text.data(), text.size());
    if (!evt || !evt->sip) {
        if (evt)
            osip_event_free(evt);
        sip_log("could not parse message\n");
        return;
    }
    osip_message_t* m = evt->sip;
    // Every message must name its transaction and dialog; the parser lets some through without.
    if (!m->call_id || !m->cseq || !m->cseq->method || !m->cseq->number || !m->from || !m->to ||
        osip_list_size(&m->vias) == 0 || (MSG_IS_REQUEST(m) && (!m->sip_method || !m->req_uri))) {
        osip_event_free(evt);
        sip_log("could not parse message\n");
        return;
    }
    // Records the address and port the request really came from on its top Via.
    if (MSG_IS_REQUEST(m))
        osip_message_fix_last_via_header(m, host.c_str(), port);
    if (ua->options.hooks)
        ua->options.hooks->OnReceived(m, host, port);
    // A response the UA absorbs is freed here and never reaches osip.
    if (MSG_IS_RESPONSE(m) && UaAbsorbRetransmission(ua, m)) {
        osip_event_free(evt);
        return;
    }
    // On success osip now owns evt, so it must not be freed here.
    if (osip_find_transaction_and_add_event(ua->osip, evt) == 0)
        return;
    // A response that matches no transaction never opens one. Only a 2xx to an INVITE is passed
    // on, to the call code.
    if (MSG_IS_RESPONSE(m)) {
        if (MSG_IS_STATUS_2XX(m) && std::string(m->cseq->method) == "INVITE")
            UaCallOnStray2xx(ua, m);
        osip_event_free(evt);
        return;
    }
    // An ACK that matches no transaction goes to the call code; the UA does not open a transaction
    // for it.
    if (MSG_IS_ACK(m)) {
        UaCallOnAckWithoutTransaction(ua, m);
        osip_event_free(evt);
        return;
    }
    // Any other request opens a server transaction, which takes evt. If it cannot be created, evt
    // is freed.
    osip_transaction_t* tr = osip_create_transaction(ua->osip, evt);
    if (!tr) {
        osip_event_free(evt);
        return;
    }
    osip_transaction_add_event(tr, evt);
}

// Sends a request inside an existing call. It returns the new tid at once, or a negative error.
// INVITE, ACK and CANCEL are refused here, and so are methods containing a space, CR or LF, which
// would break the request line.
int UaCallRequest(SipUa* ua, int cid, const std::string& method, const std::string& contentType,
                  const std::string& body)
{
    if (!ua || method.empty() || method == "INVITE" || method == "ACK" || method == "CANCEL" ||
        method.find_first_of(" \r\n") != std::string::npos || !UaSafeText(contentType))
        return kUaErrArgument;
    UaApiLock g(ua);
    auto it = ua->calls.find(cid);
    if (it == ua->calls.end())
        return kUaErrNotFound;
    if (it->second.state != UaCall::kConfirmed && it->second.state != UaCall::kEarly)
        return kUaErrState;
    int tid = UaNewId(ua);
    // The outgoing entry exists before the task runs, so an answer or a time-out can find its cid
    // and method.
    ua->outgoing[tid] = {tid, cid, method};
    UaPost(ua, [ua, cid, tid, method, contentType, body] {
        auto c = ua->calls.find(cid);
        // The call may have ended before the posted task runs; the entry is then dropped without
        // an event.
        if (c == ua->calls.end()) {
            ua->outgoing.erase(tid);
            return;
        }
        UaCall* call = &c->second;
        // CSeq goes above both the local and the INVITE sequence; for example, localCseq 3 and
        // inviteCseq 5 give 6.
        call->localCseq = std::max(call->localCseq, call->inviteCseq) + 1;
        OsipMessagePtr m = UaDialogRequest(ua, call, method, call->localCseq, contentType, body);
        // A request that cannot be built or started reports CallMessageAnswered with no response,
        // just as a time-out does.
        if (!m || !UaStartClient(ua, std::move(m), {UaOwnerKind::CallRequest, tid})) {
            ua->outgoing.erase(tid);
            UaEvent e;
            e.type = UaEventType::CallMessageAnswered;
            e.tid = tid;
            e.cid = cid;
            e.method = method;
            UaPostEvent(ua, std::move(e));
        }
    });
    return tid;
}

// Sends a request outside any dialog. REGISTER is refused as well, and the to, from and any route
// address must each parse with UaHostPortOf.
int UaRequest(SipUa* ua, const UaRequestParams& params)
{
    if (!ua || params.method.empty() || params.method == "INVITE" || params.method == "ACK" ||
        params.method == "CANCEL" || params.method == "REGISTER" ||
        params.method.find_first_of(" \r\n") != std::string::npos)
        return kUaErrArgument;
    std::string host;
    int port = 0;
    if (!UaHostPortOf(params.to, &host, &port) || !UaHostPortOf(params.from, &host, &port) ||
        (!params.route.empty() && !UaHostPortOf(params.route, &host, &port)) || !UaSafeText(params.contentType))
        return kUaErrArgument;
    UaApiLock g(ua);
    int tid = UaNewId(ua);
    ua->outgoing[tid] = {tid, -1, params.method};
    UaNewRequest nr;
    nr.method = params.method;
    nr.fromUser = UaUserOf(params.from);
    nr.fromTag = UaRandomToken(ua);
    nr.callId = UaRandomToken(ua) + "@" + UaLocalHost(ua);
    // The hook may change any field of nr, starting CSeq 20 included, before the headers are built
    // from it.
    nr.cseq = 20;
    if (ua->options.hooks)
        ua->options.hooks->OnNewRequest(nr);
    std::string headers;
    if (!params.route.empty()) {
        std::string r = UaUriOf(params.route);
        if (r.find(";lr") == std::string::npos)
            r += ";lr";
        headers += "Route: <" + r + ">\r\n";
    }
    headers += "From: <" + UaUriOf(params.from) + ">;tag=" + nr.fromTag + nr.fromParams + "\r\n";
    headers += "To: <" + UaUriOf(params.to) + ">" + nr.toParams + "\r\n";
    headers += "Call-ID: " + nr.callId + "\r\n";
    headers += "CSeq: " + std::to_string(nr.cseq) + " " + params.method + "\r\n";
    std::string requestUri = UaUriOf(params.to);
    UaPost(ua, [ua, tid, params, headers, requestUri] {
        OsipMessagePtr m = UaBuildRequest(ua, params.method, requestUri, headers, params.contentType, params.body);
        if (!m || !UaStartClient(ua, std::move(m), {UaOwnerKind::Request, tid})) {
            ua->outgoing.erase(tid);
            UaEvent e;
            e.type = UaEventType::MessageAnswered;
            e.tid = tid;
            e.method = params.method;
            UaPostEvent(ua, std::move(e));
        }
    });
    return tid;
}

// Answers a request the UI was told about. The status must be between 100 and 699. The check under
// the lock only proves the request existed, so the posted task looks it up again before replying.
int UaAnswerRequest(SipUa* ua, int tid, int status, const std::string& contentType, const std::string& body)
{
    if (!ua || status < 100 || status > 699 || !UaSafeText(contentType))
        return kUaErrArgument;
    UaApiLock g(ua);
    if (ua->incoming.find(tid) == ua->incoming.end())
        return kUaErrNotFound;
    UaPost(ua, [ua, tid, status, contentType, body] {
        auto it = ua->incoming.find(tid);
        if (it == ua->incoming.end() || !it->second.tr || !it->second.tr->orig_request)
            return;
        std::string tag = UaRandomToken(ua);
        // An in-dialog answer reuses the call's local tag so the To tag matches the dialog;
        // otherwise a random tag is used.
        if (it->second.cid >= 0) {
            auto c = ua->calls.find(it->second.cid);
            if (c != ua->calls.end())
                tag = c->second.localTag;
        }
        UaRespond(ua, it->second.tr,
                  UaBuildResponse(ua, it->second.tr->orig_request, status, tag, "", contentType, body));
        // Only a final answer removes the entry; after one provisional answer the request can
        // still be answered again.
        if (status >= 200)
            ua->incoming.erase(it);
    });
    return kUaOk;
}
