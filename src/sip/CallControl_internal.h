// Records of the call-control core, shared by its .cpp files only.
#pragma once

#include "src/sip/CallControl.h"
#include "src/sip/CallStates.h"

#include <map>

struct PhoneCall {
    bool outgoing = true;
    SipOp* op = nullptr;        // the INVITE dialog's operation (owned by the signalling layer)
    int state = kCallIdle;
    int audioPort = 0;          // RTP port in our SDP; the engine binds the same port
    std::string localIp;        // address in our SDP
    bool mediaStarted = false;
    bool mediaWaitsAck = false; // our 200 offered: the stream restarts with the answer in the ACK
    bool inList = true;         // still in the core's call list (false after 12 or 13)
    int statusReason = 0;       // 3 declined, 4 not found
};

// Registration states.
enum ProxyState { kProxyNone = 10, kProxyRegistered = 11, kProxyFailed = 12, kProxyInProgress = 13, kProxyCleared = 14 };

struct ProxyConfig {
    std::string server;    // "sip:host[:port]"
    std::string identity;  // "\"name\"<sip:uid@host[:port]>"
    int expires = 3600;    // s
    SipOp* op = nullptr;   // its REGISTER operation
    int state = kProxyNone;
    bool commit = false;        // send the REGISTER on the next iteration
    bool sendRegister = false;
    int errorReason = 0;        // 1 no response, 2 bad credentials
    int64_t removedAtMs = 0;
};

struct AuthInfo {
    std::string username, userId, password, realm;  // realm as given ("\"host\"")
    int uses = 0;             // challenges answered with it since it last worked or was reset
    int64_t lastUseMs = 0;
    bool works = false;       // the server accepted it once
};

// Credentialed answers allowed to the challenges of one request before it
// fails as an authentication failure, even with credentials that once worked.
constexpr int kAuthRetriesPerRequest = 3;
