// The call recorder and a disk that holds its writes back: the frames keep
// coming (the frame path also sends the call's audio), and nothing queued
// meanwhile is lost. A FIFO nobody reads stands in for the stalled disk.
#include "media/voe/FileMedia_internal.h"

#include "tests/TempDir.h"
#include "tests/TimeScale.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <vector>

namespace {

TEST(FileRecorder, AStalledFileDoesNotHoldTheFramesBackAndLosesNothing)
{
    tarvo_test::TempDir dir;
    const std::string path = dir.File("stalled.pcm");
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    // The reader end, open but not read: the pipe takes 64 KB and then every
    // write waits, as a write does on a disk that is holding writers back.
    int reader = open(path.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    auto rec = voe::FileRecorder::Create(path, 16000, false, -1);
    ASSERT_NE(rec, nullptr);

    // Ten seconds of 8 kHz frames, written as 16 kHz: 320 KB, five pipes full.
    constexpr int kFrames = 1000;
    auto frames = std::async(std::launch::async, [&] {
        std::vector<int16_t> frame(voe::kFrameSamples);
        for (int i = 0; i < kFrames; ++i) {
            for (int j = 0; j < voe::kFrameSamples; ++j) frame[j] = int16_t(i * voe::kFrameSamples + j);
            if (!rec->Write(frame.data())) return false;
        }
        return true;
    });
    const bool framesWent = frames.wait_for(tarvo_test::Scaled(std::chrono::seconds(20))) == std::future_status::ready;
    EXPECT_TRUE(framesWent) << "the frames waited for the file";

    // The disk catches up: everything queued reaches the file, in order.
    std::vector<uint8_t> got;
    auto closed = std::async(std::launch::async, [&] { return rec->Close(); });
    fcntl(reader, F_SETFL, 0);  // blocking from here: read until the writer closes
    uint8_t buf[65536];
    for (ssize_t n; (n = read(reader, buf, sizeof buf)) > 0;) got.insert(got.end(), buf, buf + n);
    close(reader);
    EXPECT_TRUE(closed.get());
    if (framesWent) {
        EXPECT_TRUE(frames.get());
    }

    ASSERT_EQ(got.size(), size_t(kFrames) * voe::kFrameSamples * 2 * 2);
    // Every second 16 kHz sample is the 8 kHz sample itself.
    for (size_t k = 0; k < got.size() / 4; k += 997) {
        const int16_t sample = int16_t(got[4 * k + 2] | (got[4 * k + 3] << 8));
        ASSERT_EQ(sample, int16_t(k)) << "sample " << k;
    }
}

} // namespace
