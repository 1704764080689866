// The monitor thread "Conductor_Thread": every 3 s, while a call's stream
// runs, it measures loss and round trip, feeds the call-quality estimator,
// reports one-way audio and loss, applies pending configuration and sends the
// device-check packet; it follows device changes and adapts the AMR and SILK
// bit rates to the loss the far end reports. Between calls it sleeps until a
// stream starts: the one check that has anything to look at without a stream,
// the device counts, is made by StartSound just before the channel opens the
// device, so the counts the in-call checks compare with are never older than
// the open device, and a count that changed between calls selects the devices
// while none is open (a selection during a call restarts the open device).
#include "media/Conductor.h"

#include <pthread.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace qo_media_engine {

namespace {
// The longest a tick waits; a longer period is cut to it.
constexpr int kMonitorWaitMsLimit = 5000;
} // namespace

void Conductor::StartMonitor()
{
    if (!m_rt.monitor_thread) return;
    m_exit = false;
    m_monitor = std::jthread([this](std::stop_token stop) { MonitorLoop(stop); });
}

void Conductor::StopMonitor()
{
    if (!m_monitor.joinable()) return;
    Trace(voe::kTraceInfo, "_ptrThread->Stop()---in");
    m_exit = true;
    m_monitor.request_stop();
    m_monitorCv.notify_all();
    m_monitor.join();
    m_monitor = {};
    Trace(voe::kTraceInfo, "_ptrThread->Stop()---out");
}

void Conductor::MonitorLoop(std::stop_token stop)
{
    pthread_setname_np(pthread_self(), "Conductor_Thread");
    // The periodic timer and the bounded wait of the original become one
    // cancellable wait: the period is the timer, stop is the exit signal.
    int period = m_rt.monitor_period_ms > 0 ? m_rt.monitor_period_ms : 3000;
    // A non-positive configured period has already become 3000 ms; one above the limit is cut
    // here, so 8000 gives a 5000 ms tick.
    if (period > kMonitorWaitMsLimit) period = kMonitorWaitMsLimit;
    // m_monitorLock is held only while waiting and is dropped around MonitorTick, so a thread that
    // takes it is not held up by the voice-engine calls of a tick.
    std::unique_lock lock(m_monitorLock);
    for (;;) {
        // At rest: asleep until StartSound has a channel (or the end).
        m_monitorCv.wait(lock, stop, [this] { return m_channel.load() >= 0 || m_exit; });
        // The predicate is always false, so a notify only re-enters the wait: the wait ends after
        // the full period or, earlier, when stop is requested on the token, which is why
        // StopMonitor requests stop as well as setting m_exit.
        m_monitorCv.wait_for(lock, stop, std::chrono::milliseconds(period), [] { return false; });
        // Checked after both waits, so a stop that ends either wait returns here before any tick
        // runs.
        if (stop.stop_requested() || m_exit) {
            Trace(voe::kTraceInfo, "m_bThreadExitFlag is true, thread exit!!");
            return;
        }
        lock.unlock();
        MonitorTick();
        lock.lock();
    }
}

void Conductor::MonitorTick()
{
    // The whole tick holds m_streamLock, so the channel and configuration cannot change during it.
    // Quality, pending configuration and the device-check packet need state 3 or 4 and a channel;
    // DeviceCheck runs on every tick; AdaptBitrate needs only a channel, whatever the state.
    std::lock_guard lock(m_streamLock);
    if (!m_voe) return;
    int state = m_state;
    if ((state == 3 || state == 4) && m_channel >= 0) {
        QualityCheck();
        ApplyPendingConfig();
        if (m_uplinkFailures & kUplinkDeviceFailure) SendDeviceCheckPacket();
    }
    DeviceCheck();
    if (m_channel >= 0) AdaptBitrate();
}

void Conductor::QualityCheck()
{
    int ch = m_channel;
    voe::VoiceRtpRtcp& rtcp = m_voe->RtpRtcp();
    unsigned short peerFraction = 0;
    // The far end's loss fraction is in 1/256 units, so 64 gives (6400>>8) = 25 %. It becomes -1
    // when no remote report is available, which stays below the 5 % threshold and still counts as
    // a change for the quality report.
    int upLoss = rtcp.GetRemoteRTCPData(ch, peerFraction) == 0 ? (peerFraction * 100) >> 8 : -1;
    voe::CallStatistics st;
    // Without local statistics the tick reports nothing, and the single-pass counters keep their
    // old values.
    if (rtcp.GetRTCPStatistics(ch, st) != 0) return;

    int rtt = st.rtt_ms;
    int& acc = m_rtt[m_rttSlot ? 1 : 0];
    // 0 marks an empty average, so the first sample is taken as it is; after that each new sample
    // weighs 1/4: 100 then 200 gives (200+300)/4 = 125. The slot is the one SelectRttSlot chose
    // and GetRtt reads.
    acc = acc == 0 ? rtt : (rtt + 3 * acc) / 4;

    if (m_network.call_statistics) {
        bool feed = m_rt.estimator_fed || rtt != 0;
        // Once fed, the estimator is fed every tick; before that, a zero round trip holds feeding
        // back until the fifth such tick.
        if (!feed && ++m_rt.feed_ticks >= 5) feed = true;
        if (feed) {
            m_rt.feed_ticks = 0;
            voe::NetworkStatistics ns;
            int jb = m_voe->JitterStats().GetNetworkStatistics(ch, ns) == 0 ? ns.current_buffer_size_ms : 0;
            std::lock_guard stats(m_statsLock);
            // The fraction times 6400 equals the loss percentage times 16384, e.g. 64 (25 %) gives
            // 409600.
            m_rt.estimator.UpdateCallQuality(jb, rtt, int32_t(st.fraction_lost) * 6400);
            m_rt.estimator_fed = true;
        }
    }

    int downLoss = (st.fraction_lost * 100) >> 8;
    char text[160];

    int64_t sent = int64_t(st.packets_sent);
    // An unchanged sent count reports one stall once; the flag clears when the count moves again.
    // A device failure takes precedence over a send failure, and a send failure over the network
    // text.
    if (sent == m_lastSent) {
        if (!m_uplinkReported) {
            m_uplinkReported = true;
            const char* t;
            int code;
            if (m_uplinkFailures & kUplinkDeviceFailure) {
                t = "uplink singlepass:maybe voice mic initialization fail\n";
                code = 5;
            } else if (m_uplinkFailures & kUplinkSendFailure) {
                t = "uplink singlepass:maybe voice start send fail\n";
                code = 6;
            } else {
                t = "uplink singlepass:maybe network problem\n";
                code = 6;
            }
            m_rt.Push(1, code, t);
            m_rt.Push(6, 13, t);
        }
    } else {
        m_uplinkReported = false;
    }
    // Updated on every tick, so each comparison covers exactly one period.
    m_lastSent = sent;

    int64_t received = int64_t(st.packets_received);
    if (received == m_lastReceived) {
        if (!m_downlinkReported) {
            m_downlinkReported = true;
            const char* t = (m_downlinkFailures & kDownlinkLocalReceiverFailure)
                                ? "dnlink singlepass:maybe voice set local receiver fail\n"
                                : (m_downlinkFailures & kDownlinkReceiveFailure) ? "dnlink singlepass:maybe voice start receive fail\n"
                                                                                  : "dnlink singlepass:maybe network problem\n";
            m_rt.Push(6, 13, t);
        }
    } else {
        m_downlinkReported = false;
    }
    m_lastReceived = received;

    // Unlike the single-pass reports, high loss is reported on every tick while it lasts.
    if (upLoss >= 5) {
        std::snprintf(text, sizeof text, "uplink lostrate:uplink lostrate = %d\n", upLoss);
        m_rt.Push(6, 13, text);
    }
    if (downLoss >= 5) {
        std::snprintf(text, sizeof text, "dnlink lostrate:dnlink lostrate = %d\n", downLoss);
        m_rt.Push(6, 13, text);
    }
    if (upLoss != m_lastUpLoss || downLoss != m_lastDownLoss) {
        // Only downlink loss sets the class: 5 → 1, 6 to 15 → 0, above 15 → 2. The round trip is
        // in the text but does not count as a change.
        int cls = downLoss <= 5 ? 1 : downLoss <= 15 ? 0 : 2;
        std::snprintf(text, sizeof text, "uplink_Lostrate=%d dnlink_Lostrate=%d rttMs=%d", upLoss, downLoss, rtt);
        m_rt.Push(3, cls, text);
        m_lastUpLoss = int16_t(upLoss);
        m_lastDownLoss = int16_t(downLoss);
    }
}

void Conductor::ApplyPendingConfig()
{
    int ch = m_channel;
    if (ch < 0) return;
    // The exchange takes and clears every pending bit at once, so each SetMediaConfig is applied
    // on one in-call tick only.
    int pending = m_pending.exchange(0);
    if (pending & kPendingAudio) {
        voe::VoiceProcessing& ap = m_voe->Processing();
        ap.SetEcStatus(m_audio.echo_cancellation, voe::kEcAec);
        voe::AgcConfig agc;
        // These AGC values are fixed; the configuration only switches AGC on or off.
        agc.target_level_dbov = 6;
        agc.digital_compression_gain_db = 9;
        agc.limiter_enable = true;
        ap.SetAgcConfig(agc);
        ap.SetAgcStatus(m_audio.gain_control, voe::kAgcAdaptiveAnalog);
        ap.SetNsStatus(m_audio.noise_suppression, voe::kNsHighSuppression);
        ap.SetRxNsStatus(ch, m_audio.rx_noise_suppression, voe::kNsHighSuppression);
        ap.SetRxAgcStatus(ch, m_audio.rx_gain_control, voe::kAgcAdaptiveAnalog);
    }
    if (pending & kPendingRtp) {
        m_voe->Network().SetPacketTimeoutNotification(ch, true, m_rtpTimeout);
        // The fixed low rate is active only in packet mode 1. Clearing m_initialRateApplied lets
        // AdaptBitrate apply it once more.
        m_fixLowActive = m_fixLowPayload && m_network.packet_mode == 1;
        m_initialRateApplied = false;
        Trace(voe::kTraceInfo, "update RTP cfg uiRTPTimeout=%d uiFixLowPayload=%d", m_rtpTimeout, int(m_fixLowPayload));
    }
    if (pending & kPendingNetwork) m_voe->Network().SetPacketMode(ch, m_network.packet_mode);
}

void Conductor::DeviceCheck()
{
    int rec = 0, play = 0;
    voe::VoiceHardware& hw = m_voe->Hardware();
    hw.GetNumOfRecordingDevices(rec);
    hw.GetNumOfPlayoutDevices(play);
    if (rec == m_recordingDevices && play == m_playoutDevices) return;
    m_recordingDevices = rec;
    m_playoutDevices = play;
    hw.SetRecordingDevice(-1, 2);
    hw.SetPlayoutDevice(-1);
}

void Conductor::ChangeBitrate(int to, const char* text, int codecClass)
{
    // A rate of 0 skips both the set and the read-back and only updates the codec class; a
    // negative class leaves the estimator's class as it is.
    if (to > 0) {
        m_voe->Codec().SetCodecBitrate(m_channel, to);
        Trace(voe::kTraceInfo, "%s", text);
    }
    if (codecClass >= 0) m_rt.estimator.SetCodecClass(codecClass);
    if (to > 0) {
        int now = 0;
        m_voe->Codec().GetCodecBitrate(m_channel, now);
        Trace(voe::kTraceInfo, "current bitrate = %d", now);
    }
}

void Conductor::AdaptBitrate()
{
    int ch = m_channel;
    voe::VoiceCodec& codec = m_voe->Codec();
    const char* name = m_sendCodec.plname;
    bool g729 = strcasecmp(name, "G729") == 0;
    bool amr = strcasecmp(name, "AMR") == 0;
    // With the fixed low rate, the rate and packet length are set once per RTP configuration and
    // no adaptation follows; codecs without a row here are only marked as done.
    if (m_fixLowActive) {
        if (m_initialRateApplied) return;
        if (g729) {
            codec.setPayloadLen(ch, 160);
        } else if (amr) {
            codec.SetCodecBitrate(ch, 6700);
            codec.setPayloadLen(ch, 480);
        } else if (strcasecmp(name, "SILK") == 0) {
            codec.SetCodecBitrate(ch, 16000);
            codec.setPayloadLen(ch, 160);
        }
        m_initialRateApplied = true;
        return;
    }
    // The loss is smoothed on every second call as 0.7·old + 0.3·new (717 and 307 of 1024). It
    // uses the far end's fraction, else the local one, else 0: old 0 and new 64 give 19.
    if (++m_rt.smooth_ticks >= 2) {
        m_rt.smooth_ticks = 0;
        unsigned short f = 0;
        if (m_voe->RtpRtcp().GetRemoteRTCPData(ch, f) != 0) {
            voe::CallStatistics st;
            f = m_voe->RtpRtcp().GetRTCPStatistics(ch, st) == 0 ? st.fraction_lost : 0;
        }
        m_rt.smoothed_loss = int16_t((717 * int(m_rt.smoothed_loss) + 307 * int(f)) >> 10);
    }
    // A decision follows on every third call, i.e. every 9 s with a 3 s period. On the 1/256
    // scale, above 26 (about 10 %) lowers the rate and 8 or less (about 3 %) raises it.
    if (++m_rt.decide_ticks < 3) return;
    m_rt.decide_ticks = 0;
    int s = m_rt.smoothed_loss;
    int rate = 0;
    codec.GetCodecBitrate(ch, rate);
    if (s > 26) {
        if (g729) ChangeBitrate(0, "", 5);
        else if (amr && rate == 12200) ChangeBitrate(6700, "down bitrate change from 12200 to 6700", -1);
        else if (amr && rate == 7950) ChangeBitrate(6700, "down bitrate change from 7950 to 6700", -1);
        else if (amr) {}
        else if (rate == 16000) ChangeBitrate(12000, "down bitrate change from 16000 to 12000", 2);
        else if (rate == 14000) ChangeBitrate(12000, "down bitrate change from 14000 to 12000", 2);
        else if (rate == 12000) ChangeBitrate(0, "", 2);
    } else if (s <= 8) {
        // G.729 only sets codec class 5. AMR steps 6700 → 7950 → 12200 and back to 6700; any other
        // codec steps 12000 → 14000 → 16000, and its down steps go to 12000. An unlisted rate is
        // left unchanged.
        if (g729) ChangeBitrate(0, "", 5);
        else if (amr && rate == 6700) ChangeBitrate(7950, "up bitrate change from 6700 to 7950", -1);
        else if (amr && rate == 7950) ChangeBitrate(12200, "up bitrate change from 7950 to 12200", -1);
        else if (amr) {}
        else if (rate == 12000) ChangeBitrate(14000, "up bitrate change from 12000 to 14000", 1);
        else if (rate == 14000) ChangeBitrate(16000, "up bitrate change from 14000 to 16000", 0);
    }
}

} // namespace qo_media_engine
