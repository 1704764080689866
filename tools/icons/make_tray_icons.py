#!/usr/bin/env python3
"""The tray icons, 32 x 32 PNG: resource 129 (signed out, grey) and 130
(signed in, the skin's accent blue). A round badge with a white handset
stroke, anti-aliased by 4 x 4 supersampling. Python standard library only.

    tools/icons/make_tray_icons.py res/icons
"""
import math
import os
import struct
import sys
import zlib

SIZE = 32
SS = 4  # supersampling per axis


def inside(x, y):
    """0 outside, 1 badge, 2 white handset, at a point in icon pixels."""
    cx = cy = SIZE / 2
    r = math.hypot(x - cx, y - cy)
    if r > 15.0:
        return 0
    # Handset: a thick arc (the body) with two rounded ends (ear and mouth pieces).
    ax, ay, ar = 19.0, 13.0, 9.0
    d = math.hypot(x - ax, y - ay)
    angle = math.degrees(math.atan2(y - ay, x - ax))
    if abs(d - ar) < 2.2 and 90 <= angle <= 180:
        return 2
    for ex, ey in ((ax - ar, ay), (ax, ay + ar)):
        if math.hypot(x - ex, y - ey) < 3.4:
            return 2
    return 1


def icon(rgb):
    rows = []
    for py in range(SIZE):
        row = bytearray([0])
        for px in range(SIZE):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SS):
                for sx in range(SS):
                    kind = inside(px + (sx + 0.5) / SS, py + (sy + 0.5) / SS)
                    if kind == 0:
                        continue
                    c = rgb if kind == 1 else (255, 255, 255)
                    acc[0] += c[0]
                    acc[1] += c[1]
                    acc[2] += c[2]
                    acc[3] += 255
            n = SS * SS
            a = acc[3] / n
            if a == 0:
                row += bytes(4)
            else:
                k = 255 / acc[3]
                row += bytes([round(acc[0] * k), round(acc[1] * k), round(acc[2] * k), round(a)])
        rows.append(bytes(row))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    head = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", head) + chunk(b"IDAT", zlib.compress(b"".join(rows), 9))
            + chunk(b"IEND", b""))


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "res/icons"
    os.makedirs(out, exist_ok=True)
    for rid, rgb in ((129, (0x8F, 0x95, 0x9E)), (130, (0x2F, 0x7C, 0xF6))):
        with open(os.path.join(out, "tray%d.png" % rid), "wb") as f:
            f.write(icon(rgb))


if __name__ == "__main__":
    main()
