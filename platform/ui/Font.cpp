// Stands in for CreateFontIndirect: LOGFONT records become Pango font
// descriptions with an absolute pixel size.

#include "platform/ui/Font.h"

#include "platform/Paths.h"
#include "platform/Text.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

namespace platform {

namespace {

// Windows' default when lfHeight is 0: a 12-pixel character height.
constexpr int kDefaultCharHeight = 12;

std::mutex g_fontMutex;

// Em size per pixel of cell height (ascent + descent) for a face, measured
// once per face: a positive LOGFONT height names the cell, Pango wants the em.
double EmPerCell(const std::string& familyUtf8, int weight)
{
    static std::map<std::string, double> cache;
    std::string key = familyUtf8 + "/" + std::to_string(weight);
    std::lock_guard lock(g_fontMutex);
    auto it = cache.find(key);
    if (it != cache.end())
        return it->second;
    constexpr int kProbeSize = 100;
    PangoFontMap* map = pango_cairo_font_map_get_default();
    PangoContext* ctx = pango_font_map_create_context(map);
    PangoFontDescription* desc = pango_font_description_from_string("");
    pango_font_description_set_family(desc, familyUtf8.c_str());
    pango_font_description_set_weight(desc, static_cast<PangoWeight>(weight));
    pango_font_description_set_absolute_size(desc, kProbeSize * PANGO_SCALE);
    // Measure the line box of a Chinese sample, as text extents report it:
    // the CJK face is the one whose cell the windows are laid out for.
    PangoLayout* layout = pango_layout_new(ctx);
    pango_layout_set_font_description(layout, desc);
    pango_layout_set_text(layout, "\xe4\xb8\xad", -1); // U+4E2D
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    g_object_unref(layout);
    double cell = double(logical.height) / PANGO_SCALE;
    double ratio = cell > 0 ? kProbeSize / cell : 1.0;
    pango_font_description_free(desc);
    g_object_unref(ctx);
    cache.emplace(key, ratio);
    return ratio;
}

} // namespace

int FontSetup()
{
    static int result = [] {
        std::string conf;
        if (const char* env = std::getenv("TARVO_FONTS_CONF"); env && *env)
            conf = env;
        else
            conf = GbkToUtf8(SharedResourceFolder()) + "/fonts.conf";
        if (!FileExists(Utf8ToGbk(conf)))
            return 1;
        // fontconfig reads FONTCONFIG_FILE once, when it starts; the file
        // includes the system configuration and adds the face aliases.
        setenv("FONTCONFIG_FILE", conf.c_str(), 1);
        return 0;
    }();
    return result;
}

std::shared_ptr<Font> Font::Create(const LOGFONT& lf)
{
    FontSetup();
    std::shared_ptr<Font> font(new Font());
    font->m_lf = lf;
    font->m_lf.lfFaceName[LF_FACESIZE - 1] = '\0';
    std::string face = GbkToUtf8(font->m_lf.lfFaceName);
    int weight = lf.lfWeight > 0 ? std::clamp(lf.lfWeight, 100, 1000) : FW_NORMAL;

    double em;
    if (lf.lfHeight < 0)
        em = -double(lf.lfHeight);
    else if (lf.lfHeight > 0)
        em = lf.lfHeight * EmPerCell(face, weight);
    else
        em = kDefaultCharHeight;
    // A character height is whole pixels; a cell height may need a
    // fractional em to come out at exactly that many pixels.
    em = lf.lfHeight > 0 ? std::max(1.0, em) : std::max(1.0, std::round(em));

    font->m_desc = pango_font_description_new();
    pango_font_description_set_family(font->m_desc, face.empty() ? "Sans" : face.c_str());
    pango_font_description_set_weight(font->m_desc, static_cast<PangoWeight>(weight));
    pango_font_description_set_style(font->m_desc, lf.lfItalic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    pango_font_description_set_absolute_size(font->m_desc, em * PANGO_SCALE);
    return font;
}

std::shared_ptr<Font> Font::Create(int height, int weight, const std::string& faceGbk)
{
    LOGFONT lf;
    lf.lfHeight = height;
    lf.lfWeight = weight;
    // The face field holds 31 bytes and a terminator; a longer name is cut
    // at a character boundary, never written past the field.
    size_t n = 0;
    while (n < faceGbk.size()) {
        size_t step = (static_cast<unsigned char>(faceGbk[n]) >= 0x81 && n + 1 < faceGbk.size()) ? 2 : 1;
        if (n + step > LF_FACESIZE - 1)
            break;
        n += step;
    }
    std::memcpy(lf.lfFaceName, faceGbk.data(), n);
    lf.lfFaceName[n] = '\0';
    return Create(lf);
}

Font::~Font()
{
    if (m_desc)
        pango_font_description_free(m_desc);
}

std::shared_ptr<Font> DefaultGuiFont()
{
    static std::shared_ptr<Font> font = Font::Create(-14, FW_NORMAL, "宋体");
    return font;
}

} // namespace platform
