/*
 * These tests check the GIF block walker and the one-frame GIF builder against files made by the
 * fixture. WalkGif fills a GifLayout with the screen size, the colour table size, the offset where
 * the blocks begin and one GifFrameBlock per image, with the image's offsets, place, delay and
 * disposal. Later tests take a first walk's offsets, damage or cut the bytes, and walk again.
 * MakeFrameGif turns one walked frame into its own GIF, which is walked again and decoded with
 * gdk-pixbuf. GifFrameDisplayMs maps a delay in hundredths to milliseconds.
 */
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "tests/ui/framework/widgets/GifFixture.h"
#include "ui/framework/GifWalker.h"

using namespace uifw;

namespace {

// An 8 by 6 screen with a full red frame (delay 7, disposal 1) and a blue 3 by 4 frame at (2, 1)
// (delay 3, disposal 2), after a loop extension and a comment.
std::string TwoFrames() {
    return giffix::Build(8, 6,
                         {{.x = 0, .y = 0, .w = 8, .h = 6, .color = giffix::kRed, .delay = 7, .disposal = 1},
                          {.x = 2, .y = 1, .w = 3, .h = 4, .color = giffix::kBlue, .delay = 3, .disposal = 2}},
                         giffix::LoopAndComment());
}

}  // namespace

TEST(GifWalker, FindsEveryGraphicBlockWithItsTimingAndPlace) {
    const std::string gif = TwoFrames();
    GifLayout layout;
    ASSERT_EQ(WalkGif(giffix::Bytes(gif), gif.size(), layout), kGifWalkOk);
    EXPECT_EQ(layout.width, 8);
    EXPECT_EQ(layout.height, 6);
    // Flags 0x81 give 2^(1+1) = 4 entries of 3 bytes each, so 12.
    EXPECT_EQ(layout.colorTableSize, 12u);
    // 6 signature bytes + 7 screen-descriptor bytes + 12 table bytes = 25.
    EXPECT_EQ(layout.blocksBegin, 25u);
    EXPECT_FALSE(layout.truncated);
    ASSERT_EQ(layout.frames.size(), 2u);
    const GifFrameBlock& a = layout.frames[0];
    const GifFrameBlock& b = layout.frames[1];
    EXPECT_EQ(gif[a.begin], '\x21');  // starts at its control extension, after the skipped extensions
    EXPECT_EQ(gif[a.image], '\x2C');
    EXPECT_EQ(a.delay, 7);
    EXPECT_EQ(a.disposal, 1);
    // Frames lie back to back: each begins where the one before it ends.
    EXPECT_EQ(b.begin, a.end);
    EXPECT_EQ(std::tie(b.x, b.y, b.width, b.height, b.delay, b.disposal), std::make_tuple(2, 1, 3, 4, 3, 2));
    // The last frame's end is the offset of the trailer byte.
    EXPECT_EQ(gif[b.end], '\x3B');
}

TEST(GifWalker, ImageWithoutControlExtensionHasNoDelay) {
    const std::string gif = giffix::Build(2, 2, {{.w = 2, .h = 2, .delay = -1}});
    GifLayout layout;
    ASSERT_EQ(WalkGif(giffix::Bytes(gif), gif.size(), layout), kGifWalkOk);
    ASSERT_EQ(layout.frames.size(), 1u);
    EXPECT_EQ(layout.frames[0].delay, -1);
    // Without a control extension the delay is -1 and the frame begins at its image descriptor.
    EXPECT_EQ(layout.frames[0].begin, layout.frames[0].image);
}

// "GIF87" is too short even for the signature. "GIF89a" with two more bytes has the signature but
// not the whole 7-byte screen descriptor.
TEST(GifWalker, RefusesWhatIsNotAGifOrHasNoWholeHeader) {
    struct Case {
        std::string data;
        int result;
    } cases[] = {
        {"", kGifWalkNotGif},
        {"GIF87", kGifWalkNotGif},
        {"\x89PNG\r\n\x1a\n0000000000", kGifWalkNotGif},
        {"GIF89a\x01\x00", kGifWalkNoHeader},
        // The flags announce a 768-byte global table that is not there.
        {std::string("GIF89a\x01\x00\x01\x00\x87\x00\x00", 13) + std::string(100, '\0'), kGifWalkNoHeader},
    };
    for (const Case& c : cases) {
        GifLayout layout;
        EXPECT_EQ(WalkGif(giffix::Bytes(c.data), c.data.size(), layout), c.result) << c.data.size();
        // A refused file yields no frames.
        EXPECT_TRUE(layout.frames.empty());
    }
}

// Every cut of a valid file: the walk stays inside the data (ASan checks the
// reads) and keeps exactly the frames that ended before the cut.
TEST(GifWalker, TruncatedDataKeepsTheFramesBeforeTheCut) {
    const std::string gif = giffix::Build(
        8, 6,
        {{.w = 8, .h = 6, .color = giffix::kRed, .delay = 10},
         {.x = 1, .y = 1, .w = 2, .h = 2, .color = giffix::kGreen, .delay = 10, .disposal = 3},
         {.x = 3, .y = 2, .w = 4, .h = 3, .color = giffix::kBlue, .delay = 10}},
        giffix::LoopAndComment());
    GifLayout whole;
    ASSERT_EQ(WalkGif(giffix::Bytes(gif), gif.size(), whole), kGifWalkOk);
    ASSERT_EQ(whole.frames.size(), 3u);
    // Every cut keeps the signature, screen descriptor and table whole, so each walk is still
    // expected to succeed.
    for (size_t cut = whole.blocksBegin; cut < gif.size(); ++cut) {
        std::vector<uint8_t> copy(gif.begin(), gif.begin() + cut);  // exact-size buffer for ASan
        GifLayout layout;
        ASSERT_EQ(WalkGif(copy.data(), copy.size(), layout), kGifWalkOk);
        size_t expected = 0;
        // A frame that ends exactly at the cut counts as complete.
        for (const auto& f : whole.frames) expected += f.end <= cut;
        EXPECT_EQ(layout.frames.size(), expected) << "cut at " << cut;
        // The truncated flag is only required when the cut falls inside image data. Cuts inside
        // extensions or between blocks are not checked for it.
        const bool insideImage = std::any_of(whole.frames.begin(), whole.frames.end(),
                                             [&](const GifFrameBlock& f) { return cut > f.image && cut < f.end; });
        if (insideImage) {
            EXPECT_TRUE(layout.truncated) << "cut at " << cut;
        }
    }
}

TEST(GifWalker, SubBlockLengthsThatPointPastTheEndStopTheWalk) {
    std::string gif = TwoFrames();
    GifLayout layout;
    ASSERT_EQ(WalkGif(giffix::Bytes(gif), gif.size(), layout), kGifWalkOk);
    // The second image's first data sub-block claims 255 bytes.
    gif[layout.frames[1].image + 11] = '\xFF';
    ASSERT_EQ(WalkGif(giffix::Bytes(gif), gif.size(), layout), kGifWalkOk);
    EXPECT_EQ(layout.frames.size(), 1u);
    EXPECT_TRUE(layout.truncated);
}

TEST(GifWalker, UnknownBytesEndTheWalk) {
    std::string gif = TwoFrames();
    GifLayout layout;
    ASSERT_EQ(WalkGif(giffix::Bytes(gif), gif.size(), layout), kGifWalkOk);
    // Overwriting the second frame's 0x21 leaves a byte no block starts with.
    gif[layout.frames[1].begin] = '\x00';
    ASSERT_EQ(WalkGif(giffix::Bytes(gif), gif.size(), layout), kGifWalkOk);
    EXPECT_EQ(layout.frames.size(), 1u);
    // Unlike a cut, an unknown byte ends the walk without marking it truncated.
    EXPECT_FALSE(layout.truncated);
}

TEST(GifWalker, FrameGifDecodesToExactlyTheFrame) {
    const std::string gif = TwoFrames();
    GifLayout layout;
    ASSERT_EQ(WalkGif(giffix::Bytes(gif), gif.size(), layout), kGifWalkOk);
    const std::string one = MakeFrameGif(giffix::Bytes(gif), gif.size(), layout, layout.frames[1]);
    ASSERT_FALSE(one.empty());
    EXPECT_EQ(one.back(), '\x3B');
    GifLayout oneLayout;
    ASSERT_EQ(WalkGif(giffix::Bytes(one), one.size(), oneLayout), kGifWalkOk);
    ASSERT_EQ(oneLayout.frames.size(), 1u);
    // The new screen takes the frame's 3 by 4 size and the frame moves to the origin.
    EXPECT_EQ(std::tie(oneLayout.width, oneLayout.height), std::make_tuple(3, 4));
    EXPECT_EQ(std::tie(oneLayout.frames[0].x, oneLayout.frames[0].y), std::make_tuple(0, 0));
    EXPECT_EQ(oneLayout.frames[0].delay, 3);

    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    ASSERT_TRUE(gdk_pixbuf_loader_write(loader, giffix::Bytes(one), one.size(), nullptr));
    ASSERT_TRUE(gdk_pixbuf_loader_close(loader, nullptr));
    GdkPixbuf* pb = gdk_pixbuf_loader_get_pixbuf(loader);
    ASSERT_NE(pb, nullptr);
    EXPECT_EQ(gdk_pixbuf_get_width(pb), 3);
    EXPECT_EQ(gdk_pixbuf_get_height(pb), 4);
    const guchar* p = gdk_pixbuf_read_pixels(pb);
    // Palette index 2 of the fixture is (0, 0, 255), so the top-left pixel comes out blue.
    EXPECT_EQ(std::make_tuple(p[0], p[1], p[2]), std::make_tuple(0, 0, 255));  // blue
    // The pixbuf belongs to the loader, so only the loader is released.
    g_object_unref(loader);
}

TEST(GifWalker, FrameGifRefusesOffsetsOutsideTheData) {
    const std::string gif = TwoFrames();
    GifLayout layout;
    ASSERT_EQ(WalkGif(giffix::Bytes(gif), gif.size(), layout), kGifWalkOk);
    GifFrameBlock bad = layout.frames[0];
    bad.end = gif.size() + 1;
    EXPECT_TRUE(MakeFrameGif(giffix::Bytes(gif), gif.size(), layout, bad).empty());
    bad = layout.frames[0];
    // Moving the image offset to 3 bytes before the end leaves no room for an image descriptor.
    bad.image = bad.end - 3;
    EXPECT_TRUE(MakeFrameGif(giffix::Bytes(gif), gif.size(), layout, bad).empty());
}

TEST(GifWalker, DisplayTimeRaisesShortDelaysTo100Ms) {
    // -1 (no extension) and 0 to 4 hundredths all become 100 ms. From 5 on the delay is kept,
    // times ten: 5 gives 50 and 25 gives 250.
    const std::pair<int, int> cases[] = {{-1, 100}, {0, 100}, {3, 100}, {4, 100}, {5, 50}, {10, 100}, {25, 250}};
    for (auto [delay, ms] : cases) EXPECT_EQ(GifFrameDisplayMs(delay), ms) << delay;
}
