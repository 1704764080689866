// Private state of the SIP user agent, shared by its .cpp files only.
#pragma once

#include <sys/time.h>  // osip2/osip.h needs struct timeval declared first in C++

#include <osip2/osip.h>
#include <osipparser2/osip_parser.h>

#include "src/sip/ua/SipUa.h"
#include "src/sip/ua/UaDigest.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <random>
#include <stop_token>
#include <thread>
#include <unordered_map>

struct OsipMessageFree {
    void operator()(osip_message_t* m) const { osip_message_free(m); }
};
using OsipMessagePtr = std::unique_ptr<osip_message_t, OsipMessageFree>;

// The last challenges answered for one request chain (a registration or an INVITE).
struct UaAuthState {
    struct Entry {
        bool proxy = false;  // Proxy-Authenticate (407) rather than WWW-Authenticate (401)
        UaChallenge challenge;
        unsigned nonceCount = 0;  // nc of the last Authorization sent with this nonce
    };
    std::vector<Entry> entries;
    int autoTries = 0;  // challenges answered by the UA itself since the last other answer
};

// What a transaction belongs to.
enum class UaOwnerKind { Registration, Call, CallRequest, Request, Incoming };
struct UaOwner {
    UaOwnerKind kind;
    int id;  // rid, cid or tid
};

struct UaRegistration {
    int id = 0;
    UaRegisterParams params;
    std::string callId, fromTag, fromParams, toParams;
    int cseq = 1;
    int expires = 3600;        // s: the period asked in the next REGISTER
    int granted = 0;           // s: the period the registrar granted last
    int64_t lastSentMs = -1;   // UA clock, ms: when the last REGISTER went out
    bool inFlight = false;     // a REGISTER awaits its final answer
    bool lastOk = false;       // the last final answer was 2xx
    int retries423 = 0;        // 423 answers in a row
    UaAuthState auth;
};

struct UaCall {
    enum State { kCalling, kEarly, kConfirmed, kEnded };
    int id = 0;
    bool outgoing = true;
    State state = kCalling;
    std::string callId, localTag, remoteTag;
    std::string localHeader;   // our From (or To) header value, with our tag and parameters
    std::string remoteHeader;  // the far end's header value, without its tag
    std::string requestUri;  // of our INVITE
    std::string remoteTarget;               // Contact of the far end
    std::vector<std::string> routeSet;      // Route values for requests in the dialog
    std::string route;                      // outbound proxy of our INVITE ("" none)
    std::string contact;                    // our Contact URI
    int localCseq = 20;      // CSeq of our last request in the dialog
    int inviteCseq = 20;     // CSeq of our last INVITE
    osip_transaction_t* inviteTr = nullptr;    // ICT (outgoing) or IST (incoming) of the INVITE
    osip_transaction_t* reinviteTr = nullptr;  // IST of a re-INVITE awaiting an answer
    bool got1xx = false;          // a provisional answer arrived (CANCEL allowed)
    bool cancelPending = false;   // terminate asked before any 1xx
    bool cancelSent = false;
    bool terminateAsked = false;  // owner ended the call: a late 2xx is ACKed and BYEd
    bool challenged = false;      // last final answer was 401/407
    UaInviteParams params;        // to rebuild the INVITE for authentication
    std::string inviteHeaders;    // extra header lines of the INVITE
    UaAuthState auth;
    // ACK of the 2xx, kept to answer retransmissions of that 2xx.
    std::string ackText, ackHost;
    int ackPort = 0;
    // Our 2xx to a (re-)INVITE, retransmitted until the ACK comes.
    std::string okText, okHost;
    int okPort = 0;
    int64_t okNextMs = 0;      // steady ms of the next retransmission
    int okIntervalMs = 0;      // current interval, ms
    int64_t okGiveUpMs = 0;    // steady ms after which retransmission stops
};

struct UaIncomingRequest {
    int id = 0;
    int cid = -1;
    osip_transaction_t* tr = nullptr;  // NIST awaiting our answer
};

struct UaOutgoingRequest {
    int id = 0;
    int cid = -1;
    std::string method;
};

// A client transaction that got its final answer and now only waits out its
// timer D or K (32 s after a failed INVITE, 5 s after anything else). The
// transaction itself is freed at once: the state machines and the timer
// walks visit every transaction in the library's lists on each pass, and a
// waiting one would hold its request and answers for all that time. What is
// kept is what its answer's retransmissions need: the key they are found by
// and, for a failed INVITE, its ACK, sent again for each of them.
struct UaFinished {
    int64_t untilMs = 0;  // steady ms when the wait ends
    std::string ack;      // text of the ACK of a failed INVITE ("" for other requests)
    std::string ackHost;
    int ackPort = 0;
};

// The ACK of a failure answer, held back while the answer is being handled
// (see UaSendTransactionMessage); the transaction owns it.
struct UaHeldAck {
    osip_transaction_t* tr = nullptr;
    osip_message_t* message = nullptr;
    std::string host;
    int port = 0;
};

struct SipUa {
    // The event queue has a lock of its own, taken alone or inside `lock`:
    // owners that wait for or look at events never wait for a turn of the
    // thread, which holds `lock` while it reads, sends and runs timers.
    std::mutex eventsLock;
    std::condition_variable eventCv;  // with eventsLock: an event was queued
    std::deque<UaEvent> events;       // guarded by eventsLock
    bool ownerWoken = false;          // guarded by eventsLock: UaEventWake since the last UaEventReady

    std::mutex lock;  // the UA's lock: every field below
    std::condition_variable commandCv;  // with lock: a command run for an owner that waits
    std::deque<std::function<void()>> commands;  // run on the UA thread

    UaOptions options;
    std::unique_ptr<UaTransport> transport;
    osip_t* osip = nullptr;
    int wakeFd = -1;  // eventfd that wakes the thread
    bool wakePending = false;    // a command was queued: UaApiLock wakes the thread once unlocked
    bool notifyPending = false;  // the thread queued events: owners are woken once it unlocks
    // Of the UA's thread once it runs (or of the owner standing in for it):
    // written under `lock`, read without it by UaPostEvent on any thread.
    std::atomic<std::thread::id> threadId;
    std::string readText, readHost;  // the thread's buffers for the datagram being read
    std::mt19937 rng;

    int nextId = 1;
    std::map<int, UaRegistration> registrations;
    std::map<int, UaCall> calls;
    std::map<int, UaIncomingRequest> incoming;
    std::map<int, UaOutgoingRequest> outgoing;
    std::vector<UaCredentials> credentials;
    std::unordered_map<osip_transaction_t*, UaOwner> owners;
    std::vector<osip_transaction_t*> killed;  // freed after the state machines ran
    std::vector<osip_transaction_t*> answered;  // client transactions that got a final answer this turn
    std::unordered_map<std::string, UaFinished> finished;  // by UaFinishedKey
    std::multimap<int64_t, std::string> finishedOrder;     // untilMs -> key
    bool eventsQueued = false;  // a handler queued a transaction event: run the machines again
    uint64_t sentCount = 0;     // datagrams sent so far (a turn that sent tidies later)
    bool holdFailureAcks = false;        // a received datagram is being handled
    std::vector<UaHeldAck> heldAcks;     // sent once it has been
    int64_t nextKeepAliveMs = 0;

    std::jthread thread;  // last: stopped and joined before the rest goes
};

// The lock of the functions that queue commands for the thread. The thread is
// woken after the lock is released: woken while the caller still held it, the
// thread would only go to sleep again on the lock.
class UaApiLock {
public:
    explicit UaApiLock(SipUa* ua) : m_ua(ua), m_lock(ua->lock) {}
    ~UaApiLock();
    UaApiLock(const UaApiLock&) = delete;
    UaApiLock& operator=(const UaApiLock&) = delete;

private:
    SipUa* m_ua;
    std::unique_lock<std::mutex> m_lock;
};

// ---- SipUa.cpp ----
int64_t UaNow(SipUa* ua);   // the UA clock, ms (registration refresh)
int64_t UaSteadyMs();       // real monotonic ms (retransmissions, keep-alive)
void UaPostEvent(SipUa* ua, UaEvent event);
UaEvent UaMakeEvent(UaEventType type, const osip_message_t* message);
void UaPost(SipUa* ua, std::function<void()> command);  // caller holds a UaApiLock (or is the thread)
int UaNewId(SipUa* ua);
std::string UaRandomToken(SipUa* ua);
// Sends a text built outside any transaction (ACK, 2xx retransmission).
void UaSendRaw(SipUa* ua, const std::string& text, const std::string& host, int port);
// Sends the ACKs held back while a received answer was handled.
void UaSendHeldAcks(SipUa* ua);

// ---- UaBuild.cpp ----
OsipMessagePtr UaParseMessage(const std::string& text);
// A text that goes into a header: no CR, LF or NUL (they would start a header of their own).
bool UaSafeText(const std::string& text);
std::string UaViaLine(SipUa* ua);
std::string UaLocalHost(SipUa* ua);
std::string UaDefaultContact(SipUa* ua, const std::string& user);
std::string UaUriOf(const std::string& nameAddr);  // the URI inside a name-addr
std::string UaUserOf(const std::string& uri);
bool UaHostPortOf(const std::string& uri, std::string* host, int* port);
// A request as a message: request line, Via, Max-Forwards, the header lines
// `headers` ("Name: value\r\n" each), User-Agent, body with Content-Length.
// Null when a header does not parse.
OsipMessagePtr UaBuildRequest(SipUa* ua, const std::string& method, const std::string& requestUri,
                              const std::string& headers, const std::string& contentType, const std::string& body);
// The same request as text (the ACK of a 2xx, which is kept to be sent again).
std::string UaRequestText(SipUa* ua, const std::string& method, const std::string& requestUri,
                          const std::string& headers, const std::string& contentType,
                          const std::string& body);
// A response to `request`; `toTag` is added when the To header has none.
OsipMessagePtr UaBuildResponse(SipUa* ua, const osip_message_t* request, int status, const std::string& toTag,
                               const std::string& contact, const std::string& contentType,
                               const std::string& body);
std::string UaHeaderValue(const osip_message_t* m, const char* name, int pos = 0);
std::string UaToTag(const osip_message_t* m);
std::string UaFromTag(const osip_message_t* m);
std::string UaBody(const osip_message_t* m, std::string* contentType);
// Authorization lines for a new request of the chain; "" without challenges.
// Returns false when a challenge's realm has no credentials.
bool UaAuthLines(SipUa* ua, UaAuthState* auth, const std::string& method, const std::string& uri,
                 std::string* lines);
// Whether every challenge recorded in `auth` has credentials to answer it.
bool UaCanAnswer(SipUa* ua, const UaAuthState& auth);
// Records the challenges of a 401/407 answer; false when none is usable.
bool UaRecordChallenges(UaAuthState* auth, const osip_message_t* response);

// Starts a client transaction for `message` (ownership passes to osip).
osip_transaction_t* UaStartClient(SipUa* ua, OsipMessagePtr message, UaOwner owner);
// Sends a response through the server transaction.
void UaRespond(SipUa* ua, osip_transaction_t* tr, OsipMessagePtr response);

// ---- UaFinished.cpp ----
// Moves the client transactions answered in this turn that now wait out their
// timer into `finished`, and hands the transactions themselves to `killed`.
void UaSetAsideFinished(SipUa* ua);
// A retransmitted final answer of a finished transaction: absorbed (and a
// failed INVITE's ACK sent again). False when the answer is not one of theirs.
bool UaAbsorbRetransmission(SipUa* ua, const osip_message_t* response);
// Forgets the finished transactions whose wait is over.
void UaFinishedTimers(SipUa* ua);
// Milliseconds until the first of them is forgotten; INT64_MAX: none waits.
int64_t UaFinishedDueInMs(SipUa* ua);

// ---- UaRegistration.cpp ----
void UaRegSend(SipUa* ua, UaRegistration* reg);
void UaRegOnAnswer(SipUa* ua, int rid, const osip_message_t* response);
void UaRegOnTimeout(SipUa* ua, int rid);
void UaRegTimers(SipUa* ua);
// Milliseconds on the UA clock until the next refresh or retry; INT64_MAX: none is due.
int64_t UaRegDueInMs(SipUa* ua);

// ---- UaCalls.cpp ----
void UaCallOnAnswer(SipUa* ua, int cid, osip_transaction_t* tr, const osip_message_t* response);
void UaCallOnTimeout(SipUa* ua, int cid);
void UaCallOnInvite(SipUa* ua, osip_transaction_t* tr, const osip_message_t* invite);
bool UaCallOnAckWithoutTransaction(SipUa* ua, const osip_message_t* ack);
void UaCallOnStray2xx(SipUa* ua, const osip_message_t* response);
bool UaCallOnRequest(SipUa* ua, osip_transaction_t* tr, const osip_message_t* request);  // BYE, CANCEL
void UaCallTimers(SipUa* ua);
// Milliseconds until the next 2xx retransmission (or its end); INT64_MAX: none waits.
int64_t UaCallDueInMs(SipUa* ua);
void UaCallSendInvite(SipUa* ua, UaCall* call);
UaCall* UaFindDialog(SipUa* ua, const osip_message_t* m);
std::string UaDialogRequestText(SipUa* ua, UaCall* call, const std::string& method, int cseq,
                                const std::string& contentType, const std::string& body,
                                std::string* host, int* port);
OsipMessagePtr UaDialogRequest(SipUa* ua, UaCall* call, const std::string& method, int cseq,
                               const std::string& contentType, const std::string& body);

// ---- UaRequests.cpp ----
// Sends a message of a transaction (the library's send callback, and an ACK
// sent again). The ACK the library builds for a failure answer gets the
// Max-Forwards and User-Agent of every other request of ours, and while the
// answer is being handled it waits until the handling is over: a 401/407 is
// answered by a new request, which then leaves first (the server, woken by the
// ACK, would otherwise hold up the request that carries the call on).
int UaSendTransactionMessage(SipUa* ua, osip_transaction_t* tr, osip_message_t* message, const char* host,
                             int port);
void UaIntake(SipUa* ua, const std::string& text, const std::string& host, int port);
void UaInstallCallbacks(SipUa* ua);
