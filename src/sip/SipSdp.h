// Media descriptions and their SDP text: what a call offers or answers, and
// what the far end sent. Only what calls use: up to 4 streams, payload types
// with rtpmap and fmtp, bandwidth, ptime and direction.
#pragma once

#include <string>
#include <vector>

enum class SdpDirection { SendRecv, SendOnly, RecvOnly, Inactive };

struct SdpPayload {
    int number = -1;        // payload type number
    std::string name;       // encoding name, as written ("G729", "telephone-event")
    int clockRate = 8000;   // Hz
    int channels = 1;
    std::string fmtp;       // format parameters, "" for none
    bool enabled = true;    // in codec lists: offered
    int localNumber = -1;   // negotiated: our number when the far end answered another one (-1: same)
    bool receiveOnly = false;  // negotiated: kept "just in case" though the answer left it out
};

struct SdpStream {
    std::string proto = "RTP/AVP";  // "RTP/AVP" or "RTP/SAVP"
    std::string type = "audio";     // "audio", "video" or another media name
    std::string address;            // connection address ("" : the session's)
    int port = 0;                   // RTP port; 0 declines the stream
    int rtcpPort = 0;
    std::vector<SdpPayload> payloads;
    int bandwidth = 0;  // AS, kbit/s (0: none)
    int ptime = 0;      // ms (0: none)
    SdpDirection direction = SdpDirection::SendRecv;
};

constexpr size_t kSdpMaxStreams = 4;

struct MediaDescription {
    std::string address;  // session connection address
    int bandwidth = 0;    // session AS, kbit/s (0: none)
    std::vector<SdpStream> streams;
};

// SDP text of a description (CR LF lines). sessionId and version fill the o= line.
std::string SdpWrite(const MediaDescription& md, unsigned sessionId = 123456, unsigned version = 654321);

// Parses SDP text. Unreadable lines are skipped; returns 0, or -1 when the text
// has no v= line or no usable c= or m= line at all.
int SdpRead(const std::string& text, MediaDescription* out);

// The stream's address, or the session's when the stream has none.
std::string SdpStreamAddress(const MediaDescription& md, const SdpStream& stream);
