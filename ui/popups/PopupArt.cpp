#include "ui/popups/PopupArt.h"

#include "ui/framework/ResourcePicture.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <string>

#include "app/zqutil.h"
#include "platform/ui/Bitmap.h"
#include "platform/ui/DC.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"

namespace {

using platform::Bitmap;
using platform::DC;

// Colours are 0x00BBGGRR.
constexpr COLORREF kPanel = 0xFAFAFA;       // body of every pop-up
constexpr COLORREF kBand = 0xD78A3C;        // title band, blue (0x00BBGGRR)
constexpr COLORREF kBorder = 0xB07030;
// Row order matches the strips' rows from top to bottom.
constexpr COLORREF kButtonRows[4] = {0xE09A4A, 0xF0B266, 0xB87628, 0xC8C8C8};  // normal, hover, pressed, disabled
constexpr COLORREF kGreyRows[4] = {0xE8E8E8, 0xF4F4F4, 0xD0D0D0, 0xDCDCDC};

// A band of 0 draws no title band; the border is framed last so that the band does not cover its
// top edge.
std::shared_ptr<platform::Image> Panel(int w, int h, int band) {
  Bitmap bmp(w, h);
  DC dc(bmp);
  dc.FillSolidRect(RECT{0, 0, w, h}, kPanel);
  if (band > 0) dc.FillSolidRect(RECT{0, 0, w, band}, kBand);
  dc.FrameRect(RECT{0, 0, w, h}, kBorder);
  return bmp.ToImage();
}

// Four rows of w x h, one per state, each a rounded button with the label,
// inset by `inset` pixels at the top and bottom of its row (the rest stays
// clear, so that a button placed near a pop-up's edge does not touch it).
std::shared_ptr<platform::Image> Strip(int w, int h, const char* label, const COLORREF (&rows)[4],
                                       COLORREF text, int fontHeight, int inset = 0) {
  // Row i fills y from h*i+inset to h*(i+1)-inset. Example: h 30, inset 2: row 1 spans 32 to 58.
  Bitmap bmp(w, h * 4);
  DC dc(bmp);
  dc.SelectFont(platform::Font::Create(fontHeight, 400, "宋体"));
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(text);
  for (int i = 0; i < 4; ++i) {
    const RECT row{0, h * i + inset, w, h * (i + 1) - inset};
    // Rows no higher than 12 get a corner radius of 1, the others 4.
    dc.FillRoundRect(row, h > 12 ? 4 : 1, rows[i]);
    RECT rc = row;
    // An empty label leaves only the filled button.
    if (label != nullptr && *label != '\0') dc.DrawText(label, rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
  return bmp.ToImage();
}

// A cross in every row (close buttons).
std::shared_ptr<platform::Image> CrossStrip(int w, int h, COLORREF back, COLORREF ink) {
  Bitmap bmp(w, h * 4);
  DC dc(bmp);
  for (int i = 0; i < 4; ++i) {
    const int top = h * i;
    // A back of 0xFFFFFFFF means no fill; otherwise row 1 (hover) gets its own fill.
    if (back != 0xFFFFFFFF) dc.FillSolidRect(RECT{0, top, w, top + h}, i == 1 ? 0x4040E0 : back);
    // Example: 21 x 21: s = 9, centre (10,10) in row 0, the first stroke runs from (1,1) to
    // (20,20).
    const int s = std::min(w, h) / 2 - 1;
    const int cx = w / 2, cy = top + h / 2;
    dc.SetPen(ink, 2);
    dc.MoveTo(cx - s, cy - s);
    dc.LineTo(cx + s + 1, cy + s + 1);
    dc.MoveTo(cx + s, cy - s);
    dc.LineTo(cx - s - 1, cy + s + 1);
  }
  return bmp.ToImage();
}

// rows is 4 for the check-box strips and 1 for the single boxes; a ticked box has the tick in each
// row.
std::shared_ptr<platform::Image> Box(int size, bool ticked, int rows) {
  Bitmap bmp(size, size * rows);
  DC dc(bmp);
  for (int i = 0; i < rows; ++i) {
    const int top = size * i;
    dc.FillSolidRect(RECT{0, top, size, top + size}, 0xFFFFFF);
    dc.FrameRect(RECT{0, top, size, top + size}, 0x808080);
    if (ticked) {
      dc.SetPen(0x2A9A2A, 2);
      dc.MoveTo(2, top + size / 2);
      dc.LineTo(size / 2 - 1, top + size - 3);
      dc.LineTo(size - 2, top + 2);
    }
  }
  return bmp.ToImage();
}

// The two-choice picker: the panel with a numbered mark in front of each
// choice row (the rows start 50 pixels in, the marks fill that margin).
std::shared_ptr<platform::Image> SelectPanel() {
  // The same size as the resource it stands in for, 206 x 107.
  constexpr int kW = 206, kH = 107, kBandH = 22;
  Bitmap bmp(kW, kH);
  DC dc(bmp);
  dc.FillSolidRect(RECT{0, 0, kW, kH}, kPanel);
  dc.FillSolidRect(RECT{0, 0, kW, kBandH}, kBand);
  dc.FrameRect(RECT{0, 0, kW, kH}, kBorder);
  dc.SelectFont(platform::Font::Create(-12, 700, "宋体"));
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(0xFFFFFF);
  const int rowTops[2] = {27, 50};  // the choice rows, 20 pixels high
  for (int i = 0; i < 2; ++i) {
    // Each mark is 16 x 16, 2 pixels below its row's top, between x 30 and 46.
    const RECT mark{30, rowTops[i] + 2, 46, rowTops[i] + 18};
    dc.FillEllipse(mark, kBand);
    RECT rc = mark;
    dc.DrawText(i == 0 ? "1" : "2", rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
  return bmp.ToImage();
}

std::shared_ptr<platform::Image> StandIn(int id) {
  switch (id) {
    case kPngMsgboxBack: return Panel(269, 183, 30);
    case kPngSelectBack: return SelectPanel();
    case kPngQuitBack: return Panel(296, 232, 44);
    case kPngFloatBack: return Panel(320, 20, 0);
    case kPngBubbleBack: return Panel(306, 227, 24);
    case kPngFrame: return Panel(320, 100, 24);
    case kPngOkButton: return Strip(96, 30, "确定", kButtonRows, 0xFFFFFF, -14, 2);
    case kPngCancelButton: return Strip(96, 30, "取消", kGreyRows, 0x333333, -14, 2);
    case kPngQuitButton: return Strip(68, 26, "退出", kButtonRows, 0xFFFFFF, -12);
    case kPngStayButton: return Strip(68, 26, "取消", kGreyRows, 0x333333, -12);
    case kPngDetailButton: return Strip(62, 20, "", kButtonRows, 0xFFFFFF, -12);
    case kPngCloseButton: return CrossStrip(21, 21, kBand, 0xFFFFFF);
    case kPngFloatClose: return CrossStrip(7, 7, 0xFFFFFFFF, 0x808080);
    case kPngNewsClose: return CrossStrip(11, 9, 0xFFFFFFFF, 0xFFFFFF);
    case kPngNewsMinimise: return Strip(11, 9, "", kGreyRows, 0, -8);
    case kPngUnchecked: return Box(13, false, 4);
    case kPngChecked: return Box(13, true, 4);
    case kPngQuitBoxChecked: return Box(13, true, 1);
    case kPngQuitBoxUnchecked: return Box(13, false, 1);
    default: return nullptr;
  }
}

}  // namespace

std::shared_ptr<platform::Image> PopupImage(int pngId) {
  // The mutex serialises concurrent callers around the map; the function-local statics themselves
  // are initialised once by the language.
  static std::mutex lock;
  static std::map<int, std::shared_ptr<platform::Image>> cache;
  std::lock_guard<std::mutex> guard(lock);
  auto it = cache.find(pngId);
  if (it != cache.end()) return it->second;
  std::shared_ptr<platform::Image> image = PngResourcePicture(pngId);
  if (!image) image = StandIn(pngId);
  // A null is stored as well, so a later call returns it without looking again.
  cache[pngId] = image;
  return image;
}
