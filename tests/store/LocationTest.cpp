#include "store/LocationTable.h"
#include "store/zqlocation.h"

#include "platform/Paths.h"
#include "platform/Text.h"
#include "tests/TempDir.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <random>

namespace {

const std::string kShipped = std::string(TARVO_SOURCE_ROOT) + "/res/location/position.dat";

// Writes position.dat bytes, so tests can shape (and break) small tables.
class TableBuilder {
public:
    struct Place {
        uint16_t code;
        std::u16string name;
    };
    struct Block {
        uint16_t prefix;
        std::vector<std::pair<uint16_t, uint16_t>> ranges; // start, city index
    };
    std::vector<Block> blocks;
    std::vector<Place> cities, countries;

    std::string Bytes() const
    {
        std::string places;
        PutPlaces(places, cities);
        PutPlaces(places, countries);
        std::string head, data;
        Put(head, blocks.size(), 2);
        size_t offset = 2 + 10 * blocks.size() + places.size();
        for (const auto& b : blocks) {
            std::string block;
            for (auto [start, city] : b.ranges)
                Put(block, uint32_t(start) << 10 | city, 3);
            Put(head, b.prefix, 2);
            Put(head, offset + data.size(), 4);
            Put(head, block.size(), 4);
            data += block;
        }
        return head + places + data;
    }

private:
    static void Put(std::string& out, uint64_t v, int n)
    {
        for (int i = 0; i < n; ++i)
            out += char(v >> (8 * i) & 0xFF);
    }
    static void PutPlaces(std::string& out, const std::vector<Place>& places)
    {
        Put(out, places.size(), 2);
        for (const auto& p : places) {
            Put(out, p.code, 2);
            Put(out, p.name.size() * 2, 1);
            for (char16_t u : p.name) {
                out += char(u >> 8);
                out += char(u & 0xFF);
            }
        }
    }
};

TableBuilder SmallTable()
{
    TableBuilder t;
    t.cities = {{0, u"未知"}, {10, u"北京 北京"}, {101, u"测试 长码"}, {755, u"广东 深圳"}, {728, u"湖北 仙桃"},
                {728, u"湖北 天门"}};
    t.countries = {{1, u"美国(USA)"}, {1242, u"巴哈马(Bahamas)"}, {81, u"日本(Japan)"}};
    t.blocks = {{139, {{0, 1}, {5000, 3}, {8000, 9}}}, {138, {{100, 4}}}, {137, {}}};
    return t;
}

std::string Gbk(const char16_t* text)
{
    std::string out;
    for (; *text; ++text)
        out += platform::Utf16UnitToGbk(*text);
    return out;
}

TEST(LocationTable, LookupRules)
{
    LocationTable table;
    ASSERT_EQ(table.Parse(SmallTable().Bytes()), LocationTable::kParsed);
    struct Case {
        const char* number;
        const char16_t* where;
    };
    const Case cases[] = {
        {"139500012", u""},               // nine characters: no lookup at all
        {"13950001234", u"广东 深圳"},    // exact start of a range
        {"13949991234", u"北京 北京"},    // greatest start below
        {"008613950001234", u"广东 深圳"}, // after 0086
        {"1259313950001234", u"广东 深圳"}, // after 12593
        {"00861259313950001234", u"广东 深圳"},
        {"13980001234", u""},             // the range names a city the table lacks
        {"13800991234", u""},             // below the first range of its block
        {"13712345678", u""},             // a block with no ranges
        {"13612345678", u""},             // no such prefix
        {"010-1234567", u"北京 北京"},     // fixed line: the first record whose code starts it
        {"0101234567", u"北京 北京"},
        {"101234567890", u"北京 北京"},    // without its zero, same record (10 before 101)
        {"000755123456", u""},             // "00" is international before zeros are stripped
        {"07281234567", u"湖北 仙桃"},     // shared area code: the first city
        {"0012425551234", u"美国(USA)"},    // every code beginning with 1 finds code 1
        {"0081312345678", u"日本(Japan)"},
        {"0099912345678", u""},
        {"08881234567", u""},
        {"12012345678", u""},             // 1 and 2nd digit 2: a fixed line, and no code 12...
    };
    for (const auto& c : cases)
        EXPECT_EQ(table.Lookup(c.number), Gbk(c.where)) << c.number;
}

TEST(LocationTable, PlaceNamesReadUnitByUnit)
{
    // Names are UTF-16BE in the file: a NUL unit is dropped, a lone surrogate
    // and a character GBK lacks read as '?', an odd last byte is ignored.
    TableBuilder t;
    t.cities = {{1, std::u16string(u"A\0B", 3)}, {2, u"\xD800x"}, {3, u"\x0E01\u4E2D"}, {4, u"\u00E9"}};
    std::string bytes = t.Bytes();
    LocationTable table;
    ASSERT_EQ(table.Parse(bytes), LocationTable::kParsed);
    ASSERT_EQ(table.Cities().size(), 4u);
    EXPECT_EQ(table.Cities()[0].name, "AB");
    EXPECT_EQ(table.Cities()[1].name, "?x");
    EXPECT_EQ(table.Cities()[2].name, "?" + Gbk(u"\u4E2D"));
    EXPECT_EQ(table.Cities()[3].name, Gbk(u"\u00E9"));

    TableBuilder odd;
    odd.cities = {{7, u"AB"}};
    std::string oddBytes = odd.Bytes();
    // Prefix count, city count, code, then the name's length byte: three
    // bytes, "A" and half of "B"; the other half goes.
    oddBytes[6] = 3;
    oddBytes.erase(10, 1);
    ASSERT_EQ(table.Parse(oddBytes), LocationTable::kParsed);
    EXPECT_EQ(table.Cities()[0].name, "A");
}

// Known answers drawn from the numbering data the shipped table is built from.
TEST(LocationTable, ShippedTableKnowsRealNumbers)
{
    LocationTable table;
    std::string bytes;
    ASSERT_TRUE(platform::ReadFile(kShipped, bytes));
    ASSERT_EQ(table.Parse(bytes), LocationTable::kParsed);
    EXPECT_EQ(table.Cities()[0].name, "未知");
    struct Case {
        const char* number;
        const char* where;
    };
    const Case cases[] = {
        // fixed lines of several provinces
        {"01012345678", "北京市"},
        {"075512345678", "广东省 深圳市"},
        {"02088888888", "广东省 广州市"},
        {"057112345678", "浙江省 杭州市"},
        {"02812345678", "四川省 成都市"}, // an area of three cities: its first
        {"02412345678", "辽宁省 沈阳市"},
        {"04511234567", "黑龙江省 哈尔滨市"},
        {"09911234567", "新疆 乌鲁木齐市"},
        {"03351234567", "河北省 秦皇岛市"}, // the data's two-digit key 33 covers 033x
        {"07281234567", "湖北省 仙桃市"},
        // mobile blocks: China Mobile, China Unicom, China Telecom
        {"13800138000", "北京市"},
        {"13912345678", "江苏省 常州市"},
        {"15012345678", "云南省 昭通市"},
        {"14712345678", "四川省 成都市"},
        {"13012345678", "重庆市"},
        {"13198765432", "四川省 自贡市"},
        {"15512345678", "河北省 张家口市"},
        {"18612345678", "北京市"},
        {"13312345678", "贵州省 遵义市"},
        {"15312345678", "江苏省 淮安市"},
        {"18912345678", "江苏省 常州市"},
        {"17712345678", "江苏省 常州市"},
        {"008613800138000", "北京市"},
        {"1259313800138000", "北京市"},
        {"13000031234", "未知"}, // a block the data does not describe
        // international prefixes
        {"0085212345678", "香港(Hong Kong)"},
        {"0012125551234", "美国(United States)"},
        {"0012425551234", "美国(United States)"},
        {"00442071234567", "英国(United Kingdom)"},
        {"0081312345678", "日本(Japan)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(table.Lookup(c.number), c.where) << c.number;
}

TEST(LocationTable, ShippedFileIsWhatTheToolBuilds)
{
    tarvo_test::TempDir dir;
    std::string out = dir.File("position.dat");
    std::string cmd = "python3 " + std::string(TARVO_SOURCE_ROOT) + "/tools/location/make_position.py " +
                      TARVO_SOURCE_ROOT + "/res/location/position.txt " + out + " > /dev/null";
    if (std::system("python3 -c '' 2>/dev/null") != 0)
        GTEST_SKIP() << "no python3";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::string built, shipped;
    ASSERT_TRUE(platform::ReadFile(out, built));
    ASSERT_TRUE(platform::ReadFile(kShipped, shipped));
    EXPECT_TRUE(built == shipped) << "run tools/location/make_position.py again";
}

TEST(LocationTable, DamagedFilesAreRefusedWhole)
{
    std::string good = SmallTable().Bytes();
    auto damaged = [](std::string bytes) {
        LocationTable t;
        int rc = t.Parse(bytes);
        EXPECT_TRUE(t.Prefixes().empty() && t.Cities().empty() && t.Countries().empty());
        return rc == LocationTable::kDamaged;
    };
    auto patch = [&](size_t at, std::initializer_list<uint8_t> b) {
        std::string s = good;
        for (uint8_t v : b)
            s[at++] = char(v);
        return s;
    };
    EXPECT_TRUE(damaged(""));
    EXPECT_TRUE(damaged(patch(0, {0xFF, 0xFF})));            // negative prefix count
    EXPECT_TRUE(damaged(patch(0, {0x40, 0x00})));            // more prefixes than bytes
    EXPECT_TRUE(damaged(patch(4, {0xFF, 0xFF, 0xFF, 0x7F}))); // block offset past the end
    EXPECT_TRUE(damaged(patch(8, {0xFF, 0xFF, 0xFF, 0xFF}))); // block length past the end
    EXPECT_TRUE(damaged(patch(32, {0xFF, 0xFF})));           // city count past the end
    // Every truncation is refused; none reads outside the bytes (ASan watches).
    for (size_t n = 0; n < good.size(); ++n)
        EXPECT_TRUE(damaged(good.substr(0, n))) << n;
    // Random damage may parse or not, but never reads out of bounds.
    std::mt19937 rng(42);
    for (int round = 0; round < 2000; ++round) {
        std::string s = good;
        for (int k = 0; k < 4; ++k)
            s[rng() % s.size()] = char(rng());
        LocationTable t;
        t.Parse(s);
        for (const char* n : {"13950001234", "13800991234", "0101234567", "0012425551234", "07281234567"})
            t.Lookup(n);
    }
}

TEST(ZqLocation, LoadResultsAndLookups)
{
    tarvo_test::TempDir dir;
    EXPECT_EQ(zqlocation_init(nullptr), kLocationNoFile);
    EXPECT_EQ(zqlocation_init(dir.File("missing.dat").c_str()), kLocationNoFile);
    EXPECT_EQ(zqlocation_init(dir.Path().c_str()), kLocationNoFile); // a folder is no file
    platform::WriteFileAtomic(dir.File("bad.dat"), SmallTable().Bytes().substr(0, 40));
    EXPECT_EQ(zqlocation_init(dir.File("bad.dat").c_str()), kLocationCannotOpen);
    EXPECT_EQ(zqlocation_lookup("13950001234"), "");

    ASSERT_EQ(zqlocation_init(kShipped.c_str()), kLocationLoaded);
    EXPECT_EQ(zqlocation_lookup("008613800138000"), "北京市");
    EXPECT_EQ(zqlocation_lookup(nullptr), "");
    zqlocation_uninit();
    EXPECT_EQ(zqlocation_lookup("13800001234"), "");
}

} // namespace
