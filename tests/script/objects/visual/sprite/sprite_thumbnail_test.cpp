// A save file's thumbnail of a Sprite: the bitmap of its own image, bottom row first, at its own
// size or scaled, and the requests that are refused.
#include <gtest/gtest.h>

#include <string>

#include "foundation/core/little_endian.h"
#include "script/objects/system/file/qs_file.h"
#include "script/objects/visual/sprite/qs_sprite.h"
#include "script/runtime/values/qs_integer.h"
#include "tests/script/objects/system/file/file_test_support.h"

namespace {

using file_test::AllBytes;

// A 2 x 2 sprite image: top row 0xFF112233, 0xFF445566; bottom row 0xFF778899, 0xFFAABBCC.
void PaintQuad(VQSSprite* sprite) {
    ASSERT_TRUE(sprite->CreateOwnImage(1, 2, 2));
    const std::uint32_t colours[] = {0xFF112233, 0xFF445566, 0xFF778899, 0xFFAABBCC};
    // The index runs along the rows from the top: i = 2 gives x = 0, y = 1, so 0xFF778899 is the
    // lower left pixel.
    for (std::int32_t i = 0; i < 4; ++i) ImageSetPixel(sprite->GetImage(), i % 2, i / 2, colours[i]);
}

// Reads a pixel by its place in the file, not in the image. The pixels start after 54 bytes of
// headers (14 + 40), and at four bytes each the rows need no padding. In the 2 x 2 bitmap, index 0
// is the lower left pixel and index 2 the upper left.
std::uint32_t PixelAt(const std::string& bytes, std::size_t index) {
    return ReadLittleEndian32(reinterpret_cast<const std::uint8_t*>(bytes.data()) + 54 + 4 * index);
}

TEST(SpriteThumbnail, IsTheOwnImageBottomRowFirstAtItsOwnSize) {
    VQSSprite sprite;
    PaintQuad(&sprite);
    VQSFile file;
    file.OpenMemoryFile(0);
    // A width and height of 0 ask for the image's own size.
    ASSERT_EQ(file.WriteThumbnailImage(&sprite, 0, 0), nullptr);
    const std::string bytes = AllBytes(&file);
    ASSERT_EQ(bytes.size(), 54u + 16u);
    const auto* raw = reinterpret_cast<const std::uint8_t*>(bytes.data());
    EXPECT_EQ(bytes.substr(0, 2), "BM");
    // The header fields checked here are the file size at offset 2 (54 + 16 = 70), the width at
    // 18, the height at 22 and the size of the pixel data at 34. A positive height is what marks
    // the rows as stored from the bottom up.
    EXPECT_EQ(ReadLittleEndian32(raw + 2), 70u);
    EXPECT_EQ(ReadLittleEndian32(raw + 18), 2u);
    EXPECT_EQ(ReadLittleEndian32(raw + 22), 2u);
    EXPECT_EQ(ReadLittleEndian32(raw + 34), 16u);
    // The mask leaves the fourth byte of the pixel out of the comparison.
    EXPECT_EQ(PixelAt(bytes, 0) & 0xFFFFFF, 0x778899u);
    EXPECT_EQ(PixelAt(bytes, 1) & 0xFFFFFF, 0xAABBCCu);
    EXPECT_EQ(PixelAt(bytes, 2) & 0xFFFFFF, 0x112233u);
    EXPECT_EQ(PixelAt(bytes, 3) & 0xFFFFFF, 0x445566u);
}

TEST(SpriteThumbnail, ScalesToTheAskedSize) {
    VQSSprite sprite;
    ASSERT_TRUE(sprite.CreateOwnImage(1, 4, 2));
    ImageFill(sprite.GetImage(), 0xFF204060);
    VQSFile file;
    file.OpenMemoryFile(0);
    ASSERT_EQ(file.WriteThumbnailImage(&sprite, 2, 1), nullptr);
    const std::string bytes = AllBytes(&file);
    // Two pixels in one row, at four bytes each.
    ASSERT_EQ(bytes.size(), 54u + 8u);
    // A one-colour picture keeps its colour however it is sampled.
    EXPECT_EQ(PixelAt(bytes, 0) & 0xFFFFFF, 0x204060u);
    EXPECT_EQ(PixelAt(bytes, 1) & 0xFFFFFF, 0x204060u);
}

TEST(SpriteThumbnail, RefusesWhatCannotBeShownOrStored) {
    VQSSprite painted;
    PaintQuad(&painted);
    VQSSprite empty;
    VQSInteger notASprite(1);
    const struct {
        const char* name;
        VQSObject* sprite;
        std::int32_t width, height;
    } cases[] = {
        {"no sprite", nullptr, 0, 0},
        {"not a sprite", &notASprite, 4, 4},
        {"a sprite without an image", &empty, 4, 4},
        {"a negative width", &painted, -4, 4},
        {"a height beyond any image", &painted, 4, 40000},
    };
    for (const auto& c : cases) {
        VQSFile file;
        file.OpenMemoryFile(0);
        EXPECT_EQ(file.WriteThumbnailImage(c.sprite, c.width, c.height), MakeErrorCode(1)) << c.name;
        // A refusal must leave the file empty, so the request has to be checked before any header
        // is written. A new file for each case keeps the lengths independent.
        EXPECT_EQ(file.GetLength64(), 0) << c.name;
    }
    // This file was never opened, so even a sprite that can be shown is refused.
    VQSFile closed;
    EXPECT_EQ(closed.WriteThumbnailImage(&painted, 0, 0), MakeErrorCode(1));
}

}  // namespace
