/*
 * Converts media descriptions to and from SDP text. SdpWrite emits the session lines, then for
 * each stream its m= line followed by optional c=, b=, ptime, rtpmap and fmtp lines and a
 * direction. SdpRead walks the text line by line. Each c=, b= and a= line goes to the stream of
 * the latest accepted m= line, or to the session before any m= line. Payloads listed only by
 * number are named from a static table; those still nameless at the end are dropped.
 * SdpStreamAddress resolves a stream's own address against the session's.
 */
#include "src/sip/SipSdp.h"

#include "src/sip/ua/SipLog.h"

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <strings.h>

namespace {

// The payload types every peer knows by number without an rtpmap line.
struct StaticType {
    int number;
    const char* name;
    int clock;
};
// Gives a name and clock to numbers listed in m= without rtpmap; a later rtpmap line for the same
// number overrides them.
constexpr StaticType kStaticTypes[] = {{0, "PCMU", 8000}, {3, "GSM", 8000}, {4, "G723", 8000},
                                       {8, "PCMA", 8000}, {9, "G722", 8000}, {13, "CN", 8000},
                                       {18, "G729", 8000}, {34, "H263", 90000}};

// Only a result that consumed no digits is rejected, so trailing text is accepted: "20ms" reads as
// 20. Negative values and values above INT_MAX fail, and *out stays untouched on failure.
bool ReadInt(const std::string& s, int* out)
{
    if (s.empty())
        return false;
    char* end = nullptr;
    long v = std::strtol(s.c_str(), &end, 10);
    if (end == s.c_str() || v < 0 || v > 0x7fffffff)
        return false;
    *out = static_cast<int>(v);
    return true;
}

// Splits on any whitespace; runs of blanks collapse, so no empty words are produced.
std::vector<std::string> Split(const std::string& s)
{
    std::vector<std::string> out;
    std::istringstream in(s);
    std::string w;
    while (in >> w)
        out.push_back(w);
    return out;
}

// Returns the first payload with that number. The pointer is into st.payloads, so it must not be
// kept across a push_back to that vector.
SdpPayload* FindPayload(SdpStream& st, int number)
{
    for (auto& p : st.payloads)
        if (p.number == number)
            return &p;
    return nullptr;
}

// SendRecv yields null, so SdpWrite writes no direction attribute for it; a reader of that text
// falls back to the default, SendRecv.
const char* DirectionText(SdpDirection d)
{
    switch (d) {
    case SdpDirection::SendOnly:
        return "sendonly";
    case SdpDirection::RecvOnly:
        return "recvonly";
    case SdpDirection::Inactive:
        return "inactive";
    default:
        return nullptr;
    }
}

// Any colon in the address marks it as IPv6; everything else is written as IP4.
std::string AddrType(const std::string& a)
{
    return a.find(':') != std::string::npos ? "IP6" : "IP4";
}

} // namespace

std::string SdpStreamAddress(const MediaDescription& md, const SdpStream& stream)
{
    return stream.address.empty() ? md.address : stream.address;
}

std::string SdpWrite(const MediaDescription& md, unsigned sessionId, unsigned version)
{
    std::string t = "v=0\r\n";
    t += "o=tarvo " + std::to_string(sessionId) + " " + std::to_string(version) + " IN " + AddrType(md.address) +
         " " + md.address + "\r\n";
    t += "s=Talk\r\n";
    t += "c=IN " + AddrType(md.address) + " " + md.address + "\r\n";
    // Session bandwidth is written only when positive; zero means none.
    if (md.bandwidth > 0)
        t += "b=AS:" + std::to_string(md.bandwidth) + "\r\n";
    t += "t=0 0\r\n";
    for (const auto& st : md.streams) {
        t += "m=" + st.type + " " + std::to_string(st.port) + " " + st.proto;
        for (const auto& p : st.payloads)
            t += " " + std::to_string(p.number);
        t += "\r\n";
        // A stream gets its own c= line only when its address is set and differs from the
        // session's.
        if (!st.address.empty() && st.address != md.address)
            t += "c=IN " + AddrType(st.address) + " " + st.address + "\r\n";
        if (st.bandwidth > 0)
            t += "b=AS:" + std::to_string(st.bandwidth) + "\r\n";
        if (st.ptime > 0)
            t += "a=ptime:" + std::to_string(st.ptime) + "\r\n";
        for (const auto& p : st.payloads) {
            // When a stream lists more than five payloads, rtpmap lines for 0, 3, 8 and 34 are
            // left out to shorten the text, since peers know them by number. With six payloads
            // including 0 and 8, those two get no rtpmap but still keep their fmtp.
            bool staticType = p.number == 0 || p.number == 3 || p.number == 8 || p.number == 34;
            if (!(st.payloads.size() > 5 && staticType)) {
                t += "a=rtpmap:" + std::to_string(p.number) + " " + p.name + "/" + std::to_string(p.clockRate);
                // The channel count is appended only above one, as in "opus/48000/2".
                if (p.channels > 1)
                    t += "/" + std::to_string(p.channels);
                t += "\r\n";
            }
            if (!p.fmtp.empty())
                t += "a=fmtp:" + std::to_string(p.number) + " " + p.fmtp + "\r\n";
        }
        if (const char* d = DirectionText(st.direction))
            t += std::string("a=") + d + "\r\n";
    }
    return t;
}

// Both LF and CRLF line ends are accepted. On failure *out is not written.
int SdpRead(const std::string& text, MediaDescription* out)
{
    MediaDescription md;
    bool sawVersion = false;
    SdpStream* cur = nullptr;
    std::vector<bool> declaredOnly;  // per stream payload: only listed in m=, no rtpmap yet
    size_t pos = 0;
    while (pos < text.size()) {
        size_t e = text.find('\n', pos);
        if (e == std::string::npos)
            e = text.size();
        std::string line = text.substr(pos, e - pos);
        // The last line may lack '\n'; then e is text.size() and pos moves past the end, which
        // ends the loop.
        pos = e + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Anything not shaped "x=..." is skipped, including empty lines.
        if (line.size() < 2 || line[1] != '=')
            continue;
        char kind = line[0];
        std::string v = line.substr(2);
        if (kind == 'v') {
            sawVersion = true;
        } else if (kind == 'c') {
            auto w = Split(v);
            if (w.size() >= 3) {
                std::string addr = w[2].substr(0, w[2].find('/'));
                if (cur)
                    cur->address = addr;
                else
                    md.address = addr;
            }
        } else if (kind == 'b') {
            // Only AS bandwidth is read, case-insensitively; other b= modifiers are ignored.
            if (strncasecmp(v.c_str(), "AS:", 3) == 0) {
                int bw = 0;
                if (ReadInt(v.substr(3), &bw))
                    (cur ? cur->bandwidth : md.bandwidth) = bw;
            }
        } else if (kind == 'm') {
            // Beyond kSdpMaxStreams, cur is cleared so the dropped stream's attributes are not
            // merged into the previous stream.
            if (md.streams.size() >= kSdpMaxStreams) {
                cur = nullptr;
                continue;
            }
            auto w = Split(v);
            int port = 0;
            // A port count such as "49170/2" is cut to 49170. A bad or out-of-range port skips the
            // stream and clears cur for the same reason as above.
            if (w.size() < 3 || !ReadInt(w[1].substr(0, w[1].find('/')), &port) || port > 65535) {
                cur = nullptr;
                continue;
            }
            SdpStream st;
            st.type = w[0];
            st.port = port;
            // RTCP defaults to the next port; a declined stream (port 0) keeps 0. An a=rtcp line
            // can override it.
            st.rtcpPort = port ? port + 1 : 0;
            st.proto = w[2];
            // At most 32 payloads are kept; non-numeric entries and numbers above 127 are skipped
            // without counting toward the limit.
            for (size_t i = 3; i < w.size() && st.payloads.size() < 32; ++i) {
                int n = 0;
                if (!ReadInt(w[i], &n) || n > 127)
                    continue;
                SdpPayload p;
                p.number = n;
                for (const auto& s : kStaticTypes)
                    if (s.number == n) {
                        p.name = s.name;
                        p.clockRate = s.clock;
                    }
                st.payloads.push_back(p);
            }
            md.streams.push_back(st);
            // Pushing a stream may move the vector's elements, so cur is taken again from back()
            // right after each push_back.
            cur = &md.streams.back();
        } else if (kind == 'a' && cur) {
            // Flag attributes such as "sendonly" have no colon, so the whole text is the name and
            // the value is empty.
            size_t colon = v.find(':');
            std::string name = v.substr(0, colon);
            std::string value = colon == std::string::npos ? "" : v.substr(colon + 1);
            if (name == "rtpmap") {
                auto w = Split(value);
                int n = 0;
                if (w.size() < 2 || !ReadInt(w[0], &n))
                    continue;
                // An rtpmap for a number not listed in the m= line is ignored.
                SdpPayload* p = FindPayload(*cur, n);
                if (!p)
                    continue;
                std::string enc = w[1];
                // "opus/48000/2" gives name opus, rate 48000 and 2 channels. A bare "PCMU" sets
                // only the name and keeps the default or table clock.
                size_t s1 = enc.find('/');
                p->name = enc.substr(0, s1);
                if (s1 != std::string::npos) {
                    size_t s2 = enc.find('/', s1 + 1);
                    int rate = 0;
                    if (ReadInt(enc.substr(s1 + 1, s2 == std::string::npos ? std::string::npos : s2 - s1 - 1), &rate))
                        p->clockRate = rate;
                    int ch = 0;
                    if (s2 != std::string::npos && ReadInt(enc.substr(s2 + 1), &ch) && ch > 0)
                        p->channels = ch;
                }
            } else if (name == "fmtp") {
                size_t sp = value.find(' ');
                int n = 0;
                // The fmtp value must follow the number after a space: "101 0-15" stores "0-15" on
                // payload 101.
                if (sp == std::string::npos || !ReadInt(value.substr(0, sp), &n))
                    continue;
                if (SdpPayload* p = FindPayload(*cur, n))
                    p->fmtp = value.substr(sp + 1);
            } else if (name == "ptime") {
                int pt = 0;
                if (ReadInt(value, &pt))
                    cur->ptime = pt;
                else
                    sip_log("sdp has a strange a=ptime line (%s) \n", v.c_str());
            } else if (name == "sendrecv") {
                cur->direction = SdpDirection::SendRecv;
            } else if (name == "sendonly") {
                cur->direction = SdpDirection::SendOnly;
            } else if (name == "recvonly") {
                cur->direction = SdpDirection::RecvOnly;
            } else if (name == "inactive") {
                cur->direction = SdpDirection::Inactive;
            } else if (name == "rtcp") {
                int rp = 0;
                // Only the port is taken from a value like "53020 IN IP4 host".
                if (ReadInt(value.substr(0, value.find(' ')), &rp) && rp <= 65535)
                    cur->rtcpPort = rp;
            }
            // crypto and anything else: read past.
        }
    }
    // Without a v= line the whole parse is discarded.
    if (!sawVersion)
        return -1;
    // A payload without rtpmap that no peer knows by number is of no use.
    for (auto& st : md.streams) {
        // Payloads not named by the table or an rtpmap are removed here, after all lines are read,
        // because an rtpmap may come after its m= line.
        std::vector<SdpPayload> kept;
        for (auto& p : st.payloads) {
            if (p.name.empty()) {
                sip_log("payload number %i has no rtpmap and is unknown in AV Profile, ignored.\n", p.number);
                continue;
            }
            kept.push_back(p);
        }
        st.payloads.swap(kept);
    }
    *out = md;
    return 0;
}
