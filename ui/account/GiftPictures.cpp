#include "ui/account/GiftPictures.h"

#include "platform/ui/Bitmap.h"
#include "platform/ui/DC.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"

#include <initializer_list>

namespace {

using platform::Bitmap;
using platform::DC;

constexpr COLORREF kBody = 0xF2F8FF;   // warm white (0x00BBGGRR)
constexpr COLORREF kBand = 0x2A4FE0;   // red title band
constexpr COLORREF kRibbon = 0x1E3CC8; // the box's ribbon
constexpr COLORREF kBox = 0x2F9BF5;    // the box, orange
constexpr COLORREF kButton = 0x2A7AF0; // button face
constexpr COLORREF kInk = 0x333333;

// The button areas of UIGetBalanceOne, in its client coordinates.
constexpr RECT kTakeArea{133, 198, 291, 238};
constexpr RECT kBindArea{63, 142, 221, 182};
constexpr RECT kDownloadArea{63, 237, 221, 277};

void Lines(DC& dc, int top, std::initializer_list<const char*> lines)
{
    dc.SelectFont(platform::Font::Create(-14, 400, "宋体"));
    dc.SetTextColor(kInk);
    for (const char* line : lines) {
        RECT rc{10, top, kGiftPopupWidth - 10, top + 22};
        dc.DrawText(line, rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        top += 24;
    }
}

void ButtonFace(DC& dc, const RECT& area, const char* label)
{
    dc.FillRoundRect(area, 6, kButton);
    dc.SelectFont(platform::Font::Create(-16, 700, "宋体"));
    dc.SetTextColor(0xFFFFFF);
    RECT rc = area;
    dc.DrawText(label, rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

// A small gift box centred at x, its top at y.
void GiftBox(DC& dc, int x, int y)
{
    dc.FillSolidRect(RECT{x - 30, y + 14, x + 30, y + 56}, kBox);
    dc.FillSolidRect(RECT{x - 34, y + 4, x + 34, y + 16}, kBox);
    dc.FillSolidRect(RECT{x - 5, y + 4, x + 5, y + 56}, kRibbon);
    dc.FillEllipse(RECT{x - 18, y - 6, x - 2, y + 6}, kRibbon);
    dc.FillEllipse(RECT{x + 2, y - 6, x + 18, y + 6}, kRibbon);
}

} // namespace

std::shared_ptr<platform::Image> GiftStatePicture(int state)
{
    if (state < 1 || state > 5)
        return nullptr;
    Bitmap bmp(kGiftPopupWidth, kGiftPopupHeight);
    DC dc(bmp);
    dc.FillSolidRect(RECT{0, 0, kGiftPopupWidth, kGiftPopupHeight}, kBody);
    dc.FillSolidRect(RECT{0, 0, kGiftPopupWidth, 26}, kBand);
    dc.FrameRect(RECT{0, 0, kGiftPopupWidth, kGiftPopupHeight}, kRibbon);
    dc.SetBkMode(TRANSPARENT);
    dc.SelectFont(platform::Font::Create(-14, 700, "宋体"));
    dc.SetTextColor(0xFFFFFF);
    RECT title{10, 0, kGiftPopupWidth - 40, 26};
    dc.DrawText("新用户大礼包", title, DT_LEFT | DT_VCENTER | DT_SINGLELINE);

    switch (state) {
    case 1: // no mobile yet, the gift not taken
        GiftBox(dc, 150, 50);
        Lines(dc, 120, {"欢迎加入! 您有一份新用户大礼包", "绑定手机即可领取通话话费"});
        ButtonFace(dc, kTakeArea, "立即领取");
        break;
    case 2: // two steps to the gift
        Lines(dc, 40, {"领取大礼包只需两步:", "第一步, 绑定您的手机号"});
        ButtonFace(dc, kBindArea, "绑定手机");
        Lines(dc, 200, {"第二步, 下载手机版领取话费"});
        ButtonFace(dc, kDownloadArea, "下载手机版");
        break;
    case 3: // mobile bound, the gift still open
        GiftBox(dc, 150, 50);
        Lines(dc, 130, {"您已绑定手机号", "下载手机版即可领取大礼包"});
        ButtonFace(dc, kDownloadArea, "下载手机版");
        break;
    case 4: // the gift given
        GiftBox(dc, 150, 60);
        Lines(dc, 150, {"恭喜您! 新用户大礼包已发放", "话费已存入您的账户"});
        break;
    default: // 5: mobile bound, the gift already taken
        GiftBox(dc, 150, 60);
        Lines(dc, 150, {"您已领取过新用户大礼包", "感谢您的支持"});
        break;
    }
    return bmp.ToImage();
}
