// The signalling layer between call control and the SIP user agent: one
// operation per registration, call or other transaction; the event pump that
// turns the UA's events into calls of call control's handlers; SDP offer and
// answer; the failure mapping of the operator's answers.
//
// Thread use: ProcessEvents runs on call control's iteration thread; the other
// operations may come from any thread. One recursive lock (Lock/Unlock, taken
// by every function here) serialises them; handlers run under it and may call
// back into the layer. Lock order: call control's call mutex, then this lock.
#pragma once

#include "src/sip/SipCodecs.h"
#include "src/sip/SipFailure.h"
#include "src/sip/SipSdp.h"
#include "src/sip/ua/SipUa.h"

#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>

struct SipOp {
    enum class Kind { None, Register, Call };
    Kind kind = Kind::None;
    std::string from, to, route, contact;  // texts; contact: where the far end saw us, or its own
    std::string authRealm, authUser;       // of a challenge waiting for credentials
    int rid = -1, cid = -1;                // the UA's registration and call ids
    MediaDescription local;                // our offer or the base of our answer
    MediaDescription remote;               // the far end's last description
    MediaDescription result;               // negotiated
    bool haveRemote = false, haveResult = false;
    std::string sdpSent;                   // SDP text sent last
    bool offerer = false;                  // this side made the offer
    bool terminated = false;               // ended: no further UA calls
    bool failureReported = false;
    bool autoAnswerAsked = false;          // "answer-after=" in the INVITE's Call-Info
    bool authPending = false;
    int authAnswers = 0;                   // credentialed answers to the challenges of its current request
    bool answerInAck = false;              // our 200 to an offerless re-INVITE offered: the answer comes in the ACK
    std::string remoteUserAgent;
    std::string replaces, referredBy;
    int expires = 0;                       // s: registration period asked
    void* user = nullptr;                  // call control's record
};

enum class SipDeclineReason { Busy, TemporarilyUnavailable, DoNotDisturb, Media, Redirect };

// Call control's handlers, in the order of its table. Every default logs
// "Unimplemented SAL callback" and does nothing.
class SignallingHandlers {
public:
    virtual ~SignallingHandlers() = default;
    virtual void CallReceived(SipOp* op);
    virtual void CallRinging(SipOp* op);
    virtual void CallAccepted(SipOp* op);
    virtual void CallAck(SipOp* op);
    virtual void CallUpdating(SipOp* op);
    virtual void CallTerminated(SipOp* op, const std::string& from, int status);
    virtual void CallFailure(SipOp* op, SipErrorKind kind, int reason, const std::string& text, int status);
    virtual void CallReleased(SipOp* op);
    virtual void AuthRequested(SipOp* op, const std::string& realm, const std::string& username);
    virtual void AuthSuccess(SipOp* op, const std::string& realm, const std::string& username);
    virtual void RegisterSuccess(SipOp* op, bool registered);
    virtual void RegisterFailure(SipOp* op, SipErrorKind kind, int reason, const std::string& text, int status);
    virtual void DtmfReceived(SipOp* op, char digit);
    virtual void ReferReceived(SipOp* op, const std::string& referTo);
    virtual void TextReceived(const std::string& from, const std::string& text);
    virtual void PingReply(int tid, int status);
};

class SipSignalling {
public:
    // ua: not owned, outlives the layer. handlers: not owned.
    SipSignalling(SipUa* ua, SignallingHandlers* handlers);
    ~SipSignalling();

    void Lock() { m_lock.lock(); }
    void Unlock() { m_lock.unlock(); }

    // A new operation, the layer's until ReleaseOp. The layer makes one itself for
    // each incoming call (CallReceived); call control releases it after CallReleased.
    SipOp* NewOp();
    // Frees the operation ("Cleaning cid %i"); its pointer is invalid afterwards.
    void ReleaseOp(SipOp* op);

    // REGISTER to proxy ("sip:host[:port]") for identity `from`; 0 or a UaError.
    int Register(SipOp* op, const std::string& proxy, const std::string& from, int expires);
    int Unregister(SipOp* op);
    // Ends the registration of op in the UA (UaRegisterEnd): no refresh or
    // retry follows; an un-REGISTER goes out when bound or when a REGISTER is out.
    int EndRegistration(SipOp* op, bool bound);
    // Answers the pending challenge of op with these credentials.
    int Authenticate(SipOp* op, const UaCredentials& credentials);
    // Forgets every account's credentials (another account registers next).
    void ForgetCredentials();

    // INVITE with op->local as the offer (op->route, op->contact used when set).
    int Call(SipOp* op, const std::string& from, const std::string& to);
    // 183 with the SDP answer (early media), or 180 without SDP.
    int CallNotifyRinging(SipOp* op, bool earlyMedia);
    int CallDecline(SipOp* op, SipDeclineReason reason, const std::string& redirect = "");
    // BYE, CANCEL or a decline, as the dialog's state allows.
    int CallTerminate(SipOp* op);
    // 200 to a re-INVITE: our SDP answer to its offer, or our offer when it
    // came without one (answerInAck; the far end answers in its ACK).
    int CallAcceptUpdate(SipOp* op);

    // One iteration: every pending UA event, handled. Returns the number handled.
    int ProcessEvents();

    // Offer/answer on op: as answerer (remote is an offer) or offerer (remote is the answer).
    void RunOfferAnswer(SipOp* op);

private:
    void Handle(UaEvent& e);
    SipOp* ByCid(int cid);
    SipOp* ByRid(int rid);
    void CallFailureFrom(SipOp* op, const UaEvent& e);
    void ReadRemoteSdp(SipOp* op, const UaEvent& e);
    void UpdateContactFromVia(SipOp* op, const UaEvent& e);
    void AuthSucceeded(SipOp* op);
    void RequestInCall(SipOp* op, const UaEvent& e);
    void RequestOutsideCall(const UaEvent& e);

    std::recursive_mutex m_lock;  // the layer's lock
    SipUa* m_ua;
    SignallingHandlers* m_handlers;
    std::list<std::unique_ptr<SipOp>> m_ops;
    std::map<int, SipOp*> m_byCid, m_byRid;
};
