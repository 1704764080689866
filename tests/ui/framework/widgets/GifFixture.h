// Builds small GIF files for the tests: a four-colour global table and
// frames of one solid colour index each, LZW-coded with a clear code after
// every two pixels so the code width never grows (any decoder reads it).
#pragma once

// Frames are written with designated initializers that name only what a test cares about.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include <cstdint>
#include <string>
#include <vector>

namespace giffix {

// Colour indexes of the fixture palette.
enum : uint8_t { kRed = 0, kGreen = 1, kBlue = 2, kWhite = 3 };

struct Frame {
    int x = 0, y = 0, w = 1, h = 1;  // pixels
    uint8_t color = kRed;            // palette index filling the frame
    int delay = 10;                  // hundredths; < 0: no graphic control extension
    int disposal = 0;
    int transparent = -1;            // palette index drawn transparent, -1 none
    std::vector<uint8_t> pixels;     // optional: w*h indexes instead of one colour
};

inline void Le16(std::string& s, int v) {
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>((v >> 8) & 0xFF));
}

inline std::string ImageData(const std::vector<uint8_t>& px) {
    // min code size 2: clear 4, end 5, 3-bit codes.
    std::vector<int> codes;
    for (size_t i = 0; i < px.size(); ++i) {
        if (i % 2 == 0) codes.push_back(4);
        codes.push_back(px[i]);
    }
    codes.push_back(5);
    std::string bytes;
    uint32_t acc = 0;
    int bits = 0;
    for (int c : codes) {
        acc |= static_cast<uint32_t>(c) << bits;
        bits += 3;
        while (bits >= 8) {
            bytes.push_back(static_cast<char>(acc & 0xFF));
            acc >>= 8;
            bits -= 8;
        }
    }
    if (bits > 0) bytes.push_back(static_cast<char>(acc & 0xFF));
    std::string out(1, '\x02');
    for (size_t i = 0; i < bytes.size(); i += 255) {
        const size_t n = std::min<size_t>(255, bytes.size() - i);
        out.push_back(static_cast<char>(n));
        out.append(bytes, i, n);
    }
    out.push_back('\0');
    return out;
}

// extras: raw blocks inserted before the first frame (application, comment ...).
inline std::string Build(int w, int h, const std::vector<Frame>& frames, const std::string& extras = {}) {
    std::string s = "GIF89a";
    Le16(s, w);
    Le16(s, h);
    s.push_back(static_cast<char>(0x81));  // global table of 4 entries
    s.push_back('\0');
    s.push_back('\0');
    const uint8_t pal[12] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
    s.append(reinterpret_cast<const char*>(pal), 12);
    s += extras;
    for (const Frame& f : frames) {
        if (f.delay >= 0) {
            s += "\x21\xF9\x04";
            s.push_back(static_cast<char>(((f.disposal & 7) << 2) | (f.transparent >= 0 ? 1 : 0)));
            Le16(s, f.delay);
            s.push_back(static_cast<char>(f.transparent >= 0 ? f.transparent : 0));
            s.push_back('\0');
        }
        s.push_back('\x2C');
        Le16(s, f.x);
        Le16(s, f.y);
        Le16(s, f.w);
        Le16(s, f.h);
        s.push_back('\0');
        std::vector<uint8_t> px = f.pixels;
        if (px.empty()) px.assign(static_cast<size_t>(f.w * f.h), f.color);
        s += ImageData(px);
    }
    s.push_back('\x3B');
    return s;
}

inline const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// Application extension (a loop count) and a comment, to be skipped.
inline std::string LoopAndComment() {
    std::string s = "\x21\xFF\x0BNETSCAPE2.0";
    s += std::string("\x03\x01\x00\x00\x00", 5);
    s += "\x21\xFE\x05hello";
    s.push_back('\0');
    return s;
}

}  // namespace giffix
