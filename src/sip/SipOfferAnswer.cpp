/*
 * Negotiates SDP in both directions. SipAnswerOffer builds our answer to a received offer from the
 * local description, and SipReadAnswer merges the far end's answer into what we offered. Both pair
 * streams by protocol and media type, match payloads with SipPayloadMatches, swap sendonly and
 * recvonly, and log each step. SipHasUsableAudio judges a negotiated result, and
 * SilenceFramesRefused looks in an fmtp for "annexb=no".
 */
#include "src/sip/SipOfferAnswer.h"

#include "src/sip/ua/SipLog.h"

#include <strings.h>

namespace {

bool IsDtmf(const SdpPayload& p)
{
    return strcasecmp(p.name.c_str(), "telephone-event") == 0;
}

std::string FmtpParam(const std::string& fmtp, const std::string& name)
{
    // Returns the value after the first "name=", up to ';' or the end, or "" when absent;
    // "profile-level-id=1;packetization-mode=1" gives "1" for packetization-mode.
    size_t p = fmtp.find(name + "=");
    if (p == std::string::npos)
        return {};
    p += name.size() + 1;
    size_t e = fmtp.find(';', p);
    return fmtp.substr(p, e == std::string::npos ? std::string::npos : e - p);
}

SdpDirection Mirror(SdpDirection d)
{
    switch (d) {
    case SdpDirection::SendOnly:
        return SdpDirection::RecvOnly;
    case SdpDirection::RecvOnly:
        return SdpDirection::SendOnly;
    default:
        return d;
    }
}

const SdpStream* FindLocal(const MediaDescription& local, const SdpStream& remote)
{
    for (const auto& st : local.streams)
        if (st.proto == remote.proto && st.type == remote.type)
            return &st;
    // A secure RTP offer falls back to our plain RTP stream of the same type, and the answer then
    // carries our RTP/AVP protocol.
    if (remote.proto == "RTP/SAVP")
        for (const auto& st : local.streams)
            if (st.proto == "RTP/AVP" && st.type == remote.type)
                return &st;
    return nullptr;
}

} // namespace

bool SipPayloadMatches(const SdpPayload& local, const SdpPayload& remote)
{
    if (local.clockRate != remote.clockRate)
        return false;
    // Only a local G729 accepts a remote G729A; the reverse does not match.
    bool sameName = strcasecmp(local.name.c_str(), remote.name.c_str()) == 0 ||
                    (strcasecmp(local.name.c_str(), "G729") == 0 && strcasecmp(remote.name.c_str(), "G729A") == 0);
    if (!sameName)
        return false;
    // H264 also needs equal packetization-mode values, and two missing values count as equal.
    if (strcasecmp(local.name.c_str(), "H264") == 0)
        return FmtpParam(local.fmtp, "packetization-mode") == FmtpParam(remote.fmtp, "packetization-mode");
    return true;
}

MediaDescription SipAnswerOffer(const MediaDescription& local, const MediaDescription& offer, bool oneMatchingCodec)
{
    sip_log("Doing SDP offer/answer process of type %s\n", "incoming");
    MediaDescription result;
    result.address = local.address;
    // Offer streams beyond kSdpMaxStreams get no answer line at all.
    for (size_t i = 0; i < offer.streams.size() && i < kSdpMaxStreams; ++i) {
        const SdpStream& remote = offer.streams[i];
        const SdpStream* mine = FindLocal(local, remote);
        SdpStream ans;
        ans.type = remote.type;
        ans.proto = remote.proto;
        if (!mine) {
            if (remote.proto != "RTP/AVP" && remote.proto != "RTP/SAVP")
                sip_log("Unknown protocol for mline %i, declining\n", static_cast<int>(i));
            // A stream we cannot match is declined with port 0, echoing the offer's payloads.
            ans.port = 0;
            ans.payloads = remote.payloads;
            result.streams.push_back(ans);
            continue;
        }
        ans.proto = mine->proto;
        ans.address = mine->address;
        ans.port = mine->port;
        ans.rtcpPort = mine->rtcpPort;
        ans.ptime = mine->ptime;
        ans.bandwidth = mine->bandwidth;
        ans.direction = Mirror(remote.direction);
        bool haveCodec = false;
        // Payloads follow the offer's order, and each takes the offer's number, plus its fmtp when
        // ours has none. An offer of 0 PCMU, 18 G729, 101 telephone-event against our SILK, AMR,
        // G729, telephone-event gives 18 G729, then 101 telephone-event.
        for (const auto& rp : remote.payloads) {
            const SdpPayload* match = nullptr;
            for (const auto& lp : mine->payloads)
                if (SipPayloadMatches(lp, rp)) {
                    match = &lp;
                    break;
                }
            if (!match) {
                sip_log("No match for %s/%i\n", rp.name.c_str(), rp.clockRate);
                continue;
            }
            // With oneMatchingCodec, only the first matched codec is kept, but telephone-event is
            // still added after it.
            if (oneMatchingCodec && !IsDtmf(*match)) {
                if (haveCodec)
                    continue;
                haveCodec = true;
            }
            SdpPayload p = *match;
            p.number = rp.number;
            if (!rp.fmtp.empty() && p.fmtp.empty())
                p.fmtp = rp.fmtp;
            ans.payloads.push_back(p);
        }
        // A stream left with no payloads, or whose first kept payload is telephone-event, is
        // declined.
        if (ans.payloads.empty() || IsDtmf(ans.payloads.front()))
            ans.port = 0;
        result.streams.push_back(ans);
    }
    return result;
}

MediaDescription SipReadAnswer(const MediaDescription& local, const MediaDescription& answer)
{
    sip_log("Doing SDP offer/answer process of type %s\n", "outgoing");
    MediaDescription result;
    result.address = answer.address;
    for (size_t i = 0; i < local.streams.size(); ++i) {
        const SdpStream& mine = local.streams[i];
        sip_log("Processing for stream %i\n", static_cast<int>(i));
        const SdpStream* remote = nullptr;
        // Unlike the offer side, only an exact protocol and type match counts here.
        for (const auto& st : answer.streams)
            if (st.proto == mine.proto && st.type == mine.type) {
                remote = &st;
                break;
            }
        SdpStream res;
        res.type = mine.type;
        res.proto = mine.proto;
        if (!remote) {
            sip_log("No matching stream for %i\n", static_cast<int>(i));
            res.port = 0;
            result.streams.push_back(res);
            continue;
        }
        res.address = SdpStreamAddress(answer, *remote);
        res.port = remote->port;
        res.rtcpPort = remote->rtcpPort;
        res.ptime = remote->ptime;
        res.bandwidth = remote->bandwidth;
        res.direction = Mirror(remote->direction);
        for (const auto& rp : remote->payloads) {
            for (const auto& lp : mine.payloads) {
                if (!SipPayloadMatches(lp, rp))
                    continue;
                SdpPayload p = lp;
                p.number = rp.number;
                // The answer's number is the one used; our own number is kept in localNumber. If
                // we offered telephone-event as 101 and the answer says 96, number is 96 and
                // localNumber is 101.
                if (rp.number != lp.number) {
                    sip_log("For payload type %s, proposed number was %i but the remote phone answered %i\n",
                                    lp.name.c_str(), lp.number, rp.number);
                    p.localNumber = lp.number;
                }
                res.payloads.push_back(p);
                break;
            }
        }
        // Local payloads that the answer left out are still added, marked receiveOnly, so
        // SipHasUsableAudio does not count them.
        for (const auto& lp : mine.payloads) {
            bool present = false;
            for (const auto& p : res.payloads)
                present = present || SipPayloadMatches(lp, p);
            if (!present) {
                sip_log("Adding %s/%i for compatibility, just in case.\n", lp.name.c_str(), lp.clockRate);
                SdpPayload p = lp;
                p.receiveOnly = true;
                res.payloads.push_back(p);
            }
        }
        result.streams.push_back(res);
    }
    return result;
}

bool SipHasUsableAudio(const MediaDescription& result)
{
    // Only the first audio stream decides, and a result with no audio stream is unusable.
    for (const auto& st : result.streams) {
        if (st.type != "audio")
            continue;
        if (st.port == 0)
            return false;
        for (const auto& p : st.payloads)
            if (!p.receiveOnly && !IsDtmf(p))
                return true;
        return false;
    }
    return false;
}

bool SilenceFramesRefused(const std::string& fmtp)
{
    std::string text;
    // Blanks are dropped and letters lowered, so " AnnexB = NO" reads as "annexb=no".
    for (char c : fmtp)
        if (c != ' ' && c != '\t')
            text += char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    size_t at = 0;
    while (at <= text.size()) {
        size_t end = text.find(';', at);
        if (end == std::string::npos)
            end = text.size();
        // Each ';'-separated part must equal "annexb=no" exactly: "annexb=no;x" gives true, while
        // "annexb=yes" and an empty fmtp give false.
        if (text.compare(at, end - at, "annexb=no") == 0)
            return true;
        at = end + 1;
    }
    return false;
}
