// Renders a sample of the shipped skin to a PNG with the program's own
// drawing layer: the dial pad of the signed-in main window and the sign-in
// page side by side. Buttons, edits and combos are painted the way the
// skinned controls paint themselves, so the picture shows the real look.
//
//   TARVO_SHARED_DIR=res/skin tarvo_skinsample res/skin docs/skin-sample.png
//   TARVO_SHARED_DIR=res/skin tarvo_skinsample res/skin sheet.png sheet   (every picture on one sheet)

#include "platform/Text.h"
#include "platform/ui/Bitmap.h"
#include "platform/ui/DC.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "ui/framework/zqskin.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <vector>
#include <string>

using namespace platform;

namespace {

// Falls back to the default GUI font only when the element sets neither a size nor a face;
// otherwise it builds one from the element's size, weight and face.
std::shared_ptr<Font> FontOf(const TSkinElement& e)
{
    if (e.FontSize == 0 && e.FontType.empty())
        return DefaultGuiFont();
    return Font::Create(e.FontSize, e.FontWeight, e.FontType);
}

// An owner-drawn skin button: a strip row at its natural size, vertically
// centred, then the caption in the state colour inside the margins.
void Button(DC& dc, int ox, int oy, const TSkinElement& e, bool checked = false, int row = 0,
            const std::string& caption = "\x01")
{
    // The default caption argument is a marker: leaving it out draws the element's DefText, while
    // passing any string, even an empty one, overrides it.
    std::string text = caption == "\x01" ? e.DefText : caption;
    RECT item{ox + e.rect.left, oy + e.rect.top, ox + e.rect.right, oy + e.rect.bottom};
    // A checked button uses its second strip when that strip loaded, and otherwise falls back to
    // the normal strip.
    const auto& img = checked && e.bgImage2 && e.bgImage2->Ok() ? e.bgImage2 : e.bgImage;
    int w = 0, h = 0;
    if (img && img->Ok()) {
        w = img->Width();
        // Each strip holds four equal rows stacked vertically, so one row is a quarter of the
        // image height; the caller's row picks which one to draw.
        h = img->Height() / 4;
    }
    RECT tr = item;
    if (e.bCheck && h > 0) {
        // A check box puts its caption right of the glyph, whose width is scaled to the item
        // height. For example, item height 24 with a 16x16 row and margin l=3 starts the caption
        // at left+6+24+2 = left+32.
        tr.left = item.left + 2 * e.l + (item.Height() * w / h) + 2;
        tr.top = item.top + e.t;
        tr.right = item.right - e.r;
        tr.bottom = item.bottom - e.b;
    }
    // Only a positive bgColor is filled, so zero or negative leaves whatever is already behind the
    // item.
    if (e.bgColor > 0)
        dc.FillSolidRect(item, static_cast<COLORREF>(e.bgColor));
    if (h > 0)
        dc.DrawImage(*img, item.left, item.top + item.Height() / 2 - h / 2, w, h, 0, row * h, w, h);
    if (!text.empty()) {
        // The text colour follows the strip row: row 0 uses fgCorlor, or fgCorlor4 when checked,
        // and rows 1 to 3 use fgCorlor2, fgCorlor3 and fgCorlor5, so row must stay within 0..3.
        int colors[] = {checked ? e.fgCorlor4 : e.fgCorlor, e.fgCorlor2, e.fgCorlor3, e.fgCorlor5};
        dc.SaveDC();
        dc.SelectFont(FontOf(e));
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(static_cast<COLORREF>(colors[row]));
        // The element margins are applied again inside tr, so a check box's text is inset twice by
        // l, t, r and b.
        RECT r{tr.left + e.l, tr.top + e.t, tr.right - e.r, tr.bottom - e.b};
        dc.DrawText(text, r, e.bCheck ? (DT_SINGLELINE | DT_VCENTER) : (DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_WORD_ELLIPSIS));
        if (e.underline) {
            SIZE ext = dc.GetTextExtent(text);
            // Centres the underline on the text: with r spanning 10..110 and a 40-pixel extent, x
            // = 10 + (100-40)/2 = 40.
            int x = r.left + (r.right - ext.cx - r.left) / 2;
            dc.SetPen(static_cast<COLORREF>(e.underlinectrl));
            // The underline sits one pixel under the text height measured from the item top, not
            // from the vertically centred text.
            dc.MoveTo(x, item.top + ext.cy + 1);
            dc.LineTo(x + ext.cx, item.top + ext.cy + 1);
        }
        dc.RestoreDC(-1);
    }
}

// An edit or combo: its background colour, then the text or the grey cue.
void Edit(DC& dc, int ox, int oy, const TSkinElement& e, const std::string& text, bool combo = false)
{
    RECT rc{ox + e.rect.left, oy + e.rect.top, ox + e.rect.right, oy + e.rect.bottom};
    // Unlike Button, a bgColor of zero is filled here and only a negative value skips the fill.
    if (e.bgColor >= 0)
        dc.FillSolidRect(rc, static_cast<COLORREF>(e.bgColor));
    // A combo keeps 28 pixels on the right free of text for the drop arrow drawn below.
    RECT tr{rc.left + 4, rc.top, rc.right - (combo ? 28 : 4), rc.bottom};
    dc.SaveDC();
    dc.SelectFont(FontOf(e));
    dc.SetBkMode(TRANSPARENT);
    // An empty value shows DefText in fixed grey as the cue; any other text uses the element's
    // fgCorlor.
    dc.SetTextColor(text.empty() ? 0x808080 : static_cast<COLORREF>(e.fgCorlor));
    dc.DrawText(text.empty() ? e.DefText : text, tr, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
    dc.RestoreDC(-1);
    if (combo && e.bgImage && e.bgImage->Ok()) {
        int h = e.bgImage->Height() / 4;
        // The arrow is the first quarter-row of the combo strip, squeezed into a 24-pixel column
        // one pixel inside the top, bottom and right edges.
        dc.DrawImage(*e.bgImage, rc.right - 25, rc.top + 1, 24, rc.Height() - 2, 0, 0, e.bgImage->Width(), h);
    }
}

// Draws the element's image unscaled at its X,Y offset from the origin, and nothing when the image
// is missing.
void Picture(DC& dc, int ox, int oy, const TSkinElement& e)
{
    if (e.bgImage && e.bgImage->Ok())
        dc.DrawImage(*e.bgImage, ox + e.X, oy + e.Y);
}

// Draws the given text, not DefText, with the caller's format flags and no background fill.
void Label(DC& dc, int ox, int oy, const TSkinElement& e, const std::string& text, unsigned format)
{
    RECT rc{ox + e.rect.left, oy + e.rect.top, ox + e.rect.right, oy + e.rect.bottom};
    dc.SaveDC();
    dc.SelectFont(FontOf(e));
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(static_cast<COLORREF>(e.fgCorlor));
    dc.DrawText(text, rc, format);
    dc.RestoreDC(-1);
}

// Only the caption and the four caption buttons are drawn, each button placed by its own rect from
// the window's top edge.
void TitleBar(DC& dc, int ox, const std::string& caption)
{
    dc.SaveDC();
    dc.SelectFont(Font::Create(-14, FW_BOLD, "微软雅黑"));
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(0xFFFFFF);
    RECT rc{ox + 13, 0, ox + 200, 36};
    dc.DrawText(caption, rc, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
    dc.RestoreDC(-1);
    for (int id : {kSkin_uimain_help, kSkin_uimain_menu, kSkin_uimain_uimini, kSkin_uimain_uiclose})
        Button(dc, ox, 0, gSkin[id]);
}

void DialPad(DC& dc, int ox)
{
    const auto& main = gSkin[kSkin_uimain];
    // Draws bgImage without checking it; main refuses to run when this image did not load.
    dc.DrawImage(*main.bgImage, ox, 0);
    TitleBar(dc, ox, "Tarvo 网络电话");

    // The main panel with the dial tab current.
    const auto& panel = gSkin[kSkin_snmain];
    // Panel coordinates are offsets from the window, so children of the panel are placed relative
    // to px,py.
    int px = ox + panel.X, py = panel.Y;
    dc.DrawImage(*panel.bgImage, px, py);
    Button(dc, px, py, gSkin[kSkin_snmain_head]);
    Label(dc, px, py, gSkin[kSkin_snmain_uid], "138****8000", DT_SINGLELINE | DT_VCENTER);
    Label(dc, px, py, gSkin[kSkin_snmain_balance], "12.50元", DT_SINGLELINE | DT_VCENTER);
    Label(dc, px, py, gSkin[kSkin_snmain_money], gSkin[kSkin_snmain_money].DefText, DT_SINGLELINE | DT_VCENTER);
    Button(dc, px, py, gSkin[kSkin_snmain_idcenter]);
    Button(dc, px, py, gSkin[kSkin_snmain_bindmobile], true);
    Button(dc, px, py, gSkin[kSkin_snmain_vip]);
    Button(dc, px, py, gSkin[kSkin_snmain_messagebutton]);
    Button(dc, px, py, gSkin[kSkin_snmain_SignOn]);
    Button(dc, px, py, gSkin[kSkin_snmain_Charge]);
    int tabs[] = {kSkin_snmain_calldir, kSkin_snmain_lastcall, kSkin_snmain_contact,
                  kSkin_snmain_advert, kSkin_snmain_account, kSkin_snmain_callback};
    // The first tab is drawn checked to show it as current, and the fourth uses strip row 1 and
    // its matching colour.
    for (int i = 0; i < 6; ++i)
        Button(dc, px, py, gSkin[tabs[i]], i == 0, i == 3 ? 1 : 0);

    // The dial page.
    const auto& page = gSkin[kSkin_snphone];
    int gx = ox + page.X, gy = page.Y;
    dc.DrawImage(*page.bgImage, gx, gy);
    Picture(dc, gx, gy, gSkin[kSkin_snphone_editnumber]);
    Edit(dc, gx, gy, gSkin[kSkin_snphone_ccombobox], "138 0013 8000", true);
    Button(dc, gx, gy, gSkin[kSkin_snphone_clear]);
    int keys[] = {kSkin_snphone_one, kSkin_snphone_two, kSkin_snphone_three, kSkin_snphone_four,
                  kSkin_snphone_five, kSkin_snphone_six, kSkin_snphone_seven, kSkin_snphone_eight,
                  kSkin_snphone_nine, kSkin_snphone_start, kSkin_snphone_zero, kSkin_snphone_numbersign};
    // Twelve keys in keypad order; the fifth uses strip row 2, with fgCorlor3 as its caption
    // colour.
    for (int i = 0; i < 12; ++i)
        Button(dc, gx, gy, gSkin[keys[i]], false, i == 4 ? 2 : 0);
    Button(dc, gx, gy, gSkin[kSkin_snphone_keyboard]);
    Button(dc, gx, gy, gSkin[kSkin_snphone_call]);
    Button(dc, gx, gy, gSkin[kSkin_snphone_add]);
    Button(dc, gx, gy, gSkin[kSkin_snphone_snphonelastcontact]);
    Button(dc, gx, gy, gSkin[kSkin_snphone_snphonecontact], true);

    // The advertisement strip at the bottom.
    const auto& ad = gSkin[kSkin_uimain_bottomadver];
    // The strip's rect is taken from the window origin, not the panel or page, so only ox shifts
    // it.
    RECT adRc{ox + ad.rect.left, ad.rect.top, ox + ad.rect.right, ad.rect.bottom};
    dc.FillSolidRect(adRc, RGB(0xE8, 0xF1, 0xFE));
    dc.SaveDC();
    dc.SelectFont(Font::Create(-12, FW_NORMAL, "微软雅黑"));
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(RGB(0x1F, 0x62, 0xCF));
    dc.DrawText("邀请好友一起用,双方各得 30 分钟免费通话 >", adRc, DT_SINGLELINE | DT_VCENTER | DT_CENTER | DT_END_ELLIPSIS);
    dc.RestoreDC(-1);
}

void SignIn(DC& dc, int ox)
{
    const auto& main = gSkin[kSkin_uimain];
    // The sign-in window uses the main element's second background image.
    dc.DrawImage(*main.bgImage2, ox, 0);
    TitleBar(dc, ox, "");
    const auto& page = gSkin[kSkin_login];
    int gx = ox + page.X, gy = page.Y;
    dc.DrawImage(*page.bgImage, gx, gy);
    dc.SaveDC();
    dc.SelectFont(Font::Create(-20, FW_BOLD, "微软雅黑"));
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(0xFFFFFF);
    // A 30-pixel band 100 pixels below the page top, as wide as one 320-pixel window.
    RECT title{gx, gy + 100, gx + 320, gy + 130};
    dc.DrawText("欢迎使用 Tarvo 网络电话", title, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    dc.RestoreDC(-1);
    Edit(dc, gx, gy, gSkin[kSkin_login_account], "13800138000", true);
    Edit(dc, gx, gy, gSkin[kSkin_login_password], "●●●●●●●●");
    Button(dc, gx, gy, gSkin[kSkin_login_autologin], true);
    Button(dc, gx, gy, gSkin[kSkin_login_findpassword]);
    // The login button is drawn from strip row 1 with fgCorlor2.
    Button(dc, gx, gy, gSkin[kSkin_login_login], false, 1);
    Button(dc, gx, gy, gSkin[kSkin_login_registeruid]);
    dc.SaveDC();
    dc.SelectFont(Font::Create(-12, FW_NORMAL, "微软雅黑"));
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(RGB(0xA8, 0xAD, 0xB4));
    // The separator text spans the page minus 24 pixels at each side.
    RECT other{gx + 24, gy + 416, gx + 296, gy + 434};
    dc.DrawText("—————  其他账号登录  —————", other, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    dc.RestoreDC(-1);
    Button(dc, gx, gy, gSkin[kSkin_login_qqlogin]);
    Button(dc, gx, gy, gSkin[kSkin_login_renrenlogin]);
    Button(dc, gx, gy, gSkin[kSkin_login_sinalogin]);
    Button(dc, gx, gy, gSkin[kSkin_login_newfriend]);
    Picture(dc, gx, gy, gSkin[kSkin_login_present]);
    Button(dc, gx, gy, gSkin[kSkin_login_presentminutes]);
}

// Every picture of the skin on one sheet, for checking the look at a glance.
bool Sheet(const std::string& outUtf8)
{
    constexpr int kWidth = 1400;
    // Images are packed left to right in rows with an 8-pixel gap; rowH tracks the tallest image
    // in the current row so the next row starts below it.
    int x = 8, y = 8, rowH = 0;
    struct Place { const Image* img; int x, y; };
    std::vector<Place> places;
    std::set<const Image*> seen;
    for (int id = 0; id < kSkinCount; ++id)
        for (const auto* img : {gSkin[id].bgImage.get(), gSkin[id].bgImage2.get()}) {
            // The set skips images shared by several elements, so each is placed once.
            if (!img || !img->Ok() || !seen.insert(img).second)
                continue;
            // Wraps before overflowing: with x at 1216, a 600-pixel image would end at 1816 >
            // 1400, so it starts a new row at x = 8.
            if (x + img->Width() > kWidth) {
                x = 8;
                y += rowH + 8;
                rowH = 0;
            }
            places.push_back({img, x, y});
            x += img->Width() + 8;
            rowH = std::max(rowH, img->Height());
        }
    // The height is the last row's top plus its tallest image and a bottom gap, known only once
    // every image is placed.
    Bitmap bmp(kWidth, y + rowH + 8);
    {
        // The DC lives only in this block, so it is destroyed before the bitmap is saved.
        DC dc(bmp);
        dc.FillSolidRect({0, 0, bmp.Width(), bmp.Height()}, RGB(0xC8, 0xCE, 0xD6));
        for (auto& p : places)
            dc.DrawImage(*p.img, p.x, p.y);
    }
    // The path arrives as UTF-8 and is converted to GBK before saving, as is the skin folder in
    // main.
    return bmp.SavePng(Utf8ToGbk(outUtf8));
}

} // namespace

int main(int argc, char** argv)
{
    // Accepts exactly two arguments, or three when the third is the word sheet; anything else
    // exits with 2.
    if (argc != 3 && !(argc == 4 && std::string(argv[3]) == "sheet")) {
        std::fprintf(stderr, "usage: tarvo_skinsample SKINFOLDER OUT.png [sheet]\n");
        return 2;
    }
    zqskin_load(Utf8ToGbk(argv[1]));
    // A missing main background is treated as a failed load; DialPad dereferences this image
    // unchecked.
    if (!gSkin[kSkin_uimain].bgImage || !gSkin[kSkin_uimain].bgImage->Ok()) {
        std::fprintf(stderr, "skin not loaded (set TARVO_SHARED_DIR to the skin folder)\n");
        return 1;
    }
    if (argc == 4)
        return Sheet(argv[2]) ? 0 : 1;
    constexpr int kGap = 24;
    // Two 320-pixel windows with three gaps across make 712 by 724 pixels, which leaves room for
    // windows 676 high with a 24-pixel margin.
    Bitmap bmp(320 * 2 + kGap * 3, 676 + kGap * 2);
    {
        DC dc(bmp);
        dc.FillSolidRect({0, 0, bmp.Width(), bmp.Height()}, RGB(0xD9, 0xDE, 0xE6));
        // Shifting the origin by the gap lets each page draw from its own x alone: the dial pad at
        // 24, the sign-in page at 24+320+24 = 368.
        dc.OffsetViewportOrg(kGap, kGap);
        DialPad(dc, 0);
        SignIn(dc, 320 + kGap);
    }
    return bmp.SavePng(Utf8ToGbk(argv[2])) ? 0 : 1;
}
