/*
 * Encodes frames to their length-prefixed bytes and decodes them back. FrameReader buffers a byte
 * stream and cuts whole frames off its front. After an oversized or malformed frame it stays bad,
 * because the stream position can no longer be trusted.
 */
#include "platform/ui/WebHostProtocol.h"

namespace platform::ui::webhost {
namespace {

// Appends v little-endian, in sizeof(T) bytes.
template <typename T>
void PutLe(std::string& out, T v) {
    // The lowest byte goes first: a uint32_t 0x01020304 is written as 04 03 02 01.
    for (size_t i = 0; i < sizeof(T); ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Reads a little-endian T off the front of bytes (which hold at least sizeof(T)).
template <typename T>
T GetLe(std::string_view bytes) {
    T v = 0;
    // Each byte goes through uint8_t, so a char above 0x7F does not sign-extend into the higher
    // bytes.
    for (size_t i = 0; i < sizeof(T); ++i) v |= static_cast<T>(static_cast<uint8_t>(bytes[i])) << (8 * i);
    return v;
}

// Reads fixed-size fields off the front of a frame body.
class Cursor {
public:
    explicit Cursor(std::string_view body) : m_rest(body) {}
    template <typename T>
    bool Le(T& v) {
        if (m_rest.size() < sizeof(T)) return false;
        v = GetLe<T>(m_rest);
        m_rest.remove_prefix(sizeof(T));
        return true;
    }
    bool Bytes(size_t n, std::string& out) {
        if (m_rest.size() < n) return false;
        out.assign(m_rest.data(), n);
        m_rest.remove_prefix(n);
        return true;
    }
    bool AtEnd() const { return m_rest.empty(); }

private:
    std::string_view m_rest;
};

}  // namespace

std::string EncodeFrame(const Frame& frame) {
    std::string body;
    body.push_back(static_cast<char>(frame.type));
    PutLe<uint32_t>(body, frame.view);
    body.push_back(static_cast<char>(frame.numbers.size()));
    for (int64_t n : frame.numbers) PutLe<uint64_t>(body, static_cast<uint64_t>(n));
    body.push_back(static_cast<char>(frame.texts.size()));
    for (const std::string& text : frame.texts) {
        PutLe<uint32_t>(body, static_cast<uint32_t>(text.size()));
        body += text;
    }
    std::string out;
    PutLe<uint32_t>(out, static_cast<uint32_t>(body.size()));
    // The length counts only the body: an empty frame's body is 1+4+1+1 = 7 bytes, so the output
    // is 07 00 00 00 followed by those 7.
    return out + body;
}

bool DecodeFrameBody(std::string_view body, Frame& frame) {
    Cursor in(body);
    uint8_t type = 0, count = 0;
    // Reset first, so a failed decode leaves no fields from an earlier frame.
    frame = Frame{};
    if (!in.Le(type) || !in.Le(frame.view) || !in.Le(count)) return false;
    frame.type = static_cast<FrameType>(type);
    for (uint8_t i = 0; i < count; ++i) {
        uint64_t n = 0;
        if (!in.Le(n)) return false;
        frame.numbers.push_back(static_cast<int64_t>(n));
    }
    if (!in.Le(count)) return false;
    for (uint8_t i = 0; i < count; ++i) {
        uint32_t size = 0;
        std::string text;
        if (!in.Le(size) || !in.Bytes(size, text)) return false;
        frame.texts.push_back(std::move(text));
    }
    // Bytes left after the texts make the body invalid, because the fields must fill it exactly.
    return in.AtEnd();
}

FrameReader::Result FrameReader::Next(Frame& frame) {
    if (m_bad) return Result::kBad;
    const std::string_view rest(m_buffer.data() + m_start, m_buffer.size() - m_start);
    if (rest.size() < 4) return Result::kNeedMore;
    const uint32_t size = GetLe<uint32_t>(rest);
    // Checked before waiting for the body, so an absurd length fails at once instead of buffering
    // up to 4 GB.
    if (size > kMaxFrameBytes) {
        m_bad = true;
        return Result::kBad;
    }
    if (rest.size() - 4 < size) return Result::kNeedMore;
    if (!DecodeFrameBody(rest.substr(4, size), frame)) {
        m_bad = true;
        return Result::kBad;
    }
    m_start += 4 + size;
    // Consumed bytes are dropped once they are the larger part of the buffer.
    if (m_start > m_buffer.size() / 2) {
        m_buffer.erase(0, m_start);
        m_start = 0;
    }
    return Result::kFrame;
}

}  // namespace platform::ui::webhost
