// The presentation device on headless windows: which path a presentation takes, the source
// rectangle's clamping, scaling and the pixels that the window shows afterwards.
#include "graphics/display/draw_image.h"

#include <gtest/gtest.h>

#include "platform/window_messages.h"
#include "tests/graphics/test_images.h"

namespace {

// Leaves every message to the default handling, so the window does nothing of its own between
// presentations.
std::intptr_t Quiet(const platform::Message& m, void*) {
    return platform::DefWindowProc(m);
}

// A 4 × 3 picture whose pixel (x, y) is 0xFF000000 | y << 8 | x.
std::uint32_t Colour(int x, int y) {
    return 0xFF000000u | static_cast<std::uint32_t>(y << 8 | x);
}
// Colours encode their coordinates, so a shifted, flipped or wrongly scaled pixel shows where it
// came from.
void Paint(TestImage* image) {
    for (int y = 0; y < image->Info()->height; ++y) {
        for (int x = 0; x < image->Info()->width; ++x) image->SetPixel(x, y, Colour(x, y));
    }
}

class DrawImage : public ::testing::Test {
protected:
    // The backend is selected before the window is created. At 8 × 6 the window is exactly twice
    // the picture each way, so a doubled picture fills it. A failed ASSERT here keeps the test
    // body from running.
    void SetUp() override {
        ASSERT_TRUE(platform::UseWindowBackend("headless"));
        platform::WindowDesc desc;
        desc.x = 100;
        desc.y = 100;
        desc.width = 8;
        desc.height = 6;
        window_ = platform::CreateWindow(desc, &Quiet, nullptr);
        ASSERT_NE(window_, 0u);
        Paint(&image_);
    }
    void TearDown() override { platform::DestroyWindow(window_); }
    std::vector<std::uint32_t> Shown() {
        std::vector<std::uint32_t> pixels;
        int width = 0, height = 0;
        EXPECT_TRUE(platform::ReadWindowPixels(window_, &pixels, &width, &height));
        return pixels;
    }
    std::uint32_t At(const std::vector<std::uint32_t>& shown, int x, int y) {
        // Takes rows of 8 pixels, the window's width in SetUp, with the top row first.
        return shown[static_cast<std::size_t>(y * 8 + x)];
    }
    // Whether the presentation went through the surface: it then holds the picture.
    static bool Used(platform::Surface* surface) {
        // The surface's last row in memory is the picture's top row, so this looks for the top
        // left pixel there. The answer holds only for a surface that has not received the picture
        // before.
        return *reinterpret_cast<const std::uint32_t*>(
                   surface->Bits() + (surface->Height() - 1) * surface->Stride()) == Colour(0, 0);
    }

    platform::WindowHandle window_ = 0;
    TestImage image_{4, 3, 32, kImageFormatRGB, true};  // rows bottom-up, as loaded images keep them
    VZRDrawImage device_;
};

}  // namespace

TEST_F(DrawImage, PathAndPixelsFollowTheStretchTheFlagsAndTheVisibleArea) {
    struct Case {
        const char* name;
        ImageSize size;  // {0, 0}: none given
        std::uint32_t flags;
        int windowX;  // where the window lies on the screen
        bool throughSurface;
    };
    // Without stretching, the surface is used when waiting for the blank. With stretching,
    // visibility decides: at -5 three of the window's eight columns are on the screen and the path
    // is direct, at -4 four are and the surface is used.
    const Case cases[] = {
        {"unstretched", {0, 0}, 0, 100, false},
        {"unstretched, waiting for the blank", {0, 0}, kDrawImageWaitVerticalBlank, 100, true},
        {"stretched", {8, 6}, 0, 100, true},
        {"stretched, mostly off the screen", {8, 6}, 0, -5, false},
        {"stretched, half off the screen", {8, 6}, 0, -4, true},
    };
    for (const Case& c : cases) {
        // A new surface per case, or Used would find the picture left by an earlier one.
        std::unique_ptr<platform::Surface> surface = VZRDrawImage::CreateOffscreenSurface(4, 3);
        // The two zeros are the size, ignored because of SWP_NOSIZE.
        platform::SetWindowPos(window_, c.windowX, 100, 0, 0, platform::SWP_NOSIZE);
        const ImageSize* size = c.size.width != 0 ? &c.size : nullptr;
        ASSERT_EQ(device_.DrawImage(window_, image_.Info(), 0, 0, size, nullptr, c.flags, surface.get()), 0)
            << c.name;
        EXPECT_EQ(Used(surface.get()), c.throughSurface) << c.name;
        const auto shown = Shown();
        // Integer division gives the expected source pixel: when doubled, (5, 3) shows picture
        // pixel (2, 1). The pixels must match on both paths, including columns that lie off the
        // screen.
        const int scale = size != nullptr ? 2 : 1;
        for (int y = 0; y < 3 * scale; ++y) {
            for (int x = 0; x < 4 * scale; ++x) {
                EXPECT_EQ(At(shown, x, y), Colour(x / scale, y / scale)) << c.name << " " << x << "," << y;
            }
        }
    }
}

TEST_F(DrawImage, TheSourceRectangleIsClampedToTheImage) {
    struct Case {
        ImageRect source;
        int result;
        int left, top, width, height;  // of the picture part shown at (1, 1)
    };
    // Right and bottom are inclusive: {1, 1, 2, 2} is two by two pixels. {-3, -3, 1, 0} is cut to
    // columns 0 to 1 of row 0. When nothing remains the call returns 1, and a width of 0 here
    // means that no pixel may change.
    const Case cases[] = {
        {{1, 1, 2, 2}, 0, 1, 1, 2, 2},   {{-3, -3, 1, 0}, 0, 0, 0, 2, 1},
        {{2, 1, 99, 99}, 0, 2, 1, 2, 2}, {{4, 0, 9, 2}, 1, 0, 0, 0, 0},  // wholly right of the image
        {{0, -5, 3, -1}, 1, 0, 0, 0, 0},                                 // wholly above it
        {{2, 2, 1, 1}, 1, 0, 0, 0, 0},                                   // empty
    };
    for (const Case& c : cases) {
        TestImage clear(8, 6, 32);
        // Covers the whole window, so pixels of the previous case are gone and a rejected
        // rectangle must leave zeros behind.
        ASSERT_EQ(device_.DrawImage(window_, clear.Info(), 0, 0, nullptr, nullptr, 0, nullptr), 0);
        EXPECT_EQ(device_.DrawImage(window_, image_.Info(), 1, 1, nullptr, &c.source, 0, nullptr), c.result);
        const auto shown = Shown();
        for (int y = 0; y < 6; ++y) {
            for (int x = 0; x < 8; ++x) {
                const bool inside = x >= 1 && x < 1 + c.width && y >= 1 && y < 1 + c.height;
                EXPECT_EQ(At(shown, x, y), inside ? Colour(c.left + x - 1, c.top + y - 1) : 0u)
                    << x << "," << y;
            }
        }
    }
    // No image at all counts as success, unlike a rectangle that selects nothing.
    EXPECT_EQ(device_.DrawImage(window_, nullptr, 0, 0, nullptr, nullptr, 0, nullptr), 0);
}

TEST_F(DrawImage, ThePreparedSurfaceServesPresentationsWithoutOne) {
    const ImageSize twice{8, 6};
    EXPECT_EQ(device_.Initialize(), 0);
    // The surface has the picture's size, not the stretched one. The device keeps it for the next
    // call, which passes no surface.
    EXPECT_EQ(device_.PrepareOffscreenSurface(4, 3), 0);
    ASSERT_EQ(device_.DrawImage(window_, image_.Info(), 0, 0, &twice, nullptr, 0, nullptr), 0);
    const auto shown = Shown();
    EXPECT_EQ(At(shown, 7, 5), Colour(3, 2));
    EXPECT_EQ(At(shown, 2, 0), Colour(1, 0));
    EXPECT_EQ(device_.Close(), 0);
    // The remaining calls cover refusals: a surface without width is null, and after Close the
    // scan line wait returns 1.
    EXPECT_EQ(VZRDrawImage::CreateOffscreenSurface(0, 3), nullptr);
    EXPECT_EQ(device_.WaitScanLineWrap(), 1);
    // The handle is not the fixture's window, so the call returns 1 although the image is valid.
    EXPECT_EQ(device_.DrawImage(0x7FFFFFF0, image_.Info(), 0, 0, nullptr, nullptr, 0, nullptr), 1);
}

TEST_F(DrawImage, BothPathsShowARecordWithAPositivePitchTheSameWay) {
    // Such a record is read as a device-independent bitmap: its first row is the bottom one.
    TestImage topDown(4, 3, 32);
    Paint(&topDown);
    std::vector<std::uint32_t> direct, throughSurface;
    ASSERT_EQ(device_.DrawImage(window_, topDown.Info(), 0, 0, nullptr, nullptr, 0, nullptr), 0);
    // Kept before the second presentation overwrites the window.
    direct = Shown();
    std::unique_ptr<platform::Surface> surface = VZRDrawImage::CreateOffscreenSurface(4, 3);
    // Waiting for the blank forces the path through the surface even though nothing is stretched.
    ASSERT_EQ(device_.DrawImage(window_, topDown.Info(), 0, 0, nullptr, nullptr, kDrawImageWaitVerticalBlank,
                                surface.get()),
              0);
    throughSurface = Shown();
    EXPECT_EQ(direct, throughSurface);
    // Equality alone would also hold if both paths were wrong in the same way, so two opposite
    // corners pin the direction: the window's top row is the record's row 2, its third row the
    // record's row 0.
    EXPECT_EQ(At(direct, 0, 0), Colour(0, 2));
    EXPECT_EQ(At(direct, 3, 2), Colour(3, 0));
}
