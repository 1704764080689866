// Fonts from LOGFONT records. Stands in for CreateFontIndirect and the GDI
// font object, over Pango.
//
// The Chinese face names the skin and the windows ask for ("宋体",
// "微软雅黑" ...) are not installed here; a fontconfig file shipped in the
// shared resource folder maps them to the installed CJK font. FontSetup
// points fontconfig at that file before the first font is made.
#pragma once

#include "platform/ui/DCTypes.h"

#include <memory>
#include <string>

typedef struct _PangoFontDescription PangoFontDescription;

namespace platform {

// Makes fontconfig read the program's face aliases: the file named by the
// environment variable TARVO_FONTS_CONF, else fonts.conf in the shared
// resource folder. That file includes the system's own configuration. Call it
// before GTK starts; later calls do nothing. Returns 0, or 1 when no alias
// file was found (the system's fonts are used as they are).
int FontSetup();

class Font {
public:
    // A font as CreateFontIndirect would make it. Never fails: an unknown
    // face falls back through fontconfig to a default face.
    static std::shared_ptr<Font> Create(const LOGFONT& lf);
    // Convenience: height, weight and a GBK face name.
    static std::shared_ptr<Font> Create(int height, int weight, const std::string& faceGbk);

    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    const LOGFONT& LogFont() const { return m_lf; }
    // The Pango description (absolute size in pixels), owned by the font.
    const PangoFontDescription* Description() const { return m_desc; }
    bool Underline() const { return m_lf.lfUnderline != 0; }
    bool StrikeOut() const { return m_lf.lfStrikeOut != 0; }

private:
    Font() = default;
    LOGFONT m_lf;
    PangoFontDescription* m_desc = nullptr;
};

// The control font the windows start with: height -14, weight 400, "宋体".
std::shared_ptr<Font> DefaultGuiFont();

} // namespace platform
