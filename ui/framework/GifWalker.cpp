// Block kinds by their first bytes, and the bytes each takes:
//   21 FF application extension   14 + sub-blocks
//   21 FE comment                   2 + sub-blocks
//   21 F9 graphic control ext.      8
//   21 01 plain text               15 + sub-blocks
//   2C    image                    10 + local colour table + 1 + sub-blocks
//   3B    trailer                   1 (ends the walk)
// Any other byte ends the walk. A sub-block chain is size-prefixed blocks
// ended by a zero size byte; its length counts every size byte.
#include "ui/framework/GifWalker.h"

#include <cstring>

namespace uifw {
namespace {

constexpr size_t kNoFit = static_cast<size_t>(-1);

unsigned Le16(const uint8_t* p) { return static_cast<unsigned>(p[0]) | (static_cast<unsigned>(p[1]) << 8); }

// Bytes of a colour table announced by a flags byte (bit 7 set, size in bits 0-2).
size_t ColorTableBytes(uint8_t flags) {
    if (!(flags & 0x80)) return 0;
    return 3u * (1u << ((flags & 7) + 1));
}

// Offset just past the sub-block chain starting at pos, or kNoFit when the
// chain runs past size.
size_t SkipSubBlocks(const uint8_t* data, size_t size, size_t pos) {
    while (pos < size) {
        const size_t n = data[pos];
        if (n == 0) return pos + 1;
        if (n + 1 > size - pos) return kNoFit;
        pos += n + 1;
    }
    return kNoFit;
}

// pos + n when that many bytes remain, else kNoFit.
size_t Fixed(size_t size, size_t pos, size_t n) { return n <= size - pos ? pos + n : kNoFit; }

}  // namespace

bool IsGifData(const uint8_t* data, size_t size) {
    return data && size >= 6 && (std::memcmp(data, "GIF87a", 6) == 0 || std::memcmp(data, "GIF89a", 6) == 0);
}

int WalkGif(const uint8_t* data, size_t size, GifLayout& layout) {
    layout = GifLayout{};
    if (!IsGifData(data, size)) return kGifWalkNotGif;
    if (size < kGifHeaderBytes) return kGifWalkNoHeader;
    layout.width = static_cast<int>(Le16(data + 6));
    layout.height = static_cast<int>(Le16(data + 8));
    layout.colorTableSize = ColorTableBytes(data[10]);
    if (layout.colorTableSize > size - kGifHeaderBytes) return kGifWalkNoHeader;
    layout.blocksBegin = kGifHeaderBytes + layout.colorTableSize;

    // The pending graphic control extension: it belongs to the next image.
    bool haveControl = false;
    GifFrameBlock pending;

    size_t pos = layout.blocksBegin;
    while (pos < size) {
        const uint8_t kind = data[pos];
        size_t next = kNoFit;
        if (kind == 0x3B) break;  // trailer
        if (kind == 0x21) {
            if (size - pos < 2) {
                layout.truncated = true;
                break;
            }
            const uint8_t label = data[pos + 1];
            if (label == 0xFF || label == 0xFE || label == 0x01) {
                const size_t fixed = label == 0xFF ? 14 : label == 0xFE ? 2 : 15;
                next = Fixed(size, pos, fixed);
                if (next != kNoFit) next = SkipSubBlocks(data, size, next);
            } else if (label == 0xF9) {
                next = Fixed(size, pos, 8);
                if (next != kNoFit) {
                    // A second extension before the image replaces the first.
                    haveControl = true;
                    pending = GifFrameBlock{};
                    pending.begin = pos;
                    pending.delay = static_cast<int>(Le16(data + pos + 4));
                    pending.disposal = (data[pos + 3] >> 2) & 7;
                }
            } else {
                break;  // an unknown extension ends the walk
            }
        } else if (kind == 0x2C) {
            next = Fixed(size, pos, 10);
            if (next != kNoFit) {
                const size_t table = ColorTableBytes(data[pos + 9]);
                next = Fixed(size, next, table);
                if (next != kNoFit) next = Fixed(size, next, 1);  // LZW minimum code size
                if (next != kNoFit) next = SkipSubBlocks(data, size, next);
            }
            if (next != kNoFit) {
                GifFrameBlock frame = haveControl ? pending : GifFrameBlock{};
                if (!haveControl) frame.begin = pos;
                frame.image = pos;
                frame.end = next;
                frame.x = static_cast<int>(Le16(data + pos + 1));
                frame.y = static_cast<int>(Le16(data + pos + 3));
                frame.width = static_cast<int>(Le16(data + pos + 5));
                frame.height = static_cast<int>(Le16(data + pos + 7));
                layout.frames.push_back(frame);
                haveControl = false;
            }
        } else {
            break;  // not a block: the walk ends
        }
        if (next == kNoFit) {
            layout.truncated = true;
            break;
        }
        pos = next;
    }
    return kGifWalkOk;
}

std::string MakeFrameGif(const uint8_t* data, size_t size, const GifLayout& layout,
                         const GifFrameBlock& frame) {
    const size_t head = layout.blocksBegin;
    if (!data || head > size || frame.begin < head || frame.image < frame.begin || frame.end > size ||
        frame.end < frame.image || frame.end - frame.image < 11) {
        return {};
    }
    std::string out;
    out.reserve(head + (frame.end - frame.begin) + 1);
    out.append(reinterpret_cast<const char*>(data), head);
    out[6] = static_cast<char>(frame.width & 0xFF);
    out[7] = static_cast<char>((frame.width >> 8) & 0xFF);
    out[8] = static_cast<char>(frame.height & 0xFF);
    out[9] = static_cast<char>((frame.height >> 8) & 0xFF);
    const size_t imageAt = out.size() + (frame.image - frame.begin);
    out.append(reinterpret_cast<const char*>(data + frame.begin), frame.end - frame.begin);
    for (size_t i = 1; i <= 4; ++i) out[imageAt + i] = 0;  // the image's x and y
    out.push_back(static_cast<char>(0x3B));
    return out;
}

int GifFrameDisplayMs(int delay) { return delay > 4 ? delay * 10 : 100; }

}  // namespace uifw
