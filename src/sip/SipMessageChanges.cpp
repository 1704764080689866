/*
 * Provides the UA's message hooks. OnNewRequest stamps each new request with brand parameters, a
 * random From tag and Call-ID, and a fixed CSeq. OnSent and OnReceived append flow records to a
 * flow buffer. The brand and the random generator are shared under one lock, so the hooks may run
 * on several threads. SipMakeClientInfo and SipUserAgentText build the User-Agent text on their
 * own.
 */
#include "src/sip/SipMessageChanges.h"

#include "src/sip/SipFlow.h"

#include <sys/time.h>

#include <osipparser2/osip_parser.h>

#include <cstring>

namespace {

std::string Field(const char* s, const char* missing)
{
    // A null text and an empty text are replaced alike.
    if (!s || !*s)
        return missing;
    std::string v = s;
    if (v.size() > 64)
        v.resize(64);
    return v;
}

} // namespace

SipClientInfo SipMakeClientInfo(const char* platform, const char* brandId, const char* clientVersion,
                                const char* engineVersion)
{
    SipClientInfo i;
    i.platform = Field(platform, "Unknow");
    i.brandId = Field(brandId, "Unknow");
    i.clientVersion = Field(clientVersion, "Unknow");
    // A missing engine version becomes empty, which leaves two underscores in a row in the
    // User-Agent, as in "android__b1_3.0".
    i.engineVersion = Field(engineVersion, "");
    return i;
}

std::string SipUserAgentText(const SipClientInfo& info)
{
    std::string ua = info.platform + "_" + info.engineVersion + "_" + info.brandId + "_" + info.clientVersion;
    if (ua.size() > 255)
        ua.resize(255);
    return ua;
}

SipMessageChanges::SipMessageChanges(SipFlowBuffer* flow)
    : m_rng(std::random_device{}()), m_flow(flow ? flow : &SipFlowBufferInstance())
{
}

void SipMessageChanges::sip_set_brand(const char* brand)
{
    std::lock_guard<std::mutex> g(m_lock);
    m_brand = brand ? brand : "unknow";
}

std::string SipMessageChanges::Brand() const
{
    std::lock_guard<std::mutex> g(m_lock);
    return m_brand;
}

void SipMessageChanges::OnNewRequest(UaNewRequest& request)
{
    std::lock_guard<std::mutex> g(m_lock);
    request.fromParams = ";brand=" + m_brand;
    request.toParams = ";brand=" + m_brand;
    request.fromTag = std::to_string(static_cast<unsigned>(m_rng()));
    // Without a From user, a second random number takes its place, so the Call-ID still has a user
    // part: "123" and brand "acme" with 456 give "123@acme456".
    std::string user = request.fromUser.empty() ? std::to_string(static_cast<unsigned>(m_rng())) : request.fromUser;
    request.callId = std::to_string(static_cast<unsigned>(m_rng())) + "@" + m_brand + user;
    request.cseq = request.method == "REGISTER" ? 1 : 20;
}

void SipMessageChanges::OnSent(const osip_message* message, const std::string& /*host*/, int /*port*/)
{
    std::string record = SipFlowRecordSent(message);
    m_flow->Append(record.data(), record.size());
}

void SipMessageChanges::OnReceived(const osip_message* message, const std::string& /*host*/, int /*port*/)
{
    sip_dispatch_received_message(*m_flow, message);
}

void sip_dispatch_received_message(SipFlowBuffer& flow, const osip_message* message)
{
    if (!message)
        return;
    // Resetting before the append makes the received INVITE the first record of the new call's
    // flow.
    if (MSG_IS_INVITE(message))
        flow.Reset();
    std::string record = SipFlowRecordReceived(message);
    flow.Append(record.data(), record.size());
}
