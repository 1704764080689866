#include <cairo.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "tests/platform/ui/UiTestSupport.h"
#include "tests/ui/framework/widgets/GifFixture.h"
#include "ui/framework/GifWalker.h"
#include "ui/framework/UIPicture.h"
#include "ui/framework/ResourcePicture.h"
#include "platform/ui/Image.h"

namespace {

constexpr COLORREF kRed = 0x0000FF;
constexpr COLORREF kGreen = 0x00FF00;
constexpr COLORREF kBlue = 0xFF0000;
constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kBg = UIPicture::kButtonFaceColor;

// Four frames over a 4 x 4 screen, one of each disposal that matters.
std::string DisposalAnimation() {
    return giffix::Build(4, 4,
                         {{.x = 0, .y = 0, .w = 4, .h = 4, .color = giffix::kRed, .delay = 3, .disposal = 1},
                          {.x = 1, .y = 1, .w = 2, .h = 2, .color = giffix::kGreen, .delay = 5, .disposal = 2},
                          {.x = 0, .y = 0, .w = 2, .h = 2, .color = giffix::kBlue, .delay = 0, .disposal = 3},
                          {.x = 2, .y = 2, .w = 2, .h = 2, .color = giffix::kWhite, .delay = 10, .disposal = 0}},
                         giffix::LoopAndComment());
}

// What the play thread showed each time it waited.
struct Shown {
    int ms;
    COLORREF p00, p11, p22, p33;
};

// Records every wait and the picture at that moment; stops the thread after `limit` waits.
struct WaitRecorder {
    std::mutex lock;
    std::vector<Shown> shown;
    UIPicture* pic = nullptr;
    size_t limit = 0;

    UIPicture::FrameWait Wait() {
        return [this](std::stop_token, int ms) {
            Shown s{ms, pic->PixelAt(0, 0), pic->PixelAt(1, 1), pic->PixelAt(2, 2), pic->PixelAt(3, 3)};
            std::lock_guard g(lock);
            shown.push_back(s);
            return shown.size() < limit;
        };
    }
};

bool WaitUntilStopped(UIPicture& pic) {
    const auto deadline = std::chrono::steady_clock::now() + uitest::kBound;
    while (pic.IsPlaying()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace

TEST(UIPicture, OneFrameGifIsAStillPicture) {
    const std::string gif = giffix::Build(3, 2, {{.w = 3, .h = 2, .color = giffix::kGreen, .delay = 10}});
    UIPicture pic;
    EXPECT_EQ(pic.BackgroundColor(), 0xFFFFFFu);
    ASSERT_EQ(pic.Load(gif.data(), gif.size()), 1);
    EXPECT_EQ(pic.FrameCount(), 1u);
    EXPECT_EQ(pic.BackgroundColor(), kBg);
    EXPECT_EQ(pic.PixelAt(1, 1), UIPicture::kMenuColor);  // prepared, not drawn yet
    EXPECT_EQ(pic.Draw(), 1);
    EXPECT_FALSE(pic.IsPlaying());
    EXPECT_EQ(std::make_pair(pic.Width(), pic.Height()), std::make_pair(3, 2));
    EXPECT_EQ(pic.PixelAt(2, 1), kGreen);
}

TEST(UIPicture, OtherPictureFormatsLoadWhole) {
    // A PNG made here: 2 x 2 blue.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 2, 2);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 0, 0, 1);
    cairo_paint(cr);
    cairo_destroy(cr);
    std::string png;
    cairo_surface_write_to_png_stream(
        s,
        [](void* out, const unsigned char* data, unsigned int n) {
            static_cast<std::string*>(out)->append(reinterpret_cast<const char*>(data), n);
            return CAIRO_STATUS_SUCCESS;
        },
        &png);
    cairo_surface_destroy(s);
    UIPicture pic;
    ASSERT_EQ(pic.Load(png.data(), png.size()), 1);
    EXPECT_FALSE(pic.IsGif());
    EXPECT_EQ(pic.Draw(), 1);
    EXPECT_EQ(pic.PixelAt(1, 1), kBlue);
}

TEST(UIPicture, DataThatIsNoPictureLeavesTheControlEmpty) {
    std::string huge = giffix::Build(2, 2, {{.w = 2, .h = 2}, {.w = 2, .h = 2}});
    huge[6] = huge[7] = huge[8] = huge[9] = '\xFF';  // a 65535 x 65535 screen
    const std::string noFrames = giffix::Build(2, 2, {});
    const std::string cases[] = {"hello, not a picture", std::string("GIF89a", 6), noFrames, huge, ""};
    for (const std::string& data : cases) {
        UIPicture pic;
        const std::string ok = giffix::Build(2, 2, {{.w = 2, .h = 2}});
        ASSERT_EQ(pic.Load(ok.data(), ok.size()), 1);
        EXPECT_EQ(pic.Load(data.data(), data.size()), 0) << data.size();
        EXPECT_EQ(pic.Width(), 0);
        EXPECT_EQ(pic.BackgroundColor(), 0xFFFFFFu);
        EXPECT_EQ(pic.PixelAt(0, 0), CLR_INVALID);
        EXPECT_EQ(pic.Draw(), 0);
    }
}

TEST(UIPicture, AnimationComposesFramesWithTheirDisposalAndTiming) {
    const std::string gif = DisposalAnimation();
    UIPicture pic;
    WaitRecorder rec{.pic = &pic, .limit = 6};
    pic.SetFrameWaitForTesting(rec.Wait());
    ASSERT_EQ(pic.Load(gif.data(), gif.size()), 1);
    EXPECT_EQ(pic.FrameCount(), 4u);
    EXPECT_EQ(pic.Draw(), 0);  // an animation plays on its thread
    ASSERT_TRUE(WaitUntilStopped(pic));
    pic.UnLoad();

    const Shown expected[] = {
        {100, kRed, kRed, kRed, kRed},        // delay 3 is raised to 100 ms
        {50, kRed, kGreen, kGreen, kRed},     // delay 5: 50 ms
        {100, kBlue, kBlue, kBg, kRed},       // the green area was cleared (disposal 2)
        {100, kRed, kBg, kWhite, kWhite},     // what the blue frame covered is back (disposal 3)
        {100, kRed, kRed, kRed, kRed},        // after the last frame: cleared, then frame 0 again
        {50, kRed, kGreen, kGreen, kRed},
    };
    std::lock_guard g(rec.lock);
    ASSERT_EQ(rec.shown.size(), std::size(expected));
    for (size_t i = 0; i < rec.shown.size(); ++i) {
        const Shown& s = rec.shown[i];
        const Shown& e = expected[i];
        EXPECT_EQ(std::make_tuple(s.ms, s.p00, s.p11, s.p22, s.p33), std::make_tuple(e.ms, e.p00, e.p11, e.p22, e.p33))
            << "step " << i;
    }
}

TEST(UIPicture, TransparentPixelsOfAFrameLeaveWhatIsUnder) {
    // Frame 1 is white with a transparent (index 0) centre column.
    const std::string gif = giffix::Build(
        3, 1,
        {{.w = 3, .h = 1, .color = giffix::kBlue, .delay = 10},
         {.w = 3, .h = 1, .delay = 10, .transparent = giffix::kRed, .pixels = {giffix::kWhite, giffix::kRed, giffix::kWhite}}});
    UIPicture pic;
    std::vector<COLORREF> middle;
    pic.SetFrameWaitForTesting([&](std::stop_token, int) {
        middle.push_back(pic.PixelAt(1, 0));
        return middle.size() < 2;
    });
    ASSERT_EQ(pic.Load(gif.data(), gif.size()), 1);
    pic.Draw();
    ASSERT_TRUE(WaitUntilStopped(pic));
    pic.UnLoad();
    EXPECT_EQ(middle, (std::vector<COLORREF>{kBlue, kBlue}));
}

TEST(UIPicture, TruncatedAnimationPlaysTheFramesBeforeTheCut) {
    std::string gif = DisposalAnimation();
    uifw::GifLayout layout;
    ASSERT_EQ(uifw::WalkGif(giffix::Bytes(gif), gif.size(), layout), uifw::kGifWalkOk);
    gif.resize(layout.frames[2].image + 12);  // inside the third frame's image data
    UIPicture pic;
    WaitRecorder rec{.pic = &pic, .limit = 3};
    pic.SetFrameWaitForTesting(rec.Wait());
    ASSERT_EQ(pic.Load(gif.data(), gif.size()), 1);
    EXPECT_EQ(pic.FrameCount(), 2u);
    pic.Draw();
    ASSERT_TRUE(WaitUntilStopped(pic));
    pic.UnLoad();
    std::lock_guard g(rec.lock);
    ASSERT_EQ(rec.shown.size(), 3u);
    EXPECT_EQ(rec.shown[2].p00, kRed);  // back at frame 0 after two frames
}

class UIPictureWindowTest : public uitest::UiThreadTest {};

// The play thread runs with real waits while the UI thread paints and handles
// its repaint requests; destroying the control joins the thread before the
// surfaces go. Run under ThreadSanitizer and AddressSanitizer.
TEST_F(UIPictureWindowTest, DestroyingAPlayingPictureStopsItsThreadFirst) {
    const std::string gif =
        giffix::Build(4, 4,
                      {{.w = 4, .h = 4, .color = giffix::kRed, .delay = 1},
                       {.x = 1, .y = 1, .w = 2, .h = 2, .color = giffix::kGreen, .delay = 1, .disposal = 2},
                       {.w = 2, .h = 2, .color = giffix::kBlue, .delay = 1, .disposal = 3}});
    cairo_surface_t* screen = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 4, 4);
    for (int round = 0; round < 3; ++round) {
        auto pic = std::make_unique<UIPicture>();
        ASSERT_TRUE(pic->Create(nullptr, {0, 0, 4, 4}, 10001));
        const HWND hwnd = pic->m_hWnd;
        std::atomic<int> frames{0};
        pic->SetFrameWaitForTesting([&frames](std::stop_token stop, int) {
            ++frames;
            std::mutex m;
            std::condition_variable_any cv;
            std::unique_lock l(m);
            cv.wait_for(l, stop, std::chrono::milliseconds(2), [] { return false; });
            return !stop.stop_requested();
        });
        ASSERT_EQ(pic->Load(gif.data(), gif.size()), 1);
        pic->Draw();
        EXPECT_TRUE(pic->IsPlaying());
        ASSERT_TRUE(uitest::PumpUntil([&] {
            cairo_t* cr = cairo_create(screen);
            pic->Paint(cr);
            cairo_destroy(cr);
            return frames.load() > 20;
        }));
        if (round == 0) {
            DestroyWindow(hwnd);  // WM_DESTROY stops the thread
            EXPECT_FALSE(pic->IsPlaying());
        }
        pic.reset();
        EXPECT_FALSE(IsWindow(hwnd));
        platform::ui::PumpMessages();  // queued repaint requests find no window
    }
    cairo_surface_destroy(screen);
}

TEST_F(UIPictureWindowTest, ReportsClicksAndHoverToItsParentWhenAsked) {
    uitest::RecordingWindow parent;
    ASSERT_TRUE(parent.Create());
    UIPicture pic;
    ASSERT_TRUE(pic.Create(parent.m_hWnd, {0, 0, 10, 10}, 10007));
    const std::string gif = giffix::Build(10, 10, {{.w = 10, .h = 10}});
    ASSERT_EQ(pic.Load(gif.data(), gif.size()), 1);

    // Without the flags: nothing reaches the parent and the mouse goes through.
    EXPECT_EQ(pic.SendMessage(WM_NCHITTEST), UIPicture::kHitTransparent);
    EXPECT_EQ(pic.SendMessage(WM_SETCURSOR), 0);
    pic.SendMessage(WM_LBUTTONDOWN, 1, MAKELPARAM(3, 3));
    pic.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(3, 3));
    EXPECT_EQ(parent.Count(WM_COMMAND) + parent.Count(WM_MOUSEMOVE), 0u);

    pic.m_bClickNotify = 1;
    pic.m_bHoverNotify = 1;
    EXPECT_EQ(pic.SendMessage(WM_NCHITTEST), UIPicture::kHitClient);
    EXPECT_EQ(pic.SendMessage(WM_SETCURSOR), 1);
    pic.SendMessage(WM_LBUTTONDOWN, 1, MAKELPARAM(3, 3));
    pic.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(3, 3));
    pic.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(12, 3));
    std::vector<std::pair<UINT, WPARAM>> got;
    for (const auto& r : parent.received) {
        if (r.message == WM_COMMAND || r.message == WM_MOUSEMOVE) got.emplace_back(r.message, r.wParam);
    }
    EXPECT_EQ(got, (std::vector<std::pair<UINT, WPARAM>>{{WM_COMMAND, 10007}, {WM_MOUSEMOVE, 5}, {WM_MOUSEMOVE, 6}}));
}

// The animations compiled into the program (busy sign-in, the panel's
// countdown, the web pop-up's loading) are split and played by the picture
// control itself: several frames, and the picture changes as they advance.
TEST(UIPicture, TheProgramsOwnAnimationsPlay) {
    for (int id : {244, 245, 246}) {
        SCOPED_TRACE(id);
        UIPicture pic;
        ASSERT_EQ(pic.LoadGif(id), 1);
        EXPECT_TRUE(pic.IsGif());
        EXPECT_GT(pic.FrameCount(), 4u);
        // The whole picture as each frame is shown, sampled on a grid.
        std::mutex lock;
        std::vector<std::vector<COLORREF>> seen;
        pic.SetFrameWaitForTesting([&](std::stop_token, int ms) {
            EXPECT_GE(ms, 50) << "no frame spins";
            std::vector<COLORREF> grid;
            for (int y = 0; y < pic.Height(); y += 2)
                for (int x = 0; x < pic.Width(); x += 2) grid.push_back(pic.PixelAt(x, y));
            std::lock_guard g(lock);
            seen.push_back(std::move(grid));
            return seen.size() < 3;
        });
        EXPECT_EQ(pic.Draw(), 0);
        ASSERT_TRUE(WaitUntilStopped(pic));
        std::lock_guard g(lock);
        ASSERT_EQ(seen.size(), 3u);
        EXPECT_NE(seen[0], seen[1]);
        EXPECT_NE(seen[1], seen[2]);
    }
}

// Every picture the pop-ups and pages ask for by number is in the program
// and decodes: none is left to show as a gap or a broken sign.
TEST(UIPicture, TheProgramsOwnPicturesDecode) {
    for (int id : {149, 152, 155, 161, 184, 186, 190, 234, 292, 295, 298, 304}) {
        const auto image = PngResourcePicture(id);
        ASSERT_TRUE(image) << id;
        EXPECT_TRUE(image->Ok()) << id;
        EXPECT_GT(image->Width(), 0) << id;
    }
    EXPECT_EQ(PngResourcePicture(304)->Height() % 4, 0) << "the title button's strip has four rows";
    EXPECT_EQ(PngResourcePicture(184)->Height() % 4, 0) << "so has the close button's";
}
