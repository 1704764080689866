// The skin loader: the shipped skin fills every record and every picture it
// names decodes; small files show the reader's order rules, the attribute
// conversions and what happens with missing or broken files.

#include "ui/framework/zqskin.h"

#include "platform/Paths.h"
#include "platform/Text.h"
#include "platform/ui/Image.h"
#include "tests/TempDir.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

namespace {

const std::string kSkinDir = TARVO_SOURCE_ROOT "/res/skin";

class SkinTest : public ::testing::Test {
protected:
    void SetUp() override { setenv("TARVO_SHARED_DIR", kSkinDir.c_str(), 1); }
    void TearDown() override { zqskin_load_file("/nonexistent"); }

    // Writes a skin file (UTF-8 text given as u8 literal bytes) and loads it.
    void LoadXml(const std::string& xml)
    {
        ASSERT_TRUE(platform::WriteFileAtomic(m_dir.File(kSkinFileName), xml));
        zqskin_load(m_dir.Path());
    }
    tarvo_test::TempDir m_dir;
};

bool IsDefault(const TSkinElement& e)
{
    return !e.bgImage && !e.bgImage2 && e.bgImagePath.empty() && e.bgColor == -1 && e.underlinectrl == -1
        && e.X == 0 && e.Width == 0 && e.rect == RECT{} && e.DefText.empty() && e.FontSize == 0;
}

// The record an absent element gets: zeros, black, two failed pictures.
bool IsAbsent(const TSkinElement& e)
{
    return e.bgImage && !e.bgImage->Ok() && e.bgImage2 && !e.bgImage2->Ok() && e.bgColor == 0
        && e.underlinectrl == 0 && e.fgCorlor == 0 && e.X == 0 && e.Width == 0 && e.DefText.empty();
}

TEST_F(SkinTest, ShippedSkinFillsEveryRecordFromItsElement)
{
    zqskin_load(kSkinDir);
    // Walk the file independently: MainFrame > group > element.
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file((kSkinDir + "/" + kSkinFileName).c_str()));
    pugi::xml_node mf = doc.child("root").child("MainFrame");
    int filled = 0, spare = 0;
    for (int id = 0; id < kSkinCount; ++id) {
        SkinName n = SkinNameOf(id);
        const TSkinElement& e = gSkin[id];
        if (SkinIsSpare(id)) {
            EXPECT_STREQ(n.group, "account");
            EXPECT_TRUE(IsDefault(e)) << "spare " << n.name;
            ++spare;
            continue;
        }
        pugi::xml_node el = mf.child(n.group);
        if (*n.name)
            el = el.child(n.name);
        ASSERT_TRUE(el) << n.group << "/" << n.name << " missing from the shipped skin";
        EXPECT_FALSE(IsAbsent(e)) << n.group << "/" << n.name;
        EXPECT_EQ(e.X, el.attribute("X").as_int()) << n.group << "/" << n.name;
        EXPECT_EQ(e.Y, el.attribute("Y").as_int());
        EXPECT_EQ(e.Width, el.attribute("Width").as_int());
        EXPECT_EQ(e.Higth, el.attribute("Higth").as_int());
        EXPECT_EQ(e.rect, (RECT{e.X, e.Y, e.X + e.Width, e.Y + e.Higth}));
        EXPECT_EQ(e.DefText, platform::Utf8ToGbk(el.attribute("DefText").value()));
        EXPECT_EQ(SkinElement(n.group, n.name), &e);
        ++filled;
    }
    EXPECT_EQ(filled, 259);
    EXPECT_EQ(spare, 4);
    EXPECT_EQ(SkinElement("snphone", "nosuch"), nullptr);
    // Spot checks of the layout the pages rely on.
    EXPECT_EQ(gSkin[kSkin_uimain_windowsize].Width, 320);
    EXPECT_EQ(gSkin[kSkin_uimain_windowsize].Higth, 676);
    EXPECT_EQ(gSkin[kSkin_snphone_one].DefText, "1");
    EXPECT_EQ(gSkin[kSkin_snmain_calldir].DefText, "拨号");
    EXPECT_EQ(gSkin[kSkin_snphone_ccombobox].FontType, "微软雅黑");
}

TEST_F(SkinTest, EveryPictureTheShippedSkinNamesDecodes)
{
    zqskin_load(kSkinDir);
    std::string folder = kSkinDir + "/" + kSkinResFolder + "/";
    int pictures = 0;
    for (int id = 0; id < kSkinCount; ++id) {
        if (SkinIsSpare(id))
            continue;
        const TSkinElement& e = gSkin[id];
        for (auto [img, path] : {std::pair{&e.bgImage, &e.bgImagePath}, {&e.bgImage2, &e.bgImage2Path}}) {
            ASSERT_TRUE(*img) << "the loader always leaves a picture object";
            if (*path == folder)
                continue; // no picture named
            EXPECT_EQ(path->rfind(folder, 0), 0u) << *path;
            EXPECT_TRUE((*img)->Ok()) << *path;
            ++pictures;
        }
    }
    EXPECT_GT(pictures, 150);
}

// What the pages show from the shipped skin says what is so: a button's
// tooltip says what a click does, and the sign-on button has a picture of
// its own once today's sign-on is done.
TEST_F(SkinTest, ShippedSkinTellsWhatButtonsDoAndWhatHappened)
{
    zqskin_load(kSkinDir);
    const struct {
        const char* group;
        const char* name;
        const char* tip; // GBK, as narrow literals are
    } tips[] = {
        {"snhistory", "historydelete", "清空搜索"}, // empties the search box, not the history
        {"sncontact", "sncontactdelete", "清空搜索"}, // deletes no contact
    };
    for (const auto& t : tips) {
        const TSkinElement* e = SkinElement(t.group, t.name);
        ASSERT_NE(e, nullptr) << t.name;
        EXPECT_EQ(e->TipText, t.tip) << t.name;
    }
    const TSkinElement* signedPic = SkinElement("SignOnDlg", "SignOnDlgevent");
    const TSkinElement* unsignedPic = SkinElement("SignOnDlg", "SignOnDlgpic");
    ASSERT_TRUE(signedPic && unsignedPic);
    ASSERT_TRUE(signedPic->bgImage && signedPic->bgImage->Ok()) << "the signed picture";
    EXPECT_NE(signedPic->bgImagePath, unsignedPic->bgImagePath);
    EXPECT_EQ(signedPic->bgImage->Width(), unsignedPic->bgImage->Width());
    EXPECT_EQ(signedPic->bgImage->Height(), unsignedPic->bgImage->Height()) << "a strip of the same rows";
}

TEST_F(SkinTest, ButtonStripsHoldFourEqualRows)
{
    zqskin_load(kSkinDir);
    // Every button-like element: keys, tabs, title and call buttons, check boxes, switches.
    int buttons[] = {kSkin_uimain_uiclose, kSkin_uimain_uimini, kSkin_uimain_menu, kSkin_uimain_help,
                     kSkin_login_login, kSkin_login_cancellogin, kSkin_login_autologin, kSkin_login_qqlogin,
                     kSkin_snmain_calldir, kSkin_snmain_callback, kSkin_snmain_head, kSkin_snmain_SignOn,
                     kSkin_snphone_one, kSkin_snphone_zero, kSkin_snphone_numbersign, kSkin_snphone_call,
                     kSkin_snphone_hungup, kSkin_snphone_clear, kSkin_snphone_ccombobox, kSkin_snrecall_recallone,
                     kSkin_snrecall_recallccomboxedit, kSkin_syssetdlg_autostart, kSkin_SignOnDlg_SignOnDlgpic,
                     kSkin_sncontact_UICfgsncontactcallall, kSkin_account_listcheck};
    for (int id : buttons) {
        const TSkinElement& e = gSkin[id];
        SkinName n = SkinNameOf(id);
        for (const auto* img : {&e.bgImage, &e.bgImage2}) {
            // The sign-in button's second picture is the busy panel's background.
            if (!(*img)->Ok() || (id == kSkin_login_login && img == &e.bgImage2))
                continue;
            EXPECT_EQ((*img)->Height() % 4, 0) << n.group << "/" << n.name;
            EXPECT_LE((*img)->Height() / 4, e.Higth) << n.group << "/" << n.name << ": a row fits the control";
        }
    }
    // And no picture of the skin has a height that cannot be a strip when it is
    // four times the element's height or more.
    for (int id = 0; id < kSkinCount; ++id) {
        const auto& img = gSkin[id].bgImage;
        if (img && img->Ok() && img->Height() >= 4 * gSkin[id].Higth && gSkin[id].Higth > 0) {
            EXPECT_EQ(img->Height() % 4, 0) << SkinNameOf(id).group << "/" << SkinNameOf(id).name;
        }
    }
}

TEST_F(SkinTest, MissingUnreadableOrRootlessFilesLeaveTheDefaults)
{
    zqskin_load(kSkinDir);
    ASSERT_FALSE(IsDefault(gSkin[kSkin_snphone_one]));
    for (const char* xml : {"", "<root><MainFrame><login X='1'", "<other><MainFrame><login X='5'/></MainFrame></other>"}) {
        LoadXml(xml);
        for (int id = 0; id < kSkinCount; ++id)
            ASSERT_TRUE(IsDefault(gSkin[id])) << "\"" << xml << "\" record " << id;
    }
    zqskin_load(m_dir.Path() + "/no-such-folder");
    EXPECT_TRUE(IsDefault(gSkin[kSkin_login]));
}

TEST_F(SkinTest, AttributesConvertLikeAtoiAndStrtolAndSaturate)
{
    LoadXml(reinterpret_cast<const char*>(u8R"(<?xml version="1.0" encoding="utf-8"?>
<root><MainFrame><login>
  <account X="12px" Y="abc" Width=" -7" Higth="99999999999" l="+3" t="-" r="" b="2.9"
      bgColor="FFFFFF" fgCorlor="-1" fgCorlor2="0x1A2B3C" fgCorlor3="FFFFFFFFFF" fgCorlor4="  ff"
      fgCorlor5="zz" underline="1" FontSize="-14" FontWeight="700" FontType="宋体"
      DefText="请输入 &amp; 号码" TipText="提示"/>
  <password X="-99999999999" bgColor="-FFFFFFFFF" fgCorlor="0X10" fgCorlor2="0x" isCursor="2" bCheck="1"/>
</login></MainFrame></root>)"));
    const TSkinElement& a = gSkin[kSkin_login_account];
    EXPECT_EQ(a.X, 12);
    EXPECT_EQ(a.Y, 0);
    EXPECT_EQ(a.Width, -7);
    EXPECT_EQ(a.Higth, INT_MAX);
    EXPECT_EQ(a.l, 3);
    EXPECT_EQ(a.t, 0);
    EXPECT_EQ(a.r, 0);
    EXPECT_EQ(a.b, 2);
    EXPECT_EQ(a.rect, (RECT{12, 0, 5, INT_MAX})) << "the derived rectangle saturates too";
    EXPECT_EQ(a.bgColor, 0xFFFFFF);
    EXPECT_EQ(a.fgCorlor, -1);
    EXPECT_EQ(a.fgCorlor2, 0x1A2B3C);
    EXPECT_EQ(a.fgCorlor3, INT_MAX) << "beyond the 32-bit range the value saturates";
    EXPECT_EQ(a.fgCorlor4, 0xFF);
    EXPECT_EQ(a.fgCorlor5, 0);
    EXPECT_EQ(a.underline, 1);
    EXPECT_EQ(a.underlinectrl, 0) << "a missing colour is black, not none";
    EXPECT_EQ(a.FontSize, -14);
    EXPECT_EQ(a.FontWeight, 700);
    EXPECT_EQ(a.FontType, "宋体");
    EXPECT_EQ(a.DefText, "请输入 & 号码");
    EXPECT_EQ(a.TipText, "提示");

    const TSkinElement& p = gSkin[kSkin_login_password];
    EXPECT_EQ(p.X, INT_MIN);
    EXPECT_EQ(p.bgColor, INT_MIN);
    EXPECT_EQ(p.fgCorlor, 0x10);
    EXPECT_EQ(p.fgCorlor2, 0) << "\"0x\" without digits reads the 0";
    EXPECT_EQ(p.isCursor, 2);
    EXPECT_EQ(p.bCheck, 1);
    EXPECT_EQ(p.rect, (RECT{INT_MIN, 0, INT_MIN, 0})) << "the rectangle starts at the saturated X";
}

TEST_F(SkinTest, GbkDeclaredFilesKeepTheirBytes)
{
    std::string gbkText = "拨号"; // GBK literal
    LoadXml("<?xml version=\"1.0\" encoding=\"GB2312\"?>\n<root><MainFrame><login><account DefText=\"" + gbkText
            + "\" FontType=\"" + std::string("宋体") + "\"/></login></MainFrame></root>");
    EXPECT_EQ(gSkin[kSkin_login_account].DefText, gbkText);
    EXPECT_EQ(gSkin[kSkin_login_account].FontType, "宋体");
}

TEST_F(SkinTest, AbsentElementsGetZerosBlackAndFailedPictures)
{
    LoadXml(R"(<root><MainFrame><login><account X="4"/></login><uimain X="1"/></MainFrame></root>)");
    EXPECT_EQ(gSkin[kSkin_login_account].X, 4);
    EXPECT_TRUE(IsAbsent(gSkin[kSkin_login_password]));
    EXPECT_EQ(gSkin[kSkin_uimain].X, 1);
    EXPECT_TRUE(IsAbsent(gSkin[kSkin_uimain_uiclose]));
    EXPECT_TRUE(IsAbsent(gSkin[kSkin_SignOnDlg_SignOnDlgevent]));
    // Absent elements' pictures name the folder itself.
    EXPECT_EQ(gSkin[kSkin_login_password].bgImagePath, kSkinDir + "/res_tarvo/");
    EXPECT_TRUE(IsDefault(gSkin[kSkin_account_spare1]));
}

TEST_F(SkinTest, ChildrenInAnyOrderGroupsOnlyInTheirOrder)
{
    LoadXml(R"(<root><MainFrame>
      <login X="1"><sinalogin X="16"/><account X="2"/></login>
      <snmain X="30"><head X="31"/></snmain>
      <uimain X="20"><help X="26"/><uiclose X="21"/></uimain>
      <snphone X="40"><one X="41"/><head X="99"/></snphone>
    </MainFrame></root>)");
    // Reverse order inside a group is fine.
    EXPECT_EQ(gSkin[kSkin_login_account].X, 2);
    EXPECT_EQ(gSkin[kSkin_login_sinalogin].X, 16);
    // uimain comes after snmain in the file: it is found first, then snmain
    // (which should stand before it) is searched after it and is missing...
    EXPECT_EQ(gSkin[kSkin_uimain].X, 20);
    EXPECT_EQ(gSkin[kSkin_uimain_uiclose].X, 21);
    EXPECT_EQ(gSkin[kSkin_uimain_help].X, 26);
    EXPECT_TRUE(IsAbsent(gSkin[kSkin_snmain]));
    // ...and snmain's children are looked up in uimain, the group found last.
    EXPECT_TRUE(IsAbsent(gSkin[kSkin_snmain_head]));
    // The search goes on after uimain: snphone is found.
    EXPECT_EQ(gSkin[kSkin_snphone].X, 40);
    EXPECT_EQ(gSkin[kSkin_snphone_one].X, 41);
}

TEST_F(SkinTest, MissingGroupsLookInThePreviousGroupOrTheFirstChild)
{
    LoadXml(R"(<root><MainFrame>
      <first><account X="7"/><windowsize X="8"/></first>
      <login X="1"><account X="2"/></login>
      <snmain X="30"><editnumber X="33"/></snmain>
    </MainFrame></root>)");
    // The sign-in record comes from the first <login>, its elements from the first child.
    EXPECT_EQ(gSkin[kSkin_login].X, 1);
    EXPECT_EQ(gSkin[kSkin_login_account].X, 7);
    // uimain is missing: its children are looked up in MainFrame's first child.
    EXPECT_TRUE(IsAbsent(gSkin[kSkin_uimain]));
    EXPECT_EQ(gSkin[kSkin_uimain_windowsize].X, 8);
    // snphone is missing: its children are looked up in snmain, found before it.
    EXPECT_EQ(gSkin[kSkin_snmain].X, 30);
    EXPECT_EQ(gSkin[kSkin_snphone_editnumber].X, 33);
}

TEST_F(SkinTest, PicturesAreSharedAndOverlongPathsAreNotLoaded)
{
    std::string longName(300, 'a');
    LoadXml(R"(<root><MainFrame><login bgImage="snphone_one.png">
      <account bgImage="snphone_one.png" bgImage2="nosuch.png"/>
      <password bgImage=")" + longName + R"(.png"/>
    </login></MainFrame></root>)");
    const TSkinElement& group = gSkin[kSkin_login];
    const TSkinElement& account = gSkin[kSkin_login_account];
    ASSERT_TRUE(group.bgImage->Ok());
    EXPECT_EQ(group.bgImage, account.bgImage) << "one decoded picture per file";
    EXPECT_EQ(account.bgImagePath, kSkinDir + "/res_tarvo/snphone_one.png");
    EXPECT_FALSE(account.bgImage2->Ok());
    EXPECT_EQ(account.bgImage2Path, kSkinDir + "/res_tarvo/nosuch.png");
    // A copy shares the pictures; destroying it leaves the record's intact.
    {
        TSkinElement copy = account;
        EXPECT_EQ(copy.bgImage, account.bgImage);
    }
    EXPECT_TRUE(account.bgImage->Ok());
    const TSkinElement& pw = gSkin[kSkin_login_password];
    EXPECT_TRUE(pw.bgImagePath.empty()) << "a path longer than the field is not loaded";
    ASSERT_TRUE(pw.bgImage);
    EXPECT_FALSE(pw.bgImage->Ok());
}

TEST_F(SkinTest, WithoutThePictureFolderRecordsKeepTheirPathsAndEmptyPictures)
{
    const std::string missing = kSkinDir + "/no-such-folder";
    setenv("TARVO_SHARED_DIR", missing.c_str(), 1);
    LoadXml(R"(<root><MainFrame><login bgImage="snphone_one.png"><account bgImage2="../snphone_one.png"/>
    </login></MainFrame></root>)");
    const TSkinElement& group = gSkin[kSkin_login];
    const TSkinElement& account = gSkin[kSkin_login_account];
    ASSERT_TRUE(group.bgImage && account.bgImage2);
    EXPECT_FALSE(group.bgImage->Ok());
    EXPECT_FALSE(account.bgImage2->Ok());
    EXPECT_EQ(group.bgImagePath, missing + "/res_tarvo/snphone_one.png");
    EXPECT_EQ(account.bgImage2Path, missing + "/res_tarvo/../snphone_one.png");
}

} // namespace
