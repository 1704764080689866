// What the program adds to the SIP messages the UA builds: the "brand" header
// parameter on From and To, a Call-ID whose host part is the brand followed by
// the From user, CSeq 1 for REGISTER and 20 otherwise, the User-Agent made of
// platform, engine version, brand id and client version; and the flow records
// of every message sent and received.
#pragma once

#include "src/sip/ua/SipUa.h"

#include <mutex>
#include <random>
#include <string>

class SipFlowBuffer;

struct SipClientInfo {
    std::string platform;       // each at most 64 characters; missing: "Unknow"
    std::string brandId;
    std::string clientVersion;
    std::string engineVersion;  // from the media engine, e.g. "z_v2.4.1"
};

// Stores the texts cut to 64 characters, "Unknow" for a missing platform, brand id or version.
SipClientInfo SipMakeClientInfo(const char* platform, const char* brandId, const char* clientVersion,
                                const char* engineVersion);
// "%s_%s_%s_%s" of platform, engine version, brand id and client version (at most 255 characters).
std::string SipUserAgentText(const SipClientInfo& info);

class SipMessageChanges : public UaMessageHooks {
public:
    explicit SipMessageChanges(SipFlowBuffer* flow = nullptr);  // null: the process's flow buffer

    // The brand value put into messages; null gives "unknow".
    void sip_set_brand(const char* brand);
    std::string Brand() const;

    void OnNewRequest(UaNewRequest& request) override;
    void OnSent(const osip_message* message, const std::string& host, int port) override;
    void OnReceived(const osip_message* message, const std::string& host, int port) override;

private:
    mutable std::mutex m_lock;
    std::string m_brand = "unknow";
    std::mt19937 m_rng;
    SipFlowBuffer* m_flow;
};

// Received-message record: a received INVITE starts a new flow; then the
// message's record is appended.
void sip_dispatch_received_message(SipFlowBuffer& flow, const osip_message* message);
