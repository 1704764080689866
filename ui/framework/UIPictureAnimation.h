// Frame composition of the picture control's animations: draws each frame
// of a GIF into the off-screen picture at its place and applies its disposal
// method afterwards (2: fill the frame's area with the background colour,
// 3: put back what was under the frame). The play thread of `UIPicture`
// drives it one step at a time under the picture's lock; tests drive it
// directly and probe the pixels.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "platform/ui/Bitmap.h"
#include "platform/ui/DCTypes.h"
#include "platform/ui/Image.h"

namespace uifw {

struct UIPictureFrame {
    std::shared_ptr<platform::Image> picture;  // the decoded frame, exactly width x height
    int x = 0;                                 // pixels: position in the logical screen
    int y = 0;                                 // pixels
    int width = 0;                             // pixels
    int height = 0;                            // pixels
    int delay = -1;                            // hundredths of a second; -1 without a control extension
    int disposal = 0;                          // GIF disposal method 0-7
};

class UIPictureAnimation {
public:
    // canvas: the off-screen picture, owned by the caller and kept alive while
    // this object is used. background: the fill of cleared areas (0x00BBGGRR).
    void Reset(platform::Bitmap* canvas, std::vector<UIPictureFrame> frames, COLORREF background);
    void Clear();

    // Before the first frame: applies the current frame's disposal.
    void Begin();
    // Draws the current frame (saving the area under it first when its
    // disposal is 3) and returns how long it stays on screen, in ms.
    int RenderCurrent();
    // Applies the current frame's disposal and moves on; after the last frame
    // it goes back to frame 0 and fills the whole picture with the background.
    void FinishCurrent();

    unsigned Current() const { return m_current; }
    size_t Count() const { return m_frames.size(); }

private:
    void ApplyDisposal(const UIPictureFrame& frame);
    void Fill(int x, int y, int w, int h);

    platform::Bitmap* m_canvas = nullptr;           // not owned
    std::vector<UIPictureFrame> m_frames;
    COLORREF m_background = 0xFFFFFF;     // 0x00BBGGRR
    unsigned m_current = 0;                         // index of the frame being shown
    std::unique_ptr<platform::Bitmap> m_saved;      // the area under a disposal-3 frame
    int m_savedX = 0;                               // pixels: where m_saved came from
    int m_savedY = 0;                               // pixels
};

}  // namespace uifw
