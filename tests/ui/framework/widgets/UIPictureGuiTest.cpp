// The picture control on screen under Xvfb: its drawing area in a parent's
// native container, probed by pixel.
#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include "platform/ui/NativeHost.h"
#include "platform/ui/WinStyles.h"
#include "tests/platform/ui/UiTestSupport.h"
#include "tests/ui/framework/widgets/GifFixture.h"
#include "ui/framework/UIPicture.h"

namespace {

class UIPictureGuiTest : public uitest::UiThreadTest {
protected:
    void SetUp() override {
        if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "no display";
        UiThreadTest::SetUp();
        top = gtk_offscreen_window_new();
        fixed = gtk_fixed_new();
        gtk_widget_set_size_request(fixed, 40, 20);
        gtk_container_add(GTK_CONTAINER(top), fixed);
        ASSERT_TRUE(parent.Create());
        platform::ui::SetNativeContainer(parent.m_hWnd, fixed);
        gtk_widget_show_all(top);
    }
    void TearDown() override {
        pic.reset();
        if (top) gtk_widget_destroy(top);
        UiThreadTest::TearDown();
    }
    // The colour (0x00BBGGRR) on screen at (x, y) of the window.
    COLORREF ScreenPixel(int x, int y) {
        cairo_surface_t* s = gtk_offscreen_window_get_surface(GTK_OFFSCREEN_WINDOW(top));
        if (!s) return CLR_INVALID;
        GdkPixbuf* pb = gdk_pixbuf_get_from_surface(s, x, y, 1, 1);
        if (!pb) return CLR_INVALID;
        const guchar* p = gdk_pixbuf_read_pixels(pb);
        const COLORREF c = RGB(p[0], p[1], p[2]);
        g_object_unref(pb);
        return c;
    }
    bool PumpUntilPixel(int x, int y, COLORREF want) {
        return uitest::PumpUntil([&] {
            while (g_main_context_iteration(nullptr, FALSE)) {
            }
            return ScreenPixel(x, y) == want;
        });
    }

    // A two-frame animation, red then green, 50 ms each.
    int LoadRedGreen() {
        const std::string gif = giffix::Build(4, 4,
                                              {{.w = 4, .h = 4, .color = giffix::kRed, .delay = 5},
                                               {.w = 4, .h = 4, .color = giffix::kGreen, .delay = 5}});
        return pic->Load(gif.data(), gif.size());
    }

    GtkWidget* top = nullptr;
    GtkWidget* fixed = nullptr;
    uitest::RecordingWindow parent;
    std::unique_ptr<UIPicture> pic = std::make_unique<UIPicture>();
};

TEST_F(UIPictureGuiTest, StillPictureAndItsSourceRectangleAreDrawn) {
    ASSERT_TRUE(pic->Create(parent.m_hWnd, {5, 2, 15, 12}, 10001));
    ASSERT_NE(pic->Widget(), nullptr);
    // Left half blue, right half white.
    std::vector<uint8_t> px;
    for (int y = 0; y < 4; ++y) px.insert(px.end(), {giffix::kBlue, giffix::kBlue, giffix::kWhite, giffix::kWhite});
    const std::string gif = giffix::Build(4, 4, {{.w = 4, .h = 4, .delay = -1, .pixels = px}});
    ASSERT_EQ(pic->Load(gif.data(), gif.size()), 1);
    ASSERT_EQ(pic->Draw(), 1);
    gtk_widget_show(pic->Widget());
    EXPECT_TRUE(PumpUntilPixel(5 + 0, 2 + 1, 0xFF0000));  // blue at the control's left
    EXPECT_TRUE(PumpUntilPixel(5 + 3, 2 + 1, 0xFFFFFF));

    pic->m_rcSource = {2, 0, 4, 4};  // only the right half, drawn at (0, 0)
    gtk_widget_queue_draw(pic->Widget());
    EXPECT_TRUE(PumpUntilPixel(5 + 0, 2 + 1, 0xFFFFFF));
}

TEST_F(UIPictureGuiTest, AnimationFramesReachTheScreen) {
    ASSERT_TRUE(pic->Create(parent.m_hWnd, {0, 0, 4, 4}, 10001));
    ASSERT_EQ(LoadRedGreen(), 1);
    gtk_widget_show(pic->Widget());
    EXPECT_EQ(pic->Draw(), 0);
    EXPECT_TRUE(PumpUntilPixel(1, 1, 0x00FF00));
    EXPECT_TRUE(PumpUntilPixel(1, 1, 0x0000FF));
    pic.reset();  // stops and joins while frames are being shown
    for (int i = 0; i < 10; ++i) platform::ui::PumpMessages();
}

// Nobody sees a hidden animation, so it does not play: hiding the control or
// the window it sits in stops the play thread, showing it starts it again.
// The control is shown and hidden as its owners do, with ShowWindow.
TEST_F(UIPictureGuiTest, AnAnimationPlaysOnlyWhileItCanBeSeen) {
    ASSERT_TRUE(pic->Create(parent.m_hWnd, {0, 0, 4, 4}, 10001));
    ASSERT_EQ(LoadRedGreen(), 1);
    EXPECT_EQ(pic->Draw(), 0);
    EXPECT_FALSE(pic->IsPlaying()) << "drawn while hidden";
    pic->ShowWindow(SW_SHOW);
    EXPECT_TRUE(gtk_widget_get_mapped(pic->Widget())) << "shown";
    EXPECT_TRUE(pic->IsPlaying()) << "shown";
    EXPECT_TRUE(PumpUntilPixel(1, 1, 0x00FF00));

    gtk_widget_hide(top);
    EXPECT_FALSE(pic->IsPlaying()) << "its window hidden";
    gtk_widget_show(top);
    EXPECT_TRUE(pic->IsPlaying()) << "its window shown again";
    EXPECT_TRUE(PumpUntilPixel(1, 1, 0x0000FF));

    pic->ShowWindow(SW_HIDE);
    EXPECT_FALSE(gtk_widget_get_visible(pic->Widget())) << "the control hidden";
    EXPECT_FALSE(pic->IsPlaying()) << "the control hidden";
    pic->UnLoad();
    pic->ShowWindow(SW_SHOW);
    EXPECT_FALSE(pic->IsPlaying()) << "unloaded while hidden, nothing to play";
}

}  // namespace
