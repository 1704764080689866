// The SIP user agent over libosip2: registration with refresh, digest
// authentication, INVITE dialogs as client and server, CANCEL, BYE, ACK,
// requests in and out of dialogs, keep-alives and an event queue.
//
// A UA owns one thread. That thread alone touches libosip2's transactions: it
// waits on the transport's socket and on a wake-up descriptor, feeds received
// messages to the transaction state machines, runs their timers, sends the
// registration refreshes and keep-alives and queues events. The functions
// below take the UA's lock, record what is asked and wake the thread, which
// does the work; results arrive as events (UaEventWait), whose queue has a
// lock of its own: waiting for events never waits for the thread's work.
//
// Ids: registrations (rid), calls (cid) and received requests (tid) are small
// positive integers, never reused within one UA. Functions return 0 or a
// positive id on success and a negative UaError otherwise.
#pragma once

#include "src/sip/ua/UaTransport.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct osip_message;  // libosip2's parsed message (osip_message_t)
struct SipUa;

enum UaError {
    kUaOk = 0,
    kUaErrArgument = -2,     // missing or unparsable argument
    kUaErrNotFound = -3,     // no registration, call or request with that id
    kUaErrState = -4,        // not possible in the current state
    kUaErrTransport = -5,    // socket could not be opened
    kUaErrNoCredentials = -6 // no credentials for the challenge's realm
};

// Fields of a new request outside a dialog that the owner may change before it
// is built (brand parameters, tag, Call-ID, CSeq).
struct UaNewRequest {
    std::string method;      // "REGISTER", "INVITE", ...
    std::string fromUser;    // user part of the From URI ("" when none)
    std::string fromTag;     // From tag (a random decimal number by default)
    std::string fromParams;  // extra header parameters after the From tag, e.g. ";brand=2"
    std::string toParams;    // extra header parameters of the To header
    std::string callId;      // Call-ID (random by default)
    int cseq = 1;            // CSeq number
};

// Seams for the layer above: request changes and a record of every message.
// Called on the UA's thread under its lock: must not call back into the UA.
class UaMessageHooks {
public:
    virtual ~UaMessageHooks() = default;
    virtual void OnNewRequest(UaNewRequest& request) { (void)request; }
    virtual void OnSent(const osip_message* message, const std::string& host, int port)
    {
        (void)message, (void)host, (void)port;
    }
    virtual void OnReceived(const osip_message* message, const std::string& host, int port)
    {
        (void)message, (void)host, (void)port;
    }
};

struct UaOptions {
    int port = 0;                 // SIP UDP port to open (0: the system chooses)
    std::string localHost;        // address for Via and Contact ("" : 127.0.0.1)
    int keepAliveMs = 20000;      // keep-alive period, ms (0: none)
    bool rport = true;            // ask for rport in Via
    bool send101 = true;          // answer a new INVITE at once with 101 and a To tag (else 100)
    std::string userAgent;        // User-Agent (and Server) text, "" for none
    int autoAuthLimit = 0;        // answer up to this many challenges per request by itself (0: the owner does)
    std::function<int64_t()> clockMs;  // monotonic ms for registration refresh; empty: steady clock
    int64_t retryAfterFailureMs = 1200 * 1000;  // ms from a REGISTER that did not succeed to its retry (> 0)
    UaMessageHooks* hooks = nullptr;   // not owned; outlives the UA
    // false: the UA starts no thread and does its work only when the owner
    // calls UaInjectMessage or UaRunTurn, on the owner's thread (tests and
    // fuzzing: no hand-over between threads per message).
    bool ownThread = true;
};

// Creates the UA, opens its transport and starts its thread.
int UaCreate(std::unique_ptr<UaTransport> transport, const UaOptions& options, SipUa** out);
// Stops and joins the thread, closes the transport, frees everything. Null is
// ignored. No other call on this UA may be running or follow.
void UaDestroy(SipUa* ua);
// The transport's bound port.
int UaLocalPort(SipUa* ua);
// Makes the thread look at its timers now (after a fake clock moved).
void UaWake(SipUa* ua);
// Hands a message to the UA as if its transport had received it from host:port,
// and returns once the UA has taken it in: on its own thread (waiting at most
// 2 s), or, without one, on the caller's thread, followed by one turn. For
// tests and fuzzing.
int UaInjectMessage(SipUa* ua, const std::string& text, const std::string& host, int port);
// A UA without a thread of its own: runs one turn now on the caller's thread
// (queued commands, timers, refreshes). Does nothing on a UA with its thread.
void UaRunTurn(SipUa* ua);

// ---- credentials and digest authentication ----
struct UaCredentials {
    std::string username;  // user in the digest
    std::string userId;    // authentication id (kept; the digest uses username)
    std::string password;  // never logged
    std::string realm;     // realm without quotes ("" : any realm)
};
int UaAddCredentials(SipUa* ua, const UaCredentials& credentials);  // replaces same username+realm
void UaClearCredentials(SipUa* ua);

// ---- registration ----
struct UaRegisterParams {
    std::string registrar;  // "sip:host[:port]"
    std::string aor;        // identity, "sip:user@host" (From and To)
    std::string contact;    // Contact URI ("" : sip:user@localHost:port)
    int expires = 3600;     // s
};
// Sends the first REGISTER; returns the rid. Refreshes follow at 90% of the
// period after a success and UaOptions::retryAfterFailureMs (1200 s) after an
// attempt that did not succeed. A
// 423 is answered by the UA with the larger of the period and Min-Expires (or
// the period doubled without Min-Expires).
int UaRegister(SipUa* ua, const UaRegisterParams& params);
// Sends REGISTER again now, with a new period (0: unregister, refreshes stop).
int UaRegisterUpdate(SipUa* ua, int rid, int expires);
// Resends the challenged REGISTER with the credentials of its realm.
int UaRegisterRetryAuth(SipUa* ua, int rid);
// Forgets a registration (no message is sent).
int UaRegisterRemove(SipUa* ua, int rid);
// Ends a registration: nothing of it is sent again by itself (no refresh, no
// retry). When its binding may stand (bound, or a REGISTER of it is still
// unanswered, such as the retry after a refusal), an un-REGISTER goes out
// first and the registration stays for its answer until UaRegisterRemove;
// otherwise it is forgotten at once.
int UaRegisterEnd(SipUa* ua, int rid, bool bound);

// ---- calls ----
struct UaInviteParams {
    std::string to;       // "sip:user@host[:port]" or a name-addr
    std::string from;     // identity
    std::string route;    // "sip:proxy[:port]" to send through ("" : to the request URI)
    std::string contact;  // Contact URI ("" : from the local address)
    std::string subject;  // "" for none
    std::string sdp;      // offer ("" : none, the answer will carry one)
    std::vector<std::pair<std::string, std::string>> headers;  // extra headers
};
int UaCallInvite(SipUa* ua, const UaInviteParams& params);  // returns the cid
// Answers the INVITE (or re-INVITE) in progress on an incoming call: 1xx,
// 2xx or a final failure; sdp "" for none. For 3xx, contact is the target.
int UaCallAnswer(SipUa* ua, int cid, int status, const std::string& sdp, const std::string& contact = "");
// ACK to the 2xx of our INVITE, with an SDP answer or "". A retransmitted 2xx
// is answered with the same ACK by the UA itself.
int UaCallAck(SipUa* ua, int cid, const std::string& sdp);
// Ends a call by what its state allows: CANCEL (outgoing, after a 1xx; asked
// earlier it waits for the 1xx), BYE (confirmed), 603 (incoming, unanswered).
int UaCallTerminate(SipUa* ua, int cid);
// Resends the challenged INVITE with credentials.
int UaCallRetryAuth(SipUa* ua, int cid);
// A request inside the call's dialog (INFO, MESSAGE, OPTIONS, NOTIFY, ...); returns a tid.
int UaCallRequest(SipUa* ua, int cid, const std::string& method, const std::string& contentType,
                  const std::string& body);

// ---- other requests ----
struct UaRequestParams {
    std::string method;  // "OPTIONS", "MESSAGE", ...
    std::string to, from, route;
    std::string contentType, body;
};
int UaRequest(SipUa* ua, const UaRequestParams& params);  // returns a tid
// Answers a received request that is not an INVITE (the event's tid).
int UaAnswerRequest(SipUa* ua, int tid, int status, const std::string& contentType = "",
                    const std::string& body = "");

// ---- events ----
enum class UaEventType {
    RegistrationSuccess,  // 2xx to REGISTER (rid; UaEventExpires gives the asked period)
    RegistrationFailure,  // final failure or time-out (status 0) of a REGISTER
    CallInvite,           // new incoming INVITE (cid, tid)
    CallReinvite,         // INVITE inside a confirmed call (cid, tid)
    CallNoAnswer,         // our INVITE timed out (status 0)
    CallProceeding,       // 100 (or another 1xx without To tag)
    CallRinging,          // 1xx with a To tag: 180, 183 (body: SDP when present)
    CallAnswered,         // 2xx to our INVITE (ACK with UaCallAck)
    CallRedirected,       // 3xx
    CallRequestFailure,   // 4xx
    CallServerFailure,    // 5xx
    CallGlobalFailure,    // 6xx
    CallAck,              // ACK to our 2xx
    CallClosed,           // BYE received (answered 200 by the UA; the message keeps Reason)
    CallCancelled,        // CANCEL received (answered 200, INVITE answered 487)
    CallReleased,         // the call is gone; its cid is no longer valid
    CallMessageNew,       // request inside a call (tid; answer with UaAnswerRequest)
    CallMessageAnswered,  // final answer to UaCallRequest
    MessageNew,           // request outside a call (tid; answer with UaAnswerRequest)
    MessageAnswered,      // final answer (or time-out, status 0) to UaRequest
};

struct UaMessageDeleter {
    void operator()(osip_message* message) const;
};
using UaMessagePtr = std::unique_ptr<osip_message, UaMessageDeleter>;

struct UaEvent {
    UaEventType type = UaEventType::MessageNew;
    int rid = -1;              // registration, or -1
    int cid = -1;              // call, or -1
    int tid = -1;              // received request to answer, or the UaRequest/UaCallRequest id
    int status = 0;            // status of the answer, 0 for a request or a time-out
    std::string reasonPhrase;  // of the answer
    int expires = -1;          // registration events: the period asked, s (0: unregistration)
    std::string method;        // of the request (or of the answered request)
    std::string contentType;   // of the body, "" without one
    std::string body;          // message body (SDP for calls), "" without one
    UaMessagePtr message;      // copy of the message the event is about (may be null)
};

// Waits up to timeoutMs (0: no wait) for the next event; false when none came.
bool UaEventWait(SipUa* ua, int timeoutMs, UaEvent* out);
// For an owner whose loop sleeps until there is work: waits up to timeoutMs
// (-1: no limit) until an event is queued or UaEventWake is called, and
// leaves the event queued; true when an event is queued.
bool UaEventReady(SipUa* ua, int timeoutMs);
// Ends the UaEventReady wait under way, or the next one when none is: the
// owner has work of its own (or is stopping). Any thread.
void UaEventWake(SipUa* ua);

// Header getters on an event's message; "" (or false) when absent.
std::string UaEventHeader(const UaEvent& event, const char* name, int pos = 0);  // raw value
std::string UaEventFrom(const UaEvent& event);     // From as text
std::string UaEventTo(const UaEvent& event);       // To as text
std::string UaEventContact(const UaEvent& event);  // first Contact URI as text
std::string UaEventCallId(const UaEvent& event);
std::string UaEventUserAgent(const UaEvent& event);
int UaEventExpires(const UaEvent& event);  // registration: the period asked; else the Expires header; -1 none
// received/rport of the top Via (the address the far end saw); false without them.
bool UaEventViaReceived(const UaEvent& event, std::string* host, int* port);
std::string UaEventRealm(const UaEvent& event);  // realm of a 401/407 challenge, unquoted
std::string UaEventText(const UaEvent& event);   // the whole message as text
