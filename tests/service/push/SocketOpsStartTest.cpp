// tcp_start's checks of the server address and the port, and the calls that
// need a client answering sensibly without one.
#include "service/SocketOps.h"
#include "tests/TempDir.h"

#include "service/PushPacket.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

// Ports 1025 to 65535 pass. The server must be four dotted decimal parts, each at most 255, with
// nothing after them, a first part other than 0 and a last part other than 0 or 255. Host names
// are refused.
TEST(SocketOpsStart, ServerTextsAndPortsAreChecked)
{
    tarvo_test::TempDir dir;
    PushConfig config;
    config.logPath = dir.File("tcp.log");
    config.deviceId = "00-11-22-33-44-55";
    tcp_configure(config);
    struct Case {
        const char* server;
        int port;
        int result;
    } cases[] = {
        {"127.0.0.1", 1024, kTcpBadPort},   {"127.0.0.1", 1025, 0},          {"127.0.0.1", 65535, 0},
        {"127.0.0.1", 65536, kTcpBadPort},  {"127.0.0.1", 70000, kTcpBadPort}, {"127.0.0.1", -1, kTcpBadPort},
        {"10.1.2.255", 8098, kTcpBadServer}, {"0.1.2.3", 8098, kTcpBadServer}, {"10.1.2", 8098, kTcpBadServer},
        {"1.2.3.4.5", 8098, kTcpBadServer},  {"256.1.1.1", 8098, kTcpBadServer}, {"localhost", 8098, kTcpBadServer},
        {"1.2.3.0", 8098, kTcpBadServer},    {"1.2.3.", 8098, kTcpBadServer},  {"1.2.3.4x", 8098, kTcpBadServer},
        {"", 8098, kTcpBadServer},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tcp_start(c.server, "tarvo", c.port, "1.0.0"), c.result) << c.server << ":" << c.port;
        // A case returning 0 has a running client, so it is stopped before the next case.
        tcp_stop();
    }
    EXPECT_EQ(tcp_start(nullptr, "tarvo", 8098, "1.0.0"), kTcpBadServer);
    tcp_configure({});
}

TEST(SocketOpsStart, WithoutAConnectionNothingIsSent)
{
    // Before any tcp_start, each call answers -1 instead of waiting.
    EXPECT_EQ(tcp_is_connected(), 0);
    EXPECT_EQ(tcp_login("1001", "abc", 1), -1);
    EXPECT_EQ(tcp_logout(), -1);
    EXPECT_EQ(tcp_send_heartbeat(), -1);

    tarvo_test::TempDir dir;
    PushConfig config;
    config.logPath = dir.File("tcp.log");
    tcp_configure(config);
    // Port 1025 on loopback: nobody listens, so the client stays unconnected.
    ASSERT_EQ(tcp_start("127.0.0.1", "tarvo", 1025, "1.0.0"), 0);
    // A started but unconnected client refuses too, and so does a null password.
    EXPECT_EQ(tcp_login("1001", nullptr, 1), -1);
    EXPECT_EQ(tcp_login("1001", "abc", 1), -1);
    EXPECT_EQ(tcp_send_heartbeat(), -1);
    tcp_stop();
    tcp_configure({});
}

TEST(SocketOpsStart, ThePushKeyComesFromTheInstallationsSettings)
{
    tarvo_test::TempDir dir;
    PushConfig config;
    config.logPath = dir.File("tcp.log");
    tcp_configure(config);
    const char* before = getenv("TARVO_APP_DIR");
    // setenv can invalidate getenv's pointer, so the old value is copied first.
    const std::string saved = before ? before : "";
    setenv("TARVO_APP_DIR", dir.Path().c_str(), 1);

    std::ofstream(dir.File("appconfig.ini"), std::ios::binary) << "[sysconfig]\r\npc_push_key=Another-Key\r\n";
    // tcp_start reads pc_push_key from [sysconfig] in that directory's appconfig.ini.
    ASSERT_EQ(tcp_start("127.0.0.1", "tarvo", 1025, "1.0.0"), 0);
    EXPECT_EQ(PushKey(), "Another-Key");
    tcp_stop();

    std::ofstream(dir.File("appconfig.ini"), std::ios::binary | std::ios::trunc) << "[sysconfig]\r\n";
    // Without the setting the default returns, so no key lingers from the earlier start.
    ASSERT_EQ(tcp_start("127.0.0.1", "tarvo", 1025, "1.0.0"), 0);
    EXPECT_EQ(PushKey(), kDefaultPushKey);
    tcp_stop();

    if (before)
        setenv("TARVO_APP_DIR", saved.c_str(), 1);
    else
        unsetenv("TARVO_APP_DIR");
    tcp_configure({});
}
