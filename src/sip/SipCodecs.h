// The payload types calls may use, the codec lists built from what the media
// engine supports, and the local media description of a call.
#pragma once

#include "src/sip/SipSdp.h"

#include <string>
#include <vector>

// What the signalling layer asks of the media engine.
class CodecSupport {
public:
    virtual ~CodecSupport() = default;
    // True when the engine can encode and decode the named codec (case as written in SDP).
    virtual bool IsCodecSupported(const std::string& encodingName) const = 0;
};

// The RTP profile: SILK/8000 106, AMR/8000 107, G729/8000 18 ("annexb=no"),
// telephone-event/8000 101 ("0-11"), VP8/90000 120 (video). No other type, static ones included.
const std::vector<SdpPayload>& SipPayloadProfile();
bool SipIsVideoPayload(const SdpPayload& p);

// Position in the codec preference order ("silk", "amr", "g729", "pcmu", "pcma",
// "VP8-DRAFT-0-3-2", "H264", "VP8", any case); codecs not in it sort after all.
int SipCodecRank(const std::string& name);

// Codec list of one media type: profile types of that type the engine supports,
// enabled when named in the preference order, sorted by it (ties keep profile order).
std::vector<SdpPayload> SipBuildCodecList(bool video, const CodecSupport& engine);

// Local description of a call: one audio stream RTP/AVP on audioPort at localIp,
// send-receive, with the enabled audio codecs and telephone-event after them.
MediaDescription SipLocalDescription(const std::string& localIp, int audioPort,
                                     const std::vector<SdpPayload>& audioCodecs);
