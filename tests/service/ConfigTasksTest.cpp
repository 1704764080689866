// The configuration and notice tasks against a scripted server: which
// elements of each answer are kept, the notice cut, appended advertisements.
#include "service/ConfigTasks.h"

#include "app/ZQValue.h"
#include "app/zqsettings.h"
#include "service/TaskRun.h"
#include "service/TaskTable.h"
#include "tests/service/LoopbackServer.h"
#include "tests/service/ServiceTestEnv.h"

#include <gtest/gtest.h>

#include <cstdlib>

using servicetest::LoopbackServer;
using servicetest::Reply;

namespace {

// Each Run replaces m_server with a new one-reply server, so LastTarget and the stored values
// always refer to the latest task run.
class ConfigTasksTest : public servicetest::ServiceTest {
protected:
    // The single reply repeats for every connection, so a task that connects more than once still
    // gets the same answer; the return value is the task's result code.
    int Run(TaskOperation op, const std::string& answer)
    {
        // The new server binds its own port before the assignment destroys the previous one, whose
        // destructor stops and joins its thread.
        m_server = std::make_unique<LoopbackServer>(std::vector<Reply> {Reply::Json(answer)});
        PointAt(m_server->Base());
        TaskRun run(nullptr, "t", {});
        return op(run);
    }
    std::string LastTarget()
    {
        auto r = m_server->Requests();
        // Keeps the request line without its protocol, e.g. "GET
        // /tarvo/config/app?auth_type=key&data=flag%3D0&..."; with no request at all it gives "".
        return r.empty() ? "" : r.back().substr(0, r.back().find(" HTTP/1.0"));
    }
    std::unique_ptr<LoopbackServer> m_server;
};

TEST_F(ConfigTasksTest, StaticConfKeepsLeadingElementsOfTheExpectedType)
{
    // One address and one port beforehand, so the two-element lists checked below can only have
    // come from the answer.
    gValue.mSipServers.Set({{"9.9.9.9"}, {1}});
    ASSERT_EQ(Run(TaskGetStaticConf, R"({"result":0,"defaultconfig":{"bootini":{
        "push_connect_url":{"ip":["10.0.0.1","10.0.0.2",3,"10.0.0.3"],"port":[8098,"x",9000]},
        "driect_call":{"sip_addr":["127.0.0.1","localhost",5,"127.0.0.2"],"sip_port":[5060,"5062",5061]},
        "Info_url":{"url":"http://i/x","width":400,"highth":300,"on-off":"ON","showtime":10},
        "service_phone":"400-800-1234"}}})"),
              0);
    EXPECT_EQ(gValue.mPushServer.Get().mPushServerIp, "10.0.0.2");
    EXPECT_EQ(gValue.mPushServer.Get().mPushServerPort, 8098);
    EXPECT_EQ(gValue.mSipServers.Get().mSipIp, (std::vector<std::string> {"127.0.0.1", "127.0.0.1"}));
    EXPECT_EQ(gValue.mSipServers.Get().mSipPort, (std::vector<int> {5060}));
    EXPECT_EQ(gValue.mInfoUrl, "http://i/x");
    EXPECT_EQ(gValue.mInfoWidth, 400);
    EXPECT_EQ(gValue.mInfoHeight, 300);
    EXPECT_EQ(gValue.mInfoOn, 0) << "only \"on\" switches the pop-up on";
    EXPECT_EQ(gValue.mInfoShowTime, 10);
    // Dashes are dropped from the number: "400-800-1234" is stored as "4008001234".
    EXPECT_EQ(gValue.mServicePhoneNew, "4008001234");
    // rfind with position 0 is a starts-with check; %3D is the form encoding of '=', so the data
    // carries flag=0.
    EXPECT_EQ(LastTarget().rfind("GET /tarvo/config/app?auth_type=key&data=flag%3D0&", 0), 0u) << LastTarget();

    // A refusal leaves the servers as they were.
    EXPECT_EQ(Run(TaskGetStaticConf, R"({"result":7,"defaultconfig":{"bootini":{"driect_call":{"sip_addr":[]}}}})"), 7);
    // The refused answer carries an empty sip_addr, yet both addresses stay, so a nonzero result
    // stores nothing.
    EXPECT_EQ(gValue.mSipServers.Get().mSipIp.size(), 2u);
    // A body that is not JSON gives 101, and the servers are still untouched.
    EXPECT_EQ(Run(TaskGetStaticConf, "<html>"), 101);
    EXPECT_EQ(gValue.mSipServers.Get().mSipIp.size(), 2u);
}

// Calls CutNoticeContent directly, with no server: the kept text lies between the content key and
// redirect_type, and "\n" comes back as "\r\n".
TEST(NoticeCut, CutsBetweenContentAndRedirectType)
{
    struct Case {
        const char* text;
        bool found;
        const char* content;
    } cases[] = {
        {R"({"title": "t", "content": "one\ntwo", "redirect_type": "out"})", true, "one\r\ntwo"},
        {R"({"content": "", "redirect_type": "out"})", true, ""},
        // Too short for the cut: nothing, not a read before the text.
        {R"({"content":"redirect_type"})", true, ""},
        {R"("content:redirect_type")", true, ""},
        {R"({"redirect_type": "out", "content": "late"})", true, ""},
        {R"({"content": "no target"})", false, ""},
        {"", false, ""},
    };
    for (const Case& c : cases) {
        // Starting found at the opposite of the expected value shows that the function sets it
        // both to true and to false.
        bool found = !c.found;
        EXPECT_EQ(CutNoticeContent(c.text, found), c.content) << c.text;
        EXPECT_EQ(found, c.found) << c.text;
    }
}

TEST_F(ConfigTasksTest, NoticeTakesItsContentFromTheRawTextAndKeepsItWithoutATarget)
{
    // The service's layout: a blank after every colon and comma; GBK through \u escapes.
    const std::string answer = R"({"result": 0, "syslist": [{"title": "\u7cfb\u7edf\u516c\u544a", )"
                               R"("content": "\u6b22\u8fce\nEnjoy", "redirect_type": "out", )"
                               R"("redirect_target": "http://n/1", "redirect_btn_text": "\u67e5\u770b"}]})";
    ASSERT_EQ(Run(TaskGetSysNotice, answer), 0);
    EXPECT_EQ(gValue.mSysNotice.Get().kind, 0);
    EXPECT_EQ(gValue.mSysNotice.Get().title, "系统公告");
    EXPECT_EQ(gValue.mSysNotice.Get().content, "欢迎\r\nEnjoy");
    EXPECT_EQ(gValue.mSysNotice.Get().targetType, "out");
    EXPECT_EQ(gValue.mSysNotice.Get().target, "http://n/1");
    EXPECT_EQ(gValue.mSysNotice.Get().buttonText, "查看");
    // The notice request authenticates with uid, unlike the static configuration, which uses key.
    EXPECT_NE(LastTarget().find("auth_type=uid&data=flag%3D0&"), std::string::npos);

    // Without "redirect_type" the previous content stays.
    ASSERT_EQ(Run(TaskGetSysNotice, R"({"result":0,"syslist":[{"title":"T2","content":"new"}]})"), 0);
    EXPECT_EQ(gValue.mSysNotice.Get().title, "T2");
    EXPECT_EQ(gValue.mSysNotice.Get().content, "欢迎\r\nEnjoy");
}

// The kept content is the session's: after a sign-out, the next account's
// notice without a target shows its own content, never the last account's.
TEST_F(ConfigTasksTest, TheKeptNoticeContentEndsWithTheSession)
{
    ASSERT_EQ(Run(TaskGetSysNotice, R"({"result": 0, "syslist": [{"title": "T1", "content": "for 1001", )"
                                    R"("redirect_type": "out", "redirect_target": "http://n/1"}]})"),
              0);
    ASSERT_EQ(gValue.mSysNotice.Get().content, "for 1001");
    // Ending the session drops the kept content, so the next account's notice without
    // redirect_type leaves it empty.
    gValue.EndSession();
    gValue.mUid.Set("2002");
    ASSERT_EQ(Run(TaskGetSysNotice, R"({"result":0,"syslist":[{"title":"T2","content":"for 2002"}]})"), 0);
    EXPECT_EQ(gValue.mSysNotice.Get().title, "T2");
    EXPECT_EQ(gValue.mSysNotice.Get().content, "") << "as on a fresh start";
}

TEST_F(ConfigTasksTest, AdvertsAreAppendedAndInProgramLinksDecoded)
{
    // The lists start empty so that the counts below come only from the two runs.
    gValue.mAdverts.Set(TAdvertLists {});
    const std::string answer = R"({"result":0,"data":{
        "000101":[{"adpid":"000101","sortid":2,"img":"http://i/1.png","adtype":"in","url":"page%3D3010","name":"n"},
                  {"adpid":"000101","img":"http://i/2.png","adtype":"out","url":"http://a/b%3Dc"},
                  5, {"adpid":"never"}],
        "300901":[{"adpid":"300901","sortid":1}]}})";
    ASSERT_EQ(Run(TaskGetAdvertConf, answer), 0);
    // Each run appends: the two usable entries of "000101" give four items after two runs, and
    // index becomes 4. The bare 5 and the entry with adpid "never" add nothing.
    ASSERT_EQ(Run(TaskGetAdvertConf, answer), 0);
    const TAdvertLists adverts = gValue.mAdverts.Get();
    const TAdvertList& first = adverts[0];
    ASSERT_EQ(first.items.size(), 4u);
    EXPECT_EQ(first.index, 4);
    EXPECT_EQ(first.items[0].url, "page=3010");
    EXPECT_EQ(first.items[0].sortid, 2);
    EXPECT_EQ(first.items[0].img, "http://i/1.png");
    EXPECT_EQ(first.items[1].url, "http://a/b%3Dc");
    // An entry without sortid gets 0.
    EXPECT_EQ(first.items[1].sortid, 0);
    // "300901" has one entry per run, so list 4 holds two; list 1 got nothing and keeps index -1.
    EXPECT_EQ(adverts[4].items.size(), 2u);
    EXPECT_TRUE(adverts[1].items.empty());
    EXPECT_EQ(adverts[1].index, -1);
}

TEST_F(ConfigTasksTest, SettingsFilesGetWhatTheAnswersCarry)
{
    setenv("TARVO_APP_DIR", m_dir.Path().c_str(), 1);
    zqsyscfg_init(m_dir.File("system.ini").c_str());

    ASSERT_EQ(Run(TaskConfigMoreUI, R"({"result":0,"userstat":3})"), 0);
    EXPECT_EQ(gValue.mUserStatus, 3);
    std::string text;
    zqsyscfg_read("userstatus", text);
    EXPECT_EQ(text, "3");

    gValue.mInvitedWay = "keep";
    // invitedway arrives as a number, not a string, so mInvitedWay keeps "keep" and the invite
    // file gets "" for it.
    ASSERT_EQ(Run(TaskGetCPC, R"({"result":0,"invitedflag":"1","invitedway":7,"channelid":"c9","invitedby":"u5"})"), 0);
    EXPECT_EQ(gValue.mInvitedFlag, "1");
    EXPECT_EQ(gValue.mInvitedWay, "keep");
    EXPECT_EQ(gValue.mChannelId, "c9");
    zqinvite_read("invitedby", text);
    EXPECT_EQ(text, "u5");
    zqinvite_read("invitedway", text);
    EXPECT_EQ(text, "");
    EXPECT_NE(LastTarget().find("auth_type=key&"), std::string::npos);

    ASSERT_EQ(Run(TaskCheckUpdate, R"({"result":0,"update_addr":"http://u/s.bin","mandatory":"1","new_version":"2.0"})"), 0);
    EXPECT_EQ(gValue.mUpdateAddr, "http://u/s.bin");
    EXPECT_EQ(gValue.mUpdateMandatory, "1");
    EXPECT_EQ(gValue.mNewVersion, "2.0");
    // %5F is '_' and %26 is '&': the data is package_name=&netmode= with both values empty.
    EXPECT_NE(LastTarget().find("data=package%5Fname%3D%26netmode%3D&"), std::string::npos) << LastTarget();

    ASSERT_EQ(Run(TaskSendInstallInfo, R"({"result":0})"), 0);
    // The install report starts its data with ptype=pc and then device_id.
    EXPECT_NE(LastTarget().find("data=ptype%3Dpc%26device%5Fid%3D"), std::string::npos) << LastTarget();
    unsetenv("TARVO_APP_DIR");
    zqsyscfg_init("");
}

} // namespace
