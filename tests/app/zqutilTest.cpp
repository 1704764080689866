#include "app/zqutil.h"
#include "app/zqutil_internal.h"

#include "../TempDir.h"
#include "app/zqlog.h"
#include "platform/Text.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <regex>
#include <string>

namespace {

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// u8 literals are UTF-8 whatever the narrow literal encoding is, and this turns them into GBK for
// comparison with GBK results.
std::string Gbk(const char8_t* utf8)
{
    return platform::Utf8ToGbk(reinterpret_cast<const char*>(utf8));
}

} // namespace

TEST(UrlCodecs, EncodeEscapeAndDecode)
{
    // UrlEncode turns a space into +, keeps only letters and digits, and escapes every other byte,
    // including - _ . ~, with upper-case hex.
    EXPECT_EQ(UrlEncode("a b/中-"), "a+b%2F%D6%D0%2D");
    // Each whitespace byte, tab, CR, LF, VT and FF alike, becomes a +.
    EXPECT_EQ(UrlEncode("x\ty\r\nz\v\f"), "x+y++z++");
    EXPECT_EQ(UrlEncode("Az09_.~\x80\xff"), "Az09%5F%2E%7E%80%FF");
    // UrlEscape differs: a space becomes %20, and / and . stay, while _ is still escaped.
    EXPECT_EQ(UrlEscape("a b/.中_"), "a%20b/.%D6%D0%5F");
    // Escapes become bytes read as UTF-8; '+' and broken escapes stay.
    EXPECT_EQ(UrlDecode("%E4%B8%AD+%zz%4"), "中+%zz%4");
    // Lower-case hex digits decode too; a lone % at the end stays as it is.
    EXPECT_EQ(UrlDecode("%e4%b8%ad%"), "中%");
    EXPECT_EQ(UrlDecode(""), "");
}

TEST(Conversions, NullGivesEmptyAndTextsRoundTrip)
{
    // The cast selects the pointer overload; null input gives empty text rather than failing.
    EXPECT_EQ(Utf8ToAnsi(static_cast<const char*>(nullptr)), "");
    EXPECT_EQ(AnsiToUtf8(static_cast<const char*>(nullptr)), "");
    EXPECT_EQ(Utf8ToAnsiThread(static_cast<const char*>(nullptr)), "");
    EXPECT_EQ(ToCString(nullptr), "");
    EXPECT_EQ(ToCString("abc"), "abc");
    EXPECT_EQ(AnsiToUtf8("中"), std::string("\xE4\xB8\xAD"));
    EXPECT_EQ(Utf8ToAnsi("\xE4\xB8\xAD"), "中");
    // The std::string overload, with the result compared as raw GBK bytes.
    EXPECT_EQ(Utf8ToAnsiThread(std::string("\xE4\xB8\xAD")), "\xD6\xD0");
}

TEST(DecodeUnicodeEscapes, Cases)
{
    const struct {
        std::string in;
        std::string out;
    } kCases[] = {
        {"\\u4e2d", "\xD6\xD0"},
        {"a\\u4E2Db\\u6587", "a中b文"},
        {"ab\\u4e", "abN"},                // fewer than four characters left: 0x4e is 'N'
        {"ab\\u", "ab"},                   // nothing after it
        {"\\u0000z", "z"},                 // code 0 becomes nothing
        {"\\uzzzz!", "!"},                 // no hex digit: the six characters go
        {"\\u4gzz", "\x04"},               // the leading hex digits count
        {"\\u005cu4e2d", "中"}, // a replacement that forms an escape
        {"\\\\u4e2d", "\\中"},
        {"no escapes \\n", "no escapes \\n"},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(DecodeUnicodeEscapes(c.in), c.out) << c.in;
    // The lone surrogate has no GBK form and becomes ?.
    EXPECT_EQ(DecodeUnicodeEscapes("\\ud800"), "?"); // a lone surrogate has no GBK form
}

TEST(Classifiers, AccountType)
{
    // An email needs text before @ and a dot neither first nor last; a leading 0 is skipped before
    // the mobile check, so 013... is mobile while 012... stays a number; the empty text is a
    // number, and any other non-digit gives unknown.
    const struct {
        std::string in;
        const char* type;
    } kCases[] = {
        {"a@b.c", "email"},
        {"@b.c", "unknown"},
        {"a@b.", "unknown"},
        {".a@b", "unknown"},
        {"13912345678", "mobile"},
        {"12912345678", "number"},
        {"11012345678", "number"},
        {"013912345678", "mobile"},
        {"012912345678", "number"},
        {"18888888888", "number"},
        {"", "number"},
        {"10001", "number"},
        {"139-1234-5678", "unknown"},
        {"\xb9\xfe", "unknown"},
        {"1391234567\x80", "unknown"},
        {"\xff@\xff.\xff", "email"},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(GetAccountType(c.in), c.type) << c.in;
}

TEST(Classifiers, SearchTypeUpperCasesAndCuts)
{
    // "\x81\x61" is one GBK character whose second byte is the ASCII 'a':
    // it is neither upper-cased nor split.
    const struct {
        // GetSearchType keeps only the leading run of one kind and upper-cases ASCII letters:
        // zhang3 gives ZHANG as kuaipin, 138abc gives 138 as number, while -abc is unknown, kept
        // whole and upper-cased.
        std::string in;
        const char* type;
        std::string out;
    } kCases[] = {
        {"zhang3", "kuaipin", "ZHANG"},
        {"138abc", "number", "138"},
        {"中文abc", "name", "中文"},
        {"\x81\x61中a", "name", "\x81\x61中"},
        {"ab\x81\x61", "kuaipin", "AB"},
        {"\x80", "name", "\x80"},
        {"\xff", "name", "\xff"},
        {"-abc", "unknown", "-ABC"},
        {"", "unknown", ""},
    };
    for (const auto& c : kCases) {
        std::string text = c.in;
        EXPECT_EQ(GetSearchType(text), c.type) << c.in;
        EXPECT_EQ(text, c.out) << c.in;
    }
    // The message is compared in its GBK form.
    EXPECT_EQ(OwnNumberMessage(), Gbk(u8"对不起，您不能拔打自己的手机号"));
}

TEST(InlineLink, OnlyDigitsNameAPageAction)
{
    const struct {
        const char* page;
        bool names;
        int action;
    } cases[] = {
        {"3005", true, 3005}, {"0", true, 0}, {"", false, 0}, {"abc", false, 0}, {"30x", false, 0},
        {"-1", false, 0}, {" 3005", false, 0}, {"1234567890", false, 0}, {"+3", false, 0},
    };
    for (const auto& c : cases) {
        // The -7 sentinel shows the action is written only when the page names one.
        int action = -7;
        // Only plain decimal digits count: a sign, a space or a letter fails, and so do ten digits
        // even though 1234567890 fits in an int.
        EXPECT_EQ(PageActionOf(c.page, &action), c.names) << c.page;
        EXPECT_EQ(action, c.names ? c.action : -7) << c.page;
    }
}

TEST(InlineLink, PageMustBeAString)
{
    tarvo_test::TempDir dir;
    zqlog_init((dir.Path() + "/").c_str());
    // The page must be a JSON string inside the param query value; a number, array, bare string,
    // broken JSON or a page outside param gives empty.
    EXPECT_EQ(ParseInlineLink("app://inline?param={\"page\":\"3005\"}"), "3005");
    EXPECT_EQ(ParseInlineLink("inline param={\"page\":3005}"), "");
    EXPECT_EQ(ParseInlineLink("inline?param=[\"page\"]"), "");
    EXPECT_EQ(ParseInlineLink("inline?param=\"page\""), "");
    EXPECT_EQ(ParseInlineLink("inline?param={broken"), "");
    EXPECT_EQ(ParseInlineLink("inline?page=3005"), "");
    // 100000 nested brackets must still end in a plain empty result.
    EXPECT_EQ(ParseInlineLink("inline?param=" + std::string(100000, '[')), "");
    EXPECT_EQ(ParseInlineLink("http://example.invalid/x?sessionkey=S3CR3T"), "");
    // Releases the logger before the log is read and before later tests start.
    zqlog_uninit();
    // A link that is not in-app is logged, without the values of its query.
    const std::string log = ReadAll(dir.File("log.log"));
    // The logged link keeps the query's key names and drops their values.
    EXPECT_NE(log.find("str_url=http://example.invalid/x?sessionkey\r\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("S3CR3T"), std::string::npos) << log;
}

TEST(Folders, DocumentsPathAndFolderCreation)
{
    tarvo_test::TempDir dir;
    setenv("TARVO_DOCUMENTS", dir.Path().c_str(), 1);
    // The folders up to the last part are created, but the file itself is not.
    EXPECT_EQ(GetDocumentsPath("My demo/demo/log/temp.html"), dir.Path() + "/My demo/demo/log/temp.html");
    EXPECT_TRUE(std::filesystem::is_directory(dir.File("My demo/demo/log")));
    EXPECT_FALSE(std::filesystem::exists(dir.File("My demo/demo/log/temp.html")));
    EXPECT_EQ(GetSpecialFolder(kCsidlPersonal), dir.Path());

    // A trailing / makes the last part a folder; without it, as in p/q, the last part is taken as
    // a file and only p is made.
    CreateFolderPath(dir.File("x/y/"));
    EXPECT_TRUE(std::filesystem::is_directory(dir.File("x/y")));
    CreateFolderPath(dir.File("p/q"));
    EXPECT_TRUE(std::filesystem::is_directory(dir.File("p")));
    EXPECT_FALSE(std::filesystem::exists(dir.File("p/q")));
    unsetenv("TARVO_DOCUMENTS");

    setenv("TARVO_APP_DIR", dir.Path().c_str(), 1);
    EXPECT_EQ(GetAppFolder(), dir.Path());
    std::string name, folder;
    SplitModulePath(name, folder);
    EXPECT_EQ(name, "app_test");
    // The folder comes from TARVO_APP_DIR and gets a trailing /.
    EXPECT_EQ(folder, dir.Path() + "/");
    unsetenv("TARVO_APP_DIR");
    // An unknown folder id gives empty text.
    EXPECT_EQ(GetSpecialFolder(12345), "");
}

TEST(Shell, StartupShortcutIsADesktopEntryInTheAutostartFolder)
{
    tarvo_test::TempDir dir;
    setenv("XDG_CONFIG_HOME", dir.Path().c_str(), 1);
    const std::string startup = GetSpecialFolder(kCsidlStartup);
    unsetenv("XDG_CONFIG_HOME");
    ASSERT_EQ(startup, dir.Path() + "/autostart");
    ASSERT_TRUE(std::filesystem::is_directory(startup));

    // The .lnk name becomes a .desktop file, and the Exec value is quoted: a quote and $ get two
    // backslashes, a backslash becomes four, % is doubled, and the newline becomes a space, so X=1
    // cannot start a key.
    CreateShortcut(startup + "/Tarvo.lnk", "/opt/tar vo/a\"b$c%d\\e\nX=1");
    EXPECT_FALSE(std::filesystem::exists(startup + "/Tarvo.lnk"));
    const std::string entry = ReadAll(startup + "/Tarvo.desktop");
    EXPECT_NE(entry.find("[Desktop Entry]\n"), std::string::npos);
    EXPECT_NE(entry.find("\nName=Tarvo\n"), std::string::npos);
    EXPECT_NE(entry.find("\nExec=\"/opt/tar vo/a\\\\\"b\\\\$c%%d\\\\\\\\e X=1\"\n"), std::string::npos) << entry;
    EXPECT_EQ(entry.find("\nX=1"), std::string::npos); // no line of its own
}

namespace {
std::string g_lastTitle;
std::string g_lastStart;
// The fakes record their arguments; the picker returns a folder only for owner 42, the owner the
// test passes.
std::string FakePicker(uintptr_t owner, const std::string& title, const std::string& start)
{
    g_lastTitle = title;
    g_lastStart = start;
    return owner == 42 ? "/chosen" : "";
}
std::string g_activated;
void FakeActivate(const std::string& caption)
{
    g_activated = caption;
}
} // namespace

TEST(Shell, WindowServicesGoThroughTheirHooks)
{
    // With no hooks set, browsing returns empty and activation does nothing.
    EXPECT_EQ(BrowseFolder(42), ""); // no window layer yet
    ActivateWindow("Tarvo");
    SetBrowseFolderHook(&FakePicker);
    SetActivateWindowHook(&FakeActivate);
    EXPECT_EQ(BrowseFolder(42, "/rec"), "/chosen");
    // The default title reaches the hook in GBK.
    EXPECT_EQ(g_lastTitle, Gbk(u8"请选择文件夹"));
    EXPECT_EQ(g_lastStart, "/rec");
    ActivateWindow("Tarvo");
    EXPECT_EQ(g_activated, "Tarvo");
    // Clearing the hooks gives later tests the state without a window layer again.
    SetBrowseFolderHook(nullptr);
    SetActivateWindowHook(nullptr);
}

TEST(Machine, MacAddressPicksTheFirstRealInterface)
{
    using zqutil_internal::InterfaceHw;
    using zqutil_internal::PickMacAddress;
    // An empty list gives the text UnKnown.
    EXPECT_EQ(PickMacAddress({}), "UnKnown");
    // Entries flagged true are passed over even with a full address, as are the all-zero and the
    // 2-byte address; the first remaining entry wins and prints as upper-case hex pairs joined by
    // -.
    EXPECT_EQ(PickMacAddress({{true, {0, 0, 0, 0, 0, 0}}, {false, {0, 0, 0, 0, 0, 0}}, {false, {1, 2}},
                              {true, {1, 1, 1, 1, 1, 1}}, {false, {0x0a, 0xbc, 0, 0xff, 0x10, 0x02}},
                              {false, {9, 9, 9, 9, 9, 9}}}),
              "0A-BC-00-FF-10-02");
    const std::string mac = GetMacAddress();
    // A machine may have no usable interface, so either form passes.
    EXPECT_TRUE(mac == "UnKnown" || std::regex_match(mac, std::regex("([0-9A-F]{2}-){5}[0-9A-F]{2}"))) << mac;
}

TEST(Machine, TimeTextsAndVersionTexts)
{
    int32_t before = GetTimeSeconds();
    // The time text is the decimal seconds count, bounded by two GetTimeSeconds reads taken around
    // it.
    long text = std::stol(GetTimeString());
    EXPECT_GE(text, before);
    EXPECT_LE(text, GetTimeSeconds());
    // An empty name gives the version text; an unknown name gives empty.
    EXPECT_EQ(GetFileVersion(""), "9.9.1");
    EXPECT_EQ(GetFileVersion("NoSuchValue"), "");
}

TEST(Net, UrlToIpOnLoopback)
{
    EXPECT_EQ(UrlToIp("http://127.0.0.1:8080/x"), "127.0.0.1");
    EXPECT_EQ(UrlToIp("127.0.0.2"), "127.0.0.2");
    EXPECT_EQ(UrlToIp("udp://user@127.0.0.3:5060"), "127.0.0.3");
    EXPECT_EQ(UrlToIp("http://localhost/"), "127.0.0.1");
    EXPECT_EQ(UrlToIp("http:///path"), "");
    EXPECT_EQ(UrlToIp(""), "");
}
