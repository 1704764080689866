// Media events: the media engine's reports (RTP time-out, one-way audio,
// first packets received, quality, failure texts) queued for call control.
// They arise on the voice engine's threads and on the monitor thread, and are
// handed to call control one every 100 ms from the queue's own timer thread.
#pragma once

#include <cstdint>

namespace media {

enum MediaEventCategory : int32_t {
    kMediaRtpTimeout = 0,     // code 3: the connected call's RTP stream died
    kMediaUplinkOneWay = 1,   // code 5 device, 6 send or network
    kMediaRtpOneWay = 2,      // code 9: nothing heard; the stream is restarted
    kMediaQualityReport = 3,  // code 1 good, 0 fair, 2 poor
    kMediaRtpReceived = 4,    // code 10: first packets after (re)connection
    kMediaFailureText = 6,    // code 13: "what fail:reason" texts for the log callback
};

constexpr int kMediaEventTextSize = 256; // bytes, with the terminating zero

// The queued record; the same shape as the phone API's event.
struct MediaEvent {
    int32_t category;
    int32_t code;
    char text[kMediaEventTextSize]; // GBK, zero-terminated, cut to 255 bytes
};

using MediaEventFn = void (*)(int category, int code, const char* text);

// What call control registers with the media engine. The user words are kept
// and never passed back.
struct MediaEventCallback {
    MediaEventFn fn = nullptr;
    long user1 = 0;
    long user2 = 0;
};

} // namespace media
