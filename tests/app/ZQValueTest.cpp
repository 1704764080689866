#include "app/ZQValue.h"
#include "platform/Paths.h"
#include "tests/TempDir.h"
#include "tests/app/AppTestEnv.h"

#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

class ValueTest : public ::testing::Test {
protected:
    void UseProgramFolder(const std::string& fixture)
    {
        env.Set("TARVO_APP_DIR", tarvo_test::FixtureDir(fixture));
        env.Set("TARVO_DOCUMENTS", docs.Path());
    }
    tarvo_test::TempDir docs;
    tarvo_test::ScopedEnv env;
};

} // namespace

TEST_F(ValueTest, ResetReadsBrandDataFoldersAndInvitation)
{
    UseProgramFolder("demo");
    gValue.Reset(TVersionBlock {"9.9.9", "Block Company", "Block Name"});
    EXPECT_EQ(gValue.mBrandId, "demo");
    EXPECT_EQ(gValue.mVersion, "2.1.0.7");
    EXPECT_EQ(gValue.mSoftwareName, "Tarvo Demo");
    EXPECT_EQ(gValue.mMiniSoftwareName, "Tarvo");
    EXPECT_EQ(gValue.mCompanyName, "Demo Company");
    EXPECT_EQ(gValue.mDataFolder, "My demo/demo/");
    EXPECT_EQ(gValue.mTempFolder, "My demo/demo/temp/");
    EXPECT_EQ(gValue.mRecordFolder, "My demo/demo/record/");
    EXPECT_EQ(gValue.mTempHtml, docs.Path() + "/My demo/demo/log/temp.html");
    EXPECT_TRUE(platform::FolderExists(docs.Path() + "/My demo/demo/log")) << "made on the way";
    EXPECT_EQ(gValue.mAppFolder, tarvo_test::FixtureDir("demo"));
    EXPECT_EQ(gValue.mServiceQQ, "10001");
    EXPECT_EQ(gValue.mQQServiceLink, "tencent://message/?uin=10001&site=&menu=yes");
    EXPECT_EQ(gValue.mServicePhone, "4000000000");
    EXPECT_EQ(gValue.mOfficialWeb, "http://127.0.0.1:8080");
    EXPECT_EQ(gValue.mAgwHttp, "http://127.0.0.1:8080/api/");
    EXPECT_EQ(gValue.mAgwHttps, "https://127.0.0.1:8443/api/");
    EXPECT_EQ(gValue.pc_register, "1");
    EXPECT_EQ(gValue.pc_register_other, "0");
    EXPECT_EQ(gValue.pc_vip, "0");
    EXPECT_EQ(gValue.pc_recharge, "1");
    EXPECT_EQ(gValue.pc_discount, "") << "a switch missing from the file is off";
    EXPECT_EQ(gValue.mInvitedFlag, "1");
    EXPECT_EQ(gValue.mInvitedWay, "web");
    EXPECT_EQ(gValue.mChannelId, "c42");
    EXPECT_EQ(gValue.mInvitedBy, "friend");
    EXPECT_FALSE(gValue.mUserAgent.empty());
    EXPECT_LT(gValue.mUserAgent.size(), 260u);
    EXPECT_GT(gValue.mToday, 20200101);
}

TEST_F(ValueTest, MissingVersionKeyLeavesVersionEmptyWhateverTheVersionTexts)
{
    UseProgramFolder("noversion");
    gValue.Reset(TVersionBlock {"9.9.9", "Block Company", "Block Name"});
    EXPECT_EQ(gValue.mVersion, "");
    EXPECT_EQ(gValue.mCompanyName, "Other Company");
    EXPECT_EQ(gValue.mSoftwareName, "Other");
    EXPECT_EQ(gValue.mMiniSoftwareName, "");
    EXPECT_EQ(gValue.mDataFolder, "My other/other/");
    EXPECT_EQ(gValue.mInvitedFlag, "") << "no config.ini";
}

TEST_F(ValueTest, ResetPutsEverySessionValueBackToItsDefault)
{
    UseProgramFolder("demo");
    // What a previous session leaves behind.
    gValue.mUid.Set("10001");
    gValue.mPassword = "secret";
    gValue.mAccountType = "mobile";
    gValue.mLoginState = "loginOK";
    gValue.mSign.Set(TSignToken {"tk", 3, 7});
    gValue.mBalance.Set("12.50");
    gValue.mBest.Set(TBestServer {"127.0.0.2", 5060});
    TPushMsg msg;
    msg.content = "hello";
    msg.kind = 3;
    gValue.mPushMsg.Set(msg);
    gValue.mSysNotice.Set(msg);
    gValue.mSipServers.Set({{"127.0.0.3"}, {5060}});
    gValue.mAdverts.Update([](TAdvertLists& lists) {
        lists[2].items.push_back(TAdvert {"000001", 1, "img", "in", "url"});
        lists[2].index = 0;
    });
    gValue.mErrLogUpFlag = 1;
    gValue.mSipVersion = "1.0";
    gValue.mWebLogin = 1;

    gValue.Reset();
    EXPECT_EQ(gValue.mUid.Get(), "");
    EXPECT_EQ(gValue.mPassword, "");
    EXPECT_EQ(gValue.mAccountType, "uid");
    EXPECT_EQ(gValue.mLoginState, "normal");
    EXPECT_EQ(gValue.mOfferUserType, "new");
    TSignToken sign = gValue.mSign.Get();
    EXPECT_EQ(sign.mToken, "");
    EXPECT_EQ(sign.mSignType, 1);
    EXPECT_EQ(sign.mKeyNo, 1);
    EXPECT_EQ(gValue.mBalance.Get(), "0.00");
    EXPECT_EQ(gValue.mContactNum, "0");
    EXPECT_EQ(gValue.mShowNumStatus.Get(), "false");
    EXPECT_EQ(gValue.mShowNumFee.Get(), "0.00");
    EXPECT_EQ(gValue.mErrLogUpFlag, -1);
    EXPECT_EQ(gValue.mBest.Get().mBestIp, "");
    EXPECT_EQ(gValue.mBest.Get().mBestPort, 0);
    EXPECT_EQ(gValue.mPushMsg.Get().content, "");
    EXPECT_EQ(gValue.mPushMsg.Get().kind, -1);
    EXPECT_EQ(gValue.mPushMsg.Get().width, 300);
    EXPECT_EQ(gValue.mSysNotice.Get().showSeconds, 20);
    EXPECT_TRUE(gValue.mSipServers.Get().mSipIp.empty());
    EXPECT_TRUE(gValue.mSipServers.Get().mSipPort.empty());
    for (const TAdvertList& list : gValue.mAdverts.Get()) {
        EXPECT_TRUE(list.items.empty());
        EXPECT_EQ(list.index, -1);
    }
    EXPECT_EQ(gValue.mSipVersion, "");
    EXPECT_EQ(gValue.mWebLogin, 0);
}

// Run under ThreadSanitizer: the push receive thread, the detection thread and
// request workers write while the UI thread reads copies.
TEST(ValueThreads, GuardedMembersTakeWritesFromManyThreads)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 500; ++i) {
                TPushMsg m;
                m.content = std::string(50, static_cast<char>('a' + t));
                m.pushId = std::to_string(i);
                gValue.mPushMsg.Set(m);
                gValue.mBest.Set(TBestServer {"127.0.0." + std::to_string(t + 1), 5060 + t});
                gValue.mSign.Update([&](TSignToken& s) { s.mKeyNo = t; });
                gValue.mBalance.Set(std::to_string(i));
            }
        });
    for (int i = 0; i < 2000; ++i) {
        TPushMsg m = gValue.mPushMsg.Get();
        ASSERT_TRUE(m.content.empty() || m.content == std::string(50, m.content[0]));
        TBestServer b = gValue.mBest.Get();
        if (!b.mBestIp.empty()) {
            ASSERT_EQ(b.mBestPort, 5060 + (b.mBestIp.back() - '1')) << "ip and port belong together";
        }
        (void)gValue.mSign.Get();
    }
    for (auto& th : threads)
        th.join();
}
