// The phone API: C-style functions over the call-control core. Zuv_init starts
// the core and two threads: the "idlecall thread" runs the core every 10 ms,
// the "event thread" delivers queued events, one at a time and in order, to
// the state callback and the log callback. Zuv_uninit ends the calls, stops
// and joins both threads and frees the core.
//
// Callbacks run on the event thread (Zuv_register's argument errors: on the
// caller's thread). They must not touch windows: they post to the UI thread.
#pragma once

#include "src/sip/PhoneMediaEngine.h"

#include <string>

// (event, sub_state, text, code)
using ZuvStateCallback = int (*)(int event, int sub_state, const char* text, int code);
// (summary, detail, level)
using ZuvLogCallback = void (*)(const char* summary, char* detail, int level);

// Network settings of the phone, read by Zuv_init.
struct ZuvNetwork {
    std::string localIp;   // address in Contact and SDP; "" : the local address of the route to the server
    int sipPort = -1;      // -1: chosen at random between 1024 and 4607
    bool framed = true;    // the operator's datagram framing
    bool loopbackOnly = false;  // bind to 127.0.0.1 only (tests)
    int audioPortBase = 15004;
    int registerRetryS = 1200;  // s from a REGISTER that did not succeed to its retry (appconfig pc_sip_register_retry_s)
};
void Zuv_set_network(const ZuvNetwork& network);

int Zuv_load_media_engine(PhoneMediaEngine* engine);
int Zuv_unload_media_engine();
int Zuv_callback_register(ZuvStateCallback callback);
int Zuv_log_callback_register(ZuvLogCallback callback);
int Zuv_init(int flag, const char* platform, const char* brandid, const char* cversion);
int Zuv_uninit();
int Zuv_register(const char* server, const char* uid, const char* password, const char* display_name,
                 unsigned char do_register);
int Zuv_unregister();
int Zuv_call(const char* number);
int Zuv_hangup_call();
int Zuv_send_dtmf(char key);
int Zuv_record_start(const char* path, int type);
int Zuv_record_stop();
// The engine's version text into buf (64 bytes).
int Zuv_get_version(char* buf);

// Tests: the SIP port of the running core (0 when none), the state of its current call (-1 none).
int Zuv_sip_port();
int Zuv_current_call_state();
