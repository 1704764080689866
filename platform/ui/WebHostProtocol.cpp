#include "platform/ui/WebHostProtocol.h"

namespace platform::ui::webhost {
namespace {

void PutU32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void PutU64(std::string& out, uint64_t v) {
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Reads fixed-size fields off the front of a frame body.
class Cursor {
public:
    explicit Cursor(std::string_view body) : m_rest(body) {}
    bool U8(uint8_t& v) {
        if (m_rest.empty()) return false;
        v = static_cast<uint8_t>(m_rest[0]);
        m_rest.remove_prefix(1);
        return true;
    }
    bool U32(uint32_t& v) {
        if (m_rest.size() < 4) return false;
        v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<uint8_t>(m_rest[i])) << (8 * i);
        m_rest.remove_prefix(4);
        return true;
    }
    bool U64(uint64_t& v) {
        if (m_rest.size() < 8) return false;
        v = 0;
        for (int i = 0; i < 8; ++i) v |= static_cast<uint64_t>(static_cast<uint8_t>(m_rest[i])) << (8 * i);
        m_rest.remove_prefix(8);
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
    PutU32(body, frame.view);
    body.push_back(static_cast<char>(frame.numbers.size()));
    for (int64_t n : frame.numbers) PutU64(body, static_cast<uint64_t>(n));
    body.push_back(static_cast<char>(frame.texts.size()));
    for (const std::string& text : frame.texts) {
        PutU32(body, static_cast<uint32_t>(text.size()));
        body += text;
    }
    std::string out;
    PutU32(out, static_cast<uint32_t>(body.size()));
    return out + body;
}

bool DecodeFrameBody(std::string_view body, Frame& frame) {
    Cursor in(body);
    uint8_t type = 0, count = 0;
    frame = Frame{};
    if (!in.U8(type) || !in.U32(frame.view) || !in.U8(count)) return false;
    frame.type = static_cast<FrameType>(type);
    for (uint8_t i = 0; i < count; ++i) {
        uint64_t n = 0;
        if (!in.U64(n)) return false;
        frame.numbers.push_back(static_cast<int64_t>(n));
    }
    if (!in.U8(count)) return false;
    for (uint8_t i = 0; i < count; ++i) {
        uint32_t size = 0;
        std::string text;
        if (!in.U32(size) || !in.Bytes(size, text)) return false;
        frame.texts.push_back(std::move(text));
    }
    return in.AtEnd();
}

FrameReader::Result FrameReader::Next(Frame& frame) {
    if (m_bad) return Result::kBad;
    const std::string_view rest(m_buffer.data() + m_start, m_buffer.size() - m_start);
    if (rest.size() < 4) return Result::kNeedMore;
    uint32_t size = 0;
    for (int i = 0; i < 4; ++i) size |= static_cast<uint32_t>(static_cast<uint8_t>(rest[i])) << (8 * i);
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
