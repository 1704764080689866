/*
 * Keeps one buffer of short message records for the whole process, with C-style functions for
 * callers outside the class. The record builders turn an osip message into "(S)" or "(R)" text,
 * cut to kFlowRecordMax. A sent INVITE, ACK or BYE also gets its Request-URI. A received INVITE,
 * or a received 200 with a single Contact, also gets the contact and SDP media addresses. Callers
 * append the result to the buffer.
 */
#include "src/sip/SipFlow.h"

#include "src/sip/SipSdp.h"

#include <sys/time.h>  // osipparser2 wants struct timeval declared first in C++

#include <osipparser2/osip_parser.h>

#include <cstring>

void SipFlowBuffer::Reset()
{
    std::lock_guard<std::mutex> g(m_lock);
    // The whole buffer is zeroed, not only the position, so Text stops at the first zero after a
    // reset.
    std::memset(m_buffer, 0, sizeof m_buffer);
    m_position = 0;
}

void SipFlowBuffer::Append(const char* text, size_t length)
{
    if (!text)
        return;
    // Longer records than the writable part are cut, never written past it.
    if (length > kFlowBufferLimit - 1)
        length = kFlowBufferLimit - 1;
    std::lock_guard<std::mutex> g(m_lock);
    // At position 2900, a 100-byte record would reach 3000, so it is written from byte 0 instead.
    // Bytes 100 to 2899 keep the older text, and Text returns it after the new record, because
    // Append writes no terminating zero.
    if (m_position + length >= kFlowBufferLimit)
        m_position = 0;
    std::memcpy(m_buffer + m_position, text, length);
    m_position += length;
}

std::string SipFlowBuffer::Text() const
{
    std::lock_guard<std::mutex> g(m_lock);
    // strnlen keeps the read inside the buffer even if no zero byte were there.
    return std::string(m_buffer, strnlen(m_buffer, sizeof m_buffer));
}

SipFlowBuffer& SipFlowBufferInstance()
{
    static SipFlowBuffer buffer;
    return buffer;
}

void flow_buffer_append(const char* text, size_t length)
{
    SipFlowBufferInstance().Append(text, length);
}

void flow_buffer_reset()
{
    SipFlowBufferInstance().Reset();
}

namespace {

std::string Cut(std::string s)
{
    // A record longer than 511 bytes loses its tail, including the closing "->".
    if (s.size() > kFlowRecordMax)
        s.resize(kFlowRecordMax);
    return s;
}

std::string Or(const char* s)
{
    return s ? s : "";
}

// "[contact:user@host:port]" from the only Contact; "" unless exactly one.
std::string ContactPart(const osip_message_t* m)
{
    // Several Contact headers, or none, give no contact part.
    if (osip_list_size(&m->contacts) != 1)
        return {};
    auto* c = static_cast<osip_contact_t*>(osip_list_get(&m->contacts, 0));
    if (!c || !c->url)
        return {};
    return "[contact:" + Or(c->url->username) + "@" + Or(c->url->host) + ":" + Or(c->url->port) + "]";
}

// "[audio ip:port]" for each audio or video stream of each SDP body.
std::string MediaPart(const osip_message_t* m)
{
    std::string out;
    for (int i = 0; i < osip_list_size(&m->bodies); ++i) {
        auto* b = static_cast<osip_body_t*>(osip_list_get(&m->bodies, i));
        if (!b || !b->body)
            continue;
        MediaDescription md;
        // A body that SdpRead rejects with a non-zero result is skipped. The address shown is the
        // session-level one, not a per-stream one.
        if (SdpRead(std::string(b->body, b->length), &md) != 0)
            continue;
        for (const auto& st : md.streams)
            if (st.type == "audio" || st.type == "video")
                out += "[" + st.type + " " + md.address + ":" + std::to_string(st.port) + "]";
    }
    return out;
}

bool IsOneOf(const osip_message_t* m, std::initializer_list<const char*> methods)
{
    for (const char* x : methods)
        if (m->sip_method && std::strcmp(m->sip_method, x) == 0)
            return true;
    return false;
}

} // namespace

std::string SipFlowRecordSent(const osip_message* message)
{
    const osip_message_t* m = message;
    if (!m)
        return {};
    if (MSG_IS_RESPONSE(m))
        return Cut("(S)" + std::to_string(m->status_code) + " " + Or(m->reason_phrase) + "->");
    if (IsOneOf(m, {"INVITE", "ACK", "BYE"})) {
        const osip_uri_t* u = m->req_uri;
        return Cut("(S)" + Or(m->sip_method) + "[RURI:" + (u ? Or(u->username) : "") + "@" + (u ? Or(u->host) : "") +
                   ":" + (u ? Or(u->port) : "") + "]->");
    }
    return Cut("(S)" + Or(m->sip_method) + "->");
}

std::string SipFlowRecordReceived(const osip_message* message)
{
    const osip_message_t* m = message;
    if (!m)
        return {};
    if (MSG_IS_RESPONSE(m)) {
        std::string r = "(R)" + std::to_string(m->status_code) + " " + Or(m->reason_phrase);
        // Only a 200 with one Contact gets these details, as in "(R)200
        // OK[contact:user@host:5060][audio host:4000]->".
        if (m->status_code == 200 && osip_list_size(&m->contacts) == 1)
            r += ContactPart(m) + MediaPart(m);
        return Cut(r + "->");
    }
    if (MSG_IS_INVITE(m) && osip_list_size(&m->contacts) == 1)
        return Cut("(R)" + Or(m->sip_method) + ContactPart(m) + MediaPart(m) + "->");
    return Cut("(R)" + Or(m->sip_method) + "->");
}

std::string SipFlowRecordFailure(int code, const std::string& text)
{
    return Cut("(E)" + std::to_string(code) + " " + text);
}
