#!/usr/bin/env python3
"""The account pages' pictures (PNG resources 169, 282-291, 303).

Writes ui/account/pictures/png<ID>.png; the build embeds them as the
program's PNG resources. Shapes are drawn per pixel with 4x4 supersampling,
so only the standard library is needed:
    python3 tools/accountpics/make_pictures.py ui/account/pictures
"""
import math
import os
import struct
import sys
import zlib

ACCENT = (47, 124, 246)
GREY = (168, 173, 180)


def png(path, w, h, pixel):
    """pixel(x, y) -> (r, g, b, a) with x, y the pixel centre (floats)."""
    rows = bytearray()
    for y in range(h):
        rows.append(0)
        for x in range(w):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(4):
                for sx in range(4):
                    r, g, b, a = pixel(x + (sx + 0.5) / 4, y + (sy + 0.5) / 4)
                    acc[0] += r * a
                    acc[1] += g * a
                    acc[2] += b * a
                    acc[3] += a
            a = acc[3] / 16
            if acc[3] > 0:
                rows += bytes([round(acc[0] / acc[3]), round(acc[1] / acc[3]), round(acc[2] / acc[3]), round(a * 255)])
            else:
                rows += bytes([0, 0, 0, 0])

    def chunk(kind, data):
        c = struct.pack(">I", len(data)) + kind + data
        return c + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(data)


def none(_x, _y):
    return (0, 0, 0, 0)


def seg_dist(px, py, ax, ay, bx, by):
    vx, vy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * vx + (py - ay) * vy) / (vx * vx + vy * vy)))
    return math.hypot(px - (ax + t * vx), py - (ay + t * vy))


def chevron(points, width, colour):
    def f(x, y):
        d = min(seg_dist(x, y, *points[i], *points[i + 1]) for i in range(len(points) - 1))
        return colour + (1.0,) if d <= width / 2 else (0, 0, 0, 0)
    return f


def circle(cx, cy, r, colour):
    def f(x, y):
        return colour + (1.0,) if math.hypot(x - cx, y - cy) <= r else (0, 0, 0, 0)
    return f


def over(*layers):
    def f(x, y):
        out = (0, 0, 0, 0)
        for layer in layers:
            c = layer(x, y)
            if c[3] > 0:
                out = c
        return out
    return f


def pill(w, h, colour):
    r = h / 2

    def f(x, y):
        cx = min(max(x, r), w - r)
        return colour + (1.0,) if math.hypot(x - cx, y - r) <= r else (0, 0, 0, 0)
    return f


def main(out):
    os.makedirs(out, exist_ok=True)
    p = lambda i: os.path.join(out, "png%d.png" % i)
    # Centre icons: a tinted disc with a white mark, one colour per row.
    icons = {282: (47, 124, 246), 283: (245, 154, 35), 284: (52, 168, 83), 285: (143, 149, 158),
             286: (234, 67, 53), 287: (100, 106, 115)}
    for pid, colour in icons.items():
        png(p(pid), 22, 22, over(circle(11, 11, 10.5, colour), circle(11, 11, 3.5, (255, 255, 255))))
    # Right-hand arrow and back arrow (a four-row button strip: normal, hover, pressed, disabled).
    png(p(288), 22, 22, chevron([(9, 6), (14, 11), (9, 16)], 2.0, GREY))
    strip = [(70, 70, 70), ACCENT, (31, 98, 207), (200, 200, 200)]

    def back(x, y):
        row = min(int(y // 28), 3)
        return chevron([(17, 7), (10, 14), (17, 21)], 2.4, strip[row])(x, y - row * 28)
    png(p(169), 28, 112, back)
    # Badge: a small red dot.
    png(p(289), 22, 22, circle(5, 5, 4, (234, 67, 53)))
    # Caller-ID switch, off and on.
    png(p(290), 36, 22, over(pill(36, 22, (200, 204, 210)), circle(11, 11, 9, (255, 255, 255))))
    png(p(291), 36, 22, over(pill(36, 22, ACCENT), circle(25, 11, 9, (255, 255, 255))))
    # Centre background: the page's light grey.
    png(p(303), 318, 462, lambda x, y: (244, 246, 249, 1.0))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "ui/account/pictures")
