// The mix of a call's two recordings at the end of a long call. An hour's
// call leaves two raw files of over 100 MB each: the mix must read and write
// a block at a time, never hold a file. Two pipes stand in for the halves:
// the test feeds both a piece at a time and can get at most a pipe's worth
// (64 KB) ahead of the reader, so a mix that reads one input whole before
// the other stops the feed, and one that writes nothing until it has read
// everything leaves the output empty while the inputs are still open.
#include "media/voe/VoiceEngine.h"
#include "media/voe/WavFile.h"

#include "tests/TempDir.h"
#include "tests/WaitUntil.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <future>
#include <vector>

namespace {

// Writes all of data, waiting while the pipe is full; false when it stayed
// full for the whole bound (nobody reads it).
bool WriteAll(int fd, const std::vector<int16_t>& data, std::chrono::steady_clock::time_point deadline)
{
    const auto* p = reinterpret_cast<const uint8_t*>(data.data());
    size_t left = data.size() * 2;
    while (left > 0) {
        ssize_t n = write(fd, p, left);
        if (n > 0) {
            p += n;
            left -= size_t(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN) return false;
        if (std::chrono::steady_clock::now() > deadline) return false;
        pollfd pfd{fd, POLLOUT, 0};
        poll(&pfd, 1, 50);
    }
    return true;
}

off_t SizeOf(const std::string& path)
{
    struct stat st{};
    return stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

TEST(PcmMix, MixesALongCallAsItReadsIt)
{
    tarvo_test::TempDir dir;
    const std::string mic = dir.File("Mic.pcm"), speaker = dir.File("Speaker.pcm"), out = dir.File("call.wav");
    ASSERT_EQ(0, mkfifo(mic.c_str(), 0600));
    ASSERT_EQ(0, mkfifo(speaker.c_str(), 0600));
    // Read and write ends in one: the mix's opens never wait, and closing
    // them is the end of both files.
    int micFd = open(mic.c_str(), O_RDWR | O_NONBLOCK);
    int speakerFd = open(speaker.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(micFd, 0);
    ASSERT_GE(speakerFd, 0);

    auto engine = voe::VoiceEngine::Create({});
    auto mixed = std::async(std::launch::async,
                            [&] { return engine->File().MixPCMToWAV(mic.c_str(), speaker.c_str(), out.c_str()); });

    // A minute of each side at 16 kHz, in 100 ms pieces: 1.9 MB each, thirty pipes full.
    constexpr int kPieces = 600;
    constexpr size_t kPiece = 1600;
    std::vector<int16_t> a(kPiece), b(kPiece);
    bool fed = true;
    for (int i = 0; i < kPieces && fed; ++i) {
        for (size_t j = 0; j < kPiece; ++j) {
            a[j] = int16_t(i);
            b[j] = int16_t(1000 + int(j % 7));
        }
        const auto deadline = std::chrono::steady_clock::now() + tarvo_test::kWaitBound;
        fed = WriteAll(micFd, a, deadline) && WriteAll(speakerFd, b, deadline);
        EXPECT_TRUE(fed) << "piece " << i << ": the mix stopped reading one side while it waited for the other";
    }
    // Everything but the last blocks is in the output before the inputs end.
    const off_t most = off_t(44 + kPieces * kPiece * 2 - 2 * 65536);
    if (fed) {
        EXPECT_TRUE(tarvo_test::WaitUntil([&] { return SizeOf(out) >= most; }))
            << "the output holds " << SizeOf(out) << " bytes while the inputs are still open";
    }
    close(micFd);
    close(speakerFd);
    // A mix that has not opened an input yet waits in its open for a writer:
    // one that comes and goes gives it the end of the file.
    const auto deadline = std::chrono::steady_clock::now() + tarvo_test::kWaitBound;
    while (mixed.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready &&
           std::chrono::steady_clock::now() < deadline) {
        for (const std::string* path : {&mic, &speaker})
            if (int fd = open(path->c_str(), O_WRONLY | O_NONBLOCK); fd >= 0) close(fd);
    }
    ASSERT_EQ(0, mixed.get());

    voe::WavAudio wav;
    ASSERT_TRUE(voe::ReadWav(out, wav));
    EXPECT_EQ(16000, wav.sample_rate);
    ASSERT_EQ(size_t(kPieces) * kPiece, wav.samples.size());
    for (size_t k = 0; k < wav.samples.size(); k += 4999)
        ASSERT_EQ(int(k / kPiece) + 1000 + int(k % kPiece % 7), wav.samples[k]) << "sample " << k;
}

} // namespace
