// The frames between the program and its web view host (the helper process
// that runs every web view: WebEngine_internal.h), over a Unix socket pair.
//
// A frame: its length (4 bytes, little-endian, what follows it), then a type
// (1 byte), a view id (4 bytes), the numbers (a count byte, then 8 bytes
// each, little-endian two's complement) and the texts (a count byte, then
// each as a 4-byte length and its UTF-8 bytes). A frame longer than
// kMaxFrameBytes, or whose fields do not fill it exactly, is refused: the
// stream it came on is no longer to be trusted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform::ui::webhost {

enum class FrameType : uint8_t {
    // Program -> host.
    kNewView = 1,         // a view of this id
    kLoad = 2,            // texts[0]: the address
    kRunScript = 3,       // texts[0]: the script
    kBlockContextMenu = 4,
    kAddStyleSheet = 5,   // texts[0]: the style sheet
    kDestroyView = 6,
    kNewWindowAnswer = 7, // numbers[0]: the request's number; numbers[1]: 1 when handled
    // Host -> program.
    kPlugId = 20,         // numbers[0]: the X window id of the view's plug
    kBeforeNavigate = 21, // texts[0]: the address
    kDocumentComplete = 22,
    kNavigateError = 23,  // texts[0]: the address; numbers[0]: the HTTP status, 0 for a network failure
    kDownloadBegin = 24,
    kDownloadComplete = 25,
    kUriChanged = 26,     // texts[0]: the address now shown
    kNewWindow = 27,      // numbers[0]: the request's number; texts[0]: the address (empty: none)
    kEscape = 28,         // Escape was pressed inside the page
};

struct Frame {
    FrameType type{};
    uint32_t view = 0;
    std::vector<int64_t> numbers;   // at most 255
    std::vector<std::string> texts; // UTF-8; at most 255

    bool operator==(const Frame&) const = default;
};

// Large enough for any script or style sheet the program hands a page.
inline constexpr size_t kMaxFrameBytes = 4u << 20;

// The bytes of frame, length first.
std::string EncodeFrame(const Frame& frame);

// Reassembles frames from a stream read in pieces of any size.
class FrameReader {
public:
    enum class Result { kFrame, kNeedMore, kBad };

    void Feed(const char* data, size_t size) { m_buffer.append(data, size); }
    // The next whole frame into frame (kFrame); kNeedMore until one has
    // arrived; kBad for an oversized or malformed frame, and for ever after.
    Result Next(Frame& frame);
    // Bytes received that do not yet make a whole frame.
    size_t Pending() const { return m_buffer.size() - m_start; }

private:
    std::string m_buffer;  // received bytes; those before m_start are consumed
    size_t m_start = 0;
    bool m_bad = false;
};

// The decoding of one frame's bytes after its length; false when they are
// not exactly one frame.
bool DecodeFrameBody(std::string_view body, Frame& frame);

}  // namespace platform::ui::webhost
