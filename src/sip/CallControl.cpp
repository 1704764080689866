// Call-control core: start-up, iteration, registration, authentication, shutdown.
//
// Registration (one proxy configuration):
//   NONE(10) -> IN_PROGRESS(13)  [Iterate: committed, REGISTER sent]
//   NONE(10) -> FAILED(12)       [Iterate: REGISTER could not be sent]
//   IN_PROGRESS/FAILED -> REGISTERED(11) [RegisterSuccess, expires > 0]
//   IN_PROGRESS -> FAILED(12)    [RegisterFailure; auth failure after the retries]
//   any -> removed               [SetupRegistration (replaced), UnregisterAll (sign-out)]
// A removed registration changes nothing any more: its answers are ignored,
// and it is freed 5 s later. The sign-out ends each in the UA: a REGISTER the
// server refused holds no binding and is forgotten there at once (its retry
// and, with the last ended registration, the account's credentials go with
// it); any other gets its un-REGISTER.
// A failure while REGISTERED raises no text: the UA's next refresh tries again.
#include "src/sip/CallControl_internal.h"

#include "src/sip/CallControlTransport.h"
#include "src/sip/SipCodecs.h"
#include "src/sip/SipUdpTransport.h"

#include "src/sip/ua/SipLog.h"

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <netinet/in.h>
#include <random>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

struct EngineCodecs : CodecSupport {
    PhoneMediaEngine* engine;
    explicit EngineCodecs(PhoneMediaEngine* e) : engine(e) {}
    bool IsCodecSupported(const std::string& name) const override { return engine && engine->IsCodecSupported(name); }
};

// The local address of the route towards host (no datagram is sent); "" when there is none.
std::string LocalAddressTowards(const std::string& host)
{
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(5060);
    if (inet_pton(AF_INET, host.c_str(), &to.sin_addr) != 1)
        return {};
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return {};
    std::string out;
    sockaddr_in local{};
    socklen_t len = sizeof local;
    if (connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&local), &len) == 0) {
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &local.sin_addr, text, sizeof text);
        out = text;
        sip_log("Local interface to reach %s is %s.\n", host.c_str(), text);
    } else {
        sip_log("Error in connect: no route to %s\n", host.c_str());
    }
    close(fd);
    return out;
}

std::string UnquoteRealm(const std::string& realm)
{
    if (realm.size() >= 2 && realm.front() == '"' && realm.back() == '"')
        return realm.substr(1, realm.size() - 2);
    return realm;
}

} // namespace

CallCore::CallCore(PhoneMediaEngine* engine, CallCoreListener* listener, CallCoreConfig config)
    : m_engine(engine), m_listener(listener), m_config(std::move(config))
{
}

CallCore::~CallCore()
{
    Uninit();
}

int64_t CallCore::Now() const
{
    if (m_config.clockMs)
        return m_config.clockMs();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void CallCore::Status(const std::string& text, int code)
{
    if (m_listener)
        m_listener->DisplayStatus(text, code);
}

int CallCore::Init(const SipClientInfo& client)
{
    std::lock_guard<std::recursive_mutex> g(m_mutex);
    sip_log("linphone_core_init is beginning!!\n");
    m_globalState = 1;
    for (const SdpPayload& p : SipPayloadProfile())
        sip_log("assigning %s/%i payload type number %i\n", p.name.c_str(), p.clockRate, p.number);
    m_audioCodecs = SipBuildCodecList(false, EngineCodecs(m_engine));
    for (const SdpPayload& p : m_audioCodecs)
        sip_log("Adding new codec %s/%i with fmtp %s\n", p.name.c_str(), p.clockRate, p.fmtp.c_str());

    m_localIp = m_config.localIp;
    m_changes = std::make_unique<SipMessageChanges>();
    m_changes->sip_set_brand(client.brandId.c_str());
    int port = m_config.sipPort;
    if (port < 0) {
        std::random_device rd;
        port = SipUdpTransport::RandomPort(rd());
    }
    sip_log("udp port = %i\n", port);
    auto udp = std::make_unique<SipUdpTransport>(m_config.framed);
    udp->SetLoopbackOnly(m_config.loopbackOnly);
    auto transport = std::make_unique<ServerBoundTransport>(std::move(udp));
    m_transport = transport.get();
    UaOptions options;
    options.port = port;
    options.localHost = m_config.localIp;
    options.keepAliveMs = 20000;
    options.userAgent = SipUserAgentText(client);
    options.autoAuthLimit = 0;  // challenges come to AuthRequested, which counts them
    options.clockMs = m_config.clockMs;
    options.retryAfterFailureMs = m_config.registerRetryMs > 0 ? m_config.registerRetryMs : 1200 * 1000;
    options.hooks = m_changes.get();
    if (UaCreate(std::move(transport), options, &m_ua) != kUaOk) {
        sip_log("Could not start %s transport on port %i, maybe this port is already used.\n", "udp", port);
        m_ua = nullptr;
        m_transport = nullptr;
        m_globalState = 0;
        return -1;
    }
    m_sal = std::make_unique<SipSignalling>(m_ua, this);
    sip_log("config_read is OK!!\n");
    Status("Ready", 200);
    m_globalState = 2;
    sip_log("Network state is now [%s]\n", "UP");
    sip_log("linphone_core_init is OK!!\n");
    return 0;
}

int CallCore::SipPort() const
{
    std::lock_guard<std::recursive_mutex> g(m_mutex);
    return m_ua ? UaLocalPort(m_ua) : 0;
}

std::string CallCore::LocalIp() const
{
    std::lock_guard<std::recursive_mutex> g(m_mutex);
    return m_localIp;
}

int CallCore::GlobalState() const
{
    std::lock_guard<std::recursive_mutex> g(m_mutex);
    return m_globalState;
}

std::string CallCore::ContactFor(const std::string& user) const
{
    std::string ip = m_localIp.empty() ? "127.0.0.1" : m_localIp;
    return "sip:" + user + "@" + ip + ":" + std::to_string(m_ua ? UaLocalPort(m_ua) : 0);
}

void CallCore::Iterate()
{
    std::lock_guard<std::recursive_mutex> g(m_mutex);
    if (!m_sal)
        return;
    m_sal->ProcessEvents();
    for (auto& proxy : m_proxies) {
        if (proxy->commit) {
            proxy->commit = false;
            if (proxy->sendRegister)
                SendRegistration(proxy.get());
        }
    }
    int64_t now = Now();
    for (auto it = m_removed.begin(); it != m_removed.end();) {
        if (now - (*it)->removedAtMs > 5000) {
            sip_log("clearing proxy config for [%s]\n", (*it)->server.c_str());
            if ((*it)->op)
                m_sal->ReleaseOp((*it)->op);
            it = m_removed.erase(it);
        } else {
            ++it;
        }
    }
    ForgetAccountWhenDone();
}

void CallCore::ForgetAccountWhenDone()
{
    // Signed out, and the last un-REGISTER that may have needed them for a
    // challenge has had its time: nothing holds the account's credentials.
    if (!m_proxies.empty() || !m_removed.empty() || m_registeredUid.empty())
        return;
    m_auth.clear();
    m_sal->ForgetCredentials();
    m_registeredUid.clear();
    sip_log("account credentials forgotten\n");
}

int CallCore::NextStepMs() const
{
    std::lock_guard<std::recursive_mutex> g(m_mutex);
    if (m_removed.empty())
        return -1;
    int64_t now = Now();
    int64_t next = INT64_MAX;
    for (const auto& r : m_removed)
        next = std::min(next, r->removedAtMs + 5001 - now);
    return int(std::clamp<int64_t>(next, 0, 5001));
}

void CallCore::WaitForWork(int maxMs)
{
    // m_ua is set before the idle loop starts and cleared after it ends.
    if (m_ua) {
        UaEventReady(m_ua, maxMs);
        return;
    }
    std::unique_lock<std::mutex> l(m_idleLock);
    auto woken = [this] { return m_idleWoken; };
    if (maxMs < 0)
        m_idleCv.wait(l, woken);
    else
        m_idleCv.wait_for(l, std::chrono::milliseconds(maxMs), woken);
    m_idleWoken = false;
}

void CallCore::WakeIdle()
{
    if (m_ua)
        UaEventWake(m_ua);
    {
        std::lock_guard<std::mutex> l(m_idleLock);
        m_idleWoken = true;
    }
    m_idleCv.notify_all();
}

void CallCore::SendRegistration(ProxyConfig* proxy)
{
    if (!proxy->op) {
        proxy->op = m_sal->NewOp();
        proxy->op->user = proxy;
    }
    proxy->op->contact = ContactFor(m_uid);
    if (m_sal->Register(proxy->op, proxy->server, proxy->identity, proxy->expires) == kUaOk) {
        proxy->state = kProxyInProgress;
        sip_log("Registration in progress\n");
    } else {
        proxy->state = kProxyFailed;
        sip_log("Registration failed\n");
    }
}

int CallCore::SetupRegistration(const std::string& proxyText, const std::string& identity, const std::string& uid,
                                const std::string& password, const std::string& host, bool sendRegister)
{
    std::lock_guard<std::recursive_mutex> g(m_mutex);
    if (proxyText.empty() || identity.empty() || !m_sal)
        return -1;
    m_uid = uid;
    if (m_config.localIp.empty()) {
        // Contact and SDP carry the address through which the server is reached.
        std::string ip = LocalAddressTowards(host);
        if (!ip.empty())
            m_localIp = ip;
    }
    if (m_transport) {
        std::string hostPort = proxyText.compare(0, 4, "sip:") == 0 ? proxyText.substr(4) : proxyText;
        size_t colon = hostPort.rfind(':');
        int port = colon == std::string::npos ? 5060 : std::atoi(hostPort.c_str() + colon + 1);
        m_transport->SetServer(host, port > 0 ? port : 5060);
    }
    if (!uid.empty() && uid != m_registeredUid) {
        // Another account: the phone holds one account's credentials, and
        // the UA answers a challenge with the first of its realm, which would
        // be the account signed out before.
        m_auth.clear();
        m_sal->ForgetCredentials();
        m_registeredUid = uid;
    }
    if (!password.empty()) {
        std::string realm = "\"" + host + "\"";
        for (auto it = m_auth.begin(); it != m_auth.end();) {
            if ((*it)->username == uid && (*it)->realm == realm)
                it = m_auth.erase(it);
            else
                ++it;
        }
        auto info = std::make_unique<AuthInfo>();
        info->username = uid;
        info->userId = uid + "@" + host;
        info->password = password;
        info->realm = realm;
        m_auth.push_back(std::move(info));
    }
    for (auto& old : m_proxies) {
        if (old->state == kProxyRegistered && old->op)
            m_sal->Unregister(old->op);
        old->removedAtMs = Now();
        m_removed.push_back(std::move(old));
    }
    m_proxies.clear();
    auto proxy = std::make_unique<ProxyConfig>();
    proxy->identity = identity;
    proxy->server = proxyText.compare(0, 4, "sip:") == 0 ? proxyText : "sip:" + proxyText;
    proxy->sendRegister = sendRegister;
    proxy->commit = true;
    m_default = proxy.get();
    m_proxies.push_back(std::move(proxy));
    // The idle loop sends it, and clears the replaced ones when their time comes.
    WakeIdle();
    return 0;
}

int CallCore::UnregisterAll()
{
    std::lock_guard<std::recursive_mutex> g(m_mutex);
    if (!m_sal)
        return 0;
    m_globalState = 3;
    // Every registration of the account ends here, refused ones included;
    // what the phone does next follows only the next account's.
    int64_t now = Now();
    for (auto& proxy : m_proxies) {
        proxy->commit = false;  // a REGISTER not yet sent is not sent any more
        if (proxy->op) {
            // A server that answered with a refusal holds no binding to clear; one
            // that never answered may have taken the REGISTER. The UA clears one
            // whose REGISTER is out as well (the retry after a refusal).
            const bool refused = proxy->state == kProxyFailed && proxy->errorReason != 1;
            const bool bound = proxy->sendRegister && proxy->state != kProxyNone &&
                               proxy->state != kProxyCleared && !refused;
            m_sal->EndRegistration(proxy->op, bound);
        }
        proxy->removedAtMs = now;
        m_removed.push_back(std::move(proxy));
    }
    m_proxies.clear();
    m_default = nullptr;
    // Reported at once: the server's answer may never come, and when it does
    // it belongs to an ended registration.
    Status("Unregistration on done.", 200);
    // The idle loop frees the ended registrations when their time comes.
    WakeIdle();
    return 0;
}

ProxyConfig* CallCore::ProxyOf(SipOp* op)
{
    return op ? static_cast<ProxyConfig*>(op->user) : nullptr;
}

bool CallCore::HasRegisteredAccount() const
{
    for (const auto& proxy : m_proxies)
        if (proxy->state == kProxyRegistered)
            return true;
    return false;
}

void CallCore::RegisterSuccess(SipOp* op, bool registered)
{
    ProxyConfig* proxy = ProxyOf(op);
    if (!proxy) {
        sip_log("Registration success for unknown proxy config.\n");
        return;
    }
    for (auto& r : m_removed) {
        if (r.get() == proxy) {
            sip_log("Registration success for removed proxy config, ignored\n");
            return;
        }
    }
    for (auto& info : m_auth)
        info->uses = 0;
    if (registered) {
        proxy->errorReason = 0;
        proxy->state = kProxyRegistered;
        sip_log("Registration sucessful\n");
        Status("Registration on " + proxy->server + " successful.", 200);
    } else {
        proxy->state = kProxyCleared;
        sip_log("Unregistration done\n");
        Status("Unregistration on " + proxy->server + " done.", 200);
    }
}

void CallCore::RegisterFailure(SipOp* op, SipErrorKind kind, int reason, const std::string& text, int status)
{
    ProxyConfig* proxy = ProxyOf(op);
    if (!proxy) {
        sip_log("Registration failed for unknown proxy config.\n");
        return;
    }
    for (auto& r : m_removed) {
        if (r.get() == proxy) {
            sip_log("Registration failed for removed proxy config, ignored\n");
            return;
        }
    }
    if (kind == SipErrorKind::NoResponse)
        proxy->errorReason = 1;
    else if (reason == kSipReasonForbidden)
        proxy->errorReason = 2;
    if (proxy->state == kProxyRegistered)
        return;
    // The state is set before the text goes out: the UI may sign out at
    // once on it, and a sign-out looks at the state.
    proxy->state = kProxyFailed;
    std::string why = text.empty() ? "no response timeout" : text;
    Status("Registration on " + proxy->server + " failed: " + why, status);
}

void CallCore::AuthRequested(SipOp* op, const std::string& realm, const std::string& username)
{
    sip_log("auth_requested() for realm=%s, username=%s\n", realm.c_str(), username.c_str());
    // Credentials are the server's own: a challenge for any other realm is an
    // authentication failure, never answered with the account's password.
    AuthInfo* info = nullptr;
    for (auto& a : m_auth)
        if (a->username == username && UnquoteRealm(a->realm) == realm)
            info = a.get();
    int64_t now = Now();
    if (info && !info->works && info->uses > 2 && now - info->lastUseMs > 30000)
        info->uses = 0;
    // Counted per request too: a server that keeps challenging credentials it
    // once accepted would otherwise be answered for ever. The count is the
    // operation's own, so it goes with the call or registration it belongs to.
    bool exhausted = !info || (!info->works && info->uses > 2) || op->authAnswers >= kAuthRetriesPerRequest;
    if (exhausted) {
        op->authAnswers = 0;
        if (op->kind == SipOp::Kind::Register) {
            RegisterFailure(op, SipErrorKind::Failure, kSipReasonForbidden, "Authentication failure", 403);
        } else if (op->kind == SipOp::Kind::Call && CallOf(op)) {
            op->failureReported = true;
            CallFailure(op, SipErrorKind::Failure, kSipReasonForbidden, "Authentication failure", 403);
            m_sal->CallTerminate(op);
        } else {
            sip_log("Auth failure not handled\n");
        }
        return;
    }
    sip_log("auth_requested(): authenticating realm=%s, username=%s\n", realm.c_str(), username.c_str());
    UaCredentials c;
    c.username = info->username;
    c.userId = info->userId;
    c.password = info->password;
    c.realm = realm;
    ++op->authAnswers;
    info->uses++;
    info->lastUseMs = now;
    m_sal->Authenticate(op, c);
}

void CallCore::AuthSuccess(SipOp* op, const std::string& realm, const std::string& username)
{
    op->authAnswers = 0;
    for (auto& a : m_auth) {
        if (a->username == username && !a->works) {
            a->works = true;
            a->uses = 0;
            sip_log("%s/%s authentication works.\n", realm.c_str(), username.c_str());
        }
    }
}

void CallCore::DtmfReceived(SipOp*, char) {}
void CallCore::TextReceived(const std::string&, const std::string&) {}
void CallCore::PingReply(int, int) {}

void CallCore::Uninit()
{
    std::unique_lock<std::recursive_mutex> g(m_mutex);
    if (!m_sal) {
        if (m_ua) {
            UaDestroy(m_ua);
            m_ua = nullptr;
        }
        return;
    }
    // Bounded: a call whose far end never answers the BYE is dropped after ~1 s.
    TerminateAll();
    for (int i = 0; i < 100 && !m_calls.empty(); ++i) {
        Iterate();
        g.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        g.lock();
    }
    m_globalState = 3;
    for (auto& proxy : m_proxies) {
        if (proxy->sendRegister && proxy->op && proxy->state != kProxyNone && proxy->state != kProxyCleared)
            m_sal->Unregister(proxy->op);
    }
    for (int i = 0; i < 20; ++i) {
        m_sal->ProcessEvents();
        g.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        g.lock();
    }
    m_current = nullptr;
    m_default = nullptr;
    m_calls.clear();
    m_ended.clear();
    m_proxies.clear();
    m_removed.clear();
    m_auth.clear();
    m_registeredUid.clear();
    // The UA's thread stops first so that no event refers to a freed operation.
    UaDestroy(m_ua);
    m_ua = nullptr;
    m_transport = nullptr;
    m_sal.reset();
    m_changes.reset();
    m_globalState = 0;
}
