// The outline drawn around a character, checked pixel by pixel on small images.
#include <gtest/gtest.h>

#include "graphics/image/vzr_image.h"
#include "script/objects/visual/message/message_char_sprite.h"

namespace {

struct Canvas {
    explicit Canvas(std::int32_t size) { image.CreateImage(kImageFormatAlphaRGB, size, size, 32, 0); }
    std::uint32_t& At(std::int32_t x, std::int32_t y) {
        ImageBuffer* buffer = image.GetImage();
        return reinterpret_cast<std::uint32_t*>(buffer->pixels +
                                                static_cast<std::ptrdiff_t>(y) * buffer->pitch)[x];
    }
    VZRImage image;
};

TEST(MessageBorder, PixelsTakeTheBorderByTheirNeighboursCoverage) {
    const struct {
        std::uint32_t centre;    // the one drawn pixel at (2, 2)
        std::uint32_t border;    // colour, taken as opaque
        std::uint32_t beside;    // (1, 2) after
        std::uint32_t diagonal;  // (1, 1) after: no direct neighbour covered
        std::uint32_t centreAfter;
    } cases[] = {
        // Full coverage beside: the border colour scaled by 255/256.
        {0xFFFFFFFF, 0xFF00FF00, 0xFE00FE00, 0x00000000, 0xFFFFFFFF},
        // A half-covered centre gets the border beneath it: alpha 128 + 127·128/256.
        {0x80800000, 0xFF00FF00, 0x7F007F00, 0x00000000, 0xBF803F00},
        // A black border only widens the alpha.
        {0xFFFFFFFF, 0xFF000000, 0xFF000000, 0x00000000, 0xFFFFFFFF},
        {0x80800000, 0xFF000000, 0x80000000, 0x00000000, 0x80800000},
    };
    for (std::size_t n = 0; n < std::size(cases); ++n) {
        SCOPED_TRACE(testing::Message() << "case " << n);
        Canvas canvas(5);
        ImageFill(canvas.image.GetImage(), 0);
        canvas.At(2, 2) = cases[n].centre;
        DrawCharBorder(canvas.image.GetImage(), cases[n].border);
        EXPECT_EQ(canvas.At(1, 2), cases[n].beside);
        EXPECT_EQ(canvas.At(2, 1), cases[n].beside);
        EXPECT_EQ(canvas.At(1, 1), cases[n].diagonal);
        EXPECT_EQ(canvas.At(2, 2), cases[n].centreAfter);
        // The outermost rows and columns are never changed.
        EXPECT_EQ(canvas.At(2, 0), 0u);
    }
}

}  // namespace
