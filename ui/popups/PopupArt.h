// The pictures of the small pop-ups, by the program's PNG resource number.
// A resource linked into the program (tarvo_embed) is decoded once and
// used as it stands; for a number without one a plain stand-in is drawn on
// a memory bitmap (the size the pop-up lays out, button strips of four
// state rows with their label), so the pop-ups look whole either way.
#pragma once

#include <memory>

namespace platform {
class Image;
}

// PNG resource numbers the pop-ups, bubbles and tip bar use.
inline constexpr int kPngMsgboxBack = 155;     // 269 x 183 message-box and contact-prompt background
inline constexpr int kPngSelectBack = 162;     // 206 x 107 two-choice picker background
inline constexpr int kPngQuitBack = 161;       // 296 x 232 quit-confirmation background
inline constexpr int kPngFloatBack = 163;      // 320 x 20 tip-bar background
inline constexpr int kPngBubbleBack = 293;     // bubble background, stretched
inline constexpr int kPngFrame = 152;          // frame of the framed web pop-up
inline constexpr int kPngOkButton = 238;       // 96 x 30 strip "确定"
inline constexpr int kPngCancelButton = 220;   // 96 x 30 strip "取消"
inline constexpr int kPngCloseButton = 184;    // small close cross strip
inline constexpr int kPngUnchecked = 178;      // check-box strip, unticked
inline constexpr int kPngChecked = 179;        // check-box strip, ticked
inline constexpr int kPngFloatClose = 218;     // 7 x 7 tip-bar close strip
inline constexpr int kPngDetailButton = 294;   // bubble detail button strip
inline constexpr int kPngQuitBoxChecked = 305;   // 13 x 13 ticked box (natural size)
inline constexpr int kPngQuitBoxUnchecked = 306; // 13 x 13 unticked box
inline constexpr int kPngQuitButton = 307;     // 68 x 26 strip "退出"
inline constexpr int kPngStayButton = 308;     // 68 x 26 strip "取消"
inline constexpr int kPngNewsMinimise = 301;   // 11 x 9 strip
inline constexpr int kPngNewsClose = 302;      // 11 x 9 strip

// The picture for the number: the linked resource when there is one, else
// the stand-in; null for a number that has neither. Decoded or drawn once.
std::shared_ptr<platform::Image> PopupImage(int pngId);
