// The phone facade: what the shell and the screens use of the phone. It
// creates the media engine, starts and stops the phone API, registers (to a
// known server, or to the first that echoes a probe), dials, records, and
// turns every phone-API event into a PhoneEventCode for the one UI callback.
//
// Threads: every zqphone_* function runs on the UI thread. The UI callback
// runs on the phone API's event thread (and on the UI thread for a bad
// number): it must hop to the UI thread before touching a window.
#pragma once

#include "src/sip/PhoneMediaEngine.h"

#include <atomic>
#include <ctime>
#include <functional>
#include <memory>
#include <string>

// 0 not registered, 1 registered and idle, 2 incoming call ringing,
// 3 outgoing call in progress, 4 call connected.
extern std::atomic<int> zqphone_state;

enum PhoneEventCode {
    PHONE_READY = 2000,
    PHONE_INIT_FAILED = 2001,
    PHONE_REG_OK = 2100,
    PHONE_REG_FORBIDDEN = 2101,
    PHONE_REG_TIMEOUT = 2102,
    PHONE_REG_SERVER_ERROR = 2103,
    PHONE_REG_FAILED = 2104,
    PHONE_UNREG_OK = 2200,
    PHONE_UNREG_TIMEOUT = 2201,
    PHONE_CALL_PROGRESS = 2300,
    PHONE_CALL_RINGING = 2301,
    PHONE_CALL_ANSWERED = 2302,
    PHONE_CALL_BAD_NUMBER = 2303,
    PHONE_CALL_NO_BALANCE = 2304,
    PHONE_CALL_BARRED = 2305,
    PHONE_CALL_AUTH_FAILED = 2306,
    PHONE_CALL_NOT_FOUND = 2307,
    PHONE_CALL_TIMEOUT = 2308,
    PHONE_CALL_DECLINED = 2309,
    PHONE_CALL_BUSY = 2310,
    PHONE_CALL_CANCELLED = 2311,
    PHONE_CALL_NOT_ACCEPTED = 2312,
    PHONE_CALL_ACCOUNT_FROZEN = 2313,
    PHONE_CALL_ACCOUNT_EXPIRED = 2314,
    PHONE_CALL_UNREACHABLE = 2315,
    PHONE_INCOMING = 2400,
    PHONE_CONNECTED = 2500,
    PHONE_HANGUP_LOCAL = 2600,
    PHONE_HANGUP_REMOTE = 2601,
    PHONE_HANGUP_RTP_TIMEOUT = 2602,
    PHONE_HANGUP_NO_BALANCE = 2603,
    PHONE_QUALITY_FAIR = 2700,
    PHONE_QUALITY_GOOD = 2701,
    PHONE_QUALITY_POOR = 2702,
};

// (event, code, text)
using ZqphoneCallback = int (*)(int event, int code, const char* text);

// The engine zqphone_init creates; by default a RecordingMediaEngine, which plays
// nothing. The program sets the real engine before zqphone_init with
//   zqphone_set_engine_factory([] { return MakeMediaBridgeEngine(); });
// (src/sip/MediaBridge.h); tests keep their fake.
void zqphone_set_engine_factory(std::function<std::unique_ptr<PhoneMediaEngine>()> factory);
// The engine zqphone_init created (tests), or null.
PhoneMediaEngine* zqphone_engine();

int zqphone_init(const char* brandid, const char* cversion, char* sp_version);
int zqphone_register(const char* server, const char* uid, const char* password, ZqphoneCallback callback,
                     const void* list1 = nullptr, const void* list2 = nullptr);
int zqphone_call(const char* number);
// Records the call up into a new file of the folder: 0 started (or no call
// is up), 1 no folder, 2 the engine refused, 3 the folder cannot be written
// (read-only, disk full): nothing is started and no file is left.
int zqphone_record_start(const char* folder);
int zqphone_record_stop();
// Unregisters, and withdraws a probe or a REGISTER not yet answered; 0 also
// when nothing was registered or asked for.
int zqphone_unregister();
int zqphone_uninit();
// Stops the UI callback: no call starts after it returns, and one under way
// on the event thread has ended (the window that owns the callback's targets
// is about to go). The next zqphone_register sets a callback again.
void zqphone_stop_events();

int softphone_callback(int event, int sub_state, const char* text, int code);
void log_callback(const char* summary, char* detail, int level);

// The application code of a phone-API event, 0 for none.
int PhoneEventCodeFor(int event, int code);
// The number check of dialling: "8000" and "8801" as they are, fewer than 6
// characters refused, else a leading '0' added unless there is one. Numbers
// that would not fit the 64-byte number buffer are refused.
bool zqphone_check_number(const std::string& number, std::string* dialled);
// "folder/uid-YYYYMMDD-HHMMSS.wav" with doubled separators made single; "" when over 259 bytes.
std::string zqphone_record_path(const std::string& folder, const std::string& uid, const std::tm& when);

// Probe timing of the registration probe (tests shorten it).
struct ZqphoneProbeTiming {
    int waitMs = 500;     // one receive wait
    int attempts = 20;    // receive waits before giving up
};
void zqphone_set_probe_timing(ZqphoneProbeTiming timing);
