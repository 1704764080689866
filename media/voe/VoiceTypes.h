// Types shared by every part of the voice engine's public interface: the
// codec row, error codes, trace levels, and the callbacks the engine makes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace voe {

// Every signal inside the engine is 8 kHz mono 16-bit PCM in 10 ms frames.
constexpr int kSampleRateHz = 8000;
constexpr int kFrameSamples = 80; // samples per 10 ms frame

// One row of the codec table, as callers read and set it.
struct CodecInst {
    int pltype = -1;     // RTP payload type
    char plname[32] = {}; // codec name, ASCII
    int plfreq = 0;      // sampling rate, Hz
    int pacsize = 0;     // packet size, samples
    int channels = 0;    // 1 mono, 2 stereo
    int rate = 0;        // bit rate, bit/s
};

// Last-error codes (LastError) and notification codes (CallbackOnError).
enum VoiceError : int {
    kVoeOk = 0,
    kVoeChannelNotFound = 8002,
    kVoeInvalidArgument = 8005,
    kVoeInvalidPort = 8006,
    kVoeInvalidIpAddress = 8007,
    kVoeCodecNotSupported = 8009,
    kVoeSocketError = 8013,
    kVoeNoMemory = 8019,          // a channel could not be allocated
    kVoeAlreadySending = 8015,
    kVoeNotInitialized = 8026,
    kVoeAudioDeviceError = 8030,
    kVoeReceivePacketTimeout = 8035,
    kVoeReceivePacketSinglepass = 8041,
    kVoeFileError = 8045,
    kVoeNoSocket = 8050,
    kVoeNotSending = 8060,
    kVoePacketReceiptRestarted = 8082,
    kVoeCannotRetrieveSendCodec = 8085,
    kVoeCodecRefused = 8090,
    kVoeReceivePacketReceived = 8182,
    kVoeBadFile = 10016,          // a PCM-to-WAV mix could not open its files or write its frames
};

// Trace levels; a filter is an OR of these.
enum TraceLevel : unsigned {
    kTraceNone = 0,
    kTraceStateInfo = 0x0001,
    kTraceWarning = 0x0002,
    kTraceError = 0x0004,
    kTraceCritical = 0x0008,
    kTraceApiCall = 0x0010,
    kTraceDebug = 0x0800,
    kTraceInfo = 0x1000,
    // One lower-case failure text per failed operation; the media engine
    // turns each into a media event.
    kTraceFailure = 0x2000,
    kTraceAll = 0xffff,
};

// Trace modules: the engine's own lines, and two for the layers above it.
enum TraceModule : int {
    kTraceVoice = 1,
    kTraceSip = 32,
    kTraceMedia = 33,
};

// Receives every trace line that passes the filter. Called on the engine's
// and the caller's threads; must not call back into the engine.
class TraceCallback {
public:
    virtual ~TraceCallback() = default;
    virtual void Print(int level, const char* text, int length) = 0;
};

// Receives the channel notifications (8035 time-out, 8041 one-way audio,
// 8082 receipt restarted, 8182 packets arriving) on the audio thread.
class VoiceEngineObserver {
public:
    virtual ~VoiceEngineObserver() = default;
    virtual void CallbackOnError(int channel, int code) = 0;
};

// Sees each outgoing RTP packet of a channel just before it leaves and may
// rewrite it in place. Returns the new length (at most capacity), or a value
// <= 0 to drop the packet. Called on the audio thread with no engine lock held
// other than the channel's own.
class SendHook {
public:
    virtual ~SendHook() = default;
    virtual int BeforeSend(int channel, uint8_t* packet, size_t length, size_t capacity) = 0;
};

} // namespace voe
