#!/usr/bin/env python3
"""The program's own pictures and animations that are not skin elements:
the pop-ups' frames, backgrounds and button strips (PNG resources) and the
three animations (GIF resources 244 busy sign-in, 245 the panel's countdown,
246 the web pop-up's loading).

    tools/art/make_art.py res/art

Shapes are drawn per pixel with 4 x 4 supersampling in the standard
library; the few words on the pictures are rasterised by ImageMagick's
`convert` with the Noto Sans CJK face. The output is committed and compiled
into the program (ui/framework/CMakeLists.txt), so the build needs neither.
"""
import math
import os
import struct
import subprocess
import sys
import zlib

ACCENT = (47, 124, 246)
ACCENT_HOVER = (84, 150, 250)
ACCENT_PRESSED = (31, 98, 207)
DISABLED = (200, 204, 210)
INK = (31, 35, 41)
GREY_INK = (100, 106, 115)
LINE = (222, 226, 232)
PAGE = (244, 246, 250)
WHITE = (255, 255, 255)
FONT_BOLD = "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc"
FONT_REGULAR = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"


# ---------------------------------------------------------------- canvas

class Canvas:
    """RGBA pixels, painted with anti-aliased shapes (straight alpha)."""

    def __init__(self, w, h, fill=(0, 0, 0, 0)):
        self.w, self.h = w, h
        self.px = [list(fill) for _ in range(w * h)]

    def blend(self, x, y, rgb, a):
        if a <= 0 or not (0 <= x < self.w and 0 <= y < self.h):
            return
        p = self.px[y * self.w + x]
        da = p[3] / 255.0
        oa = a + da * (1 - a)
        if oa <= 0:
            return
        for i in range(3):
            p[i] = round((rgb[i] * a + p[i] * da * (1 - a)) / oa)
        p[3] = round(oa * 255)

    def shape(self, inside, rgb, alpha=1.0, box=None):
        """inside(x, y) -> bool at sub-pixel centres; box limits the scan."""
        x0, y0, x1, y1 = box or (0, 0, self.w, self.h)
        for y in range(max(0, int(y0)), min(self.h, int(math.ceil(y1)))):
            for x in range(max(0, int(x0)), min(self.w, int(math.ceil(x1)))):
                n = 0
                for sy in range(4):
                    for sx in range(4):
                        if inside(x + (sx + 0.5) / 4, y + (sy + 0.5) / 4):
                            n += 1
                if n:
                    self.blend(x, y, rgb, alpha * n / 16)

    def rect(self, x0, y0, x1, y1, rgb, alpha=1.0):
        for y in range(max(0, y0), min(self.h, y1)):
            for x in range(max(0, x0), min(self.w, x1)):
                self.blend(x, y, rgb, alpha)

    def round_rect(self, x0, y0, x1, y1, r, rgb, alpha=1.0):
        def inside(x, y):
            cx = min(max(x, x0 + r), x1 - r)
            cy = min(max(y, y0 + r), y1 - r)
            return x0 <= x <= x1 and y0 <= y <= y1 and (x - cx) ** 2 + (y - cy) ** 2 <= r * r
        self.shape(inside, rgb, alpha, (x0, y0, x1 + 1, y1 + 1))

    def circle(self, cx, cy, r, rgb, alpha=1.0):
        self.shape(lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r, rgb, alpha,
                   (cx - r - 1, cy - r - 1, cx + r + 1, cy + r + 1))

    def ring(self, cx, cy, r, width, rgb, alpha=1.0, start=None, sweep=None):
        def inside(x, y):
            d = math.hypot(x - cx, y - cy)
            if abs(d - r) > width / 2:
                return False
            if start is None:
                return True
            ang = (math.degrees(math.atan2(y - cy, x - cx)) - start) % 360
            return ang <= sweep
        self.shape(inside, rgb, alpha, (cx - r - width, cy - r - width, cx + r + width, cy + r + width))

    def line(self, xa, ya, xb, yb, width, rgb, alpha=1.0):
        dx, dy = xb - xa, yb - ya
        ln2 = dx * dx + dy * dy or 1

        def inside(x, y):
            t = max(0.0, min(1.0, ((x - xa) * dx + (y - ya) * dy) / ln2))
            return math.hypot(x - xa - t * dx, y - ya - t * dy) <= width / 2
        pad = width + 1
        self.shape(inside, rgb, alpha, (min(xa, xb) - pad, min(ya, yb) - pad, max(xa, xb) + pad, max(ya, yb) + pad))

    def text(self, s, x, y, size, rgb, bold=False, centre_in=None):
        """Draws s with its top-left at (x, y), or centred in the box centre_in."""
        mask, w, h = text_mask(s, size, bold)
        if centre_in is not None:
            bx0, by0, bx1, by1 = centre_in
            x = bx0 + (bx1 - bx0 - w) // 2
            y = by0 + (by1 - by0 - h) // 2
        for j in range(h):
            for i in range(w):
                a = mask[j * w + i]
                if a:
                    self.blend(x + i, y + j, rgb, a / 255.0)

    def paste(self, other, ox, oy):
        for y in range(other.h):
            for x in range(other.w):
                p = other.px[y * other.w + x]
                self.blend(ox + x, oy + y, p[:3], p[3] / 255.0)

    def png(self):
        raw = bytearray()
        for y in range(self.h):
            raw.append(0)
            for p in self.px[y * self.w:(y + 1) * self.w]:
                raw += bytes(p)

        def chunk(kind, data):
            return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", self.w, self.h, 8, 6, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


_masks = {}


def text_mask(s, size, bold):
    """Coverage bytes of s rendered at `size` pixels, trimmed: (bytes, w, h)."""
    key = (s, size, bold)
    if key not in _masks:
        args = ["convert", "-background", "black", "-fill", "white", "-font", FONT_BOLD if bold else FONT_REGULAR,
                "-pointsize", str(size), "-density", "72", "label:" + s, "-trim", "+repage"]
        dims = subprocess.run(args + ["-format", "%w %h", "info:"], check=True, capture_output=True).stdout.split()
        w, h = int(dims[0]), int(dims[1])
        data = subprocess.run(args + ["-depth", "8", "gray:-"], check=True, capture_output=True).stdout
        _masks[key] = (data, w, h)
    return _masks[key]


def strip(w, h, paint):
    """A button strip: four rows (normal, hover, pressed, disabled), paint(canvas, top, state)."""
    c = Canvas(w, h * 4)
    for state in range(4):
        paint(c, h * state, state)
    return c


def mix(a, b, t):
    return tuple(round(a[i] + (b[i] - a[i]) * t) for i in range(3))


# ---------------------------------------------------------------- PNG pictures

def frame_152():
    """Frame of the framed web pop-up: a 24-pixel caption band, 1-pixel borders."""
    w, h = 320, 100
    c = Canvas(w, h, WHITE + (255,))
    for y in range(24):
        c.rect(0, y, w, y + 1, mix(ACCENT_HOVER, ACCENT, y / 23))
    c.rect(0, 24, 1, h, ACCENT)
    c.rect(w - 1, 24, w, h, ACCENT)
    c.rect(0, h - 1, w, h, ACCENT)
    return c


def close_184():
    """Close cross, 21 x 21 rows: readable on white and on the accent band."""
    def paint(c, top, state):
        back = [((0, 0, 0), 0.16), ((232, 64, 64), 1.0), ((190, 40, 40), 1.0), ((0, 0, 0), 0.08)][state]
        c.circle(10.5, top + 10.5, 9.5, back[0], back[1])
        ink = WHITE if state != 3 else (235, 235, 235)
        c.line(6.5, top + 6.5, 14.5, top + 14.5, 2.0, ink)
        c.line(14.5, top + 6.5, 6.5, top + 14.5, 2.0, ink)
    return strip(21, 21, paint)


def labelled_button(w, h, label, size):
    def paint(c, top, state):
        fill = [ACCENT, ACCENT_HOVER, ACCENT_PRESSED, DISABLED][state]
        c.round_rect(0, top, w - 1, top + h - 1, 6, fill)
        c.text(label, 0, 0, size, WHITE, bold=True, centre_in=(0, top, w, top + h))
    return strip(w, h, paint)


def submit_186():
    """Feedback page's send button, 148 x 41 rows."""
    return labelled_button(148, 41, "提交", 16)


def head_190():
    """Head picture of the dial-pad result rows, 32 x 32 rows (one per state)."""
    def paint(c, top, state):
        c.circle(16, top + 16, 15.5, [(220, 232, 251), (206, 223, 250), (196, 214, 246), (230, 232, 236)][state])
        ink = (127, 174, 249) if state != 3 else (180, 186, 196)
        c.circle(16, top + 12.5, 5.5, ink)
        c.shape(lambda x, y: (x - 16) ** 2 / 100 + (y - top - 29) ** 2 / 64 <= 1 and
                (x - 16) ** 2 + (y - top - 16) ** 2 <= 15.5 ** 2, ink)
    return strip(32, 32, paint)


def small_button_234():
    """Small caption button, 63 x 27 rows; the caption (white) is the button's own."""
    def paint(c, top, state):
        c.round_rect(0, top, 62, top + 26, 5, [ACCENT, ACCENT_HOVER, ACCENT_PRESSED, DISABLED][state])
    return strip(63, 27, paint)


def page_header(c, w):
    c.rect(0, 0, w, 33, WHITE)
    c.rect(0, 33, w, 34, LINE)


def more_292():
    """Background of the more page, 320 x 462: header band over the page colour."""
    c = Canvas(320, 462, PAGE + (255,))
    page_header(c, 320)
    return c


def info_295():
    """Picture behind the information pop-up's page, stretched to the window:
    the accent border that the page sits in."""
    w, h = 406, 303
    c = Canvas(w, h, WHITE + (255,))
    for y in range(3):
        c.rect(0, y, w, y + 1, ACCENT)
    c.rect(0, 0, 2, h, ACCENT)
    c.rect(w - 2, 0, w, h, ACCENT)
    c.rect(0, h - 2, w, h, ACCENT)
    return c


def feedback_298():
    """Feedback page, 320 x 462: header, a prompt and the framed text area
    around the edit at (15, 98) - (295, 227)."""
    c = Canvas(320, 462, PAGE + (255,))
    page_header(c, 320)
    c.text("请写下您的意见或建议:", 15, 70, 13, GREY_INK)
    c.round_rect(11, 94, 299, 231, 5, (198, 206, 218))
    c.rect(13, 96, 298, 230, WHITE)
    c.text("我们会认真阅读每一条反馈", 0, 0, 12, (160, 166, 176), centre_in=(0, 312, 320, 340))
    return c


def title_304():
    """Page-title button, 80 x 20 rows: clear, with a short accent bar under the caption."""
    def paint(c, top, state):
        if state != 3:
            c.round_rect(30, top + 17, 50, top + 19, 1, ACCENT, 0.85)
    return strip(80, 20, paint)


def msgbox_155():
    """Message box and contact prompt, 269 x 183: accent band with the word 提示."""
    w, h = 269, 183
    c = Canvas(w, h, (250, 250, 250, 255))
    for y in range(30):
        c.rect(0, y, w, y + 1, mix(ACCENT_HOVER, ACCENT, y / 29))
    _, _, mh = text_mask("提示", 14, True)
    c.text("提示", 12, (30 - mh) // 2, 14, WHITE, bold=True)
    edge(c, w, h)
    return c


def edge(c, w, h):
    c.rect(0, 0, w, 1, ACCENT_PRESSED)
    c.rect(0, h - 1, w, h, ACCENT_PRESSED)
    c.rect(0, 0, 1, h, ACCENT_PRESSED)
    c.rect(w - 1, 0, w, h, ACCENT_PRESSED)


def phone_drawing(c, x, y):
    """A mobile phone (76 x 120) with a handset on its screen, at (x, y)."""
    c.round_rect(x, y, x + 76, y + 120, 11, (60, 66, 78))
    c.round_rect(x + 5, y + 14, x + 71, y + 102, 3, mix(ACCENT_HOVER, WHITE, 0.15))
    c.round_rect(x + 28, y + 6, x + 48, y + 8, 1, (120, 126, 138))
    c.circle(x + 38, y + 111, 4.5, (120, 126, 138))
    cx, cy = x + 38, y + 54
    c.circle(cx, cy, 20, WHITE)
    ax, ay, ar = cx + 4, cy - 4, 10.0

    def handset(px, py):
        d = math.hypot(px - ax, py - ay)
        ang = math.degrees(math.atan2(py - ay, px - ax))
        if abs(d - ar) < 2.6 and 90 <= ang <= 180:
            return True
        return any(math.hypot(px - ex, py - ey) < 3.8 for ex, ey in ((ax - ar, ay), (ax, ay + ar)))
    c.shape(handset, ACCENT, 1.0, (cx - 20, cy - 20, cx + 20, cy + 20))
    for i, w in enumerate((44, 34)):
        c.round_rect(x + 38 - w // 2, y + 82 + i * 8, x + 38 + w // 2, y + 85 + i * 8, 1, WHITE, 0.8)


def quit_161():
    """Quit confirmation, 296 x 232: accent band under the title, the phone
    on the left, a light card for the text on the right."""
    w, h = 296, 232
    c = Canvas(w, h, (250, 250, 250, 255))
    for y in range(44):
        c.rect(0, y, w, y + 1, mix(ACCENT_HOVER, ACCENT, y / 43))
    c.round_rect(16, 60, 116, 180, 10, (232, 240, 253))
    phone_drawing(c, 28, 60)
    c.rect(0, 188, w, 189, LINE)
    edge(c, w, h)
    return c


def about_149():
    """About box, 306 x 227: accent band (the close button sits on it at the
    right), the phone badge above the web-site link, a line over the OK button."""
    w, h = 306, 227
    c = Canvas(w, h, (250, 250, 250, 255))
    for y in range(26):
        c.rect(0, y, w, y + 1, mix(ACCENT_HOVER, ACCENT, y / 25))
    _, _, mh = text_mask("关于", 14, True)
    c.text("关于", 12, (26 - mh) // 2, 14, WHITE, bold=True)
    c.circle(42, 53, 20, ACCENT)
    ax, ay, ar = 46.0, 49.0, 10.0

    def handset(px, py):
        d = math.hypot(px - ax, py - ay)
        ang = math.degrees(math.atan2(py - ay, px - ax))
        if abs(d - ar) < 2.6 and 90 <= ang <= 180:
            return True
        return any(math.hypot(px - ex, py - ey) < 3.8 for ex, ey in ((ax - ar, ay), (ax, ay + ar)))
    c.shape(handset, WHITE, 1.0, (20, 31, 64, 75))
    c.rect(20, 184, w - 20, 185, LINE)
    edge(c, w, h)
    return c


# ---------------------------------------------------------------- GIF animations

def gif(frames, delay_cs):
    """An endlessly looping GIF of full frames (Canvas, opaque) sharing one
    global colour table; each frame has a graphic control extension with
    the delay (hundredths of a second) and disposal 1 (leave in place)."""
    colours = {}
    indexed = []
    for f in frames:
        row = bytearray()
        for p in f.px:
            key = tuple(p[:3])
            if key not in colours:
                colours[key] = len(colours)
            row.append(colours[key])
        indexed.append(bytes(row))
    if len(colours) > 256:
        raise SystemExit("too many colours: %d" % len(colours))
    bits = max(1, (len(colours) - 1).bit_length())
    table = bytearray()
    for rgb in sorted(colours, key=colours.get):
        table += bytes(rgb)
    table += bytes(3 * ((1 << bits) - len(colours)))
    w, h = frames[0].w, frames[0].h
    out = bytearray(b"GIF89a" + struct.pack("<HHBBB", w, h, 0x80 | (bits - 1), 0, 0) + table)
    out += b"\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00"
    for data in indexed:
        out += b"\x21\xF9\x04" + bytes([1 << 2]) + struct.pack("<H", delay_cs) + b"\x00\x00"
        out += b"\x2C" + struct.pack("<HHHHB", 0, 0, w, h, 0)
        min_code = max(2, bits)
        out.append(min_code)
        lzw = lzw_encode(data, min_code)
        for i in range(0, len(lzw), 255):
            piece = lzw[i:i + 255]
            out.append(len(piece))
            out += piece
        out.append(0)
    out.append(0x3B)
    return bytes(out)


def lzw_encode(data, min_code):
    clear, end = 1 << min_code, (1 << min_code) + 1
    table = {bytes([i]): i for i in range(clear)}
    size, nxt = min_code + 1, end + 1
    acc = nbits = 0
    out = bytearray()

    def put(code):
        nonlocal acc, nbits
        acc |= code << nbits
        nbits += size
        while nbits >= 8:
            out.append(acc & 0xFF)
            acc >>= 8
            nbits -= 8
    put(clear)
    cur = b""
    for b in data:
        nxt_seq = cur + bytes([b])
        if nxt_seq in table:
            cur = nxt_seq
            continue
        put(table[cur])
        if nxt < 4096:
            table[nxt_seq] = nxt
            nxt += 1
            if nxt > (1 << size) and size < 12:
                size += 1
        else:
            put(clear)
            table = {bytes([i]): i for i in range(clear)}
            size, nxt = min_code + 1, end + 1
        cur = bytes([b])
    if cur:
        put(table[cur])
    put(end)
    if nbits:
        out.append(acc & 0xFF)
    return bytes(out)


def quantised(c, levels=12):
    """Rounds every colour channel to a few steps, so that a GIF's table holds it."""
    for p in c.px:
        for i in range(3):
            p[i] = min(255, round(round(p[i] * levels / 255) * 255 / levels))
    return c


def busy_244():
    """Sign-in busy sign, 48 x 48 on white: twelve dots, the bright one going round."""
    frames = []
    for k in range(12):
        c = Canvas(48, 48, WHITE + (255,))
        for i in range(12):
            ang = math.radians(i * 30 - 90)
            age = (k - i) % 12
            c.circle(24 + 17 * math.cos(ang), 24 + 17 * math.sin(ang), 3.4 - age * 0.12,
                     mix(ACCENT, WHITE, min(0.85, age / 11)))
        frames.append(quantised(c))
    return gif(frames, 8)


# The countdown picture's box on the main panel (the skin's snmain /
# Thirtycountdown, panel coordinates) and the panel's header gradient under
# it (the skin's header picture: accent to light accent from the panel's
# top-left corner to its bottom-right, 320 x 113): the picture is opaque, so
# it carries the header's own colours round its chip.
COUNTDOWN_BOX = (242, 33)
PANEL_SIZE = (320, 113)
HEADER_FROM, HEADER_TO = ACCENT, (79, 155, 250)


def header_at(x, y):
    w, h = PANEL_SIZE
    t = max(0.0, min(1.0, (x * w + y * h) / float(w * w + h * h)))
    return tuple(round(HEADER_FROM[i] + t * (HEADER_TO[i] - HEADER_FROM[i])) for i in range(3))


def countdown_245():
    """The panel's free-call countdown, 76 x 24 on the header's blue (the
    skin's "Thirtycountdown" box, beside the account-centre link): a white
    chip with a clock whose hand goes round and the words 免费通话."""
    bx, by = COUNTDOWN_BOX
    frames = []
    for k in range(8):
        c = Canvas(76, 24)
        for y in range(24):
            for x in range(76):
                c.px[y * 76 + x] = list(header_at(bx + x, by + y)) + [255]
        background = [tuple(p[:3]) for p in c.px]
        c.round_rect(0.5, 0.5, 75.5, 23.5, 11.5, WHITE)
        c.circle(12.5, 12, 7.5, ACCENT)
        c.circle(12.5, 12, 5.9, WHITE)
        ang = math.radians(k * 45 - 90)
        c.line(12.5, 12, 12.5 + 4.5 * math.cos(ang), 12 + 4.5 * math.sin(ang), 1.5, ACCENT_PRESSED)
        c.line(12.5, 12, 12.5, 8.5, 1.5, ACCENT_PRESSED)
        _, mw, mh = text_mask("免费通话", 12, True)
        c.text("免费通话", 22 + (52 - mw) // 2, (24 - mh) // 2, 12, ACCENT_PRESSED, bold=True)
        # The header round the chip stays exact; the chip's own colours are
        # rounded so that one colour table holds every frame.
        for i, p in enumerate(c.px):
            if tuple(p[:3]) != background[i]:
                for j in range(3):
                    p[j] = min(255, round(round(p[j] * 10 / 255) * 255 / 10))
        frames.append(c)
    return gif(frames, 12)


def loading_246():
    """The web pop-up's loading sign, 32 x 32 on white: an arc going round."""
    frames = []
    for k in range(12):
        c = Canvas(32, 32, WHITE + (255,))
        c.ring(16, 16, 11, 3.5, (226, 235, 252))
        c.ring(16, 16, 11, 3.5, ACCENT, start=k * 30, sweep=100)
        frames.append(quantised(c))
    return gif(frames, 8)


PICTURES = {
    "png149.png": about_149, "png152.png": frame_152, "png155.png": msgbox_155, "png161.png": quit_161, "png184.png": close_184,
    "png186.png": submit_186, "png190.png": head_190, "png234.png": small_button_234, "png292.png": more_292,
    "png295.png": info_295, "png298.png": feedback_298, "png304.png": title_304,
}
ANIMATIONS = {"gif244.gif": busy_244, "gif245.gif": countdown_245, "gif246.gif": loading_246}


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "res/art"
    os.makedirs(out, exist_ok=True)
    only = set(sys.argv[2:])
    for name, make in PICTURES.items():
        if not only or name in only:
            with open(os.path.join(out, name), "wb") as f:
                f.write(make().png())
    for name, make in ANIMATIONS.items():
        if not only or name in only:
            with open(os.path.join(out, name), "wb") as f:
                f.write(make())


if __name__ == "__main__":
    main()
