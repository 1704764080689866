// The number-location table of position.dat, parsed from its bytes, and the
// lookup rules that tell where a dialled number belongs.
//
// position.dat (integers little-endian):
//   int16 N1, N1 x {uint16 prefix, uint32 block offset, uint32 block length}
//   uint16 N2, N2 x {uint16 area code, uint8 L, L bytes UTF-16BE name}   cities
//   uint16 N3, N3 x {uint16 country code, uint8 L, L bytes UTF-16BE name} countries
//   blocks: length/3 entries of 24 bits, v >> 10 the first four digits of a
//   range after the prefix, v & 0x3FF its city index.
// Every count, offset, length and index is checked against the file: a
// damaged file is refused whole, an entry naming a missing city finds nothing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class LocationTable {
public:
    struct Place {
        uint16_t code;    // area code without its leading zero, or country calling code
        std::string name; // GBK
        std::string text; // the code written in decimal, as lookups compare it
    };
    struct Range {
        uint16_t start; // first four-digit number of the range (0..9999 in a sound file)
        uint16_t city;  // index into the city table
    };
    struct Prefix {
        uint16_t prefix;           // first three digits of a mobile number (130 ...)
        std::vector<Range> ranges; // ascending by start
        std::string text;          // the prefix written in decimal
    };

    enum ParseResult { kParsed = 0, kDamaged = 3 };

    // Replaces the tables with those of the file's bytes; on kDamaged the
    // tables are left empty. Throws std::bad_alloc only.
    int Parse(std::string_view bytes);
    void Clear();

    // The location of a number as typed: a city ("province city"), a country,
    // or the empty text.
    std::string Lookup(std::string_view number) const;

    const std::vector<Prefix>& Prefixes() const { return m_prefixes; }
    const std::vector<Place>& Cities() const { return m_cities; }
    const std::vector<Place>& Countries() const { return m_countries; }

private:
    std::string LookupMobile(std::string_view number) const;

    std::vector<Prefix> m_prefixes;
    std::vector<Place> m_cities;
    std::vector<Place> m_countries;
};
