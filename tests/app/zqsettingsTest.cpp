/*
 * Tests of the INI settings stores. system.ini lives in a temporary data folder, person.ini only
 * once a signed-in path is given, and config.ini and appconfig.ini live in a program folder named
 * through TARVO_APP_DIR. The fixture sets both folders per test and resets the system and person
 * paths afterwards, so no test writes into another's folder. The cases cover section and line
 * format, keys that ignore case, null arguments, the length cap, removed line breaks, concurrent
 * writers, damaged files set aside with one notice, failed writes that keep the old file, and
 * GetToday's date number.
 */
#include "app/ZQValue.h"
#include "app/zqsettings.h"
#include "platform/Clock.h"
#include "platform/Paths.h"
#include "tests/DiskFull.h"
#include "tests/TempDir.h"
#include "tests/app/AppTestEnv.h"

#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

std::string Slurp(const std::string& path)
{
    std::string s;
    platform::ReadFile(path, s);
    return s;
}

// Starting from a sentinel tells a read that leaves the value alone apart from one that assigns
// the empty text.
std::string SysRead(const char* key)
{
    std::string v = "unchanged";
    zqsyscfg_read(key, v);
    return v;
}

std::string PersonRead(const char* key)
{
    std::string v = "unchanged";
    zqperson_read(key, v);
    return v;
}

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        env.Set("TARVO_APP_DIR", app.Path());
        zqsyscfg_init(dir.File("system.ini").c_str());
        // A null path is the signed-out state: person reads give empty and writes go nowhere.
        zqperson_init(nullptr);
    }
    void TearDown() override
    {
        // Nulling both paths keeps them from pointing into this test's temporary folders after
        // they are removed.
        zqsyscfg_init(nullptr);
        zqperson_init(nullptr);
    }
    tarvo_test::TempDir dir; // the data folder
    tarvo_test::TempDir app; // the program folder
    tarvo_test::ScopedEnv env;
};

} // namespace

TEST_F(SettingsTest, EachFileKeepsItsSectionAndAMissingKeyReadsEmpty)
{
    zqsyscfg_write("bestip", "127.0.0.1");
    zqsyscfg_write("bestport", "5060");
    EXPECT_EQ(Slurp(dir.File("system.ini")), "[system]\r\nbestip=127.0.0.1\r\nbestport=5060\r\n");
    EXPECT_EQ(SysRead("BestIP"), "127.0.0.1") << "keys match without regard to case";
    EXPECT_EQ(SysRead("update"), "") << "a missing key assigns the empty text";

    // The path is set before its folder exists; the folder is made next, and only then is the
    // first write done.
    zqperson_init(dir.File("10001/person.ini").c_str());
    platform::CreateFolderPath(dir.File("10001/person.ini"));
    zqperson_write("autologin", "true");
    EXPECT_EQ(PersonRead("autologin"), "true");
    EXPECT_EQ(Slurp(dir.File("10001/person.ini")), "[person]\r\nautologin=true\r\n");

    // zqinvite_write takes the value first and the key second, the other way round from the other
    // writers.
    zqinvite_write("c42", "channelid");
    std::string v;
    zqinvite_read("channelid", v);
    EXPECT_EQ(v, "c42");
    // The invitation store writes into the program folder, not the data folder.
    EXPECT_EQ(Slurp(app.File("config.ini")), "[InviteID]\r\nchannelid=c42\r\n");
}

TEST_F(SettingsTest, PersonBeforeSignInReadsEmptyAndWritesNothing)
{
    EXPECT_EQ(PersonRead("autologin"), "");
    zqperson_write("money", "9.99");
    EXPECT_EQ(PersonRead("money"), "");
    // A relative name, checking that nothing landed in the working folder either.
    EXPECT_FALSE(platform::FileExists("person.ini"));
}

TEST_F(SettingsTest, NullKeyOrValueDoesNothing)
{
    std::string v = "unchanged";
    zqinvite_read(nullptr, v);
    zqappcfg_read(nullptr, v);
    zqsyscfg_read(nullptr, v);
    zqperson_read(nullptr, v);
    EXPECT_EQ(v, "unchanged");
    zqinvite_write(nullptr, "invitedby");
    zqinvite_write("friend", nullptr);
    zqsyscfg_write("update", nullptr);
    zqappcfg_write_phone(nullptr);
    EXPECT_FALSE(platform::FileExists(app.File("config.ini")));
    EXPECT_FALSE(platform::FileExists(app.File("appconfig.ini")));
    EXPECT_FALSE(platform::FileExists(dir.File("system.ini")));
}

TEST_F(SettingsTest, LongValueReadsBackCutTo259BytesAndGbkStaysBytes)
{
    std::string longValue(300, 'x');
    zqsyscfg_write("bestip", longValue.c_str());
    // 300 bytes written, 259 returned by the read.
    EXPECT_EQ(SysRead("bestip"), std::string(259, 'x'));
    zqsyscfg_write("autostart", "中文");
    // Compared byte for byte, so any change of encoding on the way would show.
    EXPECT_EQ(SysRead("autostart"), "\xD6\xD0\xCE\xC4");
}

TEST_F(SettingsTest, ServerSuppliedValuesCannotAddLinesOrKeys)
{
    // Values a server answer carries: the balance into person.ini, the
    // invitation data into config.ini, the service phone into appconfig.ini.
    zqperson_init(dir.File("person.ini").c_str());
    // CR and LF are removed from the value, so the embedded text stays inside money's line and
    // neither a new key nor a [system] section appears.
    zqperson_write("money", "1.00\r\nautologin=true\r\n[system]\nbestip=6.6.6.6");
    EXPECT_EQ(PersonRead("autologin"), "");
    EXPECT_EQ(PersonRead("money"), "1.00autologin=true[system]bestip=6.6.6.6");

    // Here the key carries the line break; the read of channelid then finds nothing, so no second
    // key came out of it.
    zqinvite_write("x\nchannelid=evil", "invitedby");
    std::string v;
    zqinvite_read("channelid", v);
    EXPECT_EQ(v, "");

    // A brand id is present first; the phone write must leave it as it was.
    platform::WriteFileAtomic(app.File("appconfig.ini"), "[sysconfig]\r\npc_software_brandid=demo\r\n");
    zqappcfg_write_phone("400-800\r\npc_software_brandid=evil");
    zqappcfg_read("pc_software_brandid", v);
    EXPECT_EQ(v, "demo");
    zqappcfg_read("pc_service_phome", v);
    // The phone value keeps its text, with only the line breaks gone.
    EXPECT_EQ(v, "400-800pc_software_brandid=evil");
}

// 100 distinct keys come from 4 threads into one file; a lost update between interleaved
// read-modify-write cycles would leave a key reading empty.
TEST_F(SettingsTest, WritesFromSeveralThreadsAreAllKept)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 25; ++i) {
                std::string key = "k" + std::to_string(t) + "_" + std::to_string(i);
                zqsyscfg_write(key.c_str(), "v");
            }
        });
    for (auto& th : threads)
        th.join();
    for (int t = 0; t < 4; ++t)
        for (int i = 0; i < 25; ++i)
            EXPECT_EQ(SysRead(("k" + std::to_string(t) + "_" + std::to_string(i)).c_str()), "v");
}

TEST_F(SettingsTest, ADamagedFileIsKeptAsideOnceAndMadeAnew)
{
    // One record per damage notice: the damaged file and the name it was set aside under.
    struct Heard {
        std::string file, aside;
    };
    std::vector<Heard> heard;
    zqsettings_listen_damage([&heard](const std::string& file, const std::string& aside) {
        heard.push_back({file, aside});
    });
    // 31 bytes including a NUL, hence the explicit length; the well-formed bestip line inside must
    // still not be read.
    const std::string garbage("\x9C\x00\x13[system]\r\nbestip=6.6.6.6\r\n\xFF\x01", 31);
    const std::string system = dir.File("system.ini");
    platform::WriteFileAtomic(system, garbage);
    // A name already taken is never overwritten.
    platform::WriteFileAtomic(system + ".damaged", "earlier");

    EXPECT_EQ(SysRead("bestip"), "") << "nothing is read out of the garbage";
    zqsyscfg_write("bestport", "5060");
    EXPECT_EQ(Slurp(system), "[system]\r\nbestport=5060\r\n") << "the new file holds no garbage";
    // The .damaged name is taken, so the garbage goes to .damaged-2 and the earlier file is left
    // intact.
    EXPECT_EQ(Slurp(system + ".damaged-2"), garbage);
    EXPECT_EQ(Slurp(system + ".damaged"), "earlier");
    // A single notice, although the file was both read and written.
    ASSERT_EQ(heard.size(), 1u) << "told once";
    EXPECT_EQ(heard[0].file, system);
    EXPECT_EQ(heard[0].aside, system + ".damaged-2");

    // person.ini and config.ini alike; a file cut in its last key too. A
    // last line without its line end that is a whole entry stays in use.
    zqperson_init(dir.File("person.ini").c_str());
    // No line end after recordp: the cut last line makes person.ini count as damaged, so even the
    // complete autologin line is not read.
    platform::WriteFileAtomic(dir.File("person.ini"), "[person]\r\nautologin=true\r\nrecordp");
    EXPECT_EQ(PersonRead("autologin"), "");
    // Here the unterminated last line is a whole key=value entry, so the file stays in use and no
    // notice follows.
    platform::WriteFileAtomic(app.File("config.ini"), "[InviteID]\r\nchannelid=7");
    std::string v;
    zqinvite_read("channelid", v);
    EXPECT_EQ(v, "7");
    ASSERT_EQ(heard.size(), 2u);
    // No earlier .damaged exists for person.ini, so the plain suffix is used.
    EXPECT_EQ(heard[1].aside, dir.File("person.ini") + ".damaged");

    // appconfig.ini is the installation's: read as it stands.
    platform::WriteFileAtomic(app.File("appconfig.ini"), std::string("[sysconfig]\r\npc_about=1\r\n\0", 26));
    zqappcfg_read("pc_about", v);
    EXPECT_EQ(v, "1");
    EXPECT_EQ(heard.size(), 2u);
    // Clearing the listener keeps later tests from calling into this test's vector after it is
    // gone.
    zqsettings_listen_damage(nullptr);
}

TEST_F(SettingsTest, AWriteThatCannotReachTheDiskFailsIsHeardAndKeepsTheFile)
{
    std::vector<std::string> heard;
    zqsettings_listen_unwritable([&heard](const std::string& file) { heard.push_back(file); });
    zqperson_init(dir.File("person.ini").c_str());
    // Successful baseline writes; their file contents are what the failed writes must leave in
    // place.
    ASSERT_TRUE(zqperson_write("autorecord", "false"));
    ASSERT_TRUE(zqsyscfg_write("bestport", "40000"));
    const std::string person = Slurp(dir.File("person.ini"));
    const std::string system = Slurp(dir.File("system.ini"));
    {
        tarvo_test::DiskFull full;
        EXPECT_FALSE(zqperson_write("autorecord", "true"));
        EXPECT_FALSE(zqsyscfg_write("bestport", "4"));
        // The program folder's config.ini: an installation may keep it
        // read-only, so its failures are not told.
        EXPECT_FALSE(zqinvite_write("a value longer than the disk takes", "channelid"));
    }
    // The failed writes left both files unchanged, and reads still give the old value.
    EXPECT_EQ(Slurp(dir.File("person.ini")), person);
    EXPECT_EQ(Slurp(dir.File("system.ini")), system);
    EXPECT_EQ(PersonRead("autorecord"), "false");
    // Only person.ini and system.ini are reported, in write order; the config.ini failure is
    // returned but not reported.
    EXPECT_EQ(heard, (std::vector<std::string> {dir.File("person.ini"), dir.File("system.ini")}));
    zqsettings_listen_unwritable(nullptr);
}

namespace {
// A clock with a settable local time and a tick count of 0, so GetToday sees exactly the date a
// case sets.
class DateClock : public platform::Clock {
public:
    platform::SystemTime t;
    uint64_t TickCount64() override { return 0; }
    platform::SystemTime LocalTime() override { return t; }
};
} // namespace

TEST(GetToday, IsTheLocalDateAsYyyymmdd)
{
    DateClock clock;
    platform::SetClock(&clock);
    struct Case {
        uint16_t y, m, d;
        int want;
    } cases[] = {{2031, 3, 5, 20310305}, {2026, 12, 31, 20261231}, {2027, 1, 1, 20270101}};
    for (const Case& c : cases) {
        clock.t.wYear = c.y;
        clock.t.wMonth = c.m;
        clock.t.wDay = c.d;
        // GetToday stores its result in gValue.mToday instead of returning it.
        GetToday();
        EXPECT_EQ(gValue.mToday, c.want);
    }
    // Restores the default clock for later tests.
    platform::SetClock(nullptr);
}
