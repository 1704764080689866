#!/usr/bin/env python3
"""Builds a number-location table (position.dat) from a readable text table.

    python3 tools/location/make_position.py res/location/position.txt res/location/position.dat

The text table is UTF-8 with three sections; '#' starts a comment line and
fields are separated by tabs:

    [cities]      area code without its leading zero <TAB> "province city"
    [countries]   country calling code <TAB> "name(English name)"
    [mobiles]     three-digit prefix <TAB> first four digits of a range <TAB> city name

Cities and countries keep their order (lookups take the first record whose
code is a prefix of the number). A mobile range names its city by the exact
name of a [cities] line; the first such line is used. Prefixes are written in
the order they first appear, each block sorted by its range start.

position.dat, integers little-endian:
    int16 N1, N1 x (uint16 prefix, uint32 block offset, uint32 block length)
    uint16 N2, N2 x (uint16 area code, uint8 L, L bytes of UTF-16BE name)
    uint16 N3, N3 x (uint16 country code, uint8 L, L bytes of UTF-16BE name)
    blocks: 3-byte little-endian entries v = start << 10 | city index
"""
import struct
import sys


def parse(path):
    cities, countries, mobiles = [], [], []
    section = None
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            line = raw.rstrip("\n")
            if not line.strip() or line.lstrip().startswith("#"):
                continue
            if line.startswith("["):
                section = line.strip()
                continue
            fields = line.split("\t")
            where = "%s:%d" % (path, number)
            if section in ("[cities]", "[countries]"):
                if len(fields) != 2:
                    sys.exit("%s: want code<TAB>name" % where)
                code = int(fields[0])
                if not 0 <= code <= 0xFFFF:
                    sys.exit("%s: code out of range" % where)
                (cities if section == "[cities]" else countries).append((code, fields[1]))
            elif section == "[mobiles]":
                if len(fields) != 3:
                    sys.exit("%s: want prefix<TAB>start<TAB>city" % where)
                prefix, start = int(fields[0]), int(fields[1])
                if not 100 <= prefix <= 199 or not 0 <= start <= 9999:
                    sys.exit("%s: prefix or start out of range" % where)
                mobiles.append((prefix, start, fields[2], where))
            else:
                sys.exit("%s: line outside a section" % where)
    return cities, countries, mobiles


def place(code, name):
    utf16 = name.encode("utf-16-be")
    if len(utf16) > 255:
        sys.exit("name too long: %s" % name)
    return struct.pack("<HB", code, len(utf16)) + utf16


def build(cities, countries, mobiles):
    index = {}
    for i, (_, name) in enumerate(cities):
        index.setdefault(name, i)
    if len(cities) > 0x3FF + 1:
        sys.exit("more cities than a 10-bit index can name")
    blocks = {}
    for prefix, start, city, where in mobiles:
        if city not in index:
            sys.exit("%s: no city named %s" % (where, city))
        blocks.setdefault(prefix, {})[start] = index[city]
    if len(blocks) > 0x7FFF:
        sys.exit("too many prefixes")
    body = struct.pack("<H", len(cities)) + b"".join(place(c, n) for c, n in cities)
    body += struct.pack("<H", len(countries)) + b"".join(place(c, n) for c, n in countries)
    head_size = 2 + 10 * len(blocks)
    offset = head_size + len(body)
    head = struct.pack("<h", len(blocks))
    data = b""
    for prefix, ranges in blocks.items():
        block = b"".join(struct.pack("<I", start << 10 | ranges[start])[:3] for start in sorted(ranges))
        head += struct.pack("<HII", prefix, offset + len(data), len(block))
        data += block
    return head + body + data


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    out = build(*parse(sys.argv[1]))
    with open(sys.argv[2], "wb") as f:
        f.write(out)
    print("%s: %d bytes" % (sys.argv[2], len(out)))


if __name__ == "__main__":
    main()
