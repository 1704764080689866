#!/usr/bin/python3
"""Writes the readable number-location table from the numbering data that
Debian ships in python3-phonenumbers (apt-get install python3-phonenumbers):

    /usr/bin/python3 tools/location/from_phonenumbers.py res/location/position.txt
    python3 tools/location/make_position.py res/location/position.txt res/location/position.dat

It takes three things from that data:
  - the Chinese descriptions of the +86 fixed-line area codes: one [cities]
    line per city, "province city"; an area that names several cities gives
    one line each, under the same code, its first city first;
  - the Chinese descriptions of the +86 mobile number blocks: each three-digit
    prefix gets ranges of the four digits that follow it, a block described by
    a longer key overriding a shorter one; digits no key covers fall to
    record 0 ("未知");
  - one [countries] line per international calling code, named after the
    code's main region: "Chinese name(English name)".

The output is sorted and carries the data's version, so running it again on
the same package gives the same file.
"""
import sys
import unicodedata

import phonenumbers
from phonenumbers import geocoder
from phonenumbers.data import _COUNTRY_CODE_TO_REGION_CODE
from phonenumbers.geodata import GEOCODE_DATA

# Province-level regions whose Chinese description carries no "省".
REGIONS = ("内蒙古", "广西", "西藏", "宁夏", "新疆")
MUNICIPALITIES = ("北京", "上海", "天津", "重庆")
UNKNOWN = "未知"


def is_mobile(digits):
    return digits[0] == "1" and len(digits) > 1 and digits[1] not in "012"


def split_place(text):
    """'辽宁省沈阳市、铁岭市' -> ['辽宁省 沈阳市', '辽宁省 铁岭市']; a municipality
    has no province: '北京市' -> ['北京市']."""
    province, rest = "", text
    for region in REGIONS:
        if text.startswith(region):
            province, rest = region, text[len(region):]
            break
    else:
        if "省" in text:
            cut = text.index("省") + 1
            province, rest = text[:cut], text[cut:]
    names = []
    for city in rest.split("、"):
        if not province and city in MUNICIPALITIES:
            city += "市"
        name = (province + " " + city) if province else city
        if city and name not in names:
            names.append(name)
    return names


def chinese_data():
    fixed, mobile = {}, {}
    for key, names in GEOCODE_DATA.items():
        if not key.startswith("86") or "zh" not in names:
            continue
        digits = key[2:]
        (mobile if is_mobile(digits) else fixed)[digits] = names["zh"]
    return fixed, mobile


def build_cities(fixed, mobile):
    cities = [(0, UNKNOWN)]
    index = {}
    # A city named by several areas is found under the one it leads.
    for leading in (True, False):
        for code in sorted(fixed, key=int):
            for position, name in enumerate(split_place(fixed[code])):
                if leading and position == 0:
                    cities.append((int(code), name))
                    index.setdefault(name, len(cities) - 1)
                elif not leading and position > 0:
                    cities.append((int(code), name))
                    index.setdefault(name, len(cities) - 1)
    # Mobile blocks of a city that has no area code of its own in the data
    # still need a record; code 0 never matches a fixed-line number.
    for text in sorted(set(mobile.values())):
        for name in split_place(text)[:1]:
            if name not in index:
                cities.append((0, name))
                index[name] = len(cities) - 1
    return cities, index


def build_mobiles(mobile, index):
    prefixes = {}
    for key in sorted(mobile, key=lambda k: (len(k), k)):
        prefix, rest = key[:3], key[3:7]
        if len(key) > 7:
            continue  # finer than four digits: the table cannot say it
        city = index[split_place(mobile[key])[0]]
        cells = prefixes.setdefault(prefix, [0] * 10000)
        if not rest:
            cells[:] = [city] * 10000
            continue
        start = int(rest) * 10 ** (4 - len(rest))
        cells[start:start + 10 ** (4 - len(rest))] = [city] * 10 ** (4 - len(rest))
    ranges = []
    for prefix in sorted(prefixes):
        cells = prefixes[prefix]
        for start, city in enumerate(cells):
            if start == 0 or cells[start - 1] != city:
                ranges.append((prefix, start, city))
    return ranges


def plain_english(text):
    # The names travel as GBK: keep the English part to ASCII letters.
    text = text.replace("\u2019", "'")
    text = unicodedata.normalize("NFKD", text)
    return "".join(c for c in text if ord(c) < 128)


def build_countries():
    countries = []
    for code, regions in _COUNTRY_CODE_TO_REGION_CODE.items():
        region = regions[0]
        chinese = geocoder._region_display_name(region, "zh")
        english = plain_english(geocoder._region_display_name(region, "en"))
        if not chinese or not english:
            continue  # non-geographic codes (800, 808, 870 ...) name no country
        countries.append((code, "%s(%s)" % (chinese, english)))
    # In the order of the code's text, as the lookup walks them: code 1 first.
    countries.sort(key=lambda c: str(c[0]))
    return countries


def check(cities, countries):
    if len(cities) > 1024:
        sys.exit("more cities than a 10-bit index can name")
    for code, name in cities + countries:
        name.encode("gbk")  # the program shows names in GBK
        if len(name.encode("utf-16-be")) > 255 or code > 0xFFFF:
            sys.exit("does not fit a record: %d %s" % (code, name))


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    fixed, mobile = chinese_data()
    cities, index = build_cities(fixed, mobile)
    ranges = build_mobiles(mobile, index)
    countries = build_countries()
    check(cities, countries)
    names = [name for _, name in cities]
    with open(sys.argv[1], "w", encoding="utf-8") as out:
        out.write("# Number-location table for Tarvo, written by tools/location/from_phonenumbers.py\n"
                  "# from the numbering data of python3-phonenumbers %s (Debian).\n"
                  "# Do not edit by hand: run the tool again (see tools/location/README.md).\n"
                  % phonenumbers.__version__)
        out.write("\n[cities]\n")
        for code, name in cities:
            out.write("%d\t%s\n" % (code, name))
        out.write("\n[countries]\n")
        for code, name in countries:
            out.write("%d\t%s\n" % (code, name))
        out.write("\n[mobiles]\n# prefix\tfirst four digits\tcity\n")
        for prefix, start, city in ranges:
            out.write("%s\t%04d\t%s\n" % (prefix, start, names[city]))
    print("%s: %d cities, %d countries, %d mobile ranges" % (sys.argv[1], len(cities), len(countries), len(ranges)))


if __name__ == "__main__":
    main()
