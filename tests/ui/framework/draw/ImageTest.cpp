// Pictures through gdk-pixbuf: the four formats the program uses, and
// files that do not decode.

#include "DrawProbe.h"

#include "platform/Paths.h"
#include "platform/ui/Image.h"
#include "tests/TempDir.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cairo.h>
#include <cstring>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

using namespace platform;

namespace {

// Writes a 4 x 2 picture (left half red, right half blue) in a format
// gdk-pixbuf can save.
std::string SaveSample(const tarvo_test::TempDir& dir, const char* type, const char* name)
{
    GdkPixbuf* pb = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 4, 2);
    guchar* px = gdk_pixbuf_get_pixels(pb);
    int stride = gdk_pixbuf_get_rowstride(pb);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) {
            guchar* p = px + y * stride + x * 3;
            p[0] = x < 2 ? 255 : 0;
            p[1] = 0;
            p[2] = x < 2 ? 0 : 255;
        }
    std::string path = dir.File(name);
    gboolean ok = gdk_pixbuf_save(pb, path.c_str(), type, nullptr, "quality", "100", nullptr);
    if (std::string(type) != "jpeg")
        ok = gdk_pixbuf_save(pb, path.c_str(), type, nullptr, nullptr);
    g_object_unref(pb);
    return ok ? path : "";
}

TEST(Image, DecodesPngBmpAndJpeg)
{
    tarvo_test::TempDir dir;
    for (auto [type, name] : {std::pair{"png", "a.png"}, {"bmp", "a.bmp"}, {"jpeg", "a.jpg"}}) {
        std::string path = SaveSample(dir, type, name);
        ASSERT_FALSE(path.empty()) << type;
        auto img = Image::FromFile(path);
        ASSERT_TRUE(img->Ok()) << type;
        EXPECT_EQ(img->Width(), 4);
        EXPECT_EQ(img->Height(), 2);
        uint32_t left = img->PixelArgb(0, 0), right = img->PixelArgb(3, 1);
        // JPEG is lossy: compare loosely.
        EXPECT_GT((left >> 16) & 0xFF, 200u) << type;
        EXPECT_LT(left & 0xFF, 60u) << type;
        EXPECT_GT(right & 0xFF, 200u) << type;
        EXPECT_LT((right >> 16) & 0xFF, 60u) << type;
    }
}

TEST(Image, DecodesGifFromFileAndMemory)
{
    // A 1 x 1 GIF whose one pixel is red.
    const unsigned char gif[] = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0xFF, 0, 0, 0, 0, 0,
                                 0x21, 0xF9, 4, 0, 0, 0, 0, 0, 0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0,
                                 2, 2, 0x44, 1, 0, 0x3B};
    auto mem = Image::FromMemory(gif, sizeof gif);
    ASSERT_TRUE(mem->Ok());
    EXPECT_EQ(mem->PixelArgb(0, 0), 0xFFFF0000u);

    tarvo_test::TempDir dir;
    std::string path = dir.File("dot.gif");
    ASSERT_TRUE(WriteFileAtomic(path, std::string_view(reinterpret_cast<const char*>(gif), sizeof gif)));
    auto file = Image::FromFile(path);
    ASSERT_TRUE(file->Ok());
    EXPECT_EQ(file->Width(), 1);
}

TEST(Image, FilesThatDoNotDecodeGiveAnEmptyPicture)
{
    tarvo_test::TempDir dir;
    std::string junk = dir.File("junk.png");
    ASSERT_TRUE(WriteFileAtomic(junk, "not a picture"));
    std::string cut = dir.File("cut.png");
    std::string png = SaveSample(dir, "png", "whole.png");
    std::string bytes;
    ASSERT_TRUE(ReadFile(png, bytes));
    ASSERT_TRUE(WriteFileAtomic(cut, bytes.substr(0, bytes.size() / 2)));

    for (const std::string& path : {junk, cut, dir.Path(), dir.File("missing.png")}) {
        for (auto load : {&Image::FromFile, &Image::FromFileOnUse}) {
            auto img = load(path);
            ASSERT_NE(img, nullptr) << path;
            EXPECT_FALSE(img->Ok()) << path;
            EXPECT_EQ(img->Width(), 0);
            EXPECT_EQ(img->Surface(), nullptr);
            EXPECT_EQ(img->PixelArgb(0, 0), 0u);
        }
    }
    EXPECT_FALSE(Image::FromMemory("", 0)->Ok());
}

// The skin's pictures are made at start and decoded when a window first
// draws them: the file is read at the first question, once, whichever
// thread asks first.
TEST(Image, APictureDecodedOnUseIsReadAtItsFirstUseOnly)
{
    tarvo_test::TempDir dir;
    std::string bytes;
    ASSERT_TRUE(ReadFile(SaveSample(dir, "png", "sample.png"), bytes));
    const std::string path = dir.Path() + "/later.png";
    auto img = Image::FromFileOnUse(path);
    ASSERT_TRUE(WriteFileAtomic(path, bytes)); // there only after the picture was made

    std::vector<std::thread> askers;
    std::atomic<int> wide{0};
    for (int i = 0; i < 4; ++i)
        askers.emplace_back([&] { wide += img->Width() == 4 && img->Surface() != nullptr; });
    for (auto& t : askers)
        t.join();
    EXPECT_EQ(wide.load(), 4);
    ASSERT_EQ(std::remove(path.c_str()), 0);
    EXPECT_TRUE(img->Ok()); // decoded once: the file is not read again
    EXPECT_EQ(img->Height(), 2);
    EXPECT_GT((img->PixelArgb(0, 0) >> 16) & 0xFF, 200u);
    EXPECT_GT(img->PixelArgb(3, 1) & 0xFF, 200u);
}

TEST(Image, ReadsPathsGivenInGbk)
{
    tarvo_test::TempDir dir;
    std::string png = SaveSample(dir, "png", "whole.png");
    std::string bytes;
    ASSERT_TRUE(ReadFile(png, bytes));
    std::string gbkPath = dir.Path() + "/图片.png"; // GBK in the program
    ASSERT_TRUE(WriteFileAtomic(gbkPath, bytes));
    EXPECT_TRUE(Image::FromFile(gbkPath)->Ok());
}

// Resource bytes stay where they are; the picture decodes them at its first
// use, once. The buffer here is filled only after the picture is made, and
// spoiled after its first use.
TEST(Image, AResourcePictureDecodesItsBytesAtFirstUseOnly)
{
    tarvo_test::TempDir dir;
    std::string png;
    ASSERT_TRUE(ReadFile(SaveSample(dir, "png", "sample.png"), png));
    std::vector<unsigned char> bytes(png.size(), 0);
    auto img = Image::FromResourceOnUse(bytes.data(), bytes.size());
    std::memcpy(bytes.data(), png.data(), png.size());

    EXPECT_TRUE(img->Ok());
    EXPECT_EQ(img->Width(), 4);
    std::fill(bytes.begin(), bytes.end(), 0);
    EXPECT_EQ(img->Height(), 2);
    EXPECT_GT((img->PixelArgb(0, 0) >> 16) & 0xFF, 200u);
    EXPECT_GT(img->PixelArgb(3, 1) & 0xFF, 200u);

    const std::string cut = png.substr(0, png.size() / 2);
    auto broken = Image::FromResourceOnUse(cut.data(), cut.size());
    EXPECT_FALSE(broken->Ok());
    EXPECT_EQ(broken->Width(), 0);
    EXPECT_EQ(broken->Surface(), nullptr);
}

// Cairo wants premultiplied pixels: clear, opaque and half-covered pixels
// each land on the value Cairo would compute.
TEST(Image, PixelsArePremultipliedForEveryCover)
{
    struct Case {
        guchar r, g, b, a;
        uint32_t premultiplied; // as stored in the surface
    };
    const Case cases[] = {
        {255, 128, 0, 255, 0xFFFF8000u}, // opaque: the colour as it is
        {255, 128, 7, 0, 0x00000000u},   // clear: nothing left of the colour
        {255, 128, 0, 128, 0x80804000u}, // half: every channel scaled
        {10, 200, 255, 1, 0x01000101u},  // barely there: rounded, not cut
    };
    GdkPixbuf* pb = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, std::size(cases), 1);
    guchar* px = gdk_pixbuf_get_pixels(pb);
    for (size_t i = 0; i < std::size(cases); ++i) {
        px[i * 4 + 0] = cases[i].r;
        px[i * 4 + 1] = cases[i].g;
        px[i * 4 + 2] = cases[i].b;
        px[i * 4 + 3] = cases[i].a;
    }
    gchar* buffer = nullptr;
    gsize size = 0;
    ASSERT_TRUE(gdk_pixbuf_save_to_buffer(pb, &buffer, &size, "png", nullptr, nullptr));
    g_object_unref(pb);
    auto img = Image::FromMemory(buffer, size);
    g_free(buffer);
    ASSERT_TRUE(img->Ok());
    cairo_surface_flush(img->Surface());
    const auto* stored = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(img->Surface()));
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(stored[i], cases[i].premultiplied) << "pixel " << i;
}

} // namespace
