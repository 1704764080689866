// The push connection: a long-lived TCP connection to the operator's push
// server. After a sign-in the program starts it ("TCPLink"), logs the account
// in ("TCPLogin"), sends a heartbeat every 33 s, reconnects and logs in
// again when the connection drops, and hands every pushed message to the
// main window as the task name "TCPMsg" of WM_TASK_RESULT. Everything it does
// is written to tcp.log in the program folder.
//
// Its login belongs to the sign-in session that sent it (service/TaskSession.h):
// it is sent, and sent again after a reconnection, only while that session
// runs; the sign-out's tcp_logout forgets it whether or not a connection is
// up; a pushed message is taken only for the account and session now signed
// in. Failures are retried as PushRetry.h says.
//
// One client exists at a time (frmSocketOps); its four workers (connect,
// heartbeat, receive, and an idle datagram worker) are owned by it and
// joined when it ends: at tcp_stop, or when tcp_start replaces it.
// Every function here may be called from any thread.
#pragma once

#include "platform/ui/Messages.h"
#include "service/PushRetry.h"

#include <cstdint>
#include <functional>
#include <string>

// Results (the socket failures are negative, as the program always had them).
inline constexpr int kTcpBadServer = -4096;    // the server text is not an IPv4 address
inline constexpr int kTcpBadPort = -4095;      // the port is not in 1025..65535
inline constexpr int kTcpSocketLib = -4092;    // the socket library failed to start
inline constexpr int kTcpWorkerFailed = -4097; // a worker failed to start
inline constexpr int kTcpNoSocket = -4091;     // no TCP socket (not connected)
inline constexpr int kTcpSendFailed = -4082;   // a send failed; the connection is dropped
inline constexpr int kTcpServerClosed = -4078; // the server closed the connection during a send

inline constexpr int kPushDefaultPort = 8098;

// How long the workers wait. The defaults are the program's; tests shorten them.
// With nothing to do (connected, logged in, quiet) no worker wakes before its
// next heartbeat: each sleeps until its work comes or the client is stopped.
struct PushTiming {
    int connectTickMs = 1000;      // connect worker: pause before each pass while there is work
    int connectPauseMs = 1000;     // connect worker: pause after a connection made or a re-login
    PushBackoff retry;             // connect worker: the wait before an attempt after failures
    int heartbeatMs = 33000;       // a heartbeat this long after the connection was made or the last one
    int recvFirstPauseMs = 10000;  // receive worker: pause before its first receive
    int recvIdleMs = 1000;         // receive worker: pause after a failed pass
    int socketTimeoutMs = 5000;    // a send that makes no progress for this long fails
    int connectTimeoutMs = 5000;   // a connection not established within this fails
    // Heartbeats that may go out in a row with no byte from the server; when
    // the next one is due the connection is taken for dead and replaced.
    int unansweredHeartbeats = 2;
};

// The workers whose passes a fault can end early.
enum class PushWorker { kConnect, kHeart, kRecv };

// Settings for the next tcp_start.
struct PushConfig {
    PushTiming timing;
    // Runs at the start of every pass of the connect, heartbeat and receive
    // workers; a test throws from it to fail one pass. Empty in the program.
    std::function<void(PushWorker)> passProbe;
    std::string deviceId; // the login's deviceid; empty: GetMacAddress()
    std::string logPath;  // tcp.log (GBK); empty: the program folder's tcp.log
};
void tcp_configure(const PushConfig& config);

// Starts the client for that server (dotted IPv4 text), brand name, port and
// version. A client that runs already is stopped first. 0 started, else one of
// kTcpBadServer, kTcpBadPort, kTcpSocketLib, kTcpWorkerFailed.
int tcp_start(const char* server, const char* brand, int port, const char* version);
// Ends the client and joins its workers (sign-out of the program, shutdown).
void tcp_stop();

// Sends the login of the sign-in session `session` (TaskSession.h), which
// must be the one running: the login, and any made again after a
// reconnection, is that session's. 0 sent, 1 already logged in, -1 a text is
// missing, the session is not the one running, or not connected, or a
// negative socket result.
int tcp_login(const char* uid, const char* password, uint64_t session);
// Forgets the login, whether or not a connection is up: nothing logs the
// account in again. With a connection it sends the logout and closes it; the
// connect worker connects again but does not log in. Retries stopped or
// slowed by earlier failures start over. 0 done, -1 no socket.
int tcp_logout();
// 1 when a client exists and is connected, else 0.
int tcp_is_connected();
// 1 when a client exists and its login was answered with success, else 0.
int tcp_is_logged_in();
// Bytes sent (8), or -1.
int tcp_send_heartbeat();

// Whom a connection is logged in for: the account its accepted login named
// and the sign-in session that sent it. session 0: not logged in.
struct PushLogin {
    std::string uid;       // GBK
    uint64_t session = 0;  // TaskSession.h
};

// Called with every whole packet that is not a heartbeat answer or a
// forced-offline notice, and whom its connection was logged in for then, on
// the receive worker. "TCPLink" sets OnPushPacket.
using PushCallback = std::function<void(const PushLogin& login, int length, const unsigned char* packet)>;
void tcp_set_push_callback(PushCallback callback);

// The window that pushed messages are posted to ("TCPLink" stores its owner).
void SetPushTargetWindow(HWND window);
// A pushed message (origin 0x06, type 1) into gValue.mPushMsg, then
// WM_TASK_RESULT ("TCPMsg", 1) posted to the target window, when its
// connection is logged in for the session running now and its account. Other
// packets, and a message for an account or session that is not signed in, are
// dropped.
void OnPushPacket(const PushLogin& login, int length, const unsigned char* packet);
