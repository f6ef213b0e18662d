// The progress bar and the static frame shown in a window through the headless backend: a position
// change reaches the window's pixels, checked at hand-computed points and kept as a golden hash.
#include <gtest/gtest.h>

#include <vector>

#include "graphics/window/window.h"
#include "platform/clock.h"
#include "platform/headless.h"
#include "platform/message_queue.h"
#include "platform/window_messages.h"
#include "sprite/progress/progress_bar_sprite.h"
#include "sprite/progress/static_frame_sprite.h"
#include "sprite/window/window_sprite_interface.h"
#include "tests/sprite/sprite_support.h"
#include "tests/sprite/window_picture.h"

namespace {

// The alpha byte is forced to 0xFF, so callers pass plain 24-bit colours and can compare window
// pixels with the same numbers. The caller owns the image.
ImageBuffer* Opaque(std::int32_t width, std::int32_t height, std::uint32_t colour) {
    return FilledImage(kImageFormatAlphaRGB, width, height, 0xFF000000u | colour);
}

}  // namespace

TEST(ProgressWindow, AMovedBarAndAFrameReachTheWindow) {
    ASSERT_TRUE(platform::UseWindowBackend("headless"));
    platform::UseVirtualClock(1000);
    // Declared outside the block below so that the images outlive the tree, its sprites and the
    // window.
    std::vector<ImageBuffer*> pieces;
    const auto piece = [&pieces](std::int32_t width, std::int32_t height, std::uint32_t colour) {
        pieces.push_back(Opaque(width, height, colour));
        // The pointer is returned by value, so it stays good when the vector grows.
        return pieces.back();
    };
    {
        VWindowSpriteInterface tree;
        // Declared after the tree it is attached to, so it is destroyed first.
        VWindow window;
        tree.CreateImage(kImageFormatRGB, 64, 40, 32, 0);
        tree.SetVisible(true);
        // A 36 × 26 panel of 8-pixel borders around one 20 × 10 pane row.
        FrameImages nine{};
        // Column is part % 3 and row part / 3: part 4, the pane, is 10 × 10 in 0x500000, and part
        // 8, the last corner, 8 × 8 in 0x900000.
        for (std::int32_t part = 0; part < kFramePieceCount; ++part)
            nine.images[part] = piece(part % 3 == 1 ? 10 : 8, part / 3 == 1 ? 10 : 8, 0x100000u * (part + 1));
        auto* frame = new VStaticFrameSprite;
        frame->SetVisible(true);
        // Only whole middles fit: (40 - 16) / 10 gives two across, (30 - 16) / 10 one down, hence
        // 36 × 26.
        ASSERT_EQ(frame->SetFrameImages(nine, 40, 30), 0);
        tree.AddSprite(1, frame);
        // A 30 × 8 bar at (0, 30) with a 16 × 4 bar image at (7, 1) inside it.
        const ProgressBarStyle style{1,
                                     30,
                                     8,
                                     7,
                                     1,
                                     piece(3, 8, 0x000010u),
                                     piece(3, 8, 0x000030u),
                                     piece(4, 8, 0x000020u),
                                     piece(2, 4, 0x001000u),
                                     piece(2, 4, 0x003000u),
                                     piece(2, 4, 0x002000u)};
        auto* bar = new VProgressBarSprite;
        bar->SetVisible(true);
        // The style takes each left and right end before the way piece, so the colours above run
        // 10, 30, 20.
        ASSERT_EQ(bar->CreateProgressBar(style), 0);
        bar->SetPosition(0, 30);
        tree.AddSprite(0, bar);
        window.AttachInterface(&tree);
        ASSERT_EQ(window.Create("progress", 0, 0, 0, 0, 64, 40), nullptr);
        platform::ShowWindow(window.GetHandle(), 1);
        PumpMessages();
        // Set after the first pump, so the window is already up with the bar at position 0 and the
        // change has to arrive as an update.
        bar->SetPos(50);  // 2 + 12 · 50 / 100 = 8 bar pixels
        PumpMessages();

        WindowPicture picture;
        ASSERT_TRUE(picture.Read(window.GetHandle()));
        ASSERT_EQ(picture.width, 64);
        // The bar covers x 7 to 14 and y 31 to 34. So (15, 31) and (14, 35) are just past its end
        // and its lower edge and show the bar's frame, while (36, 0) is just right of the panel.
        const struct {
            std::int32_t x, y;
            std::uint32_t colour;
        } cases[] = {{0, 0, 0x100000u},   {20, 12, 0x500000u}, {35, 25, 0x900000u},
                     {36, 0, 0u},         {7, 31, 0x001000u},  {14, 31, 0x002000u},
                     {15, 31, 0x000020u}, {29, 31, 0x000030u}, {14, 35, 0x000020u}};
        for (const auto& c : cases) EXPECT_EQ(picture.At(c.x, c.y), c.colour) << c.x << "," << c.y;
        EXPECT_EQ(picture.Hash(), 2557265694387300645u);
        window.Destroy();
        // Handles what the destruction queued while tree and window still exist.
        PumpMessages();
    }
    for (ImageBuffer* p : pieces) ImageRelease(p);
    platform::UseRealClock();
}
