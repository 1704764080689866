/*
 * Exercises IniRead and IniWrite on real files in a temporary folder. Reads are checked for
 * case-insensitive names, trimming, quote removal, a length cap and defaults. Writes are checked
 * for creating, replacing in place, keeping foreign lines and line endings, stripping control
 * bytes, serializing concurrent writers and replacing the file whole. IniTextReadable is checked
 * as the test that tells settings text from other bytes.
 */
#include "platform/Ini.h"
#include "platform/Paths.h"
#include "tests/ReadOnlyFolder.h"
#include "tests/DiskFull.h"
#include "tests/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

using platform::IniRead;
using platform::IniWrite;

namespace {

// Seeds a file with exact bytes, line endings included, so each test starts from a known text.
void Write(const std::string& path, const std::string& text)
{
    ASSERT_TRUE(platform::WriteFileAtomic(path, text));
}

std::string Slurp(const std::string& path)
{
    std::string s;
    platform::ReadFile(path, s);
    return s;
}

} // namespace

TEST(Ini, ReadsWithWindowsRules)
{
    tarvo_test::TempDir dir;
    std::string f = dir.File("a.ini");
    // A decoy [Other] section comes first and name appears twice, so getting back 'tarvo' shows
    // the later name=second does not override the first, trimmed value.
    Write(f, "[Other]\r\nkey=wrong\r\n[SysConfig]\r\n  Name = tarvo  \r\nquoted=\"x y\"\r\nempty=\r\n"
             "name=second\r\n[sysconfig]\r\nlate=1\r\n");
    struct Case {
        const char* section;
        const char* key;
        const char* want;
    } cases[] = {
        {"sysconfig", "name", "tarvo"},  // case-insensitive, trimmed, first key wins
        {"SYSCONFIG", "NAME", "tarvo"},
        {"sysconfig", "quoted", "x y"},  // one pair of quotes removed
        {"sysconfig", "empty", ""},
        {"sysconfig", "missing", ""},
        {"nosection", "name", ""},
        {"other", "key", "wrong"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IniRead(f, c.section, c.key), c.want) << c.section << "/" << c.key;
    EXPECT_EQ(IniRead(dir.File("missing.ini"), "s", "k"), "");
    EXPECT_EQ(IniRead("", "s", "k"), "");
    EXPECT_EQ(IniRead(f, "s", "k", "dflt"), "dflt");
}

TEST(Ini, LfFilesReadAndValuesAreCutAt259Bytes)
{
    tarvo_test::TempDir dir;
    std::string f = dir.File("lf.ini");
    std::string longValue(300, 'v');
    Write(f, "[s]\nk=" + longValue + "\nother=1\n");
    // The fifth argument acts as a buffer size with one byte held back: 10 gives 9 bytes, and the
    // default gives 259, so 300 bytes are cut to 259.
    EXPECT_EQ(IniRead(f, "s", "k"), std::string(259, 'v'));
    EXPECT_EQ(IniRead(f, "s", "other"), "1");
    EXPECT_EQ(IniRead(f, "s", "k", "", 10), std::string(9, 'v'));
}

TEST(Ini, WriteCreatesReplacesAndKeepsOtherLines)
{
    tarvo_test::TempDir dir;
    std::string f = dir.File("w.ini");
    ASSERT_TRUE(IniWrite(f, "system", "update", "force"));
    EXPECT_EQ(Slurp(f), "[system]\r\nupdate=force\r\n");

    ASSERT_TRUE(IniWrite(f, "System", "bestip", "1.2.3.4"));
    ASSERT_TRUE(IniWrite(f, "system", "UPDATE", "none"));
    ASSERT_TRUE(IniWrite(f, "person", "autologin", "true"));
    // System and UPDATE matched the existing section and key regardless of case. The replaced line
    // takes the new key spelling in place, a new key follows its section's last entry, and a new
    // section goes at the end.
    EXPECT_EQ(Slurp(f), "[system]\r\nUPDATE=none\r\nbestip=1.2.3.4\r\n[person]\r\nautologin=true\r\n");

    // A file with LF endings, comments and blank lines keeps them.
    std::string g = dir.File("lf.ini");
    Write(g, "; comment\n[a]\nx=1\n\n[b]\ny=2\n");
    ASSERT_TRUE(IniWrite(g, "a", "z", "3"));
    // z=3 lands after x=1 but before the blank line, so the blank line still separates the
    // sections and the LF endings are kept.
    EXPECT_EQ(Slurp(g), "; comment\n[a]\nx=1\nz=3\n\n[b]\ny=2\n");
}

TEST(Ini, WrittenValueCannotInjectLines)
{
    tarvo_test::TempDir dir;
    std::string f = dir.File("inj.ini");
    ASSERT_TRUE(IniWrite(f, "person", "money", "1.00\r\n[system]\r\nupdate=force"));
    EXPECT_EQ(IniRead(f, "system", "update"), "");
    // The CR and LF bytes are dropped from the value, so the injected header stays inside money
    // and never becomes a section.
    EXPECT_EQ(IniRead(f, "person", "money"), "1.00[system]update=force");
}

TEST(Ini, WrittenControlBytesNeverMakeTheFileUnreadable)
{
    tarvo_test::TempDir dir;
    std::string f = dir.File("ctl.ini");
    ASSERT_TRUE(IniWrite(f, "person", "autoupload", "true"));
    // A balance as a server may send it, and every other control byte.
    std::string value = "12\b.50";
    // Every control byte from 1 to 31 except tab. With the backspace and DEL added, the expected
    // read keeps only the printable characters, the tab and '|'.
    for (int c = 1; c < 0x20; ++c)
        if (c != '\t')
            value += static_cast<char>(c);
    value += "\x7F\t|";
    ASSERT_TRUE(IniWrite(f, "person", "money", value));
    // Control bytes in section and key names are dropped too, so this writes key under person.
    ASSERT_TRUE(IniWrite(f, "pers\x01on", "ke\x1By", "v"));
    const std::string text = Slurp(f);
    EXPECT_TRUE(platform::IniTextReadable(text)) << text;
    EXPECT_EQ(IniRead(f, "person", "money"), "12.50\t|");
    EXPECT_EQ(IniRead(f, "person", "autoupload"), "true");
    EXPECT_EQ(IniRead(f, "person", "key"), "v");
}

TEST(Ini, TheMarksAroundAReadableFileAreSkipped)
{
    tarvo_test::TempDir dir;
    struct Case {
        const char* name;
        std::string text;
        std::string after; // the file once [system] update=none is written
    } cases[] = {
        {"UTF-8 mark", "\xEF\xBB\xBF[system]\r\ninstalltime=20261201\r\n[person]\r\nk=1\r\n",
         "\xEF\xBB\xBF[system]\r\ninstalltime=20261201\r\nupdate=none\r\n[person]\r\nk=1\r\n"},
        {"end-of-file byte", "[system]\r\ninstalltime=20261201\r\n[person]\r\nk=1\x1A",
         "[system]\r\ninstalltime=20261201\r\nupdate=none\r\n[person]\r\nk=1\r\n"},
        {"both, value on the last line", "\xEF\xBB\xBF[system]\ninstalltime=20261201\x1A",
         "\xEF\xBB\xBF[system]\ninstalltime=20261201\nupdate=none\n"},
    };
    // Each case pairs a file with its exact bytes after one write: a leading UTF-8 mark is kept,
    // and an end-of-file byte is dropped, with its line closed in the file's own ending.
    for (const Case& c : cases) {
        std::string f = dir.File("marks.ini");
        Write(f, c.text);
        ASSERT_TRUE(platform::IniTextReadable(c.text)) << c.name;
        EXPECT_EQ(IniRead(f, "system", "installtime"), "20261201") << c.name;
        ASSERT_TRUE(IniWrite(f, "system", "update", "none"));
        EXPECT_EQ(Slurp(f), c.after) << c.name;
        EXPECT_TRUE(platform::IniTextReadable(Slurp(f))) << c.name;
        EXPECT_EQ(IniRead(f, "system", "update"), "none") << c.name;
    }
}

TEST(Ini, ConcurrentWritersLoseNoUpdate)
{
    tarvo_test::TempDir dir;
    std::string f = dir.File("c.ini");
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&f, t] {
            for (int i = 0; i < 20; ++i)
                IniWrite(f, "s", "k" + std::to_string(t) + "_" + std::to_string(i), std::to_string(i));
        });
    for (auto& th : threads)
        th.join();
    for (int t = 0; t < 8; ++t)
        for (int i = 0; i < 20; ++i)
            EXPECT_EQ(IniRead(f, "s", "k" + std::to_string(t) + "_" + std::to_string(i)), std::to_string(i));
}

TEST(Ini, TellsWhatCannotBeReadAsASettingsFile)
{
    struct Case {
        const char* what;
        std::string bytes;
        bool readable;
    };
    const Case cases[] = {
        {"empty file", "", true},
        {"written by the program", "[system]\r\nbestip=127.0.0.1\r\nbestport=5060\r\n", true},
        {"LF lines, blank lines, comments", "; note\n# note\n\n[person]\n  autologin = true \n", true},
        {"last line without its end", "[person]\r\nmsgquit=true", true},
        {"UTF-8 mark and text", "\xEF\xBB\xBF[person]\nrecordpath=/home/\xE5\xBD\x95\xE9\x9F\xB3\n", true},
        {"GBK value and an empty one", "[person]\r\nrecordpath=\xC2\xBC\xD2\xF4\r\nmoney=\r\n", true},
        {"tab inside a value, end-of-file mark", "[s]\r\nk=a\tb\r\n\x1A", true},
        {"a NUL byte", std::string("[system]\r\nupdate=no\0ne\r\n", 24), false},
        {"UTF-16", std::string("\xFF\xFE[\0s\0]\0", 8), false},
        {"control characters", "[system]\r\nbest\x03ip=1\r\n", false},
        {"a line that is no entry", "[system]\r\nbestip=1\r\ngarbage\r\n", false},
        {"a header cut short", "[system]\r\nbestip=1\r\n[per", false},
        {"a key cut before its '='", "[system]\r\nbestip=1\r\ninstallt", false},
        {"text without any entry", "hello world", false},
    };
    // Readable means sections, entries, comments and blank lines with no NUL or control byte
    // except tab and a final end-of-file byte; an unended last line counts only once it holds its
    // '='.
    for (const Case& c : cases)
        EXPECT_EQ(platform::IniTextReadable(c.bytes), c.readable) << c.what;

    // Random bytes are never taken for settings.
    std::string noise;
    unsigned state = 12345;
    for (int i = 0; i < 4096; ++i) {
        // A fixed-seed linear congruential sequence; each byte is bits 16 to 23 of the state, so
        // the 4096 bytes are the same on every run.
        state = state * 1103515245u + 12345u;
        noise.push_back(static_cast<char>(state >> 16));
    }
    EXPECT_FALSE(platform::IniTextReadable(noise));
}

TEST(Ini, AWriteReplacesTheFileWholeOrLeavesItAsItWas)
{
    tarvo_test::TempDir dir;
    const std::string f = dir.File("w.ini");
    Write(f, "[s]\r\nold=1\r\n");
    ASSERT_TRUE(IniWrite(f, "s", "new", "2"));
    EXPECT_EQ(Slurp(f), "[s]\r\nold=1\r\nnew=2\r\n");

    // Nothing but the file itself stays in the folder.
    int entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.Path())) {
        (void)e;
        ++entries;
    }
    // Exactly one entry: the write leaves no temporary file beside the target.
    EXPECT_EQ(entries, 1);

    // A folder that cannot take the new file: the write fails and the old
    // file stands untouched.
    ASSERT_TRUE(tarvo_test::MakeFolderReadOnly(dir.Path()));
    {
        tarvo_test::WithoutOverride asAnyUser;
        EXPECT_FALSE(IniWrite(f, "s", "new", "3"));
    }
    tarvo_test::MakeFolderWritable(dir.Path());
    EXPECT_EQ(Slurp(f), "[s]\r\nold=1\r\nnew=2\r\n");

    // A disk that fills while the new file is written: the same, and no
    // part of the new file is left beside it.
    {
        tarvo_test::DiskFull full;
        EXPECT_FALSE(IniWrite(f, "s", "new", "a value too long for the disk"));
    }
    EXPECT_EQ(Slurp(f), "[s]\r\nold=1\r\nnew=2\r\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}
