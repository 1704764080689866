// The frames between the program and its web view host, and the channel
// that carries them over a socket pair on the GLib loop.
#include <glib.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "platform/ui/WebHostChannel.h"
#include "platform/ui/WebHostProtocol.h"
#include "tests/TimeScale.h"

using namespace platform::ui::webhost;

namespace {

std::string Utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

std::vector<Frame> SampleFrames() {
    return {
        {FrameType::kNewView, 1, {}, {}},
        {FrameType::kLoad, 1, {}, {Utf8(u8"http://127.0.0.1:8080/广告?sessionKey=ab&x=1")}},
        {FrameType::kPlugId, 1, {0x2e00007}, {}},
        {FrameType::kNavigateError, 7, {404}, {"http://h/missing"}},
        {FrameType::kNewWindow, 0xFFFFFFFFu, {-1, INT64_MIN, INT64_MAX}, {""}},
        {FrameType::kRunScript, 2, {}, {std::string("a\0b", 3), std::string(70000, 'x')}},
    };
}

std::string Joined(const std::vector<Frame>& frames) {
    std::string out;
    for (const Frame& f : frames) out += EncodeFrame(f);
    return out;
}

std::vector<Frame> ReadAll(FrameReader& reader) {
    std::vector<Frame> out;
    Frame f;
    while (reader.Next(f) == FrameReader::Result::kFrame) out.push_back(f);
    return out;
}

TEST(WebHostFrames, SurviveAnySplitOfTheStream) {
    const std::vector<Frame> frames = SampleFrames();
    const std::string bytes = Joined(frames);

    // All at once, byte by byte, and at random points.
    {
        FrameReader reader;
        reader.Feed(bytes.data(), bytes.size());
        EXPECT_EQ(ReadAll(reader), frames);
        EXPECT_EQ(reader.Pending(), 0u);
    }
    {
        FrameReader reader;
        std::vector<Frame> got;
        for (char c : bytes) {
            reader.Feed(&c, 1);
            for (Frame& f : ReadAll(reader)) got.push_back(std::move(f));
        }
        EXPECT_EQ(got, frames);
    }
    std::mt19937 random(7);
    for (int round = 0; round < 50; ++round) {
        FrameReader reader;
        std::vector<Frame> got;
        size_t at = 0;
        while (at < bytes.size()) {
            const size_t piece = std::min(bytes.size() - at, static_cast<size_t>(random() % 20000 + 1));
            reader.Feed(bytes.data() + at, piece);
            at += piece;
            for (Frame& f : ReadAll(reader)) got.push_back(std::move(f));
        }
        ASSERT_EQ(got, frames) << "round " << round;
    }
}

TEST(WebHostFrames, AFrameCutShortWaitsForTheRest) {
    const std::string bytes = EncodeFrame(SampleFrames()[1]);
    FrameReader reader;
    reader.Feed(bytes.data(), bytes.size() - 1);
    Frame f;
    EXPECT_EQ(reader.Next(f), FrameReader::Result::kNeedMore);
    EXPECT_EQ(reader.Pending(), bytes.size() - 1);
    reader.Feed(bytes.data() + bytes.size() - 1, 1);
    EXPECT_EQ(reader.Next(f), FrameReader::Result::kFrame);
    EXPECT_EQ(f, SampleFrames()[1]);
}

// A length that does not match the fields it frames, or one beyond the
// bound, is refused for good: nothing after it can be trusted.
TEST(WebHostFrames, MalformedAndOversizedFramesAreRefused) {
    const std::string good = EncodeFrame(SampleFrames()[3]);
    auto withLength = [](std::string frame, uint32_t length) {
        for (int i = 0; i < 4; ++i) frame[i] = static_cast<char>((length >> (8 * i)) & 0xFF);
        return frame;
    };
    const uint32_t body = static_cast<uint32_t>(good.size() - 4);
    struct Case {
        const char* what;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {"body shorter than its fields", withLength(good.substr(0, good.size() - 3), body - 3)},
        {"a text longer than the body", [&] {
             std::string f = good;
             f[f.size() - std::string("http://h/missing").size() - 4] = 100;  // the text's length
             return f;
         }()},
        {"bytes after the last field", withLength(good + "zz", body + 2)},
        {"a number cut off", [] {
             std::string b;
             b.push_back(21);
             b.append(4, '\0');
             b.push_back(1);  // one number, then only three bytes of it
             b.append(3, '\0');
             std::string f(4, '\0');
             f[0] = static_cast<char>(b.size());
             return f + b;
         }()},
        {"an empty body", std::string(4, '\0')},
        {"longer than the bound", withLength(std::string(4, '\0'), static_cast<uint32_t>(kMaxFrameBytes + 1))},
    };
    for (const Case& c : cases) {
        FrameReader reader;
        reader.Feed(c.bytes.data(), c.bytes.size());
        reader.Feed(good.data(), good.size());
        Frame f;
        EXPECT_EQ(reader.Next(f), FrameReader::Result::kBad) << c.what;
        EXPECT_EQ(reader.Next(f), FrameReader::Result::kBad) << c.what << ": and stays refused";
    }
    // An oversized length is refused before its body arrives.
    FrameReader reader;
    const std::string huge = withLength(std::string(4, '\0'), 0xFFFFFFFFu);
    reader.Feed(huge.data(), huge.size());
    Frame f;
    EXPECT_EQ(reader.Next(f), FrameReader::Result::kBad);
}

// Runs the default GLib context until pred holds or the bound passes.
bool Loop(const std::function<bool()>& pred, std::chrono::milliseconds bound = std::chrono::seconds(5)) {
    const auto deadline = std::chrono::steady_clock::now() + tarvo_test::Scaled(bound);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        g_main_context_iteration(nullptr, FALSE);
        g_usleep(1000);
    }
    return true;
}

class WebHostChannelTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0); }
    void TearDown() override {
        a.reset();
        b.reset();
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
    }
    void Open() {
        a = std::make_unique<Channel>(fds[0], [this](const Frame& f) { atA.push_back(f); }, [this] { ++closedA; });
        b = std::make_unique<Channel>(fds[1], [this](const Frame& f) { atB.push_back(f); }, [this] { ++closedB; });
    }
    int fds[2] = {-1, -1};
    std::unique_ptr<Channel> a, b;
    std::vector<Frame> atA, atB;
    int closedA = 0, closedB = 0;
};

// Far more than the socket holds goes out without blocking the sender and
// arrives whole and in order once the loop runs.
TEST_F(WebHostChannelTest, WritesQueueWhileThePeerIsBusy) {
    Open();
    std::vector<Frame> sent;
    for (uint32_t i = 0; i < 200; ++i) sent.push_back({FrameType::kRunScript, i, {i}, {std::string(50000, 'a' + i % 26)}});
    // One thread sends and then reads: a send that waited for the peer would never return.
    for (const Frame& f : sent) a->Send(f);
    ASSERT_TRUE(Loop([&] { return atB.size() == sent.size(); })) << atB.size();
    EXPECT_EQ(atB, sent);
    EXPECT_EQ(closedA + closedB, 0);
}

TEST_F(WebHostChannelTest, ThePeerClosingIsReportedOnce) {
    Open();
    b.reset();
    ASSERT_TRUE(Loop([&] { return closedA == 1; }));
    EXPECT_FALSE(a->Open());
    a->Send({FrameType::kLoad, 1, {}, {"x"}});  // dropped, no signal, no crash
    Loop([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_EQ(closedA, 1);
}

TEST_F(WebHostChannelTest, AMalformedFrameClosesTheChannel) {
    a = std::make_unique<Channel>(fds[0], [this](const Frame& f) { atA.push_back(f); }, [this] { ++closedA; });
    const std::string garbage = "\xff\xff\xff\x7f junk";
    ASSERT_EQ(write(fds[1], garbage.data(), garbage.size()), static_cast<ssize_t>(garbage.size()));
    ASSERT_TRUE(Loop([&] { return closedA == 1; }));
    EXPECT_TRUE(atA.empty());
    EXPECT_FALSE(a->Open());
    close(fds[1]);
}

// A caller that needs an answer before it returns gets the first frame;
// frames that came with it are dispatched by the loop afterwards.
TEST_F(WebHostChannelTest, WaitFrameReturnsOneFrameAndLeavesTheRestToTheLoop) {
    Open();
    b->Send({FrameType::kNewWindowAnswer, 3, {1, 1}, {}});
    b->Send({FrameType::kLoad, 3, {}, {"later"}});
    b->Send({FrameType::kRunScript, 3, {}, {"last"}});
    Frame f;
    ASSERT_TRUE(a->WaitFrame(f, std::chrono::milliseconds(1000)));
    EXPECT_EQ(f.type, FrameType::kNewWindowAnswer);
    EXPECT_TRUE(atA.empty());
    ASSERT_TRUE(Loop([&] { return atA.size() == 2; }));
    EXPECT_EQ(atA[0].texts, std::vector<std::string>{"later"});
    EXPECT_EQ(atA[1].texts, std::vector<std::string>{"last"});

    // Nothing comes: the wait ends at its bound, empty-handed.
    EXPECT_FALSE(a->WaitFrame(f, std::chrono::milliseconds(50)));
    EXPECT_TRUE(a->Open());
}

}  // namespace
