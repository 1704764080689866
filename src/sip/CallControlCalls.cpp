// Call-control core: one call, outgoing or incoming.
//
// Outgoing: OUTGOING_INIT(2) -> OUTGOING_PROGRESS(3)   [PlaceCall: INVITE sent]
//           3 -> OUTGOING_RINGING(4)                   [CallRinging without SDP]
//           3/4 -> OUTGOING_EARLY_MEDIA(5)             [CallRinging with SDP: media starts]
//           3/4/5 -> CONNECTED(6) -> STREAMS_RUNNING(7) [CallAccepted]
//           2..7 -> ERROR(12)                          [CallFailure; INVITE not sent]
//           -> END(13)                                 [TerminateCall; CallTerminated; 603]
// Re-INVITE from the far end (connected): 7 -> UPDATED_BY_REMOTE(15) -> 7 [CallUpdating];
//           one without SDP gets our offer in the 200 and the stream waits for the
//           answer in the ACK: 7 -> UPDATED(17) -> 7, or ERROR(12) with no
//           usable codec (BYE sent)                    [CallAck]
// Incoming: INCOMING_RECEIVED(1) -> INCOMING_EARLY_MEDIA(16) [CallReceived: 183 with SDP]
//           16 -> END(13)                              [caller cancels; user hangs up]
// Any -> RELEASED(18)                                  [CallReleased: the UA dropped the dialog]
// From 12 or 13 only 18 is accepted; nothing leaves 18.
#include "src/sip/CallControl_internal.h"

#include "src/sip/SipCodecs.h"
#include "src/sip/SipOfferAnswer.h"

#include "src/sip/ua/SipLog.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Whether a UDP port can be bound on ip now (the engine binds it when the media starts).
bool PortFree(const std::string& ip, int port)
{
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    if (ip.empty() || inet_pton(AF_INET, ip.c_str(), &a.sin_addr) != 1)
        a.sin_addr.s_addr = htonl(INADDR_ANY);
    bool ok = bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(fd);
    return ok;
}

// Digits and '+' of a text made only of digits and " -()/+"; the text itself otherwise.
std::string Flatten(const std::string& number)
{
    std::string out;
    for (char c : number) {
        if ((c >= '0' && c <= '9') || c == '+')
            out += c;
        else if (c != ' ' && c != '-' && c != '(' && c != ')' && c != '/')
            return number;
    }
    sip_log("Flattened number is '%s'\n", out.c_str());
    return out;
}

std::string IdentityHostPort(const std::string& identity)
{
    size_t at = identity.find('@');
    if (at == std::string::npos)
        return {};
    size_t end = identity.find_first_of(">;", at + 1);
    return identity.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
}

} // namespace

PhoneCall* CallCore::CallOf(SipOp* op)
{
    return op ? static_cast<PhoneCall*>(op->user) : nullptr;
}

int CallCore::CurrentCallState() const
{
    std::lock_guard<std::recursive_mutex> g(m_mutex);
    return m_calls.empty() ? -1 : m_calls.front()->state;
}

void CallCore::SetState(PhoneCall* call, int state, const std::string& message)
{
    sip_log("moving from state %s to %s\n", CallStateName(call->state), CallStateName(state));
    bool spurious = false;
    if (!CallStateMoveAllowed(call->state, state, &spurious)) {
        if (spurious)
            sip_log("Spurious call state change from %s to %s, ignored.\n", CallStateName(call->state),
                            CallStateName(state));
        return;
    }
    sip_log("Call %p: moving from state %s to %s\n", static_cast<void*>(call), CallStateName(call->state),
                    CallStateName(state));
    if (state != kCallRefered)
        call->state = state;
    if (state == kCallError || state == kCallEnd)
        RemoveFromList(call);
    if (m_listener)
        m_listener->CallStateChanged(state, message);
    if (state == kCallReleased) {
        SipOp* op = call->op;
        call->op = nullptr;
        for (auto it = m_ended.begin(); it != m_ended.end(); ++it) {
            if (it->get() == call) {
                m_ended.erase(it);  // frees call
                break;
            }
        }
        if (op) {
            op->user = nullptr;
            m_sal->ReleaseOp(op);
        }
    }
}

void CallCore::RemoveFromList(PhoneCall* call)
{
    if (!call->inList)
        return;
    for (auto it = m_calls.begin(); it != m_calls.end(); ++it) {
        if (it->get() == call) {
            if (m_current == call) {
                sip_log("Resetting the current call\n");
                m_current = nullptr;
            }
            call->inList = false;
            m_ended.push_back(std::move(*it));
            m_calls.erase(it);
            return;
        }
    }
    sip_log("Could not remove the call from the list !!!\n");
}

int CallCore::AllocateAudioPort()
{
    for (int port = m_config.audioPortBase; port <= m_config.audioPortBase + 98; port += 2) {
        bool used = false;
        for (auto& c : m_calls)
            used = used || c->audioPort == port;
        for (auto& c : m_ended)
            used = used || (c->audioPort == port && c->mediaStarted);
        // The engine binds this very port: one another program holds is skipped.
        if (!used && PortFree(m_localIp, port))
            return port;
    }
    sip_log("Could not find any free port !\n");
    return -1;
}

std::string CallCore::ResolveTarget(const std::string& text)
{
    size_t sip = text.find("sip:");
    if (sip != std::string::npos) {
        std::string rest = text.substr(sip + 4);
        if (!rest.empty() && rest.find_first_not_of("0123456789") == std::string::npos) {
            Status("Looking for telephone number destination...", 0);
            sip_log("Could not spawn the 'host' command.\n");
            Status("Could not resolve this number.", 0);
            return {};
        }
        return text;
    }
    if (text.find('@') != std::string::npos)
        return "sip:" + text;
    if (!m_default)
        return {};
    std::string number = Flatten(text);
    sip_log("No need to add a prefix\n");
    return "sip:" + number + "@" + IdentityHostPort(m_default->identity);
}

int CallCore::PlaceCall(const std::string& text)
{
    std::lock_guard<std::recursive_mutex> g(m_mutex);
    if (!m_sal)
        return 0;
    if (m_calls.size() >= 1) {
        sip_log("Sorry, we have reached the maximum number of simultaneous calls\n");
        return 0;
    }
    std::string to = ResolveTarget(text);
    if (to.empty())
        return 0;
    std::string from = m_default ? m_default->identity : "sip:zuv@unknown-host";
    int port = AllocateAudioPort();
    if (port < 0)
        return 0;
    auto call = std::make_unique<PhoneCall>();
    call->outgoing = true;
    call->audioPort = port;
    call->localIp = m_localIp.empty() ? "127.0.0.1" : m_localIp;
    call->op = m_sal->NewOp();
    call->op->user = call.get();
    call->op->local = SipLocalDescription(call->localIp, port, m_audioCodecs);
    PhoneCall* c = call.get();
    m_calls.push_back(std::move(call));
    m_current = c;
    SetState(c, kCallOutgoingInit, "Starting outgoing call");
    c->op->contact = ContactFor(m_uid);
    sip_log("Contact has been fixed using local ip to %s\n", c->op->contact.c_str());
    if (m_sal->Call(c->op, from, to) != kUaOk) {
        Status("Could not call", 0);
        SetState(c, kCallError, "Call failed");
        return 0;
    }
    Status("Contacting " + to, 0);
    SetState(c, kCallOutgoingProgress, "Outgoing call in progress");
    return 0;
}

void CallCore::StartMedia(PhoneCall* call)
{
    if (!call->outgoing) {
        // An incoming call is never answered here: nothing is sent or played
        // before the user could know who calls.
        return;
    }
    SipOp* op = call->op;
    if (!op || !op->haveResult)
        return;
    const SdpStream* audio = nullptr;
    for (const SdpStream& s : op->result.streams)
        if (s.type == "audio")
            audio = &s;
    if (!audio || audio->port == 0 || audio->direction == SdpDirection::Inactive)
        return;
    int payload = -1;
    std::string fmtp;
    for (const SdpPayload& p : audio->payloads) {
        if (!p.receiveOnly && p.name != "telephone-event") {
            payload = p.number;
            fmtp = p.fmtp;
            break;
        }
    }
    if (payload < 0) {
        sip_log("No audio stream accepted ?\n");
        return;
    }
    MediaStreamInfo info;
    info.payloadType = payload;
    info.remoteIp = SdpStreamAddress(op->result, *audio);
    info.remoteRtpPort = audio->port;
    // Where the far end listens is its own description's: when we answered its offer
    // (a re-INVITE), the negotiated description is our answer, with our address and port.
    if (op->haveRemote) {
        for (const SdpStream& s : op->remote.streams) {
            if (s.type == "audio") {
                if (s.port == 0)
                    return;
                info.remoteIp = SdpStreamAddress(op->remote, s);
                info.remoteRtpPort = s.port;
                for (const SdpPayload& p : s.payloads)
                    if (p.number == payload)
                        fmtp += ";" + p.fmtp;
                break;
            }
        }
    }
    info.localRtpPort = call->audioPort;
    // G.729 without Annex B (either side's "annexb=no"; both offer it so):
    // silence goes out as ordinary frames, never as silence descriptors.
    info.silenceScheme = !SilenceFramesRefused(fmtp);
    if (m_engine) {
        m_engine->SetPlayoutOnStart(1);
        m_engine->StartAudio(info);
    }
    call->mediaStarted = true;
}

void CallCore::StopMedia(PhoneCall* call)
{
    if (!call->mediaStarted)
        return;
    if (m_engine)
        m_engine->StopAudio();
    call->mediaStarted = false;
}

void CallCore::CallRinging(SipOp* op)
{
    PhoneCall* call = CallOf(op);
    if (!call || !call->inList)
        return;
    if (!op->haveResult) {
        sip_log("Remote ringing...\n");
        if (call->state != kCallOutgoingRinging)
            Status("Remote ringing...", 183);
        SetState(call, kCallOutgoingRinging, "Remote ringing");
        return;
    }
    if (call->mediaStarted) {
        sip_log("Early media already started.\n");
        return;
    }
    if (call->state != kCallOutgoingEarlyMedia)
        Status("Early media.", 180);
    SetState(call, kCallOutgoingEarlyMedia, "Early media");
    sip_log("Doing early media...\n");
    StartMedia(call);
}

void CallCore::CallAccepted(SipOp* op)
{
    PhoneCall* call = CallOf(op);
    if (!call || !call->inList)
        return;
    if (call->state == kCallOutgoingProgress || call->state == kCallOutgoingRinging ||
        call->state == kCallOutgoingEarlyMedia)
        SetState(call, kCallConnected, "Connected");
    if (op->haveResult && !SipHasUsableAudio(op->result))
        sip_log("Incompatible SDP offer received in 200Ok, need to abort the call\n");
    SdpDirection dir = SdpDirection::SendRecv;
    if (op->haveResult)
        for (const SdpStream& s : op->result.streams)
            if (s.type == "audio")
                dir = s.direction;
    std::string far = op->to;
    if (dir == SdpDirection::SendOnly || dir == SdpDirection::Inactive) {
        Status("Call with " + far + " is paused.", 0);
        StopMedia(call);
        StartMedia(call);
        SetState(call, kCallPaused, "Call paused");
        return;
    }
    // The "Connected." status tells the engine the call is connected, which arms its
    // one-way-audio and RTP time-out checks; (re)starting the stream puts the engine back
    // to "started". So the stream restarts first and the status follows it.
    if (dir == SdpDirection::RecvOnly) {
        StopMedia(call);
        StartMedia(call);
        Status("Connected. By " + far + " - on hold.", 200);
        SetState(call, kCallPausedByRemote, "Call paused by remote");
        return;
    }
    const int before = call->state;
    // The 183's media goes on with the answer's description.
    StopMedia(call);
    StartMedia(call);
    if (before == kCallStreamsRunning)
        SetState(call, kCallUpdated, "Call updated");
    else if (before == kCallResuming)
        Status("Call resumed.", 0);
    else
        Status("Connected. By " + far + ".", 200);
    m_current = call;
    SetState(call, kCallStreamsRunning, "Streams running");
}

void CallCore::CallAck(SipOp* op)
{
    PhoneCall* call = CallOf(op);
    if (!call || !call->inList || !call->mediaWaitsAck)
        return;
    call->mediaWaitsAck = false;
    if (!op->haveResult || !SipHasUsableAudio(op->result)) {
        sip_log("Incompatible SDP response received in ACK, need to abort the call\n");
        AbortCall(call, "No codec intersection");
        return;
    }
    if (call->state == kCallStreamsRunning)
        SetState(call, kCallUpdated, "Call updated");
    StopMedia(call);
    StartMedia(call);
    // The restarted stream is only "started": tell the engine the call is still connected.
    if (m_engine && call->mediaStarted)
        m_engine->SetState(4);
    SetState(call, kCallStreamsRunning, "Connected (streams running)");
}

void CallCore::CallUpdating(SipOp* op)
{
    PhoneCall* call = CallOf(op);
    if (!call || !call->inList)
        return;
    if (op->answerInAck) {
        // No offer to read: our 200 offers, and the media waits for the answer in the ACK.
        Status("Call is updated by remote.", 0);
        SetState(call, kCallUpdatedByRemote, "Call updated by remote");
        call->mediaWaitsAck = true;
        m_sal->CallAcceptUpdate(op);
        SetState(call, kCallStreamsRunning, "Connected (streams running)");
        return;
    }
    SdpDirection dir = SdpDirection::SendRecv;
    for (const SdpStream& s : op->remote.streams)
        if (s.type == "audio")
            dir = s.direction;
    if (dir == SdpDirection::SendOnly || dir == SdpDirection::Inactive) {
        Status("We are paused by other party.", 0);
        SetState(call, kCallPausedByRemote, "Call paused by remote");
        m_sal->CallAcceptUpdate(op);
        return;
    }
    if (call->state == kCallPausedByRemote) {
        Status("We have been resumed.", 0);
        m_sal->CallAcceptUpdate(op);
        SetState(call, kCallStreamsRunning, "Connected (streams running)");
        return;
    }
    Status("Call is updated by remote.", 0);
    SetState(call, kCallUpdatedByRemote, "Call updated by remote");
    MediaDescription before = op->result;
    m_sal->CallAcceptUpdate(op);
    if (SdpWrite(before) != SdpWrite(op->result)) {
        sip_log("Media descriptions are different, need to restart the streams.\n");
        StopMedia(call);
        StartMedia(call);
        // The restarted stream is only "started": the call is still connected, and the
        // engine's one-way-audio and RTP time-out checks run only when it knows that.
        if (m_engine && call->mediaStarted)
            m_engine->SetState(4);
    } else {
        sip_log("No need to restart streams, SDP is unchanged.\n");
    }
    SetState(call, kCallStreamsRunning, "Connected (streams running)");
}

void CallCore::CallReceived(SipOp* op)
{
    // Nobody is signed in to take it: a late call for an account that has
    // signed out (or whose un-REGISTER was lost) is refused and changes
    // nothing, so the next account's registration finds the phone idle.
    if (!HasRegisteredAccount()) {
        sip_log("Incoming call refused: no account registered\n");
        m_sal->CallDecline(op, SipDeclineReason::TemporarilyUnavailable);
        return;
    }
    bool busy = !m_calls.empty() || (m_engine && m_engine->GetState() == 3);
    if (busy) {
        m_sal->CallDecline(op, SipDeclineReason::Busy);
        return;  // the operation is freed when the UA releases the dialog
    }
    int port = AllocateAudioPort();
    if (port < 0) {
        m_sal->CallDecline(op, SipDeclineReason::Busy);
        return;
    }
    auto call = std::make_unique<PhoneCall>();
    call->outgoing = false;
    call->audioPort = port;
    call->localIp = m_localIp.empty() ? "127.0.0.1" : m_localIp;
    call->op = op;
    op->user = call.get();
    op->local = SipLocalDescription(call->localIp, port, m_audioCodecs);
    m_sal->RunOfferAnswer(op);
    if (op->haveResult && !SipHasUsableAudio(op->result)) {
        op->user = nullptr;
        m_sal->CallDecline(op, SipDeclineReason::Media);
        return;
    }
    PhoneCall* c = call.get();
    m_calls.push_back(std::move(call));
    std::string tail = op->autoAnswerAsked ? " and asked autoanswer." : ".";
    Status(op->from + " is contacting you" + tail, 101);
    if (m_calls.size() == 1)
        m_current = c;
    SetState(c, kCallIncomingReceived, "Incoming call");
    if (c->state == kCallIncomingReceived) {
        // The server expects the 183 with our SDP at once; the media itself waits (StartMedia).
        m_sal->CallNotifyRinging(op, true);
        SetState(c, kCallIncomingEarlyMedia, "Incoming call early media");
        StartMedia(c);
    }
}

void CallCore::TerminateCall(PhoneCall* call)
{
    if (call->op)
        m_sal->CallTerminate(call->op);
    if (call->state == kCallIncomingReceived || call->state == kCallIncomingEarlyMedia)
        call->statusReason = 3;
    StopMedia(call);
    Status("Call ended", 200);
    SetState(call, kCallEnd, "Call terminated");
}

// Ends a call whose media cannot go on. The screens learn it as from a hang-up
// here: the call is over, and nothing they could do would save it.
void CallCore::AbortCall(PhoneCall* call, const std::string& reason)
{
    if (call->op)
        m_sal->CallTerminate(call->op);
    StopMedia(call);
    Status("Call ended", 200);
    SetState(call, kCallError, reason);
}

int CallCore::TerminateAll()
{
    std::lock_guard<std::recursive_mutex> g(m_mutex);
    if (!m_sal)
        return 0;
    while (!m_calls.empty()) {
        PhoneCall* call = m_calls.front().get();
        TerminateCall(call);
        if (!m_calls.empty() && m_calls.front().get() == call)
            RemoveFromList(call);  // a state move was refused: never loop on it
    }
    return 0;
}

void CallCore::CallTerminated(SipOp* op, const std::string&, int status)
{
    PhoneCall* call = CallOf(op);
    if (!call)
        return;
    if (call->state == kCallError || call->state == kCallEnd) {
        sip_log("call_terminated: ignoring.\n");
        return;
    }
    sip_log("Current call terminated...\n");
    if (status == 550)
        Status("Call terminated.(No balance)", 550);
    else if (status == 551)
        Status("Call terminated.(Rtp timeout)", 551);
    else
        Status("Call terminated.(other side hangup)", 200);
    StopMedia(call);
    SetState(call, kCallEnd, "Call ended");
}

void CallCore::CallFailure(SipOp* op, SipErrorKind kind, int reason, const std::string& text, int status)
{
    PhoneCall* call = CallOf(op);
    if (!call) {
        sip_log("Call faillure reported on already cleaned call ?\n");
        return;
    }
    if (call->state == kCallError || call->state == kCallEnd)
        return;
    std::string msg;
    if (kind == SipErrorKind::NoResponse) {
        msg = "No response.";
        Status(msg, 408);
    } else if (kind == SipErrorKind::Protocol) {
        msg = text.empty() ? "Protocol error." : text;
        Status(msg, status);
    } else if (kind == SipErrorKind::Failure) {
        switch (reason) {
        case kSipReasonDeclined: msg = "Call declined."; break;
        case kSipReasonBusy: msg = "User is busy."; break;
        case kSipReasonRedirected: msg = "Redirected"; break;
        case kSipReasonTemporarilyUnavailable: msg = "User is temporarily unavailable."; break;
        case kSipReasonDoNotDisturb: msg = "User does not want to be disturbed."; break;
        case kSipReasonMedia: msg = "Incompatible media parameters."; break;
        case kSipReasonAccountExpired: msg = "Account has expired"; break;
        case kSipReasonNoBalance: msg = "Field's balance is not enough"; break;
        case kSipReasonServerUnreachable: msg = "Server unreachable"; break;
        case kSipReasonAccountFrozen: msg = "Account has frozen"; break;
        case kSipReasonProxyAuthFailed: msg = "Proxy Auth failed"; break;
        default: msg = text; break;
        }
        Status(msg, status);
    } else {
        msg = text;
    }
    StopMedia(call);
    if (kind == SipErrorKind::Failure && reason == kSipReasonDeclined) {
        call->statusReason = 3;
        SetState(call, kCallEnd, "Call declined.");
    } else if (kind == SipErrorKind::Failure && reason == kSipReasonNotFound) {
        call->statusReason = 4;
        SetState(call, kCallError, "User not found.");
    } else {
        SetState(call, kCallError, msg);
    }
}

void CallCore::CallReleased(SipOp* op)
{
    PhoneCall* call = CallOf(op);
    if (!call) {
        // A refused INVITE (busy, media) never became a call; its operation goes now.
        sip_log("call_released() for already destroyed call ?\n");
        if (op)
            m_sal->ReleaseOp(op);
        return;
    }
    if (call->inList) {
        StopMedia(call);
        RemoveFromList(call);
    }
    SetState(call, kCallReleased, "Call released");
}

void CallCore::ReferReceived(SipOp* op, const std::string& referTo)
{
    PhoneCall* call = CallOf(op);
    if (!call)
        return;
    SetState(call, kCallRefered, "Refered");
    Status("We are transferred to " + referTo, 0);
    sip_log("Automatically pausing current call to accept transfer.\n");
    // One call at a time: the transfer target cannot be called while this call exists.
    sip_log("Sorry, we have reached the maximum number of simultaneous calls\n");
}
