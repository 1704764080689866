// What call control asks of the media engine: the operations the SIP side
// uses, one virtual each. The full engine (media/) adapts to this seam through
// the media bridge (MediaBridge.h); tests of call control use RecordingMediaEngine.
//
// Threads: calls come from the idlecall thread (start, stop, state), the UI
// thread (recording, DTMF) and the engine's own event thread (RestartAudio).
// An implementation serialises its own work.
#pragma once

#include <functional>
#include <string>

// One audio stream to start.
struct MediaStreamInfo {
    int payloadType = -1;   // payload number to send
    std::string remoteIp;   // far end's RTP address (IPv4 text)
    int remoteRtpPort = 0;  // far end's RTP port
    int localRtpPort = 0;   // the port our SDP advertised: the engine binds exactly this one
    bool silenceScheme = true;  // false: the session refused the codec's silence frames (G.729 annexb=no)
};

// Categories of the engine's events.
enum MediaEventCategory {
    kMediaEventRtpTimeout = 0,
    kMediaEventUplinkSinglePass = 1,
    kMediaEventRtpSinglePass = 2,
    kMediaEventQuality = 3,
    kMediaEventFirstRtp = 4,
    kMediaEventFailureText = 6,
};

// (category, code, text); called on the engine's event thread.
using MediaEventCallback = std::function<void(int category, int code, const std::string& text)>;

// Engine states: 0 no engine, 1 ready, 2 stream stopped, 3 stream started, 4 call connected.
class PhoneMediaEngine {
public:
    virtual ~PhoneMediaEngine() = default;
    virtual int Init() = 0;
    virtual int Uninit() = 0;
    // The callback is dropped by Uninit; no event arrives after Uninit returns.
    virtual int RegisterCallback(MediaEventCallback callback) = 0;
    virtual int StartAudio(const MediaStreamInfo& info) = 0;
    virtual int StopAudio() = 0;
    virtual int StartRecord(const std::string& path, int type) = 0;
    virtual int StopRecord() = 0;
    virtual int SendDtmf(char key) = 0;
    virtual int GetVersion(std::string* version) = 0;
    virtual int GetState() = 0;
    virtual int SetState(int state) = 0;
    virtual bool IsCodecSupported(const std::string& encodingName) = 0;
    virtual int SetPlayoutOnStart(int on) = 0;
    virtual int RestartAudio() = 0;
    // False when the engine has no sound device (it carries silence).
    virtual bool HasSoundDevice() { return true; }
};
