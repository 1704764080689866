/*
 * Runs one voice channel over an oRTP session: setup methods bind sockets, pick the send codec and
 * silence scheme, and gate sending and receiving, all under m_lock. On the send side, Capture
 * collects frames in m_pending until the encoder's packet size is reached, then sends voice,
 * comfort noise or nothing, and it hands queued telephone events to DriveTelephoneEvent instead.
 * On the receive side, Poll reads the sockets, and oRTP then calls OnReceiveHook, which feeds
 * OnRtp and the jitter buffer; Poll also drains RTCP events into OnRtcp and checks liveness, which
 * yields notices. Playout pops the jitter buffer one frame at a time, decoding or concealing. A
 * socket comes from SetLocalReceiver or SetSendDestination before StartReceive, and StartSend
 * needs SetSendDestination and SetSendCodec first.
 */
#include "media/voe/Channel_internal.h"

#include "media/voe/AudioProcessor_internal.h"
#include "media/voe/RtpPacket.h"

#include <ortp/ortp.h>
#include <ortp/telephonyevents.h>

#include <arpa/inet.h>
#include <algorithm>
#include <atomic>
#include <unistd.h>
#include <cstdlib>
#include <iterator>
#include <cstring>
#include <mutex>

namespace voe {
namespace {

// Poll checks this only on a connected channel with a packet timeout set, and only after the
// timeout test has failed, so a timeout of 3 s or less means this notice never fires.
constexpr int kOneWayMs = 3000;       // silence before the one-way-audio notice
// OnRtp tests ++m_liveCount > 11, so the notice goes out with the 12th counted packet after
// arming, and only if that packet carries payload.
constexpr int kLiveNoticePackets = 10; // packets after which arrivals are announced
// After the first comment-noise packet of a silence, m_sidGap counts later silent packets and the
// fifth one sends another, so noise goes out on one packet in five.
constexpr int kSidEveryPackets = 5;    // comfort-noise refresh while silent
// A codec with a silence scheme of its own may go quiet for as long as the
// silence lasts (G.729 Annex B sends nothing while the noise stays the same).
// The far end answers only what it gets and both ends judge the call by the
// packets that arrive, so a quiet line repeats its last silence descriptor
// every 200 ms: a few bytes, well inside the 3 s one-way check.
constexpr int kQuietRefreshSamples = 1600;
// m_eventElapsed grows in kFrameSamples steps, so updates fall only on those steps that land on a
// multiple of 160.
constexpr int kEventUpdateSamples = 160; // telephone-event packet every 20 ms
// The names the receiver's liveness lines carry.
constexpr char kReceiverTimeCheck[] = "webrtc::RTPReceiver::PacketTimeout";
constexpr char kReceiverIncoming[] = "webrtc::RTPReceiver::IncomingRTPPacket";

// Every Channel constructor calls this; std::call_once makes oRTP's global init and its log level
// happen once per process, even when channels are made on several threads.
void InitOrtpOnce()
{
    static std::once_flag once;
    std::call_once(once, [] {
        ortp_init();
        bctbx_set_log_level(ORTP_LOG_DOMAIN, BCTBX_LOG_ERROR);
    });
}

// Fills out only on success; a null ip, a port outside 1..65535 (0 included) or text that
// inet_pton does not accept as IPv4 returns false and leaves out as it was.
bool ParseAddress(const char* ip, int port, sockaddr_in& out)
{
    if (!ip || port <= 0 || port > 65535) return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    if (inet_pton(AF_INET, ip, &a.sin_addr) != 1) return false;
    out = a;
    return true;
}

struct ModifierData {
    Channel* channel;
};

} // namespace

// Builds one profile row per codec table entry before the session exists, because SetSendCodec and
// DecoderFor later refuse any payload type that has no profile row.
Channel::Channel(int id, const ChannelContext& context)
    : m_id(id), m_ctx(context), m_jitter(context.jitter_target_ms, context.jitter_max_ms)
{
    InitOrtpOnce();
    m_profile = rtp_profile_new("voice");
    for (int i = 0; i < m_ctx.codecs->Count(); ++i) {
        const CodecInst& inst = m_ctx.codecs->At(i)->inst;
        const PayloadType* base = std::strcmp(inst.plname, "telephone-event") == 0 ? &payload_type_telephone_event
                                                                                   : &payload_type_pcmu8000;
        // Only the clock rate comes from the table; every other field is the telephone-event or
        // PCMU template's.
        PayloadType* pt = payload_type_clone(base);
        // The RTP clock of every row here is 8 kHz, except comfort noise's wide rows.
        pt->clock_rate = inst.plfreq;
        rtp_profile_set_payload(m_profile, inst.pltype, pt);
    }
    m_session = rtp_session_new(RTP_SESSION_SENDRECV);
    rtp_session_set_scheduling_mode(m_session, 0);
    rtp_session_set_blocking_mode(m_session, 0);
    rtp_session_set_profile(m_session, m_profile);
    rtp_session_enable_jitter_buffer(m_session, FALSE); // ours is below
    rtp_session_set_symmetric_rtp(m_session, FALSE);
    // A port already taken must fail to bind, so a probe moves on to the next.
    rtp_session_set_reuseaddr(m_session, FALSE);
    rtp_session_enable_rtcp(m_session, TRUE);
    rtp_session_set_rtcp_report_interval(m_session, m_ctx.rtcp_interval_ms);
    // Payload type 0 holds only until SetSendCodec sets the chosen codec's type.
    rtp_session_set_send_payload_type(m_session, 0);
    rtp_session_set_send_telephone_event_payload_type(m_session, m_tevPt);
    // RTCP arrivals are posted to this queue as events; Poll drains it and hands each packet to
    // OnRtcp.
    m_events = ortp_ev_queue_new();
    rtp_session_register_event_queue(m_session, m_events);

    // Every RTP packet passes these two hooks: received packets are parsed by
    // us into the jitter buffer, sent ones go past the channel's send hook.
    RtpTransport* rtp = nullptr;
    RtpTransport* rtcp = nullptr;
    rtp_session_get_transports(m_session, &rtp, &rtcp);
    // ortp_malloc0 zeroes the struct, so callbacks left unset stay null; t_destroy returns the
    // memory when the session tears down its transports.
    auto* mod = static_cast<RtpTransportModifier*>(ortp_malloc0(sizeof(RtpTransportModifier)));
    mod->data = this;
    mod->t_process_on_receive = &Channel::OnReceiveHook;
    mod->t_process_on_send = &Channel::OnSendHook;
    mod->t_destroy = [](RtpTransportModifier* m) { ortp_free(m); };
    meta_rtp_transport_append_modifier(rtp, mod);
}

// The queue is unregistered before it is destroyed, and the session, which points at the profile,
// goes before the profile.
Channel::~Channel()
{
    rtp_session_unregister_event_queue(m_session, m_events);
    ortp_ev_queue_destroy(m_events);
    // The session destroys its transports and their modifiers.
    rtp_session_destroy(m_session);
    rtp_profile_destroy(m_profile);
}

void Channel::Fail(int level, const char* text) { m_ctx.trace->Write(level, kTraceVoice, m_id, "%s", text); }

// rtcp_port -1 means RTP port + 1, and port 0 asks for a probe of free even ports; on any failure
// *error is set, a trace line is written and -1 is returned.
int Channel::SetLocalReceiver(int port, int rtcp_port, const char* ip, int* error)
{
    std::lock_guard lock(m_lock);
    if (port < 0 || port > 65535 || rtcp_port < -1 || rtcp_port > 65535) {
        *error = kVoeInvalidPort;
        Fail(kTraceFailure, "voice set local receive preparation fail:invalid port");
        return -1;
    }
    // A null ip binds every local IPv4 address.
    const char* addr = ip ? ip : "0.0.0.0";
    in_addr probe{};
    if (inet_pton(AF_INET, addr, &probe) != 1) {
        *error = kVoeInvalidIpAddress;
        Fail(kTraceFailure, "voice set local receive preparation fail:invalid IP address");
        return -1;
    }
    int bound = -1;
    if (port != 0) {
        bound = rtp_session_set_local_addr(m_session, addr, port, rtcp_port == -1 ? port + 1 : rtcp_port);
    } else {
        // The system's choice would put RTCP anywhere; the far end expects it
        // on RTP + 1, so try even ports of the dynamic range in turn.
        static std::atomic<unsigned> next{unsigned(getpid() * 2654435761u)};
        for (int attempt = 0; attempt < 200 && bound != 0; ++attempt) {
            // Maps the counter to an even port from 49152 to 65150; for example, next % 16000 =
            // 7001 becomes 7000, giving RTP 56152 and RTCP 56153. The loop stops at the first bind
            // that returns 0 or after 200 tries.
            int p = 49152 + int((next.fetch_add(2) % 16000u) & ~1u);
            bound = rtp_session_set_local_addr(m_session, addr, p, rtcp_port == -1 ? p + 1 : rtcp_port);
        }
    }
    if (bound != 0) {
        *error = kVoeSocketError;
        Fail(kTraceFailure, "voice set local receive preparation fail:binding failed");
        return -1;
    }
    // A bind that reported success is still checked for an RTP socket.
    if (rtp_session_get_rtp_socket(m_session) < 0) {
        *error = kVoeSocketError;
        Fail(kTraceFailure, "voice set local receive preparation fail:invalid socket");
        return -1;
    }
    // This flag is what lets LocalPort report a port, StartReceive start and Poll read the
    // sockets.
    m_localBound = true;
    return 0;
}

int Channel::LocalPort()
{
    std::lock_guard lock(m_lock);
    return m_localBound ? rtp_session_get_local_port(m_session) : 0;
}

// rtcp_port -1 sends RTCP to port + 1. The two addresses are kept so that SendRaw can reach the
// far end without going through oRTP.
int Channel::SetSendDestination(int port, const char* ip, int rtcp_port, int* error)
{
    std::lock_guard lock(m_lock);
    sockaddr_in rtp{}, rtcp{};
    int rport = rtcp_port == -1 ? port + 1 : rtcp_port;
    if (!ParseAddress(ip, port, rtp) || !ParseAddress(ip, rport, rtcp)) {
        *error = ip && inet_pton(AF_INET, ip, &rtp.sin_addr) == 1 ? kVoeInvalidPort : kVoeInvalidIpAddress;
        m_ctx.trace->Write(kTraceFailure, kTraceVoice, m_id, "voice set send destination preparation fail:invalid IP address [%s]",
                           ip ? ip : "");
        return -1;
    }
    if (rtp_session_set_remote_addr_and_port(m_session, ip, port, rport) != 0) {
        *error = kVoeSocketError;
        Fail(kTraceFailure, "voice set send destination preparation fail:invalid socket");
        return -1;
    }
    m_remoteRtp = rtp;
    m_remoteRtcp = rtcp;
    m_remoteSet = true;
    // Binding the remote address gives an unbound session a socket.
    m_localBound = true;
    return 0;
}

// Needs both the RTP and RTCP sockets. The receive state is reset only when moving from stopped to
// started, so a repeated call keeps buffered audio and statistics.
int Channel::StartReceive(int* error)
{
    std::lock_guard lock(m_lock);
    if (!m_localBound) {
        *error = kVoeNoSocket;
        Fail(kTraceFailure, "voice start receive preparation fail:Failed to StartReceiving, no socket initialized");
        return -1;
    }
    if (rtp_session_get_rtp_socket(m_session) < 0) {
        *error = kVoeSocketError;
        Fail(kTraceFailure, "voice start receive preparation fail:Failed to start receive on RTP socket");
        return -1;
    }
    if (rtp_session_get_rtcp_socket(m_session) < 0) {
        *error = kVoeSocketError;
        Fail(kTraceFailure, "voice start receive preparation fail:Failed to start receive on RTCP socket");
        return -1;
    }
    if (!m_receiving) ResetReceiveState();
    m_receiving = true;
    return 0;
}

// Only the flag changes: OnRtp drops packets and Playout plays zeros while it is off, and the old
// state stays until the next StartReceive.
void Channel::StopReceive()
{
    std::lock_guard lock(m_lock);
    m_receiving = false;
}

// Called under m_lock from StartReceive. Decoders, played and concealed frame counts, event counts
// and RTCP results are left as they were.
void Channel::ResetReceiveState()
{
    m_jitter.Reset();
    m_decoded.clear();
    m_comfortNoise = false;
    m_rxStarted = false;
    m_rxPackets = m_rxBytes = m_rxPrevExpected = m_rxPrevReceived = 0;
    m_haveRemoteSsrc = false;
}

// When moving from stopped to started, stale pending audio is dropped, and m_silent is set so the
// first voice packet carries the talkspurt marker. m_sendTs is not reset, so timestamps go on from
// where they were.
int Channel::StartSend(int* error)
{
    std::lock_guard lock(m_lock);
    if (!m_remoteSet) {
        *error = kVoeInvalidIpAddress;
        Fail(kTraceFailure, "voice start send preparation fail:RTP/RTCP failed to start sending");
        return -1;
    }
    if (!m_haveSendCodec) {
        *error = kVoeCodecNotSupported;
        Fail(kTraceFailure, "voice start send preparation fail:RTP/RTCP failed to start sending");
        return -1;
    }
    if (!m_sending) {
        m_pending.clear();
        m_silent = true;
        m_quietSamples = 0;
    }
    m_sending = true;
    return 0;
}

// Drops any queued or running telephone event, but sends no end packets for it.
void Channel::StopSend()
{
    std::lock_guard lock(m_lock);
    m_sending = false;
    m_eventActive = false;
    m_eventQueue.clear();
}

// Builds the new encoder first and commits nothing until every check passes; on failure the old
// codec stays in use and the new encoder is discarded.
int Channel::SetSendCodec(const CodecInst& inst, int* error)
{
    std::lock_guard lock(m_lock);
    const CodecDescriptor* row = m_ctx.codecs->ByPayloadType(inst.pltype);
    auto encoder = m_ctx.codecs->CreateEncoder(inst);
    // The table row found by payload type must carry the same name as the request, so a request
    // whose type and name do not match is refused.
    if (!row || !encoder || !NameEquals(row->inst.plname, inst.plname)) {
        *error = kVoeCodecNotSupported;
        Fail(kTraceFailure, "voice set send codec fail:invalid codec and Engine do not support");
        return -1;
    }
    if (rtp_profile_get_payload(m_profile, inst.pltype) == nullptr) {
        *error = kVoeCodecRefused;
        Fail(kTraceFailure, "voice set send codec fail:failed to register codec to RTP/RTCP module");
        return -1;
    }
    // Rate and packet size are pushed to the encoder only when they differ from the table row and
    // from the encoder's current value.
    if (inst.rate != row->inst.rate && encoder->SetBitrate(inst.rate) != 0) {
        *error = kVoeCodecRefused;
        Fail(kTraceFailure, "voice set send codec fail:failed to register codec to audio coding module");
        return -1;
    }
    if (inst.pacsize != encoder->PacketSamples() && encoder->SetPacketSamples(inst.pacsize) != 0) {
        *error = kVoeCodecRefused;
        Fail(kTraceFailure, "voice set send codec fail:failed to set audio packet size");
        return -1;
    }
    m_encoder = std::move(encoder);
    m_sendInst = inst;
    // A silence descriptor from the old codec must not be repeated under the new one.
    m_lastSid.clear();
    m_haveSendCodec = true;
    m_pending.clear();
    CodecInst cn = ComfortNoise8kDescriptor().inst;
    m_cnEncoder = m_ctx.codecs->CreateEncoder(cn);
    rtp_session_set_send_payload_type(m_session, inst.pltype);
    // The silence scheme follows the new codec.
    m_genericDtx = m_vad && !m_dtxDisabled && !m_encoder->SetInternalDtx(true);
    // With VAD off or DTX disabled, the codec's own silence scheme is switched off explicitly.
    if (!(m_vad && !m_dtxDisabled)) m_encoder->SetInternalDtx(false);
    return 0;
}

// Returns -1 before any send codec; otherwise it reports the encoder's live rate and packet size
// where the encoder answers, and the stored values where it does not.
int Channel::GetSendCodec(CodecInst& inst)
{
    std::lock_guard lock(m_lock);
    if (!m_haveSendCodec) return -1;
    inst = m_sendInst;
    int v = 0;
    if (m_encoder->GetBitrate(v) == 0) inst.rate = v;
    if (m_encoder->GetPacketSamples(v) == 0) inst.pacsize = v;
    return 0;
}

// Silence suppression, as the audio coding layer's SetVADSafe: with DTX on, a
// codec with a silence scheme of its own takes it and any other gets comfort
// noise driven by the engine's voice-activity detector, so enabling DTX turns
// VAD on whatever was asked. 1 when it did so against a VAD asked off, else 0;
// -1 when the engine's comfort noise is needed and cannot be made (DTX, and
// with it VAD, stay as they were).
int Channel::SetVad(bool enable, int mode, bool disable_dtx)
{
    std::lock_guard lock(m_lock);
    const bool dtx = !disable_dtx;
    bool generic = false;
    if (m_encoder) {
        // Also flips the codec's own scheme on or off, so a failure below must undo it.
        bool internal = m_encoder->SetInternalDtx(dtx);
        generic = dtx && !internal;
        // Restores the previous state: internal DTX on only if DTX was allowed and VAD was on
        // before this call.
        if (generic && !m_cnEncoder) {
            m_encoder->SetInternalDtx(!m_dtxDisabled && m_vad);
            m_ctx.trace->Write(kTraceError, kTraceVoice, m_id, "SetVADSafe: error in enable DTX");
            return -1;
        }
    }
    m_vad = enable || dtx;
    m_vadMode = mode;
    m_dtxDisabled = disable_dtx;
    m_vadDetector.SetMode(mode);
    m_genericDtx = generic;
    // For example, enable=false and disable_dtx=false leave VAD on and return 1, while enable=true
    // returns 0. With no encoder yet, generic stays false until SetSendCodec works it out again.
    return dtx && !enable ? 1 : 0;
}

void Channel::GetVad(bool& enabled, int& mode, bool& dtx_disabled)
{
    std::lock_guard lock(m_lock);
    enabled = m_vad;
    mode = m_vadMode;
    dtx_disabled = m_dtxDisabled;
}

// Returns -1 with no encoder and -2 when the encoder refuses; the reported rate changes only on
// success.
int Channel::SetCodecBitrate(int bps)
{
    std::lock_guard lock(m_lock);
    if (!m_encoder) return -1;
    if (m_encoder->SetBitrate(bps) != 0) {
        m_ctx.trace->Write(kTraceError, kTraceVoice, m_id, "SetBitRateSafe: rate value is not acceptable");
        return -2;
    }
    m_sendInst.rate = bps;
    return 0;
}

// An encoder error becomes -2, and any other result of the encoder is passed through.
int Channel::GetCodecBitrate(int& bps)
{
    std::lock_guard lock(m_lock);
    if (!m_encoder) return -1;
    int r = m_encoder->GetBitrate(bps);
    return r < 0 ? -2 : r;
}

// Pending audio was gathered toward the old packet size, so it is dropped; the next Capture starts
// a new packet and takes a fresh timestamp.
int Channel::SetPayloadLen(int samples)
{
    std::lock_guard lock(m_lock);
    if (!m_encoder) return -1;
    if (m_encoder->SetPacketSamples(samples) != 0) return -2;
    m_sendInst.pacsize = samples;
    m_pending.clear();
    return 0;
}

int Channel::GetPayloadLen(int& samples)
{
    std::lock_guard lock(m_lock);
    if (!m_encoder) return -1;
    return m_encoder->GetPacketSamples(samples) == 0 ? 0 : -2;
}

// Accepts event codes 0..16, 100..2000 ms and 0..36 dB, and only while sending. The length is kept
// in samples, so at 8 kHz 100 ms becomes 800; Capture starts the event on its next call.
int Channel::SendTelephoneEvent(int event, int length_ms, int attenuation_db, int* error)
{
    std::lock_guard lock(m_lock);
    if (event < 0 || event > 16 || length_ms < 100 || length_ms > 2000 || attenuation_db < 0 || attenuation_db > 36) {
        *error = kVoeInvalidArgument;
        return -1;
    }
    if (!m_sending) {
        *error = kVoeNotSending;
        return -1;
    }
    m_eventQueue.push_back({event, length_ms * (kSampleRateHz / 1000), attenuation_db});
    return 0;
}

// The profile row is replaced only when the type changes; the session's send type is always set.
void Channel::SetTelephoneEventPayloadType(int pt)
{
    std::lock_guard lock(m_lock);
    if (m_tevPt != pt) {
        rtp_profile_set_payload(m_profile, pt, payload_type_clone(&payload_type_telephone_event));
    }
    m_tevPt = pt;
    rtp_session_set_send_telephone_event_payload_type(m_session, pt);
}

int Channel::TelephoneEventPayloadType()
{
    std::lock_guard lock(m_lock);
    return m_tevPt;
}

// count rises once per distinct event timestamp, so the repeated update and end packets of one
// event count once.
void Channel::LastReceivedEvent(int& event, int& count)
{
    std::lock_guard lock(m_lock);
    event = m_lastRxEvent;
    count = m_rxEventCount;
}

int Channel::SetRtcp(bool enable)
{
    std::lock_guard lock(m_lock);
    rtp_session_enable_rtcp(m_session, enable ? TRUE : FALSE);
    return 0;
}

// Fails while m_remoteFraction is negative, until OnRtcp stores a report block's value. The value
// is out of 256, as RTCP carries it.
int Channel::RemoteFractionLost(unsigned short& fraction)
{
    std::lock_guard lock(m_lock);
    if (m_remoteFraction < 0) return -1;
    fraction = static_cast<unsigned short>(m_remoteFraction);
    return 0;
}

// Each call ends a loss interval: fraction_lost covers only the packets since the previous call,
// so two calls in quick succession give the second one a near-empty interval.
void Channel::Statistics(CallStatistics& s)
{
    std::lock_guard lock(m_lock);
    const rtp_stats_t* st = rtp_session_get_stats(m_session);
    s.packets_sent = st->packet_sent;
    s.bytes_sent = st->sent;
    s.packets_received = m_rxPackets;
    s.bytes_received = m_rxBytes;
    // The extended highest sequence makes the expected count correct across wraps; cumulative loss
    // is clamped at 0, since duplicates can push the received count past the expected one.
    uint64_t expected = m_rxStarted ? uint64_t(m_rxMaxSeq - m_rxBaseSeq + 1) : 0;
    s.extended_max = m_rxMaxSeq;
    s.cumulative_lost = expected > m_rxPackets ? unsigned(expected - m_rxPackets) : 0;
    uint64_t exp_int = expected - m_rxPrevExpected;
    uint64_t rec_int = m_rxPackets - m_rxPrevReceived;
    m_rxPrevExpected = expected;
    m_rxPrevReceived = m_rxPackets;
    // Fraction out of 256; for example, 100 packets expected and 90 received in the interval give
    // (10 << 8) / 100 = 25.
    s.fraction_lost = (exp_int == 0 || rec_int >= exp_int) ? 0 : static_cast<unsigned short>(((exp_int - rec_int) << 8) / exp_int);
    const jitter_stats_t* js = rtp_session_get_jitter_stats(m_session);
    s.jitter = js ? js->jitter : 0;
    float rtt = rtp_session_get_round_trip_propagation(m_session);
    // oRTP reports the round trip in seconds; it is rounded to the nearest millisecond.
    s.rtt_ms = int(rtt * 1000.0f + 0.5f);
    s.rtt_valid = m_rttValid;
    s.rtcp_received = m_reportsAboutUs;
    s.sender_reports = m_senderReports;
}

void Channel::JitterStatistics(NetworkStatistics& n)
{
    std::lock_guard lock(m_lock);
    // Decoded samples waiting outside the buffer are counted, so the reported buffer size includes
    // them.
    m_jitter.SetHeldSamples(int(m_decoded.size()));
    voe::JitterStatistics js = m_jitter.Statistics();
    n.current_buffer_size_ms = js.buffer_ms;
    n.preferred_buffer_size_ms = js.target_ms;
    uint64_t expected = js.received + js.lost;
    // Both rates are Q14, with 16384 meaning all; for example, 5 lost out of 100 expected gives (5
    // << 14) / 100 = 819.
    n.packet_loss_rate = expected ? int((js.lost << 14) / expected) : 0;
    n.expand_rate = m_playedFrames ? int((m_concealedFrames << 14) / m_playedFrames) : 0;
    n.lost_packets = unsigned(js.lost);
    n.late_packets = unsigned(js.late);
    n.concealed_frames = unsigned(m_concealedFrames);
}

void Channel::SetLocalSsrc(unsigned ssrc)
{
    std::lock_guard lock(m_lock);
    rtp_session_set_ssrc(m_session, ssrc);
}

unsigned Channel::LocalSsrc()
{
    std::lock_guard lock(m_lock);
    return rtp_session_get_send_ssrc(m_session);
}

void Channel::SetPacketTimeout(bool enable, int seconds)
{
    std::lock_guard lock(m_lock);
    // 0 turns off Poll's timeout and one-way checks.
    m_timeoutMs = enable && seconds > 0 ? seconds * 1000 : 0;
}

// Restarts the liveness clock, so a fresh connection gets a full timeout before any notice.
void Channel::SetConnectStatus(bool connected, int64_t now_ms)
{
    std::lock_guard lock(m_lock);
    m_connected = connected;
    m_lastReceiveMs = now_ms;
    m_oneWay = false;
}

// Writes straight to the session's socket at the stored far-end address, so the send hook and the
// compact header do not touch these bytes. Returns the byte count sent.
int Channel::SendRaw(const void* data, unsigned length, bool rtcp, int* error)
{
    std::lock_guard lock(m_lock);
    if (!m_remoteSet) {
        *error = kVoeInvalidIpAddress;
        return -1;
    }
    int fd = rtcp ? rtp_session_get_rtcp_socket(m_session) : rtp_session_get_rtp_socket(m_session);
    if (fd < 0) {
        *error = kVoeNoSocket;
        return -1;
    }
    const sockaddr_in& to = rtcp ? m_remoteRtcp : m_remoteRtp;
    ssize_t n = sendto(fd, data, length, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    if (n < 0) {
        *error = kVoeSocketError;
        return -1;
    }
    return int(n);
}

void Channel::SetPlayoutRecorder(std::unique_ptr<FileRecorder> recorder)
{
    // Declared before the lock, so the replaced recorder is destroyed only after the lock is
    // released.
    std::unique_ptr<FileRecorder> old;
    std::lock_guard lock(m_lock);
    old = std::move(m_recorder);
    m_recorder = std::move(recorder);
}

// set_agc and set_ns choose which flags change. With both flags off, the processor is freed;
// otherwise it is created if needed and set to adaptive digital AGC and high noise suppression.
void Channel::SetRxProcessing(bool agc, bool ns, bool set_agc, bool set_ns)
{
    std::lock_guard lock(m_lock);
    if (set_agc) m_rxAgc = agc;
    if (set_ns) m_rxNs = ns;
    if (!m_rxAgc && !m_rxNs) {
        m_rxProcessor.reset();
        return;
    }
    if (!m_rxProcessor) m_rxProcessor = std::make_unique<AudioProcessor>();
    ProcessingSettings s;
    s.agc = m_rxAgc;
    s.agc_mode = kAgcAdaptiveDigital;
    s.ns = m_rxNs;
    s.ns_mode = kNsHighSuppression;
    m_rxProcessor->Apply(s);
}

// ---- send path (audio thread) ----

void Channel::SendPayload(const uint8_t* payload, size_t len, int pt, bool marker, uint32_t ts)
{
    // Any packet sent resets the quiet counter, so KeepQuietLineAlive measures from the last
    // packet that actually left.
    mblk_t* mp = rtp_session_create_packet(m_session, RTP_FIXED_HEADER_SIZE, payload, len);
    rtp_set_payload_type(mp, pt);
    rtp_set_markbit(mp, marker ? 1 : 0);
    rtp_session_sendm_with_ts(m_session, mp, ts);
    m_quietSamples = 0;
}

// Called for each packet's worth of audio that the codec's silence scheme
// left unsent.
void Channel::KeepQuietLineAlive(uint32_t ts, size_t samples)
{
    // For example, with 160-sample packets the codec stays silent for ten packets, and the tenth
    // brings the count to 1600 and a resend of the last descriptor.
    m_quietSamples += int(samples);
    if (m_quietSamples < kQuietRefreshSamples) return;
    if (!m_lastSid.empty()) {
        SendPayload(m_lastSid.data(), m_lastSid.size(), m_sendInst.pltype, false, ts);
        return;
    }
    // No descriptor yet (the line was quiet from the start): comfort noise.
    int n = m_cnEncoder ? m_cnEncoder->Encode(m_pending.data(), m_encoded.data(), m_encoded.size()) : -1;
    if (n > 0) SendPayload(m_encoded.data(), size_t(n), ComfortNoise8kDescriptor().inst.pltype, false, ts);
}

// Called once per captured frame. Every packet of the event shares the timestamp of its start,
// while the duration field grows with the samples elapsed.
void Channel::DriveTelephoneEvent()
{
    if (!m_eventActive) {
        if (m_eventQueue.empty()) return;
        m_event = m_eventQueue.front();
        m_eventQueue.pop_front();
        m_eventActive = true;
        m_eventTs = m_sendTs;
        m_eventElapsed = 0;
        // Voice waiting for a packet is dropped: the event takes its place.
        m_pending.clear();
    }
    m_eventElapsed += kFrameSamples;
    // The first packet carries the marker bit. For an 800-sample event with 80-sample frames, it
    // goes out at 80, updates at 160, 320 … 720, and the end at 800.
    bool first = m_eventElapsed == kFrameSamples;
    if (m_eventElapsed >= m_event.samples) {
        // The end is sent three times, as a lost end would leave the tone on.
        for (int i = 0; i < 3; ++i) {
            mblk_t* mp = rtp_session_create_telephone_event_packet(m_session, 0);
            rtp_session_add_telephone_event(m_session, mp, uint8_t(m_event.event), 1, uint8_t(m_event.volume),
                                            uint16_t(m_event.samples));
            rtp_session_sendm_with_ts(m_session, mp, m_eventTs);
        }
        m_quietSamples = 0;
        m_eventActive = false;
        m_silent = true; // the voice after the event starts a talkspurt
        return;
    }
    if (first || m_eventElapsed % kEventUpdateSamples == 0) {
        mblk_t* mp = rtp_session_create_telephone_event_packet(m_session, first ? 1 : 0);
        rtp_session_add_telephone_event(m_session, mp, uint8_t(m_event.event), 0, uint8_t(m_event.volume),
                                        uint16_t(m_eventElapsed));
        rtp_session_sendm_with_ts(m_session, mp, m_eventTs);
        m_quietSamples = 0;
    }
}

void Channel::Capture(const int16_t* frame)
{
    std::lock_guard lock(m_lock);
    if (!m_sending || !m_encoder) return;
    // While an event runs or waits, microphone audio is not encoded, but m_sendTs still advances,
    // so voice after the event keeps its real timing.
    if (m_eventActive || !m_eventQueue.empty()) {
        DriveTelephoneEvent();
        m_sendTs += kFrameSamples;
        return;
    }
    uint32_t frame_ts = m_sendTs;
    m_sendTs += kFrameSamples;
    // An empty buffer means this frame opens a new packet, so its timestamp becomes the packet's.
    if (m_pending.empty()) m_pendingTs = frame_ts;
    // Muted audio still fills the buffer with zeros, so packets and timestamps keep their pace.
    if (m_muted) m_pending.insert(m_pending.end(), kFrameSamples, int16_t(0));
    else m_pending.insert(m_pending.end(), frame, frame + kFrameSamples);
    size_t packet = size_t(m_encoder->PacketSamples());
    if (m_pending.size() < packet) return;

    // 5120 bytes is the room given to every encoder call on this path.
    m_encoded.resize(5120);
    // VAD judges the whole packet, not only the newest frame.
    if (m_genericDtx && !m_vadDetector.IsSpeech(m_pending.data(), packet)) {
        // Silence: comfort noise at its start and now and then after.
        if (!m_silent || ++m_sidGap >= kSidEveryPackets) {
            // The noise level is taken from the packet's last frame.
            int n = m_cnEncoder ? m_cnEncoder->Encode(m_pending.data() + packet - kFrameSamples, m_encoded.data(), m_encoded.size()) : -1;
            if (n > 0) SendPayload(m_encoded.data(), size_t(n), ComfortNoise8kDescriptor().inst.pltype, false, m_pendingTs);
            m_sidGap = 0;
        }
        m_silent = true;
    } else {
        int n = m_encoder->Encode(m_pending.data(), m_encoded.data(), m_encoded.size());
        if (n > 0) {
            // m_silent marks the first voice packet after silence as the start of a talkspurt.
            SendPayload(m_encoded.data(), size_t(n), m_sendInst.pltype, m_silent, m_pendingTs);
            // A codec's silence descriptor does not end the silence.
            m_silent = (m_sendInst.pltype == 18 && n == 2);
            // A 2-byte output of payload type 18 is kept as the descriptor that KeepQuietLineAlive
            // repeats.
            if (m_silent) m_lastSid.assign(m_encoded.begin(), m_encoded.begin() + n);
        } else if (n == 0) {
            m_silent = true;
            KeepQuietLineAlive(m_pendingTs, packet);
        }
    }
    // Any frames past one packet stay and begin the next packet, whose timestamp moves on by the
    // samples sent.
    m_pending.erase(m_pending.begin(), m_pending.begin() + std::ptrdiff_t(packet));
    m_pendingTs += uint32_t(packet);
}

// ---- receive path (audio thread, inside rtp_session_recvm_with_ts) ----

int Channel::OnSendHook(RtpTransportModifier* m, mblk_t* msg)
{
    // Returns the packet's new size, and 0 drops it. With no send hook and no compact mode, the
    // packet passes untouched.
    auto* self = static_cast<Channel*>(m->data);
    int size = int(msgdsize(msg));
    bool compact = self->m_ctx.packet_mode && self->m_ctx.packet_mode->load();
    if (!self->m_hook && !compact) return size;
    // Joins the chained blocks so the hook and the compaction can rewrite the bytes in place;
    // capacity is the room left to the end of the data block.
    if (msg->b_cont) msgpullup(msg, size_t(-1));
    size_t capacity = size_t(dblk_lim(msg->b_datap) - msg->b_rptr);
    if (self->m_hook) {
        int n = self->m_hook->BeforeSend(self->m_id, msg->b_rptr, size_t(size), capacity);
        if (n <= 0) return 0;
        // A result larger than the capacity leaves the size as it was.
        if (size_t(n) <= capacity) size = n;
    }
    // The compact header goes on last, just before the socket.
    if (compact) size = int(CompactRtpHeader(self->m_compact, msg->b_rptr, size_t(size)));
    // oRTP moves the end of the packet by the change in size itself.
    return size;
}

// Runs inside Poll's socket read, so OnRtp works under the m_lock that Poll holds. The size
// returned is unchanged, so oRTP still queues the packet that Poll then frees.
int Channel::OnReceiveHook(RtpTransportModifier* m, mblk_t* msg)
{
    auto* self = static_cast<Channel*>(m->data);
    int size = int(msgdsize(msg));
    if (msg->b_cont) msgpullup(msg, size_t(-1));
    self->OnRtp(msg->b_rptr, size_t(size));
    return size;
}

void Channel::OnRtp(const uint8_t* data, size_t size)
{
    RtpPacketView p;
    if (!m_receiving || !ParseRtpPacket(data, size, p)) return;
    // Repeated update and end packets share one timestamp, so each event is recorded once.
    if (p.payload_type == m_tevPt) {
        TelephoneEvent e;
        if (ParseTelephoneEvent(p.payload, p.payload_length, e) && (!m_haveRxEvent || p.timestamp != m_lastRxEventTs)) {
            m_haveRxEvent = true;
            m_lastRxEventTs = p.timestamp;
            m_lastRxEvent = e.event;
            ++m_rxEventCount;
        }
    } else if (!m_ctx.codecs->ByPayloadType(p.payload_type) || !DecoderFor(p.payload_type)) {
        // An unknown payload type with no payload is a keep-alive.
        if (p.payload_length != 0) {
            m_ctx.trace->Write(kTraceWarning, kTraceVoice, m_id, "%s received invalid payloadtype", kReceiverIncoming);
            return;
        }
        m_ctx.trace->Write(kTraceDebug, kTraceVoice, m_id, "%s received keepalive", kReceiverIncoming);
    } else if (p.payload_length > 0) {
        JitterPacket jp;
        jp.payload_type = p.payload_type;
        jp.timestamp = p.timestamp;
        jp.marker = p.marker;
        jp.payload.assign(p.payload, p.payload + p.payload_length);
        // A known codec packet with an empty payload counts in the statistics but is not buffered.
        m_jitter.Put(p.sequence, std::move(jp));
    }

    // Statistics.
    if (!m_rxStarted) {
        m_rxStarted = true;
        m_rxBaseSeq = m_rxMaxSeq = p.sequence;
    } else {
        // The 16-bit difference is signed, so a wrap moves forward and late packets do not; for
        // example, max 65535 and sequence 2 give +3, making the max 65538.
        int16_t diff = int16_t(uint16_t(p.sequence - uint16_t(m_rxMaxSeq)));
        if (diff > 0) m_rxMaxSeq += uint32_t(diff);
    }
    ++m_rxPackets;
    m_rxBytes += p.payload_length;
    m_remoteSsrc = p.ssrc;
    m_haveRemoteSsrc = true;

    // Liveness.
    m_lastReceiveMs = m_nowMs;
    // The first packet after a one-way notice clears it and arms a new arrival notice.
    if (m_oneWay) {
        m_oneWay = false;
        m_liveCount = 0;
        m_liveNotice = true;
        m_ctx.trace->Write(kTraceInfo, kTraceVoice, m_id, "%s restart UDP port successfully;", kReceiverIncoming);
    }
    // Fires once per arming. If a timeout was reported, it tells the caller that receipt
    // restarted; otherwise it tells that packets are arriving.
    if (++m_liveCount > kLiveNoticePackets + 1 && m_liveNotice && p.payload_length > 0) {
        m_liveNotice = false;
        m_ctx.trace->Write(kTraceInfo, kTraceVoice, m_id, "Channel::OnReceivedPacket(id=%d, packetType=%d)", m_id, 0);
        if (m_timeoutPending)
            m_ctx.trace->Write(kTraceInfo, kTraceVoice, m_id,
                               "Channel::OnPacketTimeout() => CallbackOnError(VE_PACKET_RECEIPT_RESTARTED)");
        m_notices.push_back({m_id, m_timeoutPending ? int(kVoePacketReceiptRestarted) : int(kVoeReceivePacketReceived)});
        m_timeoutPending = false;
    }
}

// In packet mode the far end's media side does not know our SSRC (the
// compact header carries none) and reports under its own SSRCs, so every
// report block counts and a sender report is taken from any SSRC. Otherwise
// only blocks about our SSRC count, and only the SSRC we receive RTP from
// may send sender reports.
void Channel::OnRtcp(mblk_t* packet)
{
    const uint32_t ours = rtp_session_get_send_ssrc(m_session);
    const bool relaxed = m_ctx.packet_mode && m_ctx.packet_mode->load();
    do {
        const rtcp_common_header_t* ch = rtcp_get_common_header(packet);
        if (!ch) break;
        const int count = rtcp_common_header_get_rc(ch);
        const bool sr = rtcp_is_SR(packet);
        const bool rr = !sr && rtcp_is_RR(packet);
        // In a do-while, continue jumps to the loop test, so other RTCP kinds in a compound packet
        // are skipped while the walk goes on.
        if (!sr && !rr) continue;
        const uint32_t from = sr ? rtcp_SR_get_ssrc(packet) : rtcp_RR_get_ssrc(packet);
        if (sr) {
            const bool accepted = relaxed || (m_haveRemoteSsrc && from == m_remoteSsrc);
            m_ctx.trace->Write(kTraceDebug, kTraceVoice, m_id, "Received SR(%d). SSRC:0x%x, from SSRC:0x%x, to us %d.",
                               count, ours, from, accepted ? 1 : 0);
            if (accepted) ++m_senderReports;
        } else {
            m_ctx.trace->Write(kTraceDebug, kTraceVoice, m_id, "Received RR(%d). SSRC:0x%x, from SSRC:0x%x", count,
                               ours, from);
        }
        for (int i = 0; i < count; ++i) {
            const report_block_t* rb = sr ? rtcp_SR_get_report_block(packet, i) : rtcp_RR_get_report_block(packet, i);
            // The last block that passes supplies the remote loss fraction.
            if (!rb || (!relaxed && report_block_get_ssrc(rb) != ours)) continue;
            m_remoteFraction = int(report_block_get_fraction_lost(rb));
            ++m_reportsAboutUs;
            // A nonzero last-SR time means the far end echoed one of our sender reports, which is
            // what the round trip is measured from.
            if (report_block_get_last_SR_time(rb) != 0) m_rttValid = true;
            const int rtt = int(rtp_session_get_round_trip_propagation(m_session) * 1000.0f + 0.5f);
            m_ctx.trace->Write(kTraceDebug, kTraceVoice, m_id, " -> Received report block(%d), from SSRC:0x%x, RTT:%d, loss:%d",
                               i, from, rtt, m_remoteFraction);
        }
    } while (rtcp_next_packet(packet));
}

// Caches every lookup result, null included, for types that have a table row and a factory; a type
// without either is not cached and returns null each time.
AudioDecoder* Channel::DecoderFor(int pt)
{
    auto it = m_decoders.find(pt);
    if (it != m_decoders.end()) return it->second.get();
    const CodecDescriptor* row = m_ctx.codecs->ByPayloadType(pt);
    if (!row || !row->create_decoder) return nullptr;
    if (rtp_profile_get_payload(m_profile, pt) == nullptr) {
        Fail(kTraceFailure, "voice set receive codec fail:RTP/RTCP-module registration failed");
        m_decoders.emplace(pt, nullptr);  // told once, as below
        return nullptr;
    }
    auto dec = row->create_decoder(row->inst);
    AudioDecoder* raw = dec.get();
    // Told once: the empty entry keeps later packets of the type from asking again.
    if (!raw) Fail(kTraceFailure, "voice set receive codec fail:audio coding module registration failed");
    m_decoders.emplace(pt, std::move(dec));
    return raw;
}

// Must run regularly: it alone reads the sockets, processes RTCP, checks liveness and hands queued
// notices to the caller, and it updates the m_nowMs that OnRtp stamps arrivals with.
void Channel::Poll(int64_t now_ms, std::vector<Notice>& notices)
{
    std::lock_guard lock(m_lock);
    m_nowMs = now_ms;
    if (!m_localBound) return;
    // Reading the sockets runs our receive hook for every RTP packet and
    // oRTP's RTCP handling; the packets oRTP queues itself are not used.
    for (int i = 0; i < 64; ++i) {
        mblk_t* mp = rtp_session_recvm_with_ts(m_session, m_sendTs);
        if (!mp) break;
        freemsg(mp);
    }
    while (OrtpEvent* ev = ortp_ev_queue_get(m_events)) {
        if (ortp_event_get_type(ev) == ORTP_EVENT_RTCP_PACKET_RECEIVED) {
            OrtpEventData* d = ortp_event_get_data(ev);
            if (d && d->packet) OnRtcp(d->packet);
        }
        ortp_event_destroy(ev);
    }
    // Liveness of a connected channel.
    if (m_connected && m_timeoutMs > 0) {
        // A timeout restarts the clock, so another notice needs another full period of quiet.
        if (now_ms - m_lastReceiveMs > m_timeoutMs) {
            m_lastReceiveMs = now_ms;
            m_timeoutPending = true;
            m_oneWay = false;
            m_liveCount = 0;
            m_liveNotice = true;
            m_ctx.trace->Write(kTraceError, kTraceVoice, m_id, "%s timeout, will be hung up;", kReceiverTimeCheck);
            m_notices.push_back({m_id, kVoeReceivePacketTimeout});
        } else if (now_ms - m_lastReceiveMs > kOneWayMs && !m_oneWay) {
            m_oneWay = true;
            m_ctx.trace->Write(kTraceError, kTraceVoice, m_id, "%s receiver is failed, try to restart UDP port;",
                               kReceiverTimeCheck);
            m_ctx.trace->Write(kTraceInfo, kTraceVoice, m_id, "Channel::OnPacketSinglePass(id=%d)", m_id);
            // The one-way state is set even when not receiving, but the notice goes out only while
            // receiving.
            if (m_receiving) {
                m_ctx.trace->Write(kTraceInfo, kTraceVoice, m_id,
                                   "Channel::OnPacketSinglePass() => CallbackOnError(VE_RECEIVE_PACKET_SINGLEPASS)");
                m_notices.push_back({m_id, kVoeReceivePacketSinglepass});
            }
        }
    }
    notices.insert(notices.end(), m_notices.begin(), m_notices.end());
    m_notices.clear();
}

// Fills frame with one frame of samples; while not playing or not receiving it plays zeros at
// level 0.
void Channel::Playout(int16_t* frame)
{
    std::lock_guard lock(m_lock);
    if (!m_playing || !m_receiving) {
        std::fill(frame, frame + kFrameSamples, int16_t(0));
        m_outputLevel = 0;
        return;
    }
    int16_t buf[5760];
    bool concealed = false;
    // Leftover samples from a packet longer than a frame are played before anything is popped.
    while (m_decoded.size() < size_t(kFrameSamples)) {
        JitterPacket p;
        JitterBuffer::Get r = m_jitter.Pop(p);
        if (r == JitterBuffer::Get::kPacket) {
            AudioDecoder* dec = DecoderFor(p.payload_type);
            int n = dec ? dec->Decode(p.payload.data(), p.payload.size(), buf, std::size(buf)) : -1;
            if (n > 0) {
                m_comfortNoise = false;
                m_lastDecoder = dec;
                // The last packet's length sets how many samples concealment makes for a lost
                // packet.
                m_packetSamples = n;
                m_jitter.SetPacketSamples(n);
                m_decoded.insert(m_decoded.end(), buf, buf + n);
                continue;
            }
            if (n < 0) continue; // a malformed packet is skipped
            // A silence descriptor: the line stays quiet until speech returns,
            // with noise when the far end sent a comfort-noise level.
            m_comfortNoise = true;
            // dec cannot be null here, because a missing decoder gives -1. A silence packet then
            // falls through to the block below, which plays one frame of noise or zeros and ends
            // the loop.
            m_lastDecoder = dec->IsComfortNoise() ? dec : nullptr;
        } else if (r == JitterBuffer::Get::kLost && m_lastDecoder && !m_comfortNoise) {
            int n = std::min(m_packetSamples, int(std::size(buf)));
            m_lastDecoder->Conceal(buf, size_t(n));
            m_decoded.insert(m_decoded.end(), buf, buf + n);
            concealed = true;
            continue;
        } else if (r == JitterBuffer::Get::kLost) {
            continue;
        }
        // Nothing to play: comfort noise in a silence, quiet otherwise.
        if (m_comfortNoise && m_lastDecoder) {
            m_lastDecoder->Conceal(buf, kFrameSamples);
        } else {
            std::fill(buf, buf + kFrameSamples, int16_t(0));
        }
        m_decoded.insert(m_decoded.end(), buf, buf + kFrameSamples);
        break;
    }
    std::copy_n(m_decoded.begin(), kFrameSamples, frame);
    m_decoded.erase(m_decoded.begin(), m_decoded.begin() + kFrameSamples);
    ++m_playedFrames;
    if (concealed) ++m_concealedFrames;
    // Receive-side AGC and noise suppression run on the output frame with no echo delay.
    if (m_rxProcessor) m_rxProcessor->ProcessCapture(frame, 0);
    unsigned peak = 0;
    for (int i = 0; i < kFrameSamples; ++i) peak = std::max(peak, unsigned(std::abs(int(frame[i]))));
    // The peak is clamped, because the absolute value of -32768 is 32768, which would give a level
    // of 32768.
    m_outputLevel = std::min(peak, 32767u);
    if (m_recorder) m_recorder->Write(frame);
}

} // namespace voe
