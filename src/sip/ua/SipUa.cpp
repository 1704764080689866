// The UA's context: its thread, its lock, the command queue that carries the
// owner's requests to the thread, the event queue that carries results back,
// and the header getters on events.
//
// The thread's loop:
//   wait (socket, wake-up eventfd) until the soonest timer: a transaction's,
//      a registration refresh, a 2xx retransmission, the keep-alive, a
//      finished transaction's end; at most 10 ms while tidying waits. At rest
//      it sleeps until the next refresh or keep-alive is due.
//   -> read the waiting datagrams, each taken through the state machines
//      (and what it makes us send sent) before the next is read; a datagram
//      that made us send ends the batch
//   -> run queued commands
//   -> transaction timers and state machines
//   -> registration refreshes, 2xx retransmissions, keep-alive
//   -> tidying: answered client transactions set aside until their wait ends
//      (UaFinished.cpp), those that ended freed; after a turn that sent
//      something this waits for a quiet turn
// Everything after the wait runs under the UA's lock. The event queue has a
// lock of its own, so that an owner waiting for events never waits for a turn;
// owners are woken after the turn lets go of the UA's lock, and the functions
// that queue a command wake the thread after they let go of it (UaApiLock).
#include "src/sip/ua/SipUa_internal.h"

#include "app/zqlog.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <thread>

int64_t UaSteadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int64_t UaNow(SipUa* ua)
{
    return ua->options.clockMs ? ua->options.clockMs() : UaSteadyMs();
}

int UaNewId(SipUa* ua)
{
    return ua->nextId++;
}

std::string UaRandomToken(SipUa* ua)
{
    return std::to_string(static_cast<unsigned>(ua->rng()));
}

namespace {

bool OnUaThread(SipUa* ua)
{
    return std::this_thread::get_id() == ua->threadId.load();
}

void WriteWake(SipUa* ua)
{
    uint64_t one = 1;
    if (ua->wakeFd >= 0)
        (void)!write(ua->wakeFd, &one, sizeof one);
}

} // namespace

UaApiLock::~UaApiLock()
{
    bool wake = m_ua->wakePending;
    m_ua->wakePending = false;
    m_lock.unlock();
    if (wake)
        WriteWake(m_ua);
}

void UaPost(SipUa* ua, std::function<void()> command)
{
    ua->commands.push_back(std::move(command));
    // The thread itself runs its queue before it waits again.
    if (!OnUaThread(ua))
        ua->wakePending = true;
}

UaEvent UaMakeEvent(UaEventType type, const osip_message_t* message)
{
    UaEvent e;
    e.type = type;
    if (!message)
        return e;
    osip_message_t* copy = nullptr;
    if (osip_message_clone(message, &copy) == 0)
        e.message.reset(copy);
    if (MSG_IS_RESPONSE(message)) {
        e.status = message->status_code;
        if (message->reason_phrase)
            e.reasonPhrase = message->reason_phrase;
        if (message->cseq && message->cseq->method)
            e.method = message->cseq->method;
    } else if (message->sip_method) {
        e.method = message->sip_method;
    }
    e.body = UaBody(message, &e.contentType);
    return e;
}

void UaPostEvent(SipUa* ua, UaEvent event)
{
    {
        std::lock_guard<std::mutex> g(ua->eventsLock);
        ua->events.push_back(std::move(event));
    }
    // The thread wakes the owners when it lets go of the lock: woken now,
    // they would take the event and then wait for the lock with their next
    // call into the UA.
    if (OnUaThread(ua))
        ua->notifyPending = true;
    else
        ua->eventCv.notify_all();
}

void UaSendRaw(SipUa* ua, const std::string& text, const std::string& host, int port)
{
    if (ua->transport->Send(text.data(), text.size(), host, port) != 0)
        return;
    ua->sentCount++;
    if (ua->options.hooks) {
        OsipMessagePtr m = UaParseMessage(text);
        if (m)
            ua->options.hooks->OnSent(m.get(), host, port);
    }
}

void UaSendHeldAcks(SipUa* ua)
{
    // Sent as they are, no longer held. A failed send is a lost datagram: the
    // answer comes again and is acknowledged again.
    for (const UaHeldAck& a : ua->heldAcks)
        UaSendTransactionMessage(ua, a.tr, a.message, a.host.c_str(), a.port);
    ua->heldAcks.clear();
}

void UaMessageDeleter::operator()(osip_message* message) const
{
    osip_message_free(message);
}

namespace {

// Tidying that waits for a quiet moment: after a turn that sent a request or
// an answer, the peer is working on it (on a loaded machine, often on the CPU
// this thread has just used), and freeing the transactions of the exchange
// (a few tens of thousands of instructions each) would keep that CPU from it.
// It is done once nothing has come in for kQuietMs, or at once when this many
// transactions wait for it.
constexpr int kQuietMs = 10;
constexpr size_t kMaxUntidied = 64;
// The longest sleep with nothing due: a safety net, not a timer.
constexpr int64_t kLongestWaitMs = 60000;
constexpr int64_t kLookMs = 100;

void NoTrace(const char*, int, osip_trace_level_t, const char*, va_list) {}

void FreeKilled(SipUa* ua)
{
    for (osip_transaction_t* tr : ua->killed) {
        ua->owners.erase(tr);
        for (auto& [id, call] : ua->calls) {
            if (call.inviteTr == tr)
                call.inviteTr = nullptr;
            if (call.reinviteTr == tr)
                call.reinviteTr = nullptr;
        }
        for (auto it = ua->incoming.begin(); it != ua->incoming.end();) {
            if (it->second.tr == tr)
                it = ua->incoming.erase(it);
            else
                ++it;
        }
        osip_transaction_free(tr);
    }
    ua->killed.clear();
}

// Runs the transactions' queued events: received messages, messages to send.
// Handlers may queue further events (an answer sent from a callback): a few
// more rounds drain them. Each round walks every live transaction, so a round
// runs only when something was queued.
void RunQueuedEvents(SipUa* ua)
{
    for (int round = 0; round < 3 && ua->eventsQueued; ++round) {
        ua->eventsQueued = false;
        osip_ict_execute(ua->osip);
        osip_ist_execute(ua->osip);
        osip_nict_execute(ua->osip);
        osip_nist_execute(ua->osip);
    }
}

void RunTimers(SipUa* ua)
{
    osip_timers_ict_execute(ua->osip);
    osip_timers_ist_execute(ua->osip);
    osip_timers_nict_execute(ua->osip);
    osip_timers_nist_execute(ua->osip);
    ua->eventsQueued = true;  // a timer that fired queued its event
    RunQueuedEvents(ua);
}

// One received datagram, taken to the end: whatever it makes us send (an ACK,
// the request again with credentials) leaves before the next datagram is read
// or anything else is looked at. Kept out of line: profiles count the cost
// of one datagram by this function (callgrind --toggle-collect).
[[gnu::noinline]] void OnDatagram(SipUa* ua, const std::string& text, const std::string& host, int port)
{
    ua->holdFailureAcks = true;
    UaIntake(ua, text, host, port);
    ua->eventsQueued = true;
    RunQueuedEvents(ua);
    ua->holdFailureAcks = false;
    UaSendHeldAcks(ua);
}

bool Untidy(const SipUa* ua)
{
    return !ua->answered.empty() || !ua->killed.empty();
}

void Tidy(SipUa* ua)
{
    UaSetAsideFinished(ua);
    FreeKilled(ua);
}

// Milliseconds the thread may sleep: until the soonest of its timers; at most
// kQuietMs while transactions wait to be tidied. A clock of the owner's own
// (tests) need not move with ours, and a closed transport waits to be opened
// again: both are looked at every kLookMs.
int WaitMs(SipUa* ua, int sock)
{
    if (!ua->commands.empty() || ua->eventsQueued)
        return 0;
    struct timeval tv {};
    tv.tv_sec = kLongestWaitMs / 1000;
    osip_timers_gettimeout(ua->osip, &tv);
    int64_t ms = static_cast<int64_t>(tv.tv_sec) * 1000 + tv.tv_usec / 1000;
    ms = std::min({ms, UaRegDueInMs(ua), UaCallDueInMs(ua), UaFinishedDueInMs(ua), kLongestWaitMs});
    if (ua->options.keepAliveMs > 0)
        ms = std::min(ms, ua->nextKeepAliveMs - UaSteadyMs());
    if (Untidy(ua))
        ms = std::min<int64_t>(ms, kQuietMs);
    if (ua->options.clockMs || sock < 0)
        ms = std::min<int64_t>(ms, kLookMs);
    return ms < 0 ? 0 : static_cast<int>(ms);
}

// One turn of the thread after its wait; the caller holds the lock.
// `mayWait`: the tidying may wait for a quiet turn (the UA's own thread,
// which wakes for it; an owner's thread runs turns only when it chooses).
void Turn(SipUa* ua, bool woken, bool readable, int sock, bool mayWait)
{
    uint64_t sentBefore = ua->sentCount;
    if (woken) {
        uint64_t v;
        (void)!read(ua->wakeFd, &v, sizeof v);
    }
    if (readable) {
        // Bounded: a flood cannot starve timers and commands. A read that
        // hands nothing on ends the batch; the next wait sees what is left.
        // So does a datagram that made us send: the peer is now working on
        // what we sent, and one more read (which would mostly find nothing)
        // only keeps it waiting for the CPU; the wait returns at once when
        // more has come.
        std::string& text = ua->readText;
        std::string& host = ua->readHost;
        int port = 0;
        for (int i = 0; i < 64; ++i) {
            if (ua->transport->Read(&text, &host, &port) != 1)
                break;
            OnDatagram(ua, text, host, port);
            if (ua->transport->Fd() != sock || ua->sentCount != sentBefore)
                break;
        }
    }
    while (!ua->commands.empty()) {
        auto command = std::move(ua->commands.front());
        ua->commands.pop_front();
        command();
    }
    RunQueuedEvents(ua);
    RunTimers(ua);
    UaRegTimers(ua);
    UaCallTimers(ua);
    if (ua->options.keepAliveMs > 0 && UaSteadyMs() >= ua->nextKeepAliveMs) {
        ua->transport->KeepAlive();
        ua->nextKeepAliveMs = UaSteadyMs() + ua->options.keepAliveMs;
    }
    UaFinishedTimers(ua);
    bool quiet = ua->sentCount == sentBefore;
    if (!mayWait || quiet || ua->answered.size() + ua->killed.size() >= kMaxUntidied)
        Tidy(ua);
}

void Loop(SipUa* ua, std::stop_token stop)
{
    {
        std::lock_guard<std::mutex> g(ua->lock);
        ua->threadId.store(std::this_thread::get_id());
    }
    while (!stop.stop_requested()) {
        int timeoutMs;
        int sock;
        {
            std::lock_guard<std::mutex> g(ua->lock);
            sock = ua->transport->Fd();
            timeoutMs = WaitMs(ua, sock);
        }
        struct pollfd fds[2];
        fds[0] = {ua->wakeFd, POLLIN, 0};
        fds[1] = {sock, POLLIN, 0};
        int n = poll(fds, sock >= 0 ? 2 : 1, timeoutMs);
        if (stop.stop_requested())
            break;
        bool notify;
        {
            std::lock_guard<std::mutex> g(ua->lock);
            Turn(ua, n > 0 && (fds[0].revents & POLLIN), n > 0 && sock >= 0 && (fds[1].revents & (POLLIN | POLLERR)),
                 sock, true);
            notify = ua->notifyPending;
            ua->notifyPending = false;
        }
        if (notify)
            ua->eventCv.notify_all();
    }
}

} // namespace

int UaCreate(std::unique_ptr<UaTransport> transport, const UaOptions& options, SipUa** out)
{
    if (!transport || !out || !UaSafeText(options.userAgent) || !UaSafeText(options.localHost) ||
        options.retryAfterFailureMs <= 0)
        return kUaErrArgument;
    auto ua = std::make_unique<SipUa>();
    ua->options = options;
    ua->transport = std::move(transport);
    ua->rng.seed(std::random_device{}());
    if (ua->transport->Open(options.port) != 0)
        return kUaErrTransport;
    ua->wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (ua->wakeFd < 0 || osip_init(&ua->osip) != 0) {
        if (ua->wakeFd >= 0)
            close(ua->wakeFd);
        ua->transport->Close();
        return kUaErrTransport;
    }
    // The library's own trace has no sink in this program: keep it off stdout.
    // Once, before any UA thread parses (the levels are process-wide).
    static std::once_flag traceOff;
    std::call_once(traceOff, [] {
        osip_trace_initialize_func(OSIP_FATAL, &NoTrace);
        for (int level = 0; level < END_TRACE_LEVEL; ++level)
            osip_trace_disable_level(static_cast<osip_trace_level_t>(level));
    });
    osip_set_application_context(ua->osip, ua.get());
    UaInstallCallbacks(ua.get());
    ua->nextKeepAliveMs = UaSteadyMs() + options.keepAliveMs;
    SipUa* raw = ua.get();
    if (options.ownThread)
        ua->thread = std::jthread([raw](std::stop_token st) { Loop(raw, st); });
    *out = ua.release();
    return kUaOk;
}

void UaDestroy(SipUa* ua)
{
    if (!ua)
        return;
    ua->thread.request_stop();
    UaWake(ua);
    if (ua->thread.joinable())
        ua->thread.join();
    // The thread is gone: free what the state machines still hold (the
    // transactions set aside first: they are in none of the lists).
    Tidy(ua);
    for (osip_list_t* list : {&ua->osip->osip_ict_transactions, &ua->osip->osip_ist_transactions,
                              &ua->osip->osip_nict_transactions, &ua->osip->osip_nist_transactions}) {
        while (osip_list_size(list) > 0) {
            auto* tr = static_cast<osip_transaction_t*>(osip_list_get(list, 0));
            osip_transaction_free(tr);
        }
    }
    ua->killed.clear();
    osip_release(ua->osip);
    ua->transport->Close();
    close(ua->wakeFd);
    delete ua;
}

int UaLocalPort(SipUa* ua)
{
    std::lock_guard<std::mutex> g(ua->lock);
    return ua->transport->LocalPort();
}

void UaWake(SipUa* ua)
{
    WriteWake(ua);
}

namespace {

// The owner's thread stands in for the UA's for the length of the call.
template <typename F>
void OnCallersThread(SipUa* ua, F work)
{
    bool notify;
    {
        std::lock_guard<std::mutex> g(ua->lock);
        ua->threadId.store(std::this_thread::get_id());
        work();
        Turn(ua, true, false, -1, false);
        notify = ua->notifyPending;
        ua->notifyPending = false;
        ua->wakePending = false;
        ua->threadId.store(std::thread::id{});
    }
    if (notify)
        ua->eventCv.notify_all();
}

} // namespace

void UaRunTurn(SipUa* ua)
{
    if (ua && !ua->options.ownThread)
        OnCallersThread(ua, [] {});
}

int UaInjectMessage(SipUa* ua, const std::string& text, const std::string& host, int port)
{
    if (!ua)
        return kUaErrArgument;
    if (!ua->options.ownThread) {
        OnCallersThread(ua, [&] { OnDatagram(ua, text, host, port); });
        return kUaOk;
    }
    std::unique_lock<std::mutex> g(ua->lock);
    auto done = std::make_shared<bool>(false);
    UaPost(ua, [ua, text, host, port, done] {
        UaIntake(ua, text, host, port);
        *done = true;
        ua->commandCv.notify_all();
    });
    ua->wakePending = false;
    WriteWake(ua);
    if (!ua->commandCv.wait_for(g, std::chrono::seconds(2), [done] { return *done; }))
        return kUaErrState;
    return kUaOk;
}

int UaAddCredentials(SipUa* ua, const UaCredentials& credentials)
{
    // Username and realm are written between quotes in the Authorization header.
    auto quotable = [](const std::string& s) { return UaSafeText(s) && s.find_first_of("\"\\") == std::string::npos; };
    if (credentials.username.empty() || !quotable(credentials.username) || !quotable(credentials.realm))
        return kUaErrArgument;
    std::lock_guard<std::mutex> g(ua->lock);
    for (auto& c : ua->credentials) {
        if (c.username == credentials.username && c.realm == credentials.realm) {
            c = credentials;
            return kUaOk;
        }
    }
    ua->credentials.push_back(credentials);
    return kUaOk;
}

void UaClearCredentials(SipUa* ua)
{
    std::lock_guard<std::mutex> g(ua->lock);
    ua->credentials.clear();
}

bool UaEventWait(SipUa* ua, int timeoutMs, UaEvent* out)
{
    std::unique_lock<std::mutex> g(ua->eventsLock);
    // No wait asked: a look at the queue, without a timed sleep in the kernel.
    if (timeoutMs <= 0 ? ua->events.empty()
                       : !ua->eventCv.wait_for(g, std::chrono::milliseconds(timeoutMs),
                                               [ua] { return !ua->events.empty(); }))
        return false;
    *out = std::move(ua->events.front());
    ua->events.pop_front();
    return true;
}

bool UaEventReady(SipUa* ua, int timeoutMs)
{
    std::unique_lock<std::mutex> g(ua->eventsLock);
    auto ready = [ua] { return !ua->events.empty() || ua->ownerWoken; };
    if (timeoutMs < 0)
        ua->eventCv.wait(g, ready);
    else
        ua->eventCv.wait_for(g, std::chrono::milliseconds(timeoutMs), ready);
    ua->ownerWoken = false;
    return !ua->events.empty();
}

void UaEventWake(SipUa* ua)
{
    {
        std::lock_guard<std::mutex> g(ua->eventsLock);
        ua->ownerWoken = true;
    }
    ua->eventCv.notify_all();
}

// ---- getters ----

std::string UaEventHeader(const UaEvent& event, const char* name, int pos)
{
    if (!event.message || !name)
        return {};
    return UaHeaderValue(event.message.get(), name, pos);
}

namespace {
template <typename T, typename F>
std::string ToText(T* header, F toStr)
{
    if (!header)
        return {};
    char* s = nullptr;
    if (toStr(header, &s) != 0 || !s)
        return {};
    std::string out = s;
    osip_free(s);
    return out;
}
} // namespace

std::string UaEventFrom(const UaEvent& event)
{
    return event.message ? ToText(event.message->from, osip_from_to_str) : std::string();
}

std::string UaEventTo(const UaEvent& event)
{
    return event.message ? ToText(event.message->to, osip_to_to_str) : std::string();
}

std::string UaEventContact(const UaEvent& event)
{
    if (!event.message)
        return {};
    osip_contact_t* c = nullptr;
    if (osip_message_get_contact(event.message.get(), 0, &c) < 0 || !c || !c->url)
        return {};
    return ToText(c->url, osip_uri_to_str);
}

std::string UaEventCallId(const UaEvent& event)
{
    return event.message ? ToText(event.message->call_id, osip_call_id_to_str) : std::string();
}

std::string UaEventUserAgent(const UaEvent& event)
{
    return UaEventHeader(event, "user-agent");
}

int UaEventExpires(const UaEvent& event)
{
    if (event.rid >= 0 && event.expires >= 0)
        return event.expires;
    std::string v = UaEventHeader(event, "expires");
    if (v.empty())
        return -1;
    return std::atoi(v.c_str());
}

bool UaEventViaReceived(const UaEvent& event, std::string* host, int* port)
{
    if (!event.message)
        return false;
    osip_via_t* via = nullptr;
    if (osip_message_get_via(event.message.get(), 0, &via) < 0 || !via)
        return false;
    osip_generic_param_t* received = nullptr;
    osip_generic_param_t* rport = nullptr;
    osip_via_param_get_byname(via, const_cast<char*>("received"), &received);
    osip_via_param_get_byname(via, const_cast<char*>("rport"), &rport);
    bool haveReceived = received && received->gvalue;
    bool haveRport = rport && rport->gvalue;
    if (!haveReceived && !haveRport)
        return false;
    if (host)
        *host = haveReceived ? received->gvalue : (via->host ? via->host : "");
    if (port)
        *port = haveRport ? std::atoi(rport->gvalue) : (via->port ? std::atoi(via->port) : 5060);
    return true;
}

std::string UaEventRealm(const UaEvent& event)
{
    for (const char* name : {"www-authenticate", "proxy-authenticate"}) {
        UaChallenge c;
        if (UaParseChallenge(UaEventHeader(event, name), &c))
            return c.realm;
    }
    return {};
}

std::string UaEventText(const UaEvent& event)
{
    if (!event.message)
        return {};
    char* s = nullptr;
    size_t len = 0;
    if (osip_message_to_str(event.message.get(), &s, &len) != 0 || !s)
        return {};
    std::string out(s, len);
    osip_free(s);
    return out;
}
