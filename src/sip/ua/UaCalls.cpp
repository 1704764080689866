// INVITE dialogs, as client and as server.
//
// Outgoing:  CALLING --1xx with To tag--> EARLY --2xx--> CONFIRMED --BYE answered--> released
//            CALLING/EARLY --final failure or time-out--> released
//            CALLING --terminate--> (CANCEL waits for the first 1xx) --487--> released
//            401/407 --> stays CALLING (challenged) until UaCallRetryAuth or UaCallTerminate
// Incoming:  new INVITE --> 101 (or 100) --> CALLING; owner answers 18x (EARLY), 2xx
//            (CONFIRMED, retransmitted until ACK) or a failure (released)
//            CANCEL --> 200 + 487 --> released;   BYE --> 200 --> released
#include "src/sip/ua/SipUa_internal.h"

#include <algorithm>
#include <cstring>

namespace {

// A 2xx the UA answered is resent starting at T1 and doubling up to T2: 500, 1000, 2000, 4000,
// 4000 ms.
constexpr int kT1Ms = 500;        // ms: first 2xx retransmission interval
constexpr int kT2Ms = 4000;       // ms: largest retransmission interval
// 32000 = 64 × 500; after that the 2xx stops being sent if no ACK came.
constexpr int kOkGiveUpMs = 32000;  // ms: 64*T1 without ACK

UaCall* Find(SipUa* ua, int cid)
{
    // The pointer stays valid only until Release erases the call.
    auto it = ua->calls.find(cid);
    return it == ua->calls.end() ? nullptr : &it->second;
}

void Release(SipUa* ua, int cid)
{
    auto it = ua->calls.find(cid);
    if (it == ua->calls.end())
        return;
    // Owner entries are kept but point at id -1, which Find never finds, so their late answers or
    // time-outs reach no call.
    for (auto& [tr, owner] : ua->owners) {
        if (owner.kind == UaOwnerKind::Call && owner.id == cid)
            owner.id = -1;  // late answers of its transactions find no call
    }
    ua->calls.erase(it);
    UaEvent e;
    e.type = UaEventType::CallReleased;
    e.cid = cid;
    // Each release posts one CallReleased. Any call pointer a caller held is invalid after this.
    UaPostEvent(ua, std::move(e));
}

std::string CallIdText(const osip_message_t* m)
{
    char* s = nullptr;
    // Empty when the Call-ID is missing or can't be written; dialogs are compared on this text.
    if (!m->call_id || osip_call_id_to_str(m->call_id, &s) != 0 || !s)
        return {};
    std::string out = s;
    osip_free(s);
    return out;
}

// A From or To header as text without its tag.
std::string WithoutTag(const osip_from_t* header)
{
    // Works on a copy so the message's own header keeps its tag; To headers are passed in with
    // this same type.
    osip_from_t* copy = nullptr;
    if (!header || osip_from_clone(header, &copy) != 0)
        return {};
    for (int i = 0; i < osip_list_size(&copy->gen_params); ++i) {
        auto* p = static_cast<osip_generic_param_t*>(osip_list_get(&copy->gen_params, i));
        // Only the first "tag" parameter is removed, matched ignoring case; other parameters stay.
        if (p->gname && osip_strcasecmp(p->gname, "tag") == 0) {
            osip_list_remove(&copy->gen_params, i);
            osip_generic_param_free(p);
            break;
        }
    }
    char* s = nullptr;
    std::string out;
    if (osip_from_to_str(copy, &s) == 0 && s) {
        out = s;
        osip_free(s);
    }
    osip_from_free(copy);
    return out;
}

std::string ContactUri(const osip_message_t* m)
{
    osip_contact_t* c = nullptr;
    // Takes the first Contact's URI alone, without display name or header parameters; empty when
    // there is none.
    if (osip_message_get_contact(m, 0, &c) < 0 || !c || !c->url)
        return {};
    char* s = nullptr;
    std::string out;
    if (osip_uri_to_str(c->url, &s) == 0 && s) {
        out = s;
        osip_free(s);
    }
    return out;
}

std::vector<std::string> RecordRoutes(const osip_message_t* m, bool reverse)
{
    std::vector<std::string> out;
    for (int i = 0; i < osip_list_size(&m->record_routes); ++i) {
        auto* rr = static_cast<osip_record_route_t*>(osip_list_get(&m->record_routes, i));
        char* s = nullptr;
        if (osip_record_route_to_str(rr, &s) == 0 && s) {
            out.push_back(s);
            osip_free(s);
        }
    }
    // Reversed for a caller reading a response and kept in order for a callee reading the request,
    // so the route set lists the next hop first either way.
    if (reverse)
        std::reverse(out.begin(), out.end());
    return out;
}

UaEventType FailureType(int status)
{
    // Only statuses from 300 up reach this: 3xx redirected, 4xx request failure, 5xx server
    // failure, 600 and up global failure.
    if (status < 400)
        return UaEventType::CallRedirected;
    if (status < 500)
        return UaEventType::CallRequestFailure;
    if (status < 600)
        return UaEventType::CallServerFailure;
    return UaEventType::CallGlobalFailure;
}

// Where the answer to `request` goes: received/rport of its top Via, else the Via's host and port.
bool ResponseDestination(const osip_message_t* request, std::string* host, int* port)
{
    osip_via_t* via = nullptr;
    if (osip_message_get_via(request, 0, &via) < 0 || !via || !via->host)
        return false;
    osip_generic_param_t* received = nullptr;
    osip_generic_param_t* rport = nullptr;
    osip_via_param_get_byname(via, const_cast<char*>("received"), &received);
    osip_via_param_get_byname(via, const_cast<char*>("rport"), &rport);
    *host = received && received->gvalue ? received->gvalue : via->host;
    *port = rport && rport->gvalue ? std::atoi(rport->gvalue) : (via->port ? std::atoi(via->port) : 5060);
    // False for a port outside 1..65535, though host and port are already written.
    return *port > 0 && *port <= 65535;
}

void SendCancel(SipUa* ua, UaCall* call)
{
    // Allows at most one CANCEL per call, and only while its INVITE transaction still has its
    // request.
    if (!call->inviteTr || !call->inviteTr->orig_request || call->cancelSent)
        return;
    // The INVITE's request URI, top Via, From, To, Call-ID, CSeq number and routes.
    const osip_message_t* inv = call->inviteTr->orig_request;
    osip_via_t* top = nullptr;
    if (osip_message_get_via(inv, 0, &top) < 0 || !top || !inv->req_uri || !inv->cseq)
        return;
    osip_message_t* c = nullptr;
    if (osip_message_init(&c) != 0)
        return;
    OsipMessagePtr m(c);
    osip_message_set_method(c, osip_strdup("CANCEL"));
    osip_message_set_version(c, osip_strdup("SIP/2.0"));
    osip_via_t* via = nullptr;
    // The CANCEL copies the INVITE's top Via with its branch, so the far end matches it to the
    // INVITE's transaction.
    if (osip_uri_clone(inv->req_uri, &c->req_uri) != 0 || osip_via_clone(top, &via) != 0)
        return;
    osip_list_add(&c->vias, via, -1);
    osip_message_set_max_forwards(c, "70");
    if (osip_from_clone(inv->from, &c->from) != 0 || osip_to_clone(inv->to, &c->to) != 0 ||
        osip_call_id_clone(inv->call_id, &c->call_id) != 0 || osip_cseq_clone(inv->cseq, &c->cseq) != 0 ||
        osip_list_clone(&inv->routes, &c->routes, reinterpret_cast<int (*)(void*, void**)>(&osip_route_clone)) != 0)
        return;
    // Keeps the INVITE's CSeq number and changes only the method to CANCEL.
    osip_free(c->cseq->method);
    c->cseq->method = osip_strdup("CANCEL");
    if (!ua->options.userAgent.empty())
        osip_message_set_header(c, "User-Agent", ua->options.userAgent.c_str());
    osip_message_set_content_length(c, "0");
    // The CANCEL is owned by the call, so its answer reaches UaCallOnAnswer, which ignores it and
    // waits for the INVITE's 487. Any early return above leaves cancelSent false.
    if (m && UaStartClient(ua, std::move(m), {UaOwnerKind::Call, call->id}))
        call->cancelSent = true;
}

void SendBye(SipUa* ua, UaCall* call)
{
    // CSeq goes one past both counters: inviteCseq 20 and localCseq 20 give 21. For a callee
    // inviteCseq is the far end's number, and max keeps ours from going backwards.
    call->localCseq = std::max(call->localCseq, call->inviteCseq) + 1;
    OsipMessagePtr m = UaDialogRequest(ua, call, "BYE", call->localCseq, "", "");
    // The call is set Ended and okText cleared before starting, so any 2xx retransmission stops.
    call->state = UaCall::kEnded;
    call->okText.clear();
    // If no BYE could be started the call is released now; otherwise that waits for the BYE's
    // final answer or time-out.
    if (!m || !UaStartClient(ua, std::move(m), {UaOwnerKind::Call, call->id}))
        Release(ua, call->id);
}

void SendAck(SipUa* ua, UaCall* call, const std::string& sdp)
{
    std::string host;
    int port = 0;
    // The ACK of a 2xx goes outside any transaction, with the INVITE's CSeq number. Its text and
    // destination are kept so UaCallOnStray2xx can resend it unchanged.
    call->ackText = UaDialogRequestText(ua, call, "ACK", call->inviteCseq, sdp.empty() ? "" : "application/sdp",
                                        sdp, &host, &port);
    call->ackHost = host;
    call->ackPort = port;
    UaSendRaw(ua, call->ackText, host, port);
}

} // namespace

namespace {

// Header lines of a request in the dialog; its request URI and next hop out.
std::string DialogHeaders(UaCall* call, const std::string& method, int cseq, std::string* target,
                          std::string* host, int* port)
{
    *target = call->remoteTarget.empty() ? call->requestUri : call->remoteTarget;
    std::string headers;
    // Route lines follow the route set's order, next hop first.
    for (const auto& r : call->routeSet)
        headers += "Route: " + r + "\r\n";
    // localHeader already holds our tag in both directions; the remote tag is added to To once it
    // is known.
    headers += "From: " + call->localHeader + "\r\n";
    headers += "To: " + call->remoteHeader + (call->remoteTag.empty() ? "" : ";tag=" + call->remoteTag) + "\r\n";
    headers += "Call-ID: " + call->callId + "\r\n";
    headers += "CSeq: " + std::to_string(cseq) + " " + method + "\r\n";
    // Only ACK and INVITE carry a Contact here.
    if (method == "ACK" || method == "INVITE")
        headers += "Contact: <" + call->contact + ">\r\n";
    // Loose routing: the first route is the next hop; without routes, the target.
    std::string hop = !call->routeSet.empty() ? call->routeSet.front()
                      : !call->remoteTarget.empty() ? call->remoteTarget
                      : !call->route.empty() ? call->route : call->requestUri;
    if (call->routeSet.empty() && call->remoteTarget.empty() && !call->route.empty())
        hop = call->route;
    // A hop that doesn't parse gives an empty host and port 0.
    if (!UaHostPortOf(hop, host, port)) {
        host->clear();
        *port = 0;
    }
    return headers;
}

} // namespace

// In this file it serves the ACK, whose text is kept to be resent raw.
std::string UaDialogRequestText(SipUa* ua, UaCall* call, const std::string& method, int cseq,
                                const std::string& contentType, const std::string& body, std::string* host,
                                int* port)
{
    std::string target;
    std::string headers = DialogHeaders(call, method, cseq, &target, host, port);
    return UaRequestText(ua, method, target, headers, contentType, body);
}

// Builds the same headers as a message, for requests that go through a transaction.
OsipMessagePtr UaDialogRequest(SipUa* ua, UaCall* call, const std::string& method, int cseq,
                               const std::string& contentType, const std::string& body)
{
    std::string target, host;
    int port = 0;
    std::string headers = DialogHeaders(call, method, cseq, &target, &host, &port);
    return UaBuildRequest(ua, method, target, headers, contentType, body);
}

UaCall* UaFindDialog(SipUa* ua, const osip_message_t* m)
{
    std::string callId = CallIdText(m);
    // For a request we receive, our tag is in To; for a response, in From.
    bool request = MSG_IS_REQUEST(m);
    // The local and remote tags swap sides between requests and responses.
    std::string local = request ? UaToTag(m) : UaFromTag(m);
    std::string remote = request ? UaFromTag(m) : UaToTag(m);
    for (auto& [id, call] : ua->calls) {
        // Call-ID and local tag must match. The remote tag must match too unless the call has none
        // yet, as for an outgoing call before any tagged answer. The first matching call is
        // returned.
        if (call.callId == callId && call.localTag == local && (call.remoteTag.empty() || call.remoteTag == remote))
            return &call;
    }
    return nullptr;
}

void UaCallSendInvite(SipUa* ua, UaCall* call)
{
    std::string headers;
    if (!call->route.empty()) {
        std::string r = call->route;
        // This is a substring test, so any ";lr" in the route counts. "sip:p:5060" becomes
        // "<sip:p:5060;lr>".
        if (r.find(";lr") == std::string::npos)
            r += ";lr";
        headers += "Route: <" + r + ">\r\n";
    }
    headers += "From: " + call->localHeader + "\r\n";
    headers += "To: " + call->remoteHeader + "\r\n";
    headers += "Call-ID: " + call->callId + "\r\n";
    headers += "CSeq: " + std::to_string(call->inviteCseq) + " INVITE\r\n";
    headers += "Contact: <" + call->contact + ">\r\n";
    if (!call->params.subject.empty())
        headers += "Subject: " + call->params.subject + "\r\n";
    headers += call->inviteHeaders;
    std::string auth;
    // With no stored challenges no lines are added. When a challenge can't be answered, the INVITE
    // goes without credentials.
    if (!UaAuthLines(ua, &call->auth, "INVITE", call->requestUri, &auth))
        auth.clear();
    headers += auth;
    OsipMessagePtr m = UaBuildRequest(ua, "INVITE", call->requestUri, headers,
                                      call->params.sdp.empty() ? "" : "application/sdp", call->params.sdp);
    // Resets state for a fresh INVITE: after a challenge, the far end may answer with a new To
    // tag, and a new 1xx is needed before a CANCEL.
    call->localCseq = call->inviteCseq;
    call->got1xx = false;
    call->challenged = false;
    call->remoteTag.clear();
    call->state = UaCall::kCalling;
    osip_transaction_t* tr = m ? UaStartClient(ua, std::move(m), {UaOwnerKind::Call, call->id}) : nullptr;
    // With no request or transaction, the owner gets CallNoAnswer and the call is released, so
    // call must not be used after this.
    if (!tr) {
        UaEvent e;
        e.type = UaEventType::CallNoAnswer;
        e.cid = call->id;
        e.method = "INVITE";
        UaPostEvent(ua, std::move(e));
        Release(ua, call->id);
        return;
    }
    // Replacing inviteTr makes answers to an earlier, challenged INVITE fail the check in
    // UaCallOnAnswer and be ignored.
    call->inviteTr = tr;
}

void UaCallOnAnswer(SipUa* ua, int cid, osip_transaction_t* tr, const osip_message_t* response)
{
    UaCall* call = Find(ua, cid);
    if (!call)
        return;
    int status = response->status_code;
    std::string method = response->cseq && response->cseq->method ? response->cseq->method : "";
    if (method == "CANCEL")
        return;  // the INVITE's own answer (487) tells how it ended
    if (method == "BYE") {
        if (status >= 200)
            Release(ua, cid);
        return;
    }
    // Answers to anything else, or to a superseded INVITE transaction, are dropped.
    if (method != "INVITE" || tr != call->inviteTr)
        return;
    std::string toTag = UaToTag(response);
    if (status < 200) {
        // Provisional answers after the call ended or was confirmed change nothing.
        if (call->state == UaCall::kEnded || call->state == UaCall::kConfirmed)
            return;
        // Any 1xx, even 100, lets a CANCEL be sent.
        call->got1xx = true;
        // A 1xx above 100 with a To tag opens an early dialog; a 180 without a tag only reports
        // CallProceeding. The first early tag is kept, while target and route set follow the
        // latest 1xx.
        bool ringing = status > 100 && !toTag.empty();
        if (ringing) {
            call->state = UaCall::kEarly;
            if (call->remoteTag.empty())
                call->remoteTag = toTag;
            std::string target = ContactUri(response);
            if (!target.empty())
                call->remoteTarget = target;
            call->routeSet = RecordRoutes(response, true);
        }
        // A terminate that came before any 1xx sends its CANCEL now and reports nothing.
        if (call->cancelPending) {
            call->cancelPending = false;
            SendCancel(ua, call);
            return;
        }
        if (call->terminateAsked)
            return;
        UaEvent e = UaMakeEvent(ringing ? UaEventType::CallRinging : UaEventType::CallProceeding, response);
        e.cid = cid;
        UaPostEvent(ua, std::move(e));
        return;
    }
    if (status < 300) {
        // The 2xx's To tag replaces an early one, since the 2xx fixes the dialog.
        call->remoteTag = toTag;
        std::string target = ContactUri(response);
        if (!target.empty())
            call->remoteTarget = target;
        call->routeSet = RecordRoutes(response, true);
        call->state = UaCall::kConfirmed;
        // autoTries is reset so a later challenge in this call starts a new allowance.
        call->auth.autoTries = 0;
        if (call->terminateAsked) {
            // Ended by the owner while the 2xx was on its way: confirm and hang up.
            SendAck(ua, call, "");
            SendBye(ua, call);
            return;
        }
        UaEvent e = UaMakeEvent(UaEventType::CallAnswered, response);
        e.cid = cid;
        UaPostEvent(ua, std::move(e));
        return;
    }
    // A challenge after terminate, or one with no challenge that parses, falls to the failure path
    // below.
    if ((status == 401 || status == 407) && !call->terminateAsked && UaRecordChallenges(&call->auth, response)) {
        // With autoAuthLimit 2, two automatic retries are allowed; the third challenge goes to the
        // owner.
        if (call->auth.autoTries < ua->options.autoAuthLimit) {
            if (UaCanAnswer(ua, call->auth)) {
                call->auth.autoTries++;
                // The new CSeq is one past both counters, 20 to 21; localCseq follows it in
                // UaCallSendInvite.
                call->inviteCseq = std::max(call->localCseq, call->inviteCseq) + 1;
                UaCallSendInvite(ua, call);
                return;
            }
        }
        // The call stays in CALLING, waiting for UaCallRetryAuth or UaCallTerminate.
        call->challenged = true;
        UaEvent e = UaMakeEvent(UaEventType::CallRequestFailure, response);
        e.cid = cid;
        UaPostEvent(ua, std::move(e));
        return;
    }
    // Any other final answer ends the call: report it, then release.
    call->state = UaCall::kEnded;
    UaEvent e = UaMakeEvent(FailureType(status), response);
    e.cid = cid;
    UaPostEvent(ua, std::move(e));
    Release(ua, cid);
}

void UaCallOnTimeout(SipUa* ua, int cid)
{
    UaCall* call = Find(ua, cid);
    if (!call)
        return;
    // A time-out after confirm or end isn't a missing answer. The call is released in every case.
    if (call->state != UaCall::kEnded && call->state != UaCall::kConfirmed) {
        UaEvent e;
        e.type = UaEventType::CallNoAnswer;
        e.cid = cid;
        e.method = "INVITE";
        UaPostEvent(ua, std::move(e));
    }
    Release(ua, cid);
}

void UaCallOnInvite(SipUa* ua, osip_transaction_t* tr, const osip_message_t* invite)
{
    // A To tag marks a re-INVITE in an existing dialog.
    if (!UaToTag(invite).empty()) {
        UaCall* call = UaFindDialog(ua, invite);
        // Answers 481 when no dialog matches or it isn't confirmed, and 491 when a re-INVITE is
        // still unanswered.
        if (!call || call->state != UaCall::kConfirmed) {
            UaRespond(ua, tr, UaBuildResponse(ua, invite, 481, "", "", "", ""));
            return;
        }
        if (call->reinviteTr) {
            UaRespond(ua, tr, UaBuildResponse(ua, invite, 491, "", "", "", ""));
            return;
        }
        call->reinviteTr = tr;
        // The re-INVITE's transaction is owned by the call; UaCallAnswer answers it through
        // reinviteTr.
        ua->owners[tr] = {UaOwnerKind::Call, call->id};
        std::string target = ContactUri(invite);
        if (!target.empty())
            call->remoteTarget = target;
        UaEvent e = UaMakeEvent(UaEventType::CallReinvite, invite);
        e.cid = call->id;
        UaPostEvent(ua, std::move(e));
        return;
    }
    int cid = UaNewId(ua);
    UaCall& call = ua->calls[cid];
    call.id = cid;
    call.outgoing = false;
    call.callId = CallIdText(invite);
    // The far end's From tag is kept apart from its header. Our side gets a fresh local tag
    // appended to the To header.
    call.remoteTag = UaFromTag(invite);
    call.localTag = UaRandomToken(ua);
    call.remoteHeader = WithoutTag(invite->from);
    call.localHeader = WithoutTag(invite->to) + ";tag=" + call.localTag;
    call.remoteTarget = ContactUri(invite);
    // A callee keeps Record-Route in request order.
    call.routeSet = RecordRoutes(invite, false);
    // The Contact carries the user part of the request URI when there is one.
    call.contact = UaDefaultContact(ua, invite->req_uri && invite->req_uri->username ? invite->req_uri->username : "");
    // Takes the far end's CSeq, or 1 if absent; our own requests count from 20 in localCseq.
    call.inviteCseq = invite->cseq && invite->cseq->number ? std::atoi(invite->cseq->number) : 1;
    call.localCseq = 20;
    call.inviteTr = tr;
    ua->owners[tr] = {UaOwnerKind::Call, cid};
    // With send101 the first answer is 101 carrying our tag; otherwise it is 100 with none.
    if (ua->options.send101)
        UaRespond(ua, tr, UaBuildResponse(ua, invite, 101, call.localTag, "", "", ""));
    else
        UaRespond(ua, tr, UaBuildResponse(ua, invite, 100, "", "", "", ""));
    UaEvent e = UaMakeEvent(UaEventType::CallInvite, invite);
    e.cid = cid;
    UaPostEvent(ua, std::move(e));
}

bool UaCallOnAckWithoutTransaction(SipUa* ua, const osip_message_t* ack)
{
    UaCall* call = UaFindDialog(ua, ack);
    if (!call)
        return false;
    // Only the first ACK for a waiting 2xx stops retransmission and posts CallAck; later ones are
    // absorbed.
    bool waited = !call->okText.empty();
    call->okText.clear();
    if (waited) {
        UaEvent e = UaMakeEvent(UaEventType::CallAck, ack);
        e.cid = call->id;
        UaPostEvent(ua, std::move(e));
    }
    // Returns true whenever a dialog matches, so the caller treats the ACK as handled.
    return true;
}

void UaCallOnStray2xx(SipUa* ua, const osip_message_t* response)
{
    UaCall* call = UaFindDialog(ua, response);
    // Only outgoing calls that already sent their ACK resend it.
    if (!call || !call->outgoing || call->ackText.empty())
        return;
    // The 2xx must answer the current INVITE's CSeq; one for an earlier, challenged INVITE gets no
    // ACK.
    if (!response->cseq || !response->cseq->number || std::atoi(response->cseq->number) != call->inviteCseq)
        return;
    UaSendRaw(ua, call->ackText, call->ackHost, call->ackPort);
}

bool UaCallOnRequest(SipUa* ua, osip_transaction_t* tr, const osip_message_t* request)
{
    if (MSG_IS_CANCEL(request)) {
        std::string callId = CallIdText(request);
        std::string fromTag = UaFromTag(request);
        for (auto& [cid, call] : ua->calls) {
            // A CANCEL matches an incoming, still unanswered call by Call-ID and the far end's
            // tag.
            if (call.outgoing || call.callId != callId || call.remoteTag != fromTag || !call.inviteTr ||
                call.state == UaCall::kConfirmed || call.state == UaCall::kEnded)
                continue;
            // Sends 200 for the CANCEL, then 487 for the INVITE, both with our tag.
            UaRespond(ua, tr, UaBuildResponse(ua, request, 200, call.localTag, "", "", ""));
            osip_message_t* inv = call.inviteTr->orig_request;
            if (inv)
                UaRespond(ua, call.inviteTr, UaBuildResponse(ua, inv, 487, call.localTag, "", "", ""));
            call.state = UaCall::kEnded;
            UaEvent e = UaMakeEvent(UaEventType::CallCancelled, request);
            e.cid = cid;
            UaPostEvent(ua, std::move(e));
            Release(ua, cid);
            return true;
        }
        // Answers 481 when no call matches.
        UaRespond(ua, tr, UaBuildResponse(ua, request, 481, "", "", "", ""));
        return true;
    }
    if (MSG_IS_BYE(request)) {
        UaCall* call = UaFindDialog(ua, request);
        // A BYE needs a dialog with a known remote tag; otherwise it gets 481.
        if (!call || call->remoteTag.empty()) {
            UaRespond(ua, tr, UaBuildResponse(ua, request, 481, "", "", "", ""));
            return true;
        }
        UaRespond(ua, tr, UaBuildResponse(ua, request, 200, "", "", "", ""));
        // An incoming call that had not been answered finally gets its 487 too.
        if (!call->outgoing && call->state != UaCall::kConfirmed && call->inviteTr && call->inviteTr->orig_request)
            UaRespond(ua, call->inviteTr,
                      UaBuildResponse(ua, call->inviteTr->orig_request, 487, call->localTag, "", "", ""));
        call->state = UaCall::kEnded;
        call->okText.clear();
        int cid = call->id;
        UaEvent e = UaMakeEvent(UaEventType::CallClosed, request);
        e.cid = cid;
        UaPostEvent(ua, std::move(e));
        Release(ua, cid);
        return true;
    }
    // Returns false for any other request, leaving it to another handler.
    return false;
}

void UaCallTimers(SipUa* ua)
{
    int64_t now = UaSteadyMs();
    for (auto& [cid, call] : ua->calls) {
        // Skips calls with no 2xx waiting or not yet due.
        if (call.okText.empty() || now < call.okNextMs)
            continue;
        // After the give-up time the 2xx is dropped unacknowledged; the call itself stays.
        if (now >= call.okGiveUpMs) {
            call.okText.clear();
            continue;
        }
        UaSendRaw(ua, call.okText, call.okHost, call.okPort);
        // The interval doubles after each send, up to 4000 ms.
        call.okIntervalMs = std::min(call.okIntervalMs * 2, kT2Ms);
        call.okNextMs = now + call.okIntervalMs;
    }
}

int64_t UaCallDueInMs(SipUa* ua)
{
    int64_t now = UaSteadyMs();
    // INT64_MAX when nothing waits. A value of 0 or below means a send or give-up is already due.
    int64_t soonest = INT64_MAX;
    for (const auto& [cid, call] : ua->calls)
        if (!call.okText.empty())
            soonest = std::min(soonest, std::min(call.okNextMs, call.okGiveUpMs) - now);
    return soonest;
}

// ---- public functions ----

int UaCallInvite(SipUa* ua, const UaInviteParams& params)
{
    // Arguments are checked before the lock.
    if (!ua || params.to.empty() || params.from.empty())
        return kUaErrArgument;
    std::string host;
    int port = 0;
    // host and port are scratch here; only whether each text parses matters.
    if (!UaHostPortOf(params.to, &host, &port) || !UaHostPortOf(params.from, &host, &port) ||
        (!params.route.empty() && !UaHostPortOf(params.route, &host, &port)) || !UaSafeText(params.contact) ||
        !UaSafeText(params.subject))
        return kUaErrArgument;
    // A header name must be non-empty and colon-free, and neither name nor value may hold CR, LF
    // or NUL.
    for (const auto& [name, value] : params.headers)
        if (name.empty() || !UaSafeText(name) || !UaSafeText(value) || name.find(':') != std::string::npos)
            return kUaErrArgument;
    UaApiLock g(ua);
    int cid = UaNewId(ua);
    UaCall call;
    call.id = cid;
    call.outgoing = true;
    call.params = params;
    call.requestUri = UaUriOf(params.to);
    call.route = params.route;
    UaNewRequest nr;
    nr.method = "INVITE";
    nr.fromUser = UaUserOf(params.from);
    nr.fromTag = UaRandomToken(ua);
    nr.callId = UaRandomToken(ua) + "@" + UaLocalHost(ua);
    // Outgoing calls start at CSeq 20.
    nr.cseq = 20;
    // The hook may change the tag, Call-ID, CSeq and extra parameters before they are copied into
    // the call.
    if (ua->options.hooks)
        ua->options.hooks->OnNewRequest(nr);
    call.localTag = nr.fromTag;
    call.callId = nr.callId;
    call.inviteCseq = nr.cseq;
    // The From display name is dropped: "Alice <sip:a@h>" gives "<sip:a@h>;tag=" plus the tag.
    call.localHeader = "<" + UaUriOf(params.from) + ">;tag=" + nr.fromTag + nr.fromParams;
    call.remoteHeader = "<" + call.requestUri + ">" + nr.toParams;
    call.contact = params.contact.empty() ? UaDefaultContact(ua, nr.fromUser) : params.contact;
    for (const auto& [name, value] : params.headers)
        call.inviteHeaders += name + ": " + value + "\r\n";
    ua->calls[cid] = call;
    // The INVITE is sent later in a posted task, which looks the call up again because a terminate
    // may have released it meanwhile.
    UaPost(ua, [ua, cid] {
        if (UaCall* c = Find(ua, cid))
            UaCallSendInvite(ua, c);
    });
    // The id is returned before the INVITE goes out.
    return cid;
}

int UaCallAnswer(SipUa* ua, int cid, int status, const std::string& sdp, const std::string& contact)
{
    // Status must be 101..699.
    if (!ua || status < 101 || status > 699 || !UaSafeText(contact))
        return kUaErrArgument;
    UaApiLock g(ua);
    UaCall* call = Find(ua, cid);
    if (!call)
        return kUaErrNotFound;
    // Allowed for a pending re-INVITE, or for an incoming call not yet confirmed or ended.
    if (!call->reinviteTr && (call->outgoing || call->state == UaCall::kConfirmed || call->state == UaCall::kEnded))
        return kUaErrState;
    UaPost(ua, [ua, cid, status, sdp, contact] {
        UaCall* c = Find(ua, cid);
        if (!c)
            return;
        bool reinvite = c->reinviteTr != nullptr;
        osip_transaction_t* tr = reinvite ? c->reinviteTr : c->inviteTr;
        if (!tr || !tr->orig_request)
            return;
        std::string contactHeader;
        // A 3xx carries the caller-given contact as its target and 101–299 the call's own contact;
        // other statuses carry none.
        if (status >= 300 && status < 400)
            contactHeader = contact.empty() ? "" : "<" + contact + ">";
        else if (status > 100 && status < 300)
            contactHeader = "<" + c->contact + ">";
        OsipMessagePtr resp = UaBuildResponse(ua, tr->orig_request, status, c->localTag, contactHeader,
                                              sdp.empty() ? "" : "application/sdp", sdp);
        if (!resp)
            return;
        if (status >= 200 && status < 300) {
            // The server transaction ends with the 2xx: the UA retransmits it until the ACK.
            char* s = nullptr;
            size_t len = 0;
            // Retransmission state is kept only when the 2xx can be written out.
            if (osip_message_to_str(resp.get(), &s, &len) == 0 && s) {
                c->okText.assign(s, len);
                osip_free(s);
                ResponseDestination(tr->orig_request, &c->okHost, &c->okPort);
                c->okIntervalMs = kT1Ms;
                c->okNextMs = UaSteadyMs() + kT1Ms;
                c->okGiveUpMs = UaSteadyMs() + kOkGiveUpMs;
            }
        }
        UaRespond(ua, tr, std::move(resp));
        if (status < 200) {
            if (status > 100)
                c->state = UaCall::kEarly;
            return;
        }
        // A final answer to a re-INVITE only frees reinviteTr for the next one; the call's state
        // is unchanged.
        if (reinvite) {
            c->reinviteTr = nullptr;
            return;
        }
        // A 2xx confirms the call; 300 and up end it and release it.
        if (status < 300)
            c->state = UaCall::kConfirmed;
        else {
            c->state = UaCall::kEnded;
            Release(ua, cid);
        }
    });
    return kUaOk;
}

int UaCallAck(SipUa* ua, int cid, const std::string& sdp)
{
    if (!ua)
        return kUaErrArgument;
    UaApiLock g(ua);
    UaCall* call = Find(ua, cid);
    if (!call)
        return kUaErrNotFound;
    // Only the caller sends an ACK, and only once confirmed; the posted task checks the state
    // again.
    if (!call->outgoing || call->state != UaCall::kConfirmed)
        return kUaErrState;
    UaPost(ua, [ua, cid, sdp] {
        if (UaCall* c = Find(ua, cid); c && c->state == UaCall::kConfirmed)
            SendAck(ua, c, sdp);
    });
    return kUaOk;
}

int UaCallTerminate(SipUa* ua, int cid)
{
    if (!ua)
        return kUaErrArgument;
    UaApiLock g(ua);
    if (!Find(ua, cid))
        return kUaErrNotFound;
    UaPost(ua, [ua, cid] {
        UaCall* c = Find(ua, cid);
        // An ended call ignores terminate; a confirmed one gets a BYE.
        if (!c || c->state == UaCall::kEnded)
            return;
        if (c->state == UaCall::kConfirmed) {
            SendBye(ua, c);
            return;
        }
        if (c->outgoing) {
            c->terminateAsked = true;
            // When the call is challenged, or terminate ran before the posted INVITE send, there
            // is no transaction to cancel, so the call is released at once.
            if (c->challenged || !c->inviteTr) {
                c->state = UaCall::kEnded;
                Release(ua, cid);
            } else if (c->got1xx) {
                SendCancel(ua, c);
            } else {
                c->cancelPending = true;  // CANCEL is allowed only once a 1xx came
            }
            return;
        }
        // An unanswered incoming call is declined with 603 and released.
        if (c->inviteTr && c->inviteTr->orig_request)
            UaRespond(ua, c->inviteTr, UaBuildResponse(ua, c->inviteTr->orig_request, 603, c->localTag, "", "", ""));
        c->state = UaCall::kEnded;
        Release(ua, cid);
    });
    return kUaOk;
}

int UaCallRetryAuth(SipUa* ua, int cid)
{
    if (!ua)
        return kUaErrArgument;
    UaApiLock g(ua);
    UaCall* call = Find(ua, cid);
    if (!call)
        return kUaErrNotFound;
    // Only a challenged call can retry; credentials are checked under the lock before posting.
    if (!call->challenged)
        return kUaErrState;
    if (!UaCanAnswer(ua, call->auth))
        return kUaErrNoCredentials;
    UaPost(ua, [ua, cid] {
        UaCall* c = Find(ua, cid);
        // Rechecked in the task because the call may have been retried or released meanwhile.
        if (!c || !c->challenged)
            return;
        // The new CSeq is one past both counters, so 21 becomes 22.
        c->inviteCseq = std::max(c->localCseq, c->inviteCseq) + 1;
        UaCallSendInvite(ua, c);
    });
    return kUaOk;
}
