/*
 * Builds the default phone, desktop and main-panel hooks and keeps one shared CallingHooks,
 * created on the first call to Calling(). Hooks Defaults leaves unset stay empty until someone
 * fills them. ResetCallingHooks replaces the whole struct, so hooks filled in later, ratesSite and
 * autoRecordDelayMs all return to their defaults.
 */
#include "ui/main/calling/CallingHooks.h"

#include "src/sip/CallStates.h"
#include "src/sip/Zuv.h"
#include "src/sip/zqphone.h"
#include "ui/host/DesktopOpen.h"
#include "ui/main/window/UIMain.h"

namespace {

CallingHooks Defaults()
{
    CallingHooks h;
    h.call = [](const char* number) { return zqphone_call(number); };
    h.hangup = [] { return Zuv_hangup_call(); };
    h.callInProgress = [] {
        const int state = Zuv_current_call_state();
        // A negative state, or an error, ended or released call, counts as no call in progress.
        return state >= 0 && state != kCallError && state != kCallEnd && state != kCallReleased;
    };
    h.sendDtmf = [](char key) { return Zuv_send_dtmf(key); };
    h.recordStart = [](const char* folder) { return zqphone_record_start(folder); };
    h.recordStop = [] { return zqphone_record_stop(); };
    h.zuvRecordStop = [] { return Zuv_record_stop(); };
    h.soundDeviceMissing = [] {
        PhoneMediaEngine* engine = zqphone_engine();
        // With no engine yet, the sound device is not reported missing.
        return engine != nullptr && !engine->HasSoundDevice();
    };
    // Both through the watched opener, which tells the user when it could not.
    h.openAddress = [](const std::string& address) { OpenInBrowser(address); };
    h.openFolder = [](const std::string& folder) {
        if (!folder.empty())
            OpenFolder(folder);
    };
    h.mainPanel = []() -> HWND { return gUIMain ? gUIMain->GetSafeHwnd() : nullptr; };
    return h;
}

} // namespace

CallingHooks& Calling()
{
    static CallingHooks hooks = Defaults();
    return hooks;
}

void ResetCallingHooks()
{
    Calling() = Defaults();
}
