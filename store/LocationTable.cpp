#include "store/LocationTable.h"

#include "platform/Text.h"

#include <algorithm>

namespace {

// A read cursor over the file's bytes; every read checks what is left.
class Reader {
public:
    explicit Reader(std::string_view bytes) : m_bytes(bytes) {}
    bool Seek(size_t at)
    {
        if (at > m_bytes.size())
            return false;
        m_at = at;
        return true;
    }
    bool U8(uint32_t& v) { return Read(1, v); }
    bool U16(uint32_t& v) { return Read(2, v); }
    bool U32(uint32_t& v) { return Read(4, v); }
    bool Bytes(size_t n, std::string_view& out)
    {
        if (n > m_bytes.size() - m_at)
            return false;
        out = m_bytes.substr(m_at, n);
        m_at += n;
        return true;
    }
    size_t Size() const { return m_bytes.size(); }
    size_t Left() const { return m_bytes.size() - m_at; }

private:
    bool Read(size_t n, uint32_t& v)
    {
        if (n > m_bytes.size() - m_at)
            return false;
        v = 0;
        for (size_t i = 0; i < n; ++i)
            v |= uint32_t(uint8_t(m_bytes[m_at + i])) << (8 * i);
        m_at += n;
        return true;
    }
    std::string_view m_bytes;
    size_t m_at = 0;
};

// A name's UTF-16BE units as GBK, converted in one go: a NUL unit is dropped,
// a lone surrogate reads as '?' and a character GBK lacks turns into '?' in
// the conversion.
std::string Utf16BeToGbk(std::string_view bytes)
{
    std::string utf8;
    utf8.reserve(bytes.size() / 2 * 3);
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const char16_t unit = char16_t(uint8_t(bytes[i]) << 8 | uint8_t(bytes[i + 1]));
        if (unit == 0) {
            continue;
        } else if (unit < 0x80) {
            utf8 += static_cast<char>(unit);
        } else if (unit < 0x800) {
            utf8 += static_cast<char>(0xC0 | (unit >> 6));
            utf8 += static_cast<char>(0x80 | (unit & 0x3F));
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            utf8 += '?';
        } else {
            utf8 += static_cast<char>(0xE0 | (unit >> 12));
            utf8 += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (unit & 0x3F));
        }
    }
    return platform::Utf8ToGbk(utf8);
}

bool ReadPlaces(Reader& r, std::vector<LocationTable::Place>& places)
{
    uint32_t count;
    if (!r.U16(count))
        return false;
    // Each place takes at least three bytes: a damaged count must not make
    // room for more places than the rest of the file can hold.
    constexpr size_t kSmallestPlace = 3;
    places.reserve(std::min<size_t>(count, r.Left() / kSmallestPlace));
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t code, length;
        std::string_view name;
        if (!r.U16(code) || !r.U8(length) || !r.Bytes(length, name))
            return false;
        places.push_back({uint16_t(code), Utf16BeToGbk(name), std::to_string(code)});
    }
    return true;
}

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

const std::string* FirstByCode(const std::vector<LocationTable::Place>& places, std::string_view digits)
{
    for (const auto& p : places)
        if (StartsWith(digits, p.text))
            return &p.name;
    return nullptr;
}

} // namespace

void LocationTable::Clear()
{
    m_prefixes.clear();
    m_cities.clear();
    m_countries.clear();
}

int LocationTable::Parse(std::string_view bytes)
{
    Clear();
    Reader r(bytes);
    uint32_t rawCount;
    if (!r.U16(rawCount) || (rawCount & 0x8000)) // a signed count: negative is damage
        return kDamaged;
    struct BlockRef {
        uint32_t offset, length;
    };
    std::vector<BlockRef> blocks;
    for (uint32_t i = 0; i < rawCount; ++i) {
        uint32_t prefix, offset, length;
        if (!r.U16(prefix) || !r.U32(offset) || !r.U32(length))
            return Clear(), kDamaged;
        if (offset > bytes.size() || length > bytes.size() - offset)
            return Clear(), kDamaged;
        m_prefixes.push_back({uint16_t(prefix), {}, std::to_string(prefix)});
        blocks.push_back({offset, length});
    }
    if (!ReadPlaces(r, m_cities) || !ReadPlaces(r, m_countries))
        return Clear(), kDamaged;
    for (size_t i = 0; i < blocks.size(); ++i) {
        std::string_view block;
        if (!r.Seek(blocks[i].offset) || !r.Bytes(blocks[i].length, block))
            return Clear(), kDamaged;
        auto& ranges = m_prefixes[i].ranges;
        ranges.reserve(block.size() / 3);
        for (size_t at = 0; at + 3 <= block.size(); at += 3) {
            uint32_t v = uint8_t(block[at]) | uint32_t(uint8_t(block[at + 1])) << 8 |
                         uint32_t(uint8_t(block[at + 2])) << 16;
            ranges.push_back({uint16_t(v >> 10), uint16_t(v & 0x3FF)});
        }
    }
    return kParsed;
}

std::string LocationTable::LookupMobile(std::string_view number) const
{
    std::string_view prefixText = number.substr(0, 3);
    std::string_view digits = number.substr(3, 4);
    int d = 0;
    for (char c : digits) {
        // Like atoi, the four digits are read up to the first non-digit.
        if (c < '0' || c > '9')
            break;
        d = d * 10 + (c - '0');
    }
    const Prefix* record = nullptr;
    for (const auto& p : m_prefixes)
        if (p.text == prefixText) {
            record = &p;
            break;
        }
    if (!record || record->ranges.empty())
        return {};
    // Bisection for the last range that starts at or below d. Written out
    // rather than std::upper_bound: a damaged file may hold ranges out of
    // order, and the search must still stay inside the array.
    const auto& ranges = record->ranges;
    size_t lo = 0, hi = ranges.size(); // the answer lies in [lo, hi): ranges[lo - 1].start <= d
    while (lo < hi) {
        size_t mid = lo + (hi - lo) / 2;
        if (int(ranges[mid].start) <= d)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo == 0)
        return {};
    const Range& hit = ranges[lo - 1];
    if (hit.city >= m_cities.size())
        return {};
    return m_cities[hit.city].name;
}

std::string LocationTable::Lookup(std::string_view number) const
{
    if (number.size() < 10)
        return {};
    if (StartsWith(number, "0086"))
        number.remove_prefix(4);
    if (StartsWith(number, "00")) {
        number.remove_prefix(2);
        const std::string* name = FirstByCode(m_countries, number);
        return name ? *name : std::string();
    }
    if (StartsWith(number, "12593"))
        number.remove_prefix(5);
    if (number.size() >= 2 && number[0] == '1' && number[1] != '0' && number[1] != '1' && number[1] != '2')
        return LookupMobile(number);
    while (!number.empty() && number.front() == '0')
        number.remove_prefix(1);
    const std::string* name = FirstByCode(m_cities, number);
    return name ? *name : std::string();
}
