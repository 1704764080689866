// Fuzzes the reassembly and decoding of web view host frames: the input is a
// received byte stream, cut into reads by its first byte. Every frame that
// comes out must encode back to exactly the bytes it was read from (the
// encoding has one form per frame), and once the stream is refused it stays
// refused.
#include "platform/ui/WebHostProtocol.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

using platform::ui::webhost::EncodeFrame;
using platform::ui::webhost::Frame;
using platform::ui::webhost::FrameReader;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const size_t step = 1 + data[0] % 97; // bytes per read
    const char* stream = reinterpret_cast<const char*>(data + 1);
    const size_t length = size - 1;
    FrameReader reader;
    size_t consumed = 0;
    bool bad = false;
    for (size_t pos = 0; pos < length && !bad; pos += step) {
        const size_t n = length - pos < step ? length - pos : step;
        reader.Feed(stream + pos, n);
        for (;;) {
            Frame frame;
            const FrameReader::Result r = reader.Next(frame);
            if (r == FrameReader::Result::kNeedMore)
                break;
            if (r == FrameReader::Result::kBad) {
                bad = true;
                if (reader.Next(frame) != FrameReader::Result::kBad)
                    abort();
                break;
            }
            const std::string again = EncodeFrame(frame);
            if (again.size() > length - consumed || again.compare(0, again.size(), stream + consumed, again.size()) != 0)
                abort();
            consumed += again.size();
        }
    }
    if (!bad && consumed + reader.Pending() != length)
        abort();
    return 0;
}
