/*
 * Holds the fixed payload profile and turns it into codec lists for each media type.
 * SipBuildCodecList filters the profile by media type and engine support, drops repeats, then
 * marks and orders the entries by SipCodecRank. SipLocalDescription builds the single offered
 * audio stream from such a list. A payload counts as video only by its 90000 Hz clock.
 */
#include "src/sip/SipCodecs.h"

#include "src/sip/ua/SipLog.h"

#include <algorithm>
#include <strings.h>

const std::vector<SdpPayload>& SipPayloadProfile()
{
    // The lambda builds the profile once, on the first call, and it is then shared read-only; C++
    // runs this initialisation exactly once even with concurrent callers.
    static const std::vector<SdpPayload> kProfile = [] {
        std::vector<SdpPayload> v;
        auto add = [&v](int n, const char* name, int clock, const char* fmtp) {
            SdpPayload p;
            p.number = n;
            p.name = name;
            p.clockRate = clock;
            p.fmtp = fmtp;
            v.push_back(p);
        };
        // In payload-number order, as the profile is walked.
        add(18, "G729", 8000, "annexb=no");
        add(101, "telephone-event", 8000, "0-11");
        add(106, "SILK", 8000, "");
        add(107, "AMR", 8000, "");
        add(120, "VP8", 90000, "");
        return v;
    }();
    return kProfile;
}

bool SipIsVideoPayload(const SdpPayload& p)
{
    return p.clockRate == 90000;
}

int SipCodecRank(const std::string& name)
{
    // A codec's rank is its index here, compared without case; a name not in the list gets the
    // list size, 8, so it sorts after every listed codec.
    static const char* const kOrder[] = {"silk", "amr", "g729", "pcmu", "pcma", "VP8-DRAFT-0-3-2", "H264", "VP8"};
    for (int i = 0; i < static_cast<int>(std::size(kOrder)); ++i)
        if (strcasecmp(kOrder[i], name.c_str()) == 0)
            return i;
    return static_cast<int>(std::size(kOrder));
}

std::vector<SdpPayload> SipBuildCodecList(bool video, const CodecSupport& engine)
{
    std::vector<SdpPayload> list;
    for (const auto& p : SipPayloadProfile()) {
        if (SipIsVideoPayload(p) != video || !engine.IsCodecSupported(p.name))
            continue;
        // A later profile entry with the same name (any case) and the same clock rate as a kept
        // one is skipped, so the first one wins.
        bool dup = std::any_of(list.begin(), list.end(), [&](const SdpPayload& q) {
            return strcasecmp(q.name.c_str(), p.name.c_str()) == 0 && q.clockRate == p.clockRate;
        });
        if (dup)
            continue;
        SdpPayload kept = p;
        // SipCodecRank("") is the rank of any unlisted name, so only listed names are enabled. For
        // audio, telephone-event is therefore disabled and sorts last: G729, telephone-event,
        // SILK, AMR become SILK, AMR, G729, telephone-event.
        kept.enabled = SipCodecRank(p.name) < SipCodecRank("");
        sip_log("Adding new codec %s/%i with fmtp %s\n", kept.name.c_str(), kept.clockRate, kept.fmtp.c_str());
        list.push_back(kept);
    }
    std::stable_sort(list.begin(), list.end(),
                     [](const SdpPayload& a, const SdpPayload& b) { return SipCodecRank(a.name) < SipCodecRank(b.name); });
    return list;
}

MediaDescription SipLocalDescription(const std::string& localIp, int audioPort,
                                     const std::vector<SdpPayload>& audioCodecs)
{
    MediaDescription md;
    md.address = localIp;
    SdpStream st;
    st.proto = "RTP/AVP";
    st.type = "audio";
    st.address = localIp;
    st.port = audioPort;
    // RTCP takes the next port, so audio port 4000 gives 4001.
    st.rtcpPort = audioPort + 1;
    st.direction = SdpDirection::SendRecv;
    const SdpPayload* dtmf = nullptr;
    for (const auto& p : audioCodecs) {
        // telephone-event is held back whatever its enabled flag, so it can be placed after the
        // codecs; the other disabled codecs are left out.
        if (strcasecmp(p.name.c_str(), "telephone-event") == 0) {
            dtmf = &p;
            continue;
        }
        if (p.enabled)
            st.payloads.push_back(p);
    }
    if (dtmf) {
        st.payloads.push_back(*dtmf);
    } else {
        for (const auto& p : SipPayloadProfile())
            if (p.name == "telephone-event")
                st.payloads.push_back(p);
    }
    md.streams.push_back(st);
    return md;
}
