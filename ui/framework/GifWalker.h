// The GIF block walker of the picture control: finds the graphic blocks of a
// GIF file (an optional graphic control extension followed by an image) and
// cuts each out as a GIF of its own, so the picture loader decodes frames one
// at a time and the control composes them itself.
//
// The data comes from resources and, through the web pop-ups' owners, from
// files a user could replace: every offset and length is checked against the
// data size before it is read, and a block that runs past the end ends the
// walk with the frames found before it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace uifw {

// One graphic block of the file.
struct GifFrameBlock {
    size_t begin = 0;  // bytes: offset of the block's graphic control extension, or of its image without one
    size_t image = 0;  // bytes: offset of the image descriptor (0x2C)
    size_t end = 0;    // bytes: offset just past the image's last sub-block
    int x = 0;         // pixels: position in the logical screen
    int y = 0;         // pixels
    int width = 0;     // pixels
    int height = 0;    // pixels
    int delay = -1;    // hundredths of a second; -1 without a graphic control extension
    int disposal = 0;  // 0-7, bits 2-4 of the extension's flags
};

struct GifLayout {
    int width = 0;               // pixels: logical screen
    int height = 0;              // pixels
    size_t colorTableSize = 0;   // bytes of the global colour table, 0 without one
    size_t blocksBegin = 0;      // bytes: offset of the first block
    bool truncated = false;      // a block ran past the data's end
    std::vector<GifFrameBlock> frames;
};

enum GifWalkResult {
    kGifWalkOk = 0,         // the layout is filled; it may hold no frame
    kGifWalkNotGif = 1,     // no "GIF87a" / "GIF89a" signature
    kGifWalkNoHeader = 2,   // the screen descriptor or global colour table is cut off
};

constexpr size_t kGifHeaderBytes = 13;  // signature and logical screen descriptor

// True when the data begins with "GIF87a" or "GIF89a".
bool IsGifData(const uint8_t* data, size_t size);

// Walks the blocks; see GifWalkResult.
int WalkGif(const uint8_t* data, size_t size, GifLayout& layout);

// A one-frame GIF holding the frame's block: the header, the global colour
// table, the block's bytes and the trailer. Its logical screen is the frame's
// own size and the image sits at (0, 0), so the decoded picture is exactly
// the frame; the control places it at the frame's position itself. Empty when
// the frame's offsets do not lie inside the data.
std::string MakeFrameGif(const uint8_t* data, size_t size, const GifLayout& layout,
                         const GifFrameBlock& frame);

// How long a frame stays on screen: the delay in ms when it is above 4
// hundredths, else 100 ms, so that badly made GIFs do not spin.
int GifFrameDisplayMs(int delay);

}  // namespace uifw
