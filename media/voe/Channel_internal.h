// One voice channel: an oRTP session (sockets, RTP sequencing, RTCP sender
// and receiver reports, telephone-event packets), the send codec with its
// silence suppression, and the receive path: our own bounds-checked RTP
// parsing into the jitter buffer, decoders by payload type, concealment.
//
// Receive state, from the far end's point of view:
//   IDLE -> RECEIVING [StartReceive]        RECEIVING -> IDLE [StopListen]
// Liveness, once connected (SetConnectStatus):
//   ALIVE -> ONE_WAY  [3 s without packets: notice 8041]
//   ONE_WAY -> ALIVE  [a packet arrives; 12 packets later notice 8182]
//   any   -> TIMED_OUT [time-out without packets: notice 8035]
//   TIMED_OUT -> ALIVE [a packet arrives; 12 packets later notice 8082]
//
// Threads: the audio thread runs Capture, Poll and Playout; API threads
// call the rest. Everything here is guarded by the channel's own lock; the
// channel calls nothing outside itself under it except the send hook.
#pragma once

#include "media/voe/AudioCodec.h"
#include "media/voe/CodecRegistry.h"
#include "media/voe/FileMedia_internal.h"
#include "media/voe/JitterBuffer.h"
#include "media/voe/Trace_internal.h"
#include "media/voe/Vad_internal.h"
#include "media/voe/VoiceJitterStats.h"
#include "media/voe/VoiceRtpRtcp.h"

#include "media/voe/CompactHeader.h"

#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <vector>

struct _RtpSession;
struct _RtpProfile;
struct OrtpEvQueue;
struct _RtpTransportModifier;
struct msgb;

namespace voe {

class AudioProcessor;

struct ChannelContext {
    const CodecRegistry* codecs;
    TraceSink* trace;
    int rtcp_interval_ms;
    int jitter_target_ms;
    int jitter_max_ms;
    const std::atomic<bool>* packet_mode; // compact headers on send
};

struct Notice {
    int channel;
    int code;
};

class Channel {
public:
    Channel(int id, const ChannelContext& context);
    ~Channel();
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;

    int Id() const { return m_id; }

    // Results 0, or -1 with *error set to the engine's code.
    int SetLocalReceiver(int port, int rtcp_port, const char* ip, int* error);
    int LocalPort();
    int SetSendDestination(int port, const char* ip, int rtcp_port, int* error);
    int StartReceive(int* error);
    void StopReceive();
    int StartSend(int* error);
    void StopSend();
    void StartPlayout() { std::lock_guard l(m_lock); m_playing = true; }
    void StopPlayout() { std::lock_guard l(m_lock); m_playing = false; }
    bool Playing() { std::lock_guard l(m_lock); return m_playing; }
    bool Sending() { std::lock_guard l(m_lock); return m_sending; }

    int SetSendCodec(const CodecInst& inst, int* error);
    int GetSendCodec(CodecInst& inst);
    int SetVad(bool enable, int mode, bool disable_dtx);
    void GetVad(bool& enabled, int& mode, bool& dtx_disabled);
    // -1 no send codec (8085), -2 value refused; else 0 (GetCodecBitrate: 1
    // when the codec has no variable rate).
    int SetCodecBitrate(int bps);
    int GetCodecBitrate(int& bps);
    int SetPayloadLen(int samples);
    int GetPayloadLen(int& samples);

    int SendTelephoneEvent(int event, int length_ms, int attenuation_db, int* error);
    void SetTelephoneEventPayloadType(int pt);
    int TelephoneEventPayloadType();
    void LastReceivedEvent(int& event, int& count);

    void SetInputMute(bool mute) { std::lock_guard l(m_lock); m_muted = mute; }
    bool InputMute() { std::lock_guard l(m_lock); return m_muted; }
    unsigned OutputLevel() { std::lock_guard l(m_lock); return m_outputLevel; }

    int SetRtcp(bool enable);
    int RemoteFractionLost(unsigned short& fraction);
    void Statistics(CallStatistics& stats);
    void JitterStatistics(NetworkStatistics& stats);
    void SetLocalSsrc(unsigned ssrc);
    unsigned LocalSsrc();

    void SetPacketTimeout(bool enable, int seconds);
    void SetConnectStatus(bool connected, int64_t now_ms);
    int SendRaw(const void* data, unsigned length, bool rtcp, int* error);
    void SetSendHook(SendHook* hook) { std::lock_guard l(m_lock); m_hook = hook; }

    void SetPlayoutRecorder(std::unique_ptr<FileRecorder> recorder);
    bool HasPlayoutRecorder() { std::lock_guard l(m_lock); return m_recorder != nullptr; }
    void SetRxProcessing(bool agc, bool ns, bool set_agc, bool set_ns);

    // Audio thread.
    void Capture(const int16_t* frame);
    void Poll(int64_t now_ms, std::vector<Notice>& notices);
    void Playout(int16_t* frame);

private:
    static int OnReceiveHook(_RtpTransportModifier* m, msgb* msg);
    static int OnSendHook(_RtpTransportModifier* m, msgb* msg);
    void OnRtp(const uint8_t* data, size_t size);
    void OnRtcp(msgb* packet);
    void SendPayload(const uint8_t* payload, size_t len, int pt, bool marker, uint32_t ts);
    void KeepQuietLineAlive(uint32_t ts, size_t samples);
    void DriveTelephoneEvent();
    AudioDecoder* DecoderFor(int pt);
    void ResetReceiveState();
    void Fail(int level, const char* text);

    const int m_id;
    const ChannelContext m_ctx;
    std::mutex m_lock;

    _RtpSession* m_session = nullptr;
    _RtpProfile* m_profile = nullptr;
    OrtpEvQueue* m_events = nullptr;
    bool m_localBound = false;
    bool m_remoteSet = false;
    sockaddr_in m_remoteRtp{};
    sockaddr_in m_remoteRtcp{};
    SendHook* m_hook = nullptr;
    CompactHeaderState m_compact;

    // Send side.
    bool m_sending = false;
    bool m_muted = false;
    CodecInst m_sendInst{};
    bool m_haveSendCodec = false;
    std::unique_ptr<AudioEncoder> m_encoder;
    std::unique_ptr<AudioEncoder> m_cnEncoder;
    bool m_vad = false;
    int m_vadMode = 0;
    bool m_dtxDisabled = false;
    bool m_genericDtx = false;     // VAD-driven comfort noise instead of a codec DTX
    Vad m_vadDetector;
    std::vector<int16_t> m_pending; // samples waiting for a full packet
    uint32_t m_sendTs = 0;          // RTP timestamp of the next sample
    uint32_t m_pendingTs = 0;       // RTP timestamp of m_pending's first sample
    bool m_silent = true;           // last packet was silence: next speech packet gets the marker
    int m_sidGap = 0;               // packets since the last comfort-noise packet
    int m_quietSamples = 0;         // samples since the last packet went out
    std::vector<uint8_t> m_lastSid; // the send codec's last silence descriptor, repeated while quiet
    std::vector<uint8_t> m_encoded;

    // Telephone events.
    int m_tevPt = 101;
    struct PendingEvent { int event; int samples; int volume; };
    std::deque<PendingEvent> m_eventQueue;
    bool m_eventActive = false;
    PendingEvent m_event{};
    uint32_t m_eventTs = 0;         // RTP timestamp of the event's start
    int m_eventElapsed = 0;         // samples
    int m_lastRxEvent = -1;
    int m_rxEventCount = 0;
    uint32_t m_lastRxEventTs = 0;
    bool m_haveRxEvent = false;

    // Receive side.
    bool m_receiving = false;
    bool m_playing = false;
    JitterBuffer m_jitter;
    std::map<int, std::unique_ptr<AudioDecoder>> m_decoders; // by payload type
    AudioDecoder* m_lastDecoder = nullptr;
    bool m_comfortNoise = false;    // playing comfort noise until speech returns
    int m_packetSamples = 160;      // samples of the last decoded packet
    std::vector<int16_t> m_decoded; // samples decoded, not yet played
    unsigned m_outputLevel = 0;
    uint64_t m_concealedFrames = 0;
    uint64_t m_playedFrames = 0;
    std::unique_ptr<FileRecorder> m_recorder;
    std::unique_ptr<AudioProcessor> m_rxProcessor;
    bool m_rxAgc = false;
    bool m_rxNs = false;

    // Own receive statistics (RFC 3550 A.3).
    bool m_rxStarted = false;
    uint32_t m_rxBaseSeq = 0;
    uint32_t m_rxMaxSeq = 0;        // extended
    uint64_t m_rxPackets = 0;
    uint64_t m_rxBytes = 0;
    uint64_t m_rxPrevExpected = 0;
    uint64_t m_rxPrevReceived = 0;
    int m_remoteFraction = -1;      // 0-255 from the far end, -1 none yet
    uint64_t m_reportsAboutUs = 0;
    uint64_t m_senderReports = 0;   // sender reports taken from the far end
    uint32_t m_remoteSsrc = 0;      // SSRC of the last RTP packet received
    bool m_haveRemoteSsrc = false;
    bool m_rttValid = false;

    // Liveness.
    int64_t m_nowMs = 0;
    int m_timeoutMs = 0;            // 0: off
    bool m_connected = false;
    int64_t m_lastReceiveMs = 0;
    bool m_oneWay = false;
    bool m_timeoutPending = false;
    int m_liveCount = 0;            // packets since the last recovery
    bool m_liveNotice = true;       // the next 12th packet gets a notice
    std::vector<Notice> m_notices;
};

} // namespace voe
