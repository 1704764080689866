// The call-control core: one object that holds the SIP settings, the account's
// registration (proxy configuration) and credentials, the codec lists, the
// list of calls (at most one) and reports what happens as status texts with a
// code. It sits on the signalling layer (SipSignalling) and drives the media
// engine through PhoneMediaEngine.
//
// Threads: Iterate runs on the phone API's idlecall thread; PlaceCall,
// TerminateAll, SetupRegistration, UnregisterAll and Uninit come from the
// caller's thread. Every entry takes the core's call mutex first, then the
// signalling layer's lock (the handlers run under both). Status texts and call
// states leave through CallCoreListener while the call mutex is held: the
// listener must only queue them.
#pragma once

#include "src/sip/PhoneMediaEngine.h"
#include "src/sip/SipMessageChanges.h"
#include "src/sip/SipSignalling.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class SipMessageChanges;
class ServerBoundTransport;

struct CallCoreConfig {
    std::string localIp;     // address put in Contact and SDP; "" : the local address of the route to the server
    int sipPort = -1;        // SIP UDP port; -1: 1024 + (random & 0xdff)
    bool framed = true;      // the operator's datagram framing (false: plain SIP)
    bool loopbackOnly = false;  // bind the SIP socket to 127.0.0.1 only (tests)
    int audioPortBase = 15004;  // first RTP port; calls take every second port up to base + 98
    int64_t registerRetryMs = 1200 * 1000;  // ms from a REGISTER that did not succeed to its retry (> 0)
    std::function<int64_t()> clockMs;  // monotonic ms; empty: steady clock
};

class CallCoreListener {
public:
    virtual ~CallCoreListener() = default;
    virtual void DisplayStatus(const std::string& text, int code) = 0;
    virtual void CallStateChanged(int state, const std::string& message) = 0;
};

struct PhoneCall;
struct ProxyConfig;
struct AuthInfo;

class CallCore : public SignallingHandlers {
public:
    // engine and listener: not owned, outlive the core.
    CallCore(PhoneMediaEngine* engine, CallCoreListener* listener, CallCoreConfig config);
    ~CallCore() override;

    // Start-up: payload profile and codec lists, the SIP transport and UA, "Ready".
    // 0, or -1 when the SIP transport could not start (the core then does nothing).
    int Init(const SipClientInfo& client);
    // One step: pending SIP events, committed registrations, removed proxies.
    void Iterate();
    // The idle loop's sleep between steps: returns when there may be work (an
    // event of the SIP stack, a registration to send, WakeIdle) or after
    // maxMs (-1: no limit). Takes no lock of the core.
    void WaitForWork(int maxMs);
    // Ms until the next step that is due by time (a removed registration to
    // clear); -1 when none is.
    int NextStepMs() const;
    // Ends the idle loop's sleep (any thread; a wake before the sleep is kept).
    void WakeIdle();
    // Ends every call, unregisters, lets the unREGISTERs go out, frees everything.
    void Uninit();

    // Replaces the registration: identity "\"name\"<sip:uid@server>", proxy "sip:server".
    int SetupRegistration(const std::string& proxy, const std::string& identity, const std::string& uid,
                          const std::string& password, const std::string& host, bool sendRegister);
    // The sign-out: ends every registration, refused ones included; "Unregistration on done." at once.
    int UnregisterAll();
    // Places a call to a number or SIP address; 0 even when no call could be placed.
    int PlaceCall(const std::string& target);
    // Ends every call of the list (BYE, CANCEL or decline as the dialog allows).
    int TerminateAll();

    // Tests and the phone API.
    int SipPort() const;
    std::string LocalIp() const;
    int CurrentCallState() const;  // state of the current call, -1 when none
    int GlobalState() const;

private:
    // SignallingHandlers
    void CallReceived(SipOp* op) override;
    void CallRinging(SipOp* op) override;
    void CallAccepted(SipOp* op) override;
    void CallAck(SipOp* op) override;
    void CallUpdating(SipOp* op) override;
    void CallTerminated(SipOp* op, const std::string& from, int status) override;
    void CallFailure(SipOp* op, SipErrorKind kind, int reason, const std::string& text, int status) override;
    void CallReleased(SipOp* op) override;
    void AuthRequested(SipOp* op, const std::string& realm, const std::string& username) override;
    void AuthSuccess(SipOp* op, const std::string& realm, const std::string& username) override;
    void RegisterSuccess(SipOp* op, bool registered) override;
    void RegisterFailure(SipOp* op, SipErrorKind kind, int reason, const std::string& text, int status) override;
    void DtmfReceived(SipOp* op, char digit) override;
    void ReferReceived(SipOp* op, const std::string& referTo) override;
    void TextReceived(const std::string& from, const std::string& text) override;
    void PingReply(int tid, int status) override;

    void Status(const std::string& text, int code);
    void SetState(PhoneCall* call, int state, const std::string& message);
    PhoneCall* CallOf(SipOp* op);
    ProxyConfig* ProxyOf(SipOp* op);
    // True while an account's registration stands.
    bool HasRegisteredAccount() const;
    // Forgets the account's credentials once no registration is left, ended
    // ones included (signed out, the last un-REGISTER's time over).
    void ForgetAccountWhenDone();
    int AllocateAudioPort();
    void StartMedia(PhoneCall* call);
    void StopMedia(PhoneCall* call);
    void RemoveFromList(PhoneCall* call);
    void TerminateCall(PhoneCall* call);
    void AbortCall(PhoneCall* call, const std::string& reason);
    void SendRegistration(ProxyConfig* proxy);
    std::string ResolveTarget(const std::string& text);
    std::string ContactFor(const std::string& user) const;
    int64_t Now() const;

    mutable std::recursive_mutex m_mutex;  // the call mutex: call list, call states, proxies
    // The idle loop's sleep while the UA is missing (its transport would not start).
    std::mutex m_idleLock;
    std::condition_variable m_idleCv;
    bool m_idleWoken = false;  // with m_idleLock
    PhoneMediaEngine* m_engine;
    CallCoreListener* m_listener;
    CallCoreConfig m_config;
    std::string m_localIp;  // address in Contact and SDP
    int m_globalState = 0;  // 0 off, 1 starting up, 2 ready, 3 shutting down
    std::unique_ptr<SipMessageChanges> m_changes;
    SipUa* m_ua = nullptr;
    ServerBoundTransport* m_transport = nullptr;  // owned by the UA
    std::unique_ptr<SipSignalling> m_sal;
    std::vector<SdpPayload> m_audioCodecs;
    std::list<std::unique_ptr<PhoneCall>> m_calls;    // the call list (at most one)
    std::list<std::unique_ptr<PhoneCall>> m_ended;    // ended calls waiting for the UA's release
    PhoneCall* m_current = nullptr;
    std::list<std::unique_ptr<ProxyConfig>> m_proxies;
    std::list<std::unique_ptr<ProxyConfig>> m_removed;
    ProxyConfig* m_default = nullptr;
    std::vector<std::unique_ptr<AuthInfo>> m_auth;
    std::string m_uid;  // user of the account's identity
    std::string m_registeredUid;  // the account whose credentials m_auth and the UA hold
};
