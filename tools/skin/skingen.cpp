// Skin generator: turns the readable layout table (layout.txt) into the skin
// file config_tarvo.xml and the pictures of res_tarvo, so the program's look
// is changed in one place.
//
//   tarvo_skingen LAYOUT OUTDIR      writes OUTDIR/config_tarvo.xml and OUTDIR/res_tarvo/*.png
//
// The table's format is described at the top of layout.txt. Texts are UTF-8
// here and in the skin file; the program converts them to GBK when it loads.
// Every picture is drawn with Cairo from a recipe named in the table; button
// strips hold four rows (normal, hover, pressed, disabled).

#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// ---- the look: one accent colour, neutral greys ---------------------------

struct Rgb {
    // Each channel is an intensity from 0 to 1, the scale cairo_set_source_rgba takes, so a colour
    // built by Hex can be passed to Set without conversion.
    double r, g, b;
};

// Reads six hex digits, with or without a leading '#', and divides each byte by 255. For example,
// "#2F7CF6" gives v = 0x2F7CF6, so r = 0x2F/255 ≈ 0.18, g = 0x7C/255 ≈ 0.49 and b = 0xF6/255 ≈
// 0.96. Empty or non-hex text makes stoul throw, and since nothing catches it the program ends.
Rgb Hex(const std::string& s)
{
    unsigned v = std::stoul(s.substr(s[0] == '#' ? 1 : 0), nullptr, 16);
    return {((v >> 16) & 0xFF) / 255.0, ((v >> 8) & 0xFF) / 255.0, (v & 0xFF) / 255.0};
}

// The palette is built once at static initialisation. Every recipe below reads these constants, so
// changing one value recolours every picture that uses it.
const Rgb kAccent = Hex("#2F7CF6");
const Rgb kAccentHover = Hex("#5A97F8");
const Rgb kAccentPressed = Hex("#1F62CF");
const Rgb kAccentTint = Hex("#E8F1FE");
const Rgb kDanger = Hex("#F0454A");
const Rgb kDangerPressed = Hex("#C93237");
const Rgb kInk = Hex("#1F2329");
const Rgb kInk2 = Hex("#646A73");
const Rgb kInk3 = Hex("#A8ADB4");
const Rgb kLine = Hex("#E3E6EA");
const Rgb kPage = Hex("#F4F6F9");
const Rgb kWhite = Hex("#FFFFFF");
const Rgb kDisabled = Hex("#EEF0F2");

// Sets a solid source colour. Alpha defaults to opaque, and callers pass a lower alpha for the
// tinted hover and pressed overlays.
void Set(cairo_t* cr, Rgb c, double a = 1.0)
{
    cairo_set_source_rgba(cr, c.r, c.g, c.b, a);
}

void RoundRect(cairo_t* cr, double x, double y, double w, double h, double r)
{
    // The radius is clamped so the corner arcs never overlap. For example, w=40, h=20 and r=16
    // gives r=10, which makes fully round ends (a pill). A negative radius becomes 0, giving
    // square corners.
    r = std::max(0.0, std::min({r, w / 2, h / 2}));
    // Starting a new sub-path stops the first arc from being joined by a straight line to a point
    // left over from earlier drawing. The four arcs then run clockwise from the top-right corner.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

// Centres the text's ink box, not its advance box, on (cx, cy). The size is measured with the same
// face and size that are then used to draw.
void Label(cairo_t* cr, const std::string& text, double cx, double cy, double size, Rgb c, bool bold = false)
{
    cairo_select_font_face(cr, "Noto Sans CJK SC", CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
    cairo_text_extents_t e;
    cairo_text_extents(cr, text.c_str(), &e);
    Set(cr, c);
    // The bearings are subtracted so the visible glyphs are centred. For text 20 wide with
    // x_bearing 1, drawn at cx=50, the pen starts at 50 - 10 - 1 = 39.
    cairo_move_to(cr, cx - e.width / 2 - e.x_bearing, cy - e.height / 2 - e.y_bearing);
    cairo_show_text(cr, text.c_str());
}

// ---- icons: line drawings in a square of side s centred at (cx, cy) -------

void Handset(cairo_t* cr, double cx, double cy, double s, double angle)
{
    // A handset: a thick arc with rounded ear and mouth pieces.
    cairo_save(cr);
    // The translation and rotation sit inside save and restore, so the angle turns the handset
    // about its own centre and leaves the caller's transform untouched.
    cairo_translate(cr, cx, cy);
    cairo_rotate(cr, angle);
    double r = s * 0.36;
    cairo_set_line_width(cr, s * 0.2);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    // The body is an arc from 0.62π to 1.38π around a centre offset up and right. This is the
    // left-facing side of a circle, and the other Icon cases rotate it.
    cairo_arc(cr, s * 0.12, -s * 0.12, r, M_PI * 0.62, M_PI * 1.38);
    cairo_stroke(cr);
    cairo_set_line_width(cr, s * 0.26);
    for (double a : {M_PI * 0.62, M_PI * 1.38}) {
        double ex = s * 0.12 + r * std::cos(a), ey = -s * 0.12 + r * std::sin(a);
        // This is a tangent step of only 0.001·s. Stroked with the round cap and the wider 0.26·s
        // line, each near-zero segment paints a disc at one end of the arc, forming the ear piece
        // and the mouth piece.
        double tx = -std::sin(a) * s * 0.001, ty = std::cos(a) * s * 0.001;
        cairo_move_to(cr, ex, ey);
        cairo_line_to(cr, ex + tx, ey + ty);
        cairo_stroke(cr);
    }
    cairo_restore(cr);
}

// The head is a circle above the centre. The shoulders are the upper part of a larger circle whose
// centre lies below the picture, so only the arc from 1.08π to 1.92π shows.
void Person(cairo_t* cr, double cx, double cy, double s, bool filled)
{
    cairo_arc(cr, cx, cy - s * 0.16, s * 0.19, 0, 2 * M_PI);
    // The earlier fill or stroke clears the path, so the body arc that follows starts on its own.
    filled ? cairo_fill(cr) : cairo_stroke(cr);
    cairo_arc(cr, cx, cy + s * 0.5, s * 0.36, M_PI * 1.08, M_PI * 1.92);
    if (filled) {
        // In filled mode the arc is closed along its chord before filling, which gives a solid
        // shoulder shape instead of a band.
        cairo_close_path(cr);
        cairo_fill(cr);
    } else {
        cairo_stroke(cr);
    }
}

// Draws with whatever source colour the caller has set, so every caller calls Set first. The line
// width never drops below 1.5 px, so small icons stay visible. An unknown name ends the run with
// status 2.
void Icon(cairo_t* cr, const std::string& name, double cx, double cy, double s)
{
    cairo_set_line_width(cr, std::max(1.5, s * 0.09));
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    double h = s / 2;
    if (name == "close") {
        double d = s * 0.3;
        cairo_move_to(cr, cx - d, cy - d);
        cairo_line_to(cr, cx + d, cy + d);
        cairo_move_to(cr, cx + d, cy - d);
        cairo_line_to(cr, cx - d, cy + d);
        cairo_stroke(cr);
    } else if (name == "min") {
        cairo_move_to(cr, cx - s * 0.3, cy);
        cairo_line_to(cr, cx + s * 0.3, cy);
        cairo_stroke(cr);
    } else if (name == "menu") {
        for (double dy : {-0.25, 0.0, 0.25}) {
            cairo_move_to(cr, cx - s * 0.3, cy + dy * s);
            cairo_line_to(cr, cx + s * 0.3, cy + dy * s);
        }
        cairo_stroke(cr);
    } else if (name == "help" || name == "info") {
        cairo_arc(cr, cx, cy, s * 0.38, 0, 2 * M_PI);
        cairo_stroke(cr);
        double r, g, b, a;
        // The letter is drawn in the colour already set as the source. This relies on the source
        // being a solid colour, which Set always provides.
        cairo_pattern_get_rgba(cairo_get_source(cr), &r, &g, &b, &a);
        Label(cr, name == "help" ? "?" : "i", cx, cy, s * 0.5, {r, g, b}, true);
    } else if (name == "del") {
        // Backspace: a tag pointing left with a cross.
        cairo_move_to(cr, cx - s * 0.42, cy);
        cairo_line_to(cr, cx - s * 0.18, cy - s * 0.28);
        cairo_line_to(cr, cx + s * 0.42, cy - s * 0.28);
        cairo_line_to(cr, cx + s * 0.42, cy + s * 0.28);
        cairo_line_to(cr, cx - s * 0.18, cy + s * 0.28);
        cairo_close_path(cr);
        cairo_stroke(cr);
        double d = s * 0.1, x0 = cx + s * 0.1;
        cairo_move_to(cr, x0 - d, cy - d);
        cairo_line_to(cr, x0 + d, cy + d);
        cairo_move_to(cr, x0 + d, cy - d);
        cairo_line_to(cr, x0 - d, cy + d);
        cairo_stroke(cr);
    } else if (name == "keypad") {
        // A 3×3 grid of dots spaced 0.3·s apart around the centre. Each dot is filled on its own.
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                cairo_arc(cr, cx + (i - 1) * s * 0.3, cy + (j - 1) * s * 0.3, s * 0.075, 0, 2 * M_PI);
                cairo_fill(cr);
            }
    } else if (name == "phone") {
        Handset(cr, cx, cy, s, -M_PI / 4);
    } else if (name == "hangup") {
        // Rotated a quarter turn and moved down slightly, so both ends of the handset point
        // downward.
        Handset(cr, cx, cy + s * 0.08, s, M_PI / 2); // lying on its back: ends down
    } else if (name == "person") {
        Person(cr, cx, cy, s, false);
    } else if (name == "personfill") {
        Person(cr, cx, cy, s, true);
    } else if (name == "personadd") {
        // The person is shifted left and scaled to 0.9 to make room for a small plus sign drawn at
        // the upper right.
        Person(cr, cx - s * 0.1, cy, s * 0.9, false);
        cairo_move_to(cr, cx + s * 0.3, cy - s * 0.3);
        cairo_line_to(cr, cx + s * 0.3, cy - s * 0.02);
        cairo_move_to(cr, cx + s * 0.16, cy - s * 0.16);
        cairo_line_to(cr, cx + s * 0.44, cy - s * 0.16);
        cairo_stroke(cr);
    } else if (name == "clock") {
        cairo_arc(cr, cx, cy, s * 0.38, 0, 2 * M_PI);
        cairo_move_to(cr, cx, cy - s * 0.22);
        cairo_line_to(cr, cx, cy);
        cairo_line_to(cr, cx + s * 0.16, cy + s * 0.1);
        cairo_stroke(cr);
    } else if (name == "contacts") {
        RoundRect(cr, cx - s * 0.32, cy - s * 0.4, s * 0.64, s * 0.8, s * 0.1);
        cairo_stroke(cr);
        cairo_arc(cr, cx, cy - s * 0.08, s * 0.12, 0, 2 * M_PI);
        cairo_stroke(cr);
        cairo_arc(cr, cx, cy + s * 0.3, s * 0.2, M_PI * 1.1, M_PI * 1.9);
        cairo_stroke(cr);
    } else if (name == "star") {
        for (int i = 0; i < 10; ++i) {
            // There are ten points that alternate between an outer radius of 0.42·s and an inner
            // radius of 0.18·s. They start at the top (-π/2) and step 36° each time, giving five
            // tips.
            double a = -M_PI / 2 + i * M_PI / 5, r = (i % 2) ? s * 0.18 : s * 0.42;
            // The first point starts the path and the rest extend it. close_path then joins the
            // last inner point back to the top tip.
            i ? cairo_line_to(cr, cx + r * std::cos(a), cy + r * std::sin(a))
              : cairo_move_to(cr, cx + r * std::cos(a), cy + r * std::sin(a));
        }
        cairo_close_path(cr);
        cairo_stroke(cr);
    } else if (name == "recall") {
        // A smaller handset sits at the lower left, with a curved arrow above it at the upper
        // right. Its arrowhead is the three-point line that follows.
        Handset(cr, cx - s * 0.05, cy + s * 0.05, s * 0.8, -M_PI / 4);
        cairo_set_line_width(cr, std::max(1.5, s * 0.08));
        cairo_arc(cr, cx + s * 0.15, cy - s * 0.15, s * 0.22, -M_PI * 0.9, M_PI * 0.1);
        cairo_stroke(cr);
        cairo_move_to(cr, cx + s * 0.44, cy - s * 0.22);
        cairo_line_to(cr, cx + s * 0.37, cy - s * 0.08);
        cairo_line_to(cr, cx + s * 0.25, cy - s * 0.18);
        cairo_stroke(cr);
    } else if (name == "bell") {
        cairo_move_to(cr, cx - s * 0.3, cy + s * 0.22);
        cairo_curve_to(cr, cx - s * 0.22, cy + s * 0.1, cx - s * 0.3, cy - s * 0.36, cx, cy - s * 0.36);
        cairo_curve_to(cr, cx + s * 0.3, cy - s * 0.36, cx + s * 0.22, cy + s * 0.1, cx + s * 0.3, cy + s * 0.22);
        cairo_close_path(cr);
        cairo_stroke(cr);
        cairo_arc(cr, cx, cy + s * 0.32, s * 0.07, 0, 2 * M_PI);
        cairo_fill(cr);
    } else if (name == "mail") {
        RoundRect(cr, cx - s * 0.4, cy - s * 0.28, s * 0.8, s * 0.56, s * 0.06);
        cairo_move_to(cr, cx - s * 0.38, cy - s * 0.24);
        cairo_line_to(cr, cx, cy + s * 0.04);
        cairo_line_to(cr, cx + s * 0.38, cy - s * 0.24);
        cairo_stroke(cr);
    } else if (name == "mobile") {
        RoundRect(cr, cx - s * 0.22, cy - s * 0.4, s * 0.44, s * 0.8, s * 0.08);
        cairo_stroke(cr);
        cairo_move_to(cr, cx - s * 0.06, cy + s * 0.28);
        cairo_line_to(cr, cx + s * 0.06, cy + s * 0.28);
        cairo_stroke(cr);
    } else if (name == "vip") {
        // A crown.
        cairo_move_to(cr, cx - s * 0.38, cy + s * 0.26);
        cairo_line_to(cr, cx - s * 0.4, cy - s * 0.22);
        cairo_line_to(cr, cx - s * 0.16, cy);
        cairo_line_to(cr, cx, cy - s * 0.32);
        cairo_line_to(cr, cx + s * 0.16, cy);
        cairo_line_to(cr, cx + s * 0.4, cy - s * 0.22);
        cairo_line_to(cr, cx + s * 0.38, cy + s * 0.26);
        cairo_close_path(cr);
        cairo_stroke(cr);
    } else if (name == "calendar") {
        RoundRect(cr, cx - s * 0.36, cy - s * 0.3, s * 0.72, s * 0.64, s * 0.08);
        cairo_move_to(cr, cx - s * 0.36, cy - s * 0.1);
        cairo_line_to(cr, cx + s * 0.36, cy - s * 0.1);
        cairo_move_to(cr, cx - s * 0.16, cy - s * 0.4);
        cairo_line_to(cr, cx - s * 0.16, cy - s * 0.22);
        cairo_move_to(cr, cx + s * 0.16, cy - s * 0.4);
        cairo_line_to(cr, cx + s * 0.16, cy - s * 0.22);
        cairo_move_to(cr, cx - s * 0.14, cy + s * 0.12);
        cairo_line_to(cr, cx - s * 0.02, cy + s * 0.22);
        cairo_line_to(cr, cx + s * 0.16, cy + s * 0.02);
        cairo_stroke(cr);
    } else if (name == "coin") {
        cairo_arc(cr, cx, cy, s * 0.38, 0, 2 * M_PI);
        cairo_stroke(cr);
        double r, g, b, a;
        cairo_pattern_get_rgba(cairo_get_source(cr), &r, &g, &b, &a);
        Label(cr, "¥", cx, cy, s * 0.46, {r, g, b}, true);
    } else if (name == "trash") {
        cairo_move_to(cr, cx - s * 0.34, cy - s * 0.24);
        cairo_line_to(cr, cx + s * 0.34, cy - s * 0.24);
        cairo_move_to(cr, cx - s * 0.1, cy - s * 0.34);
        cairo_line_to(cr, cx + s * 0.1, cy - s * 0.34);
        cairo_move_to(cr, cx - s * 0.24, cy - s * 0.16);
        cairo_line_to(cr, cx - s * 0.2, cy + s * 0.36);
        cairo_line_to(cr, cx + s * 0.2, cy + s * 0.36);
        cairo_line_to(cr, cx + s * 0.24, cy - s * 0.16);
        cairo_stroke(cr);
    } else if (name == "edit") {
        cairo_move_to(cr, cx - s * 0.3, cy + s * 0.32);
        cairo_line_to(cr, cx - s * 0.28, cy + s * 0.14);
        cairo_line_to(cr, cx + s * 0.16, cy - s * 0.3);
        cairo_line_to(cr, cx + s * 0.32, cy - s * 0.14);
        cairo_line_to(cr, cx - s * 0.12, cy + s * 0.3);
        cairo_close_path(cr);
        cairo_stroke(cr);
    } else if (name == "search") {
        cairo_arc(cr, cx - s * 0.06, cy - s * 0.06, s * 0.26, 0, 2 * M_PI);
        cairo_move_to(cr, cx + s * 0.13, cy + s * 0.13);
        cairo_line_to(cr, cx + s * 0.36, cy + s * 0.36);
        cairo_stroke(cr);
    } else if (name == "down" || name == "right" || name == "left" || name == "up") {
        // The chevron is built pointing down and then rotated: a quarter turn either way for right
        // or left, and a half turn for up.
        double a = name == "down" ? 0 : name == "right" ? -M_PI / 2 : name == "left" ? M_PI / 2 : M_PI;
        cairo_save(cr);
        cairo_translate(cr, cx, cy);
        cairo_rotate(cr, a);
        cairo_move_to(cr, -s * 0.22, -s * 0.1);
        cairo_line_to(cr, 0, s * 0.12);
        cairo_line_to(cr, s * 0.22, -s * 0.1);
        // The path keeps the coordinates it had when it was built, so restoring before the stroke
        // still draws the rotated chevron.
        cairo_restore(cr);
        cairo_stroke(cr);
    } else if (name == "check") {
        cairo_move_to(cr, cx - s * 0.3, cy);
        cairo_line_to(cr, cx - s * 0.08, cy + s * 0.22);
        cairo_line_to(cr, cx + s * 0.32, cy - s * 0.2);
        cairo_stroke(cr);
    } else if (name == "mic") {
        RoundRect(cr, cx - s * 0.13, cy - s * 0.4, s * 0.26, s * 0.5, s * 0.13);
        cairo_stroke(cr);
        cairo_arc(cr, cx, cy - s * 0.06, s * 0.26, 0, M_PI);
        cairo_move_to(cr, cx, cy + s * 0.2);
        cairo_line_to(cr, cx, cy + s * 0.36);
        cairo_stroke(cr);
    } else if (name == "record") {
        cairo_arc(cr, cx, cy, s * 0.36, 0, 2 * M_PI);
        cairo_stroke(cr);
        cairo_arc(cr, cx, cy, s * 0.16, 0, 2 * M_PI);
        cairo_fill(cr);
    } else if (name == "gift") {
        RoundRect(cr, cx - s * 0.34, cy - s * 0.1, s * 0.68, s * 0.46, s * 0.04);
        cairo_move_to(cr, cx - s * 0.4, cy - s * 0.1);
        cairo_line_to(cr, cx + s * 0.4, cy - s * 0.1);
        cairo_move_to(cr, cx, cy - s * 0.1);
        cairo_line_to(cr, cx, cy + s * 0.36);
        cairo_stroke(cr);
        cairo_arc(cr, cx - s * 0.12, cy - s * 0.22, s * 0.11, 0, 2 * M_PI);
        cairo_arc(cr, cx + s * 0.12, cy - s * 0.22, s * 0.11, 0, 2 * M_PI);
        cairo_stroke(cr);
    } else if (name == "share") {
        // Three small circles. new_sub_path keeps the second and third circles from being joined
        // to the previous one by a line.
        for (auto [x, y] : {std::pair{0.24, -0.26}, {-0.24, 0.0}, {0.24, 0.26}}) {
            cairo_new_sub_path(cr);
            cairo_arc(cr, cx + x * s, cy + y * s, s * 0.09, 0, 2 * M_PI);
        }
        cairo_stroke(cr);
        cairo_move_to(cr, cx - s * 0.16, cy - s * 0.04);
        cairo_line_to(cr, cx + s * 0.16, cy - s * 0.22);
        cairo_move_to(cr, cx - s * 0.16, cy + s * 0.04);
        cairo_line_to(cr, cx + s * 0.16, cy + s * 0.22);
        cairo_stroke(cr);
    } else if (name == "gear") {
        // Eight spokes from radius 0.28·s to 0.4·s, one every 45°, drawn around the rim and the
        // hub circles.
        for (int i = 0; i < 8; ++i) {
            double a = i * M_PI / 4;
            cairo_move_to(cr, cx + s * 0.28 * std::cos(a), cy + s * 0.28 * std::sin(a));
            cairo_line_to(cr, cx + s * 0.4 * std::cos(a), cy + s * 0.4 * std::sin(a));
        }
        cairo_stroke(cr);
        cairo_arc(cr, cx, cy, s * 0.27, 0, 2 * M_PI);
        cairo_stroke(cr);
        cairo_arc(cr, cx, cy, s * 0.1, 0, 2 * M_PI);
        cairo_stroke(cr);
    } else if (name == "refresh") {
        // An open arc from -0.3π to 1.5π. The gap near the top is where the arrowhead drawn next
        // sits.
        cairo_arc(cr, cx, cy, s * 0.32, -M_PI * 0.3, M_PI * 1.5);
        cairo_stroke(cr);
        cairo_move_to(cr, cx + s * 0.1, cy - s * 0.42);
        cairo_line_to(cr, cx + s * 0.24, cy - s * 0.28);
        cairo_line_to(cr, cx + s * 0.06, cy - s * 0.18);
        cairo_stroke(cr);
    } else if (name == "plus") {
        cairo_move_to(cr, cx - s * 0.3, cy);
        cairo_line_to(cr, cx + s * 0.3, cy);
        cairo_move_to(cr, cx, cy - s * 0.3);
        cairo_line_to(cr, cx, cy + s * 0.3);
        cairo_stroke(cr);
    } else if (name.size() == 1 || name.rfind("txt_", 0) == 0) {
        // A letter badge.
        double r, g, b, a;
        cairo_pattern_get_rgba(cairo_get_source(cr), &r, &g, &b, &a);
        Label(cr, name.size() == 1 ? name : name.substr(4), cx, cy, s * 0.62, {r, g, b}, true);
    } else {
        // Ending the run here makes a misspelt icon name in the layout stop generation instead of
        // producing a blank picture.
        std::cerr << "unknown icon " << name << "\n";
        std::exit(2);
    }
    (void)h;
}

// ---- recipes ---------------------------------------------------------------

struct Element;

// Holds a parsed recipe string: the kind chosen from PaintRow or PaintPicture, and its positional
// arguments.
struct Recipe {
    std::string kind;                // btn, key, tab, tabon, icon, check, checkon, switch, switchon, bg, page, header, card, avatar, banner, dialog, busy, field
    std::vector<std::string> args;   // the rest of "kind:arg:arg"
};

// Splits on ':'. For example, "icon:phone:call" gives kind "icon" and args {"phone", "call"}. An
// empty middle piece is kept, so "btn::12" gives args {"", "12"}, while a trailing colon adds
// nothing.
Recipe ParseRecipe(const std::string& s)
{
    Recipe r;
    std::stringstream ss(s);
    std::string part;
    bool first = true;
    while (std::getline(ss, part, ':')) {
        if (first)
            r.kind = part;
        else
            r.args.push_back(part);
        first = false;
    }
    return r;
}

// Falls back to def only when the argument is absent. An empty argument that is present returns
// "", so "btn::12" gives style "", which PaintRow rejects.
std::string Arg(const Recipe& r, size_t i, const std::string& def = "")
{
    return i < r.args.size() ? r.args[i] : def;
}

// These kinds are painted by PaintRow as four stacked rows (normal, hover, pressed, disabled).
// MakePicture makes their surface 4·h tall and calls PaintRow once per row.
bool IsStrip(const std::string& kind)
{
    return kind == "btn" || kind == "key" || kind == "tab" || kind == "tabon" || kind == "icon" || kind == "check"
        || kind == "checkon" || kind == "switch" || kind == "switchon" || kind == "chip";
}

// One row of a strip: state 0 normal, 1 hover, 2 pressed, 3 disabled.
void PaintRow(cairo_t* cr, const Recipe& rc, int state, double w, double h)
{
    const std::string& k = rc.kind;
    if (k == "btn") {
        std::string style = Arg(rc, 0, "primary");
        // An empty second argument picks a radius of min(8, h/2). For example, h=12 gives 6, and
        // h=40 gives 8.
        double radius = Arg(rc, 1).empty() ? std::min(8.0, h / 2) : std::stod(Arg(rc, 1));
        // Insetting by half a pixel puts the 1-px outline on pixel centres, so it is drawn crisp
        // and stays inside the picture.
        RoundRect(cr, 0.5, 0.5, w - 1, h - 1, radius);
        if (style == "primary" || style == "danger") {
            bool danger = style == "danger";
            // Each fill table is indexed by state, which must be 0 to 3. MakePicture passes
            // exactly the row numbers 0 to 3.
            Rgb fills[4] = {danger ? kDanger : kAccent, danger ? Hex("#F36A6E") : kAccentHover,
                            danger ? kDangerPressed : kAccentPressed, Hex("#C9CDD2")};
            Set(cr, fills[state]);
            cairo_fill(cr);
        } else if (style == "outline") {
            Rgb fills[4] = {kWhite, kAccentTint, Hex("#D4E4FD"), kDisabled};
            Set(cr, fills[state]);
            cairo_fill_preserve(cr);
            Set(cr, state == 3 ? kLine : kAccent);
            cairo_set_line_width(cr, 1);
            cairo_stroke(cr);
        } else if (style == "light") {
            Rgb fills[4] = {Hex("#F0F2F5"), Hex("#E6E9ED"), Hex("#DADEE3"), kDisabled};
            Set(cr, fills[state]);
            cairo_fill(cr);
        } else if (style == "ghost") {
            // Normal and disabled are fully transparent, so only hover and pressed darken the
            // button with ink at 5% and 10% alpha.
            double a[4] = {0, 0.05, 0.1, 0};
            Set(cr, kInk, a[state]);
            cairo_fill(cr);
        } else if (style == "onaccent") {
            double a[4] = {0, 0.16, 0.28, 0};
            Set(cr, kWhite, a[state]);
            cairo_fill(cr);
        } else if (style == "glass" || style == "glassdone") {
            double base = style == "glass" ? 0.24 : 0.1;
            // For plain glass the alphas are 0.24, 0.34, 0.44 and 0.08 (disabled). For glassdone
            // they start from 0.1 instead.
            double a[4] = {base, base + 0.1, base + 0.2, 0.08};
            Set(cr, kWhite, a[state]);
            if (style == "glassdone") {
                // Done: a clear white outline tells it from the plain glass
                // button, on a fill faint enough to read as finished.
                cairo_fill_preserve(cr);
                Set(cr, kWhite, state == 3 ? 0.4 : 0.9);
                cairo_set_line_width(cr, 1.5);
                cairo_stroke(cr);
            } else {
                cairo_fill(cr);
            }
        } else if (style == "white") {
            Rgb fills[4] = {kWhite, Hex("#F2F7FF"), kAccentTint, Hex("#E8EAED")};
            Set(cr, fills[state]);
            cairo_fill(cr);
        } else {
            std::cerr << "unknown button style " << style << "\n";
            std::exit(2);
        }
        // A third argument names an icon centred 0.55·h from the left edge at half the height. For
        // example, h=40 puts an icon of size 20 centred at x=22.
        if (!Arg(rc, 2).empty()) {
            // A button with an icon at its left; the caption sits right of it.
            Rgb ic = (style == "primary" || style == "danger") ? kWhite : (state == 3 ? kInk3 : kAccent);
            Set(cr, ic);
            Icon(cr, Arg(rc, 2), h * 0.55, h / 2, h * 0.5);
        }
    } else if (k == "chip") {
        // Small rounded label: tinted accent.
        RoundRect(cr, 0.5, 0.5, w - 1, h - 1, h / 2);
        Rgb fills[4] = {kAccentTint, Hex("#D9E7FD"), Hex("#C6DBFC"), kDisabled};
        Set(cr, fills[state]);
        cairo_fill(cr);
    } else if (k == "key") {
        // The key face is inset by one pixel with a fixed radius of 10. Its outline turns light
        // blue only in the pressed row.
        RoundRect(cr, 1, 1, w - 2, h - 2, 10);
        Rgb fills[4] = {kWhite, Hex("#F3F6FA"), kAccentTint, kDisabled};
        Set(cr, fills[state]);
        cairo_fill_preserve(cr);
        Set(cr, state == 2 ? Hex("#B9D2FB") : kLine);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        std::string letters = Arg(rc, 0);
        if (!letters.empty() && Arg(rc, 1) == "side") {
            // A key too low for two lines: the letters stand right of the
            // digit (which its button's right margin moves left of centre).
            cairo_select_font_face(cr, "Noto Sans CJK SC", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
            cairo_set_font_size(cr, 10);
            cairo_text_extents_t e;
            cairo_text_extents(cr, letters.c_str(), &e);
            // The letter group's centre is placed at w/2 + 6 + width/2, so its left edge starts 6
            // px right of the key's centre.
            Label(cr, letters, w / 2 + 6 + e.width / 2, h / 2, 10, kInk3);
        } else if (!letters.empty()) {
            // Letters sit 12 px above the bottom edge, below where the button's digit is drawn.
            Label(cr, letters, w / 2, h - 12, 9, state == 3 ? kInk3 : kInk3);
        }
    } else if (k == "tab" || k == "tabon") {
        bool on = k == "tabon";
        // Tabs get only a faint ink overlay for hover and pressed. Normal and disabled rows stay
        // transparent.
        double a[4] = {0, 0.04, 0.08, 0};
        cairo_rectangle(cr, 0, 0, w, h);
        Set(cr, kInk, a[state]);
        cairo_fill(cr);
        // Disabled is grey and an active tab uses the accent colour. An inactive tab is a mid grey
        // at rest and darkens on hover and press.
        Rgb ic = state == 3 ? kInk3 : on ? kAccent : (state == 0 ? Hex("#8F959E") : kInk2);
        Set(cr, ic);
        // The icon sits at a fixed y of 17 with size 20, whatever the tab's height.
        Icon(cr, Arg(rc, 0), w / 2, 17, 20);
        if (on) {
            // The active marker is a 20×3 bar centred at the bottom edge.
            RoundRect(cr, w / 2 - 10, h - 3, 20, 3, 1.5);
            Set(cr, kAccent);
            cairo_fill(cr);
        }
    } else if (k == "icon") {
        // icon:NAME[:style[:colour]] - style plain (grey), accent, onaccent (white), circle, call, hangup
        std::string name = Arg(rc, 0), style = Arg(rc, 1, "plain");
        double s = std::min(w, h);
        // By default the icon fills 62% of the shorter side. A third argument gives its size in
        // pixels instead, for example "icon:close:plain:14".
        double iconSize = Arg(rc, 2).empty() ? s * 0.62 : std::stod(Arg(rc, 2));
        // A faint rounded hover and press square, with the glyph colour changing per state. Accent
        // starts blue and plain starts grey.
        if (style == "plain" || style == "accent") {
            double a[4] = {0, 0.05, 0.1, 0};
            RoundRect(cr, 0, 0, w, h, std::min(8.0, s / 2));
            Set(cr, kInk, a[state]);
            cairo_fill(cr);
            Rgb normal = style == "accent" ? kAccent : kInk2;
            Rgb cols[4] = {normal, style == "accent" ? kAccentHover : kInk, kAccentPressed, kInk3};
            Set(cr, cols[state]);
        } else if (style == "onaccent") {
            double a[4] = {0, 0.16, 0.28, 0};
            RoundRect(cr, 0, 0, w, h, std::min(6.0, s / 2));
            Set(cr, kWhite, a[state]);
            cairo_fill(cr);
            Set(cr, kWhite, state == 3 ? 0.5 : 1);
        } else if (style == "white") {
            // A white disc whose alpha falls per state (1, 0.92, 0.8, 0.5), with the glyph in the
            // accent colour.
            cairo_arc(cr, w / 2, h / 2, s / 2 - 1, 0, 2 * M_PI);
            double a[4] = {1, 0.92, 0.8, 0.5};
            Set(cr, kWhite, a[state]);
            cairo_fill(cr);
            Set(cr, kAccent);
        } else if (style == "circle" || style == "call" || style == "hangup" || style == "tint") {
            Rgb fills[4];
            if (style == "hangup") {
                Rgb f[4] = {kDanger, Hex("#F36A6E"), kDangerPressed, Hex("#C9CDD2")};
                std::copy(f, f + 4, fills);
            } else if (style == "tint") {
                Rgb f[4] = {kAccentTint, Hex("#D9E7FD"), Hex("#C6DBFC"), kDisabled};
                std::copy(f, f + 4, fills);
            } else {
                Rgb f[4] = {kAccent, kAccentHover, kAccentPressed, Hex("#C9CDD2")};
                std::copy(f, f + 4, fills);
            }
            // Circle and tint draw a disc inside the shorter side. Call and hangup draw a pill
            // across the full width.
            if (style == "circle" || style == "tint")
                cairo_arc(cr, w / 2, h / 2, s / 2 - 1, 0, 2 * M_PI);
            else
                RoundRect(cr, 1, 1, w - 2, h - 2, (h - 2) / 2);
            Set(cr, fills[state]);
            cairo_fill(cr);
            // The glyph is white on the filled shapes, and accent or grey on the pale tint.
            Set(cr, style == "tint" ? (state == 3 ? kInk3 : kAccent) : kWhite);
        }
        Icon(cr, name, w / 2, h / 2, iconSize);
    } else if (k == "check" || k == "checkon") {
        bool on = k == "checkon";
        // The box is a square two pixels smaller than the shorter side, centred in the row.
        double s = std::min(w, h) - 2;
        double x = (w - s) / 2, y = (h - s) / 2;
        RoundRect(cr, x + 0.5, y + 0.5, s - 1, s - 1, 3.5);
        if (on) {
            Rgb f[4] = {kAccent, kAccentHover, kAccentPressed, Hex("#C9CDD2")};
            Set(cr, f[state]);
            cairo_fill(cr);
            Set(cr, kWhite);
            Icon(cr, "check", w / 2, h / 2, s * 0.9);
        } else {
            Rgb f[4] = {kWhite, kAccentTint, Hex("#D4E4FD"), kDisabled};
            Set(cr, f[state]);
            cairo_fill_preserve(cr);
            // The unchecked border is grey at rest, accent on hover and press, and the line colour
            // when disabled.
            Set(cr, state == 0 ? Hex("#B8BDC4") : state == 3 ? kLine : kAccent);
            cairo_set_line_width(cr, 1);
            cairo_stroke(cr);
        }
    } else if (k == "switch" || k == "switchon") {
        bool on = k == "switchon";
        RoundRect(cr, 0, 0, w, h, h / 2);
        // Disabled always uses the flat grey. Otherwise, on is accent (darker when pressed) and
        // off is grey, slightly darker in any non-zero state.
        Rgb f = state == 3 ? kDisabled : on ? (state == 2 ? kAccentPressed : kAccent) : (state ? Hex("#CDD2D8") : Hex("#DADDE2"));
        Set(cr, f);
        cairo_fill(cr);
        // The knob's radius is h/2 - 2 and it sits at the right end when on and the left end when
        // off. For example, h=20 gives a knob of radius 8 centred at x=w-10 or x=10.
        cairo_arc(cr, on ? w - h / 2 : h / 2, h / 2, h / 2 - 2, 0, 2 * M_PI);
        Set(cr, kWhite);
        cairo_fill(cr);
    }
}

// Single pictures.
void PaintPicture(cairo_t* cr, const Recipe& rc, double w, double h, const std::vector<std::vector<int>>& frames,
                  const std::vector<std::vector<int>>& cards)
{
    const std::string& k = rc.kind;
    if (k == "bg") {
        cairo_rectangle(cr, 0, 0, w, h);
        // The first argument is the fill colour, white by default, as in "bg:#F4F6F9".
        Set(cr, Hex(Arg(rc, 0, "#FFFFFF")));
        cairo_fill(cr);
    } else if (k == "page" || k == "main" || k == "signin") {
        cairo_rectangle(cr, 0, 0, w, h);
        Set(cr, k == "signin" ? kWhite : kPage);
        cairo_fill(cr);
        // A bar page gets a 33-px white strip, then a 1-px line at y=33.
        if (k == "page" && Arg(rc, 0) == "bar") {
            // A page with a title bar: the back button and the title sit on white above a hairline.
            cairo_rectangle(cr, 0, 0, w, 33);
            Set(cr, kWhite);
            cairo_fill(cr);
            cairo_rectangle(cr, 0, 33, w, 1);
            Set(cr, kLine);
            cairo_fill(cr);
        }
        if (k == "main" || k == "signin") {
            // Title bar and header in the accent colour.
            double top = std::stod(Arg(rc, 0, "36"));
            cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, w, top);
            cairo_pattern_add_color_stop_rgb(g, 0, kAccent.r, kAccent.g, kAccent.b);
            cairo_pattern_add_color_stop_rgb(g, 1, 0x4F / 255.0, 0x9B / 255.0, 0xFA / 255.0);
            cairo_rectangle(cr, 0, 0, w, top);
            cairo_set_source(cr, g);
            cairo_fill(cr);
            cairo_pattern_destroy(g);
            if (k == "signin") {
                // A soft wave under the header.
                cairo_move_to(cr, 0, top - 1);
                cairo_curve_to(cr, w * 0.3, top + 26, w * 0.7, top - 22, w, top + 8);
                cairo_line_to(cr, w, top - 1);
                cairo_close_path(cr);
                Set(cr, Hex("#4F9BFA"));
                cairo_fill(cr);
                // The product mark: a handset in a white circle.
                double logoY = std::stod(Arg(rc, 1, "60"));
                cairo_arc(cr, w / 2, logoY, 30, 0, 2 * M_PI);
                Set(cr, kWhite);
                cairo_fill(cr);
                Set(cr, kAccent);
                Icon(cr, "phone", w / 2, logoY, 34);
            }
        }
        // Each card is x, y, w, h from the "cards" key and must have at least four numbers. Cards
        // are drawn first so that field frames land on top of them.
        for (auto& c : cards) {
            RoundRect(cr, c[0] + 0.5, c[1] + 0.5, c[2] - 1, c[3] - 1, 12);
            Set(cr, kWhite);
            cairo_fill_preserve(cr);
            Set(cr, Hex("#EBEEF2"));
            cairo_set_line_width(cr, 1);
            cairo_stroke(cr);
        }
        for (auto& f : frames) {
            // The frames arrive already padded by MakePicture, and are widened by a further half
            // pixel each side so their outline falls on pixel centres.
            RoundRect(cr, f[0] - 0.5, f[1] - 0.5, f[2] + 1, f[3] + 1, 8);
            Set(cr, kWhite);
            cairo_fill_preserve(cr);
            Set(cr, Hex("#D5D9DF"));
            cairo_set_line_width(cr, 1);
            cairo_stroke(cr);
        }
    } else if (k == "header") {
        cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, w, h);
        cairo_pattern_add_color_stop_rgb(g, 0, kAccent.r, kAccent.g, kAccent.b);
        cairo_pattern_add_color_stop_rgb(g, 1, 0x4F / 255.0, 0x9B / 255.0, 0xFA / 255.0);
        cairo_rectangle(cr, 0, 0, w, h);
        cairo_set_source(cr, g);
        cairo_fill(cr);
        cairo_pattern_destroy(g);
        // With split > 0, everything from y=split down is white, with a line on the last row. For
        // example, h=120 and split 80 gives a blue band from 0 to 80 and white from 80 to 120.
        double split = std::stod(Arg(rc, 0, "0"));
        if (split > 0) {
            cairo_rectangle(cr, 0, split, w, h - split);
            Set(cr, kWhite);
            cairo_fill(cr);
            cairo_rectangle(cr, 0, h - 1, w, 1);
            Set(cr, kLine);
            cairo_fill(cr);
        }
    } else if (k == "card") {
        // The first argument is the corner radius, 12 by default.
        RoundRect(cr, 0.5, 0.5, w - 1, h - 1, std::stod(Arg(rc, 0, "12")));
        Set(cr, kWhite);
        cairo_fill_preserve(cr);
        Set(cr, kLine);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
    } else if (k == "field") {
        RoundRect(cr, 0.5, 0.5, w - 1, h - 1, 8);
        Set(cr, kWhite);
        cairo_fill_preserve(cr);
        Set(cr, Hex("#D5D9DF"));
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
    } else if (k == "avatar") {
        double s = std::min(w, h);
        cairo_arc(cr, w / 2, h / 2, s / 2 - 1, 0, 2 * M_PI);
        Set(cr, Hex(Arg(rc, 0, "#DCE8FB")));
        cairo_fill_preserve(cr);
        Set(cr, kWhite);
        cairo_set_line_width(cr, 2);
        cairo_stroke(cr);
        // Clipping to a circle slightly inside the white ring cuts off the enlarged person's
        // shoulders at the avatar's edge.
        cairo_save(cr);
        cairo_arc(cr, w / 2, h / 2, s / 2 - 2, 0, 2 * M_PI);
        cairo_clip(cr);
        Set(cr, Hex(Arg(rc, 1, "#7FAEF9")));
        Person(cr, w / 2, h / 2 + s * 0.08, s * 0.9, true);
        cairo_restore(cr);
    } else if (k == "badge") {
        // A small picture: an icon in a tinted circle.
        double s = std::min(w, h);
        // The arguments are the icon name, the circle colour and the icon colour, with defaults
        // for the last two.
        cairo_arc(cr, w / 2, h / 2, s / 2, 0, 2 * M_PI);
        Set(cr, Hex(Arg(rc, 1, "#E8F1FE")));
        cairo_fill(cr);
        Set(cr, Hex(Arg(rc, 2, "#2F7CF6")));
        Icon(cr, Arg(rc, 0), w / 2, h / 2, s * 0.6);
    } else if (k == "banner") {
        RoundRect(cr, 0, 0, w, h, std::min(12.0, h / 2));
        cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, w, h);
        cairo_pattern_add_color_stop_rgb(g, 0, 0x5B / 255.0, 0x9D / 255.0, 0xFA / 255.0);
        cairo_pattern_add_color_stop_rgb(g, 1, kAccent.r, kAccent.g, kAccent.b);
        cairo_set_source(cr, g);
        cairo_fill(cr);
        cairo_pattern_destroy(g);
        // Two translucent white circles decorate the banner. They are clipped to the same rounded
        // shape so they never spill past its corners.
        cairo_save(cr);
        RoundRect(cr, 0, 0, w, h, std::min(12.0, h / 2));
        cairo_clip(cr);
        Set(cr, kWhite, 0.12);
        cairo_arc(cr, w * 0.85, h * 0.2, h * 0.8, 0, 2 * M_PI);
        cairo_fill(cr);
        cairo_arc(cr, w * 0.7, h * 1.1, h * 0.5, 0, 2 * M_PI);
        cairo_fill(cr);
        cairo_restore(cr);
        if (!Arg(rc, 0).empty()) {
            Set(cr, kWhite);
            Icon(cr, Arg(rc, 0), w - h * 0.6, h / 2, h * 0.5);
        }
    } else if (k == "dialog") {
        // Pop-up background: white body, accent caption bar of the given height.
        double bar = std::stod(Arg(rc, 0, "32"));
        cairo_rectangle(cr, 0, 0, w, h);
        Set(cr, kWhite);
        cairo_fill(cr);
        cairo_rectangle(cr, 0, 0, w, bar);
        Set(cr, kAccent);
        cairo_fill(cr);
        cairo_rectangle(cr, 0.5, 0.5, w - 1, h - 1);
        Set(cr, Hex("#C9D4E3"));
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        for (auto& f : frames) {
            RoundRect(cr, f[0] - 0.5, f[1] - 0.5, f[2] + 1, f[3] + 1, 8);
            Set(cr, kWhite);
            cairo_fill_preserve(cr);
            Set(cr, Hex("#D5D9DF"));
            cairo_stroke(cr);
        }
    } else if (k == "busy") {
        // The sign-in page while it signs in: the page's header and the
        // frames of the fields that stay in view (disabled), and a line
        // under the animation, which is a picture control of its own.
        Recipe page = rc;
        page.kind = "signin";
        page.args.resize(2);
        PaintPicture(cr, page, w, h, frames, cards);
        // The label's y comes from the third argument, so a text given in the fourth argument
        // needs a numeric third.
        if (!Arg(rc, 3).empty())
            Label(cr, Arg(rc, 3), w / 2, std::stod(Arg(rc, 2)), 13, kInk2);
    } else if (k == "list") {
        // List background: white with row separators every N pixels.
        cairo_rectangle(cr, 0, 0, w, h);
        Set(cr, kWhite);
        cairo_fill(cr);
        // Separators go every row px, starting one row down and indented 16 px from the left. For
        // example, row=56 and h=200 draws lines at y=55, 111 and 167.
        int row = std::stoi(Arg(rc, 0, "56"));
        for (int y = row; y < h; y += row) {
            cairo_rectangle(cr, 16, y - 1, w - 16, 1);
            Set(cr, Hex("#EEF0F3"));
            cairo_fill(cr);
        }
    } else {
        // Ending the run keeps an unknown recipe from leaving a transparent picture behind.
        std::cerr << "unknown picture recipe " << k << "\n";
        std::exit(2);
    }
}

// ---- the table -------------------------------------------------------------

struct Element {
    // The group is taken from the latest "[name]" line. Every named element below it belongs to
    // that group.
    std::string group;  // group name
    std::string name;   // element name; empty for the group's own element
    // Position and size as written in the table. MakePicture also uses w and h as the picture size
    // unless isz or isz2 is given.
    int x = 0, y = 0, w = 0, h = 0;
    // Every key=value on the line, plus the defaults in force when a named element was read.
    std::map<std::string, std::string> keys;
    // The table line number, reported by Fail.
    int line = 0;
};

// Splits on spaces and tabs, and a '#' at the start of a token ends the line. Quotes are removed
// but keep spaces inside, so `text="Sign in"` becomes one token, `text=Sign in`. A '#' inside a
// token, as in `bg=#FFFFFF`, is kept.
std::vector<std::string> Tokens(const std::string& line)
{
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        if (i >= line.size() || line[i] == '#')
            break;
        std::string tok;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') {
            if (line[i] == '"') {
                size_t end = line.find('"', i + 1);
                // An unclosed quote takes the rest of the line. The next index then passes the end
                // and the loop stops.
                if (end == std::string::npos)
                    end = line.size();
                tok += line.substr(i + 1, end - i - 1);
                i = end + 1;
            } else {
                tok += line[i++];
            }
        }
        out.push_back(tok);
    }
    return out;
}

// Escapes the four characters that could break a double-quoted attribute or the markup. The
// apostrophe passes through because every attribute here is in double quotes.
std::string XmlEscape(const std::string& s)
{
    std::string o;
    for (char c : s) {
        switch (c) {
        case '&': o += "&amp;"; break;
        case '<': o += "&lt;"; break;
        case '>': o += "&gt;"; break;
        case '"': o += "&quot;"; break;
        default: o += c;
        }
    }
    return o;
}

// "#RRGGBB" to the skin file's colour text: the Windows value 0x00BBGGRR in hexadecimal.
std::string WinColor(const std::string& v)
{
    // "none" and "-1" both give "-1". The default bgColor and underlinectrl use that value.
    if (v == "none" || v == "-1")
        return "-1";
    unsigned rgb = std::stoul(v.substr(v[0] == '#' ? 1 : 0), nullptr, 16);
    unsigned r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    char buf[16];
    // Bytes are written in reverse order. For example, "#2F7CF6" gives "F67C2F".
    std::snprintf(buf, sizeof buf, "%02X%02X%02X", b, g, r);
    return buf;
}

// "12,34,56" gives {12, 34, 56}. An empty or non-numeric piece, as in "1,,2", makes stoi throw and
// ends the run.
std::vector<int> Ints(const std::string& s)
{
    std::vector<int> v;
    std::stringstream ss(s);
    std::string part;
    while (std::getline(ss, part, ','))
        v.push_back(std::stoi(part));
    return v;
}

// Reports the element's table line, so layout mistakes point back to layout.txt.
[[noreturn]] void Fail(const Element& e, const std::string& why)
{
    std::cerr << "layout line " << e.line << ": " << why << "\n";
    std::exit(2);
}

// Draws the picture of one image key and returns its file name.
std::string MakePicture(const Element& e, const std::string& key, const std::vector<Element>& all,
                        const std::filesystem::path& resDir, std::map<std::string, std::string>& made)
{
    // The caller checks that the key is present before calling. The key is always "img" or "img2".
    Recipe rc = ParseRecipe(e.keys.at(key));
    int w = e.w, h = e.h;
    // img takes its size from isz and img2 from isz2, written as "WxH". For example, "24x24"
    // becomes "24,24" and then {24, 24}. The value must contain an 'x'.
    if (auto it = e.keys.find(key == "img" ? "isz" : "isz2"); it != e.keys.end()) {
        auto v = Ints(std::string(it->second).replace(it->second.find('x'), 1, ","));
        w = v.at(0);
        h = v.at(1);
    }
    if (w <= 0 || h <= 0)
        Fail(e, "picture without a size");
    bool strip = IsStrip(rc.kind);
    // Field frames and cards drawn into a page picture: children marked frame=1 / card=x,y,w,h.
    // A group's second picture is its other look (a form already done), without the fields' frames.
    std::vector<std::vector<int>> frames, cards;
    // Only a group's first picture and busy recipes collect frames. Each frame is padded 8 px
    // sideways and 6 px up and down. For example, a child at 20,100 sized 200×30 gives a frame at
    // 12,94 sized 216×42.
    if ((e.name.empty() && key == "img") || rc.kind == "busy") {
        for (auto& c : all)
            if (c.group == e.group && !c.name.empty() && c.keys.count("frame"))
                frames.push_back({c.x - 8, c.y - 6, c.w + 16, c.h + 12});
    }
    // "cards" holds rectangles separated by ';', for example "10,40,300,120;10,170,300,80".
    if (auto it = e.keys.find("cards"); it != e.keys.end()) {
        std::stringstream ss(it->second);
        std::string one;
        while (std::getline(ss, one, ';'))
            cards.push_back(Ints(one));
    }
    // Group "login" with element "ok" gives "login_ok.png" for img and "login_ok_2.png" for img2.
    // The group's own element gives "login.png".
    std::string file = e.group + (e.name.empty() ? "" : "_" + e.name) + (key == "img" ? "" : "_2") + ".png";
    // Identical pictures are written once and shared by name.
    std::string id = e.keys.at(key) + (e.keys.count("strip") && key == "img" ? "#strip" : "") + "@"
        + std::to_string(w) + "x" + std::to_string(h);
    // Pictures carrying frames or cards depend on other elements, so they are never shared. A
    // shareable id is written once, under the file name of the first element that uses it.
    if (frames.empty() && cards.empty()) {
        if (auto it = made.find(id); it != made.end())
            return it->second;
        made[id] = file;
    }
    // Strip kinds get four rows of height h in one surface.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, strip ? h * 4 : h);
    cairo_t* cr = cairo_create(s);
    // A "strip" key on a single-picture recipe swaps in a 4·h surface. The original surface and
    // context are released first.
    if (!strip && e.keys.count("strip") && key == "img") {
        // A picture used by a button: the same picture in four rows, darker
        // when hovered and pressed, faded when disabled.
        cairo_surface_destroy(s);
        cairo_destroy(cr);
        s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h * 4);
        cr = cairo_create(s);
        for (int row = 0; row < 4; ++row) {
            cairo_save(cr);
            cairo_rectangle(cr, 0, row * h, w, h);
            cairo_clip(cr);
            cairo_translate(cr, 0, row * h);
            // The picture is rendered to a temporary group so it can be painted with an alpha and
            // then reused as a mask.
            cairo_push_group(cr);
            PaintPicture(cr, rc, w, h, frames, cards);
            cairo_pattern_t* pic = cairo_pop_group(cr);
            cairo_set_source(cr, pic);
            // Row 3, disabled, is the picture at half opacity. The other rows are painted fully.
            cairo_paint_with_alpha(cr, row == 3 ? 0.5 : 1.0);
            if (row == 1 || row == 2) {
                // Masking with the picture darkens only where it has ink: 6% black for hover (row
                // 1) and 12% for pressed (row 2). Transparent areas stay clear.
                cairo_set_source_rgba(cr, 0, 0, 0, row == 1 ? 0.06 : 0.12);
                cairo_mask(cr, pic);
            }
            cairo_pattern_destroy(pic);
            cairo_restore(cr);
        }
    } else if (strip) {
        for (int row = 0; row < 4; ++row) {
            cairo_save(cr);
            // Clipping and translating per row lets PaintRow draw as if at 0,0 inside an h-high
            // picture, without spilling into the neighbouring rows.
            cairo_rectangle(cr, 0, row * h, w, h);
            cairo_clip(cr);
            cairo_translate(cr, 0, row * h);
            PaintRow(cr, rc, row, w, h);
            cairo_restore(cr);
        }
    } else {
        PaintPicture(cr, rc, w, h, frames, cards);
    }
    cairo_destroy(cr);
    std::string path = (resDir / file).string();
    // A failed write ends the run, naming the element's table line.
    if (cairo_surface_write_to_png(s, path.c_str()) != CAIRO_STATUS_SUCCESS)
        Fail(e, "cannot write " + path);
    cairo_surface_destroy(s);
    return file;
}

} // namespace

int main(int argc, char** argv)
{
    // Exactly two arguments are needed: the layout file and the output directory.
    if (argc != 3) {
        std::cerr << "usage: tarvo_skingen LAYOUT OUTDIR\n";
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::cerr << "cannot read " << argv[1] << "\n";
        return 2;
    }
    std::vector<Element> elements;
    std::string line, group;
    // Each named element starts from a copy of the defaults, and its own key=value pairs then
    // override them.
    std::map<std::string, std::string> defaults; // "default key=value" lines apply to later elements
    for (int n = 1; std::getline(in, line); ++n) {
        auto tok = Tokens(line);
        if (tok.empty())
            continue;
        // A bare "default" clears every default, "default k" removes one, and "default k=v" sets
        // one. All apply only to elements on later lines.
        if (tok[0] == "default") {
            if (tok.size() == 1)
                defaults.clear();
            for (size_t i = 1; i < tok.size(); ++i) {
                auto eq = tok[i].find('=');
                if (eq == std::string::npos)
                    defaults.erase(tok[i]);
                else
                    defaults[tok[i].substr(0, eq)] = tok[i].substr(eq + 1);
            }
            continue;
        }
        Element e;
        // The line number is set first so Fail can report it for the checks below.
        e.line = n;
        if (tok[0].front() == '[') {
            // The first and last characters are dropped, so "[login]" gives "login". Later named
            // elements join this group.
            group = tok[0].substr(1, tok[0].size() - 2);
            e.group = group;
        } else {
            e.group = group;
            e.name = tok[0];
        }
        // At least five tokens are needed: the name, X, Y, width and height. Anything after them
        // must be key=value.
        if (tok.size() < 5)
            Fail(e, "needs X Y Width Height");
        e.x = std::stoi(tok[1]);
        e.y = std::stoi(tok[2]);
        e.w = std::stoi(tok[3]);
        e.h = std::stoi(tok[4]);
        // Group lines never take defaults. Only named elements do.
        if (!e.name.empty())
            e.keys = defaults;
        for (size_t i = 5; i < tok.size(); ++i) {
            auto eq = tok[i].find('=');
            if (eq == std::string::npos)
                Fail(e, "expected key=value: " + tok[i]);
            e.keys[tok[i].substr(0, eq)] = tok[i].substr(eq + 1);
        }
        elements.push_back(e);
    }

    std::filesystem::path out(argv[2]);
    std::filesystem::path res = out / "res_tarvo";
    // Old PNGs are removed so pictures no longer in the layout don't linger beside the new ones.
    std::filesystem::create_directories(res);
    for (auto& f : std::filesystem::directory_iterator(res))
        if (f.path().extension() == ".png")
            std::filesystem::remove(f.path());

    std::map<std::string, std::string> made;
    std::ostringstream xml;
    xml << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        << "<!-- Generated by tools/skin/skingen from tools/skin/layout.txt; edit the layout, not this file. -->\n"
        << "<root>\n<MainFrame>\n";
    // The group tag currently open. A new group line closes it before opening its own tag.
    std::string open;
    for (auto& e : elements) {
        std::ostringstream a;
        // The attribute names are written as the skin file reads them.
        a << " X=\"" << e.x << "\" Y=\"" << e.y << "\" Width=\"" << e.w << "\" Higth=\"" << e.h << "\"";
        // A missing key returns "", so a key given with an empty value counts as absent in every
        // check below.
        auto k = [&](const std::string& key) -> std::string {
            auto it = e.keys.find(key);
            return it == e.keys.end() ? "" : it->second;
        };
        // A margin must have exactly four numbers, written as l, t, r and b.
        if (!k("margin").empty()) {
            auto m = Ints(k("margin"));
            if (m.size() != 4)
                Fail(e, "margin needs l,t,r,b");
            a << " l=\"" << m[0] << "\" t=\"" << m[1] << "\" r=\"" << m[2] << "\" b=\"" << m[3] << "\"";
        }
        // Pictures are drawn as the XML is written. The returned file name may belong to an
        // earlier element that shares the same picture.
        if (!k("img").empty())
            a << " bgImage=\"" << MakePicture(e, "img", elements, res, made) << "\"";
        if (!k("img2").empty())
            a << " bgImage2=\"" << MakePicture(e, "img2", elements, res, made) << "\"";
        if (!k("font").empty()) {
            std::string f = k("font");
            // A font is "size,weight,face" and needs two commas. For example, "14,700,Sans" gives
            // FontSize 14, FontWeight 700 and FontType Sans.
            auto c1 = f.find(','), c2 = f.find(',', c1 + 1);
            a << " FontSize=\"" << f.substr(0, c1) << "\" FontWeight=\"" << f.substr(c1 + 1, c2 - c1 - 1)
              << "\" FontType=\"" << XmlEscape(f.substr(c2 + 1)) << "\"";
        }
        if (!k("text").empty())
            a << " DefText=\"" << XmlEscape(k("text")) << "\"";
        if (!k("tip").empty())
            a << " TipText=\"" << XmlEscape(k("tip")) << "\"";
        if (!k("check").empty())
            a << " bCheck=\"1\"";
        if (!k("cursor").empty())
            a << " isCursor=\"1\"";
        // An element with no bg gets "-1".
        a << " bgColor=\"" << WinColor(k("bg").empty() ? "none" : k("bg")) << "\"";
        // fg: normal colour, also used for the states not given.
        std::string fg = k("fg").empty() ? "#1F2329" : k("fg");
        const char* names[] = {"fgCorlor", "fgCorlor2", "fgCorlor3", "fgCorlor4", "fgCorlor5"};
        const char* keys[] = {"fg", "fg2", "fg3", "fg4", "fg5"};
        for (int i = 0; i < 5; ++i) {
            // fg2 to fg4 fall back to fg, which itself defaults to dark ink, while fg5 has its own
            // grey default. For example, fg=#000000 with only fg3 set gives 000000 for the first,
            // second and fourth colours.
            std::string v = k(keys[i]).empty() ? (i == 4 ? (k("fg5").empty() ? "#A8ADB4" : k("fg5")) : fg) : k(keys[i]);
            a << " " << names[i] << "=\"" << WinColor(v) << "\"";
        }
        // Without an underline key, underlinectrl is still written, as "-1".
        if (!k("underline").empty())
            a << " underline=\"1\" underlinectrl=\"" << WinColor(k("underline")) << "\"";
        else
            a << " underlinectrl=\"-1\"";

        // A group line closes the previous group and opens its own tag, and named elements become
        // self-closing children of it. A named element before any group line is written straight
        // under MainFrame.
        if (e.name.empty()) {
            if (!open.empty())
                xml << "  </" << open << ">\n";
            xml << "  <" << e.group << a.str() << ">\n";
            open = e.group;
        } else {
            xml << "    <" << e.name << a.str() << "/>\n";
        }
    }
    if (!open.empty())
        xml << "  </" << open << ">\n";
    xml << "</MainFrame>\n</root>\n";
    // Binary mode writes the newlines unchanged on every platform.
    std::ofstream o(out / "config_tarvo.xml", std::ios::binary);
    o << xml.str();
    // made counts only the shareable picture identities, not pictures carrying frames or cards.
    std::cerr << elements.size() << " elements, " << made.size() << " shared pictures\n";
    // Returns 0 only if the stream is still good after writing the whole XML.
    return o ? 0 : 1;
}
