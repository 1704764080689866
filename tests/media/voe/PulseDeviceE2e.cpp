// The PulseAudio device against a private sound server with a null sink and
// a null source, started by the test and stopped by its process id.
#include "VoeTestUtil.h"

#include "../../TempDir.h"
#include "tests/TimeScale.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

class PrivateSoundServer {
public:
    PrivateSoundServer()
    {
        m_socket = m_dir.File("pa.sock");
        std::string proto = "module-native-protocol-unix socket=" + m_socket + " auth-anonymous=1";
        // The server loads its modules in order: the devices first, so that the
        // socket appears only once they exist (a client that came earlier found none).
        std::vector<std::string> args = {"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                                         "--disable-shm=yes", "-L", "module-null-sink sink_name=tarvo_out",
                                         "-L", "module-null-source source_name=tarvo_in", "-L", proto};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        setenv("XDG_RUNTIME_DIR", m_dir.Path().c_str(), 1);
        setenv("HOME", m_dir.Path().c_str(), 1);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        // Off the session bus: a second sound server there (another test's, run
        // at the same time) finds the bus name taken and ends after its start.
        std::vector<char*> env;
        for (char** e = environ; *e != nullptr; ++e)
            if (std::strncmp(*e, "DBUS_SESSION_BUS_ADDRESS=", 25) != 0) env.push_back(*e);
        env.push_back(nullptr);
        if (posix_spawnp(&m_pid, "pulseaudio", &actions, nullptr, argv.data(), env.data()) != 0) m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        // Wait up to 5 s for the socket.
        for (int i = 0; i < 100 * tarvo_test::TimeScale() && m_pid > 0 && access(m_socket.c_str(), F_OK) != 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        setenv("PULSE_SERVER", ("unix:" + m_socket).c_str(), 1);
    }
    ~PrivateSoundServer()
    {
        unsetenv("PULSE_SERVER");
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            int status = 0;
            for (int i = 0; i < 100 * tarvo_test::TimeScale() && waitpid(m_pid, &status, WNOHANG) == 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    bool Running() const { return m_pid > 0 && access(m_socket.c_str(), F_OK) == 0; }

private:
    tarvo_test::TempDir m_dir;
    std::string m_socket;
    pid_t m_pid = -1;
};

TEST(PulseDevice, RunsTheEngineOnTheServersDevices)
{
    PrivateSoundServer server;
    if (!server.Running()) GTEST_SKIP() << "pulseaudio could not start";
    voe_test::Side far;
    auto engine = voe::VoiceEngine::Create({});
    ASSERT_EQ(0, engine->Base().Init());
    EXPECT_STREQ("pulse", engine->Hardware().DeviceKind());
    int recording = 0, playout = 0;
    engine->Hardware().GetNumOfRecordingDevices(recording);
    engine->Hardware().GetNumOfPlayoutDevices(playout);
    EXPECT_GE(recording, 1);
    EXPECT_GE(playout, 1);
    std::string name;
    EXPECT_EQ(0, engine->Hardware().GetPlayoutDeviceName(0, name));
    int ch = engine->Base().CreateChannel();
    ASSERT_EQ(0, engine->Base().SetLocalReceiver(ch, 0, -1, "127.0.0.1"));
    ASSERT_EQ(0, engine->Base().SetSendDestination(ch, far.port, "127.0.0.1"));
    ASSERT_EQ(0, engine->Codec().SetSendCodec(ch, voe_test::Row(0)));
    ASSERT_EQ(0, engine->Base().StartSend(ch));
    // The playback stream paces the engine: about 50 packets a second, once
    // the null sink has taken its first (long) buffer.
    voe::CallStatistics before, after;
    for (int i = 0; i < 200 * tarvo_test::TimeScale() && before.packets_sent < 5; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        engine->RtpRtcp().GetRTCPStatistics(ch, before);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2000));
    engine->RtpRtcp().GetRTCPStatistics(ch, after);
    // The sound server paces the frames: about 100 packets in 2 s. A loaded
    // machine may starve the server for a while, so only gross pacing faults
    // (a stalled device, or frames produced without waiting) fail here.
    uint64_t sent = after.packets_sent - before.packets_sent;
    EXPECT_GE(sent, 40u);
    EXPECT_LE(sent, 250u);
    EXPECT_EQ(0, engine->Hardware().SetPlayoutDevice(-1));
    EXPECT_EQ(0, engine->Base().Terminate());
}

// The streams of this process on the server, by kind: "source-outputs"
// (capture) or "sink-inputs" (playback).
int Streams(const char* kind)
{
    std::string command = std::string("pactl list short ") + kind + " 2>/dev/null";
    FILE* out = popen(command.c_str(), "r");
    if (!out) return -1;
    int lines = 0;
    char line[512];
    while (std::fgets(line, sizeof line, out)) ++lines;
    return pclose(out) == 0 ? lines : -1;
}

// Waits up to 2 s for both counts: the server drops a stream a moment after
// its client lets go.
bool StreamsBecome(int capture, int playback)
{
    for (int i = 0; i < 40 * tarvo_test::TimeScale(); ++i) {
        if (Streams("source-outputs") == capture && Streams("sink-inputs") == playback) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// An engine without a call holds nothing open on the server (the desktop
// shows no microphone in use); a call's channel opens one capture and one
// playback stream, and deleting the last channel closes them, again and again.
TEST(PulseDevice, StreamsExistOnlyWhileAChannelDoes)
{
    PrivateSoundServer server;
    if (!server.Running()) GTEST_SKIP() << "pulseaudio could not start";
    auto engine = voe::VoiceEngine::Create({});
    ASSERT_EQ(0, engine->Base().Init());
    ASSERT_STREQ("pulse", engine->Hardware().DeviceKind());
    EXPECT_TRUE(StreamsBecome(0, 0)) << "after Init: " << Streams("source-outputs") << " capture, "
                                     << Streams("sink-inputs") << " playback";
    for (int call = 0; call < 2; ++call) {
        int first = engine->Base().CreateChannel();
        int second = engine->Base().CreateChannel();
        ASSERT_GE(first, 0);
        ASSERT_GE(second, 0);
        EXPECT_TRUE(StreamsBecome(1, 1)) << "call " << call << ": one of each for every channel together";
        EXPECT_EQ(0, engine->Base().DeleteChannel(first));
        EXPECT_TRUE(StreamsBecome(1, 1)) << "call " << call << ": a channel is left";
        EXPECT_EQ(0, engine->Base().DeleteChannel(second));
        EXPECT_TRUE(StreamsBecome(0, 0)) << "call " << call << ": the last channel went";
    }
    EXPECT_EQ(0, engine->Base().Terminate());
}

} // namespace
