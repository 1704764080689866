// A pushed message is taken only for the account signed in now, in the
// session that logged its connection in.
#include "service/PushPacket.h"
#include "service/SocketOps.h"
#include "service/TaskSession.h"

#include "app/ZQValue.h"

#include <gtest/gtest.h>

#include <string>

TEST(PushMessage, OnlyTheSignedInAccountsSessionTakesIt)
{
    // The first session's id stands for one that has ended once a newer session begins.
    BeginTaskSession();
    const uint64_t ended = CurrentTaskSession();
    BeginTaskSession(); // the one signed in now
    const uint64_t now = CurrentTaskSession();
    gValue.mUid.Set("2002");
    struct Case {
        const char* what;
        PushLogin login;
        bool taken;
    } cases[] = {
        {"the account and the session signed in", {"2002", now}, true},
        {"another account, in this session", {"1001", now}, false},
        {"this account, logged in by a session that has ended", {"2002", ended}, false},
        {"the signed-out account's login", {"1001", ended}, false},
        {"a connection not logged in", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared before each case, so a message taken in an earlier case cannot satisfy a later
        // expectation.
        gValue.mPushMsg.Set({});
        std::string packet = BuildPushPacket(kPushTypeLogin, R"({"title":"T","content":"C","push_id":"7"})");
        // Sets the origin byte at index 2 of the built packet to kPushOriginPushed.
        packet[2] = static_cast<char>(kPushOriginPushed);
        OnPushPacket(c.login, static_cast<int>(packet.size()), reinterpret_cast<const unsigned char*>(packet.data()));
        EXPECT_EQ(gValue.mPushMsg.Get().title, c.taken ? "T" : "");
        EXPECT_EQ(gValue.mPushMsg.Get().pushId, c.taken ? "7" : "");
    }
    // Signed out: nobody's.
    EndTaskSession();
    gValue.mPushMsg.Set({});
    std::string packet = BuildPushPacket(kPushTypeLogin, R"({"title":"T"})");
    packet[2] = static_cast<char>(kPushOriginPushed);
    OnPushPacket({"2002", now}, static_cast<int>(packet.size()), reinterpret_cast<const unsigned char*>(packet.data()));
    EXPECT_EQ(gValue.mPushMsg.Get().title, "");
}
