/*
 * Feeds icon and cursor files assembled in memory to ReadIconFile and compares the picture it
 * returns, or the null it must return, with fixed expectations. Small builders supply valid files:
 * a masked 24-bit icon, a PNG picture and one-pixel bitmaps whose colour tells which directory
 * entry was taken. The first tests pin decoding and the choice among entries. The later ones start
 * from those valid files and damage them at known offsets, so they depend on the byte layout that
 * the builders produce.
 */
#include "graphics/cursor/icon_file.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/image_codec.h"
#include "tests/graphics/cursor/icon_file_builder.h"

namespace {

using namespace icon_test;
using Pixels = std::vector<std::uint32_t>;

// The vector's size is the limit the reader must respect; for an empty file data() may be null.
std::unique_ptr<IconPicture> Read(const std::vector<std::uint8_t>& file) {
    return ReadIconFile(file.data(), file.size());
}

// A 3 × 2 icon of 24 bits (rows padded from 9 to 12 bytes) whose mask clears one pixel a row.
std::vector<std::uint8_t> MaskedIcon() {
    const std::vector<std::uint8_t> colours = {
        0xFF, 0xFF, 0xFF, 0x30, 0x20, 0x10, 0x60, 0x50, 0x40, 0, 0, 0,  // bottom
        0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0x00, 0, 0, 0,  // top
    };
    // The highest bit is the leftmost pixel and a set bit clears it: 0x40 clears x = 1 in the
    // bottom row, 0x80 clears x = 0 in the top row.
    const std::vector<std::uint8_t> mask = {0x40, 0, 0, 0, 0x80, 0, 0, 0};
    return IconFile(1, {{3, 2, 1, 24, Dib(3, 2, 24, {}, colours, mask)}});
}

// A PNG picture of 2 × 1 with straight alpha: half transparent red, opaque green.
std::vector<std::uint8_t> Png() {
    const std::uint8_t pixels[] = {0x00, 0x00, 0xFF, 0x80, 0x00, 0xFF, 0x00, 0xFF};
    std::vector<std::uint8_t> png;
    // The final 8 is the length of a row in bytes, two pixels of four.
    const platform::PictureSource source{{2, 1, platform::PicturePixels::kBgra, nullptr, 0}, pixels, 8};
    EXPECT_EQ(platform::PngCodec().Encode(source, png), 0);
    return png;
}

// A 1 × 1 bitmap of 32 bits in one colour, opaque.
std::vector<std::uint8_t> Dot(std::uint32_t colour) {
    // The bitmap stays 1 × 1 whatever size the directory entry claims, so a test can vary the
    // claimed size and recognise the entry by its colour.
    std::vector<std::uint8_t> row;
    Put32(row, colour | 0xFF000000u);
    return Dib(1, 1, 32, {}, row, {0, 0, 0, 0});
}

TEST(IconFile, CursorOfThirtyTwoBitsKeepsItsAlphaAndHotSpot) {
    const auto picture = Read(AlphaCursor());
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(picture->cursor);
    EXPECT_EQ(picture->width, 2);
    EXPECT_EQ(picture->height, 2);
    EXPECT_EQ(picture->hotX, 1);
    EXPECT_EQ(picture->hotY, 0);
    // Top row first: the file stores the bottom row first.
    EXPECT_EQ(picture->pixels, (Pixels{0xFFFF0000u, 0x8000FF00u, 0xFF0000FFu, 0x00000000u}));
}

TEST(IconFile, MaskClearsPixelsOfBitmapsWithoutAlpha) {
    const auto picture = Read(MaskedIcon());
    ASSERT_NE(picture, nullptr);
    EXPECT_FALSE(picture->cursor);
    EXPECT_EQ(picture->hotX, 0);
    // The top row comes first, without its red pixel, then the bottom row without its middle one.
    // A cleared pixel loses its colour as well and becomes 0.
    EXPECT_EQ(picture->pixels, (Pixels{0, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu, 0, 0xFF405060u}));
}

TEST(IconFile, ThirtyTwoBitsWithoutAnyAlphaUseTheMask) {
    std::vector<std::uint8_t> colours;
    // Alpha is 0 in both pixels, which would make the picture invisible if taken literally. The
    // reader falls back to the mask: the first pixel becomes opaque and 0x40 clears the second.
    Put32(colours, 0x00123456);
    Put32(colours, 0x00654321);
    const auto picture = Read(IconFile(1, {{2, 1, 1, 32, Dib(2, 1, 32, {}, colours, {0x40, 0, 0, 0})}}));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->pixels, (Pixels{0xFF123456u, 0}));
}

TEST(IconFile, IndexedDepthsReadTheirPalette) {
    struct Case {
        int depth;
        std::vector<std::uint8_t> row;  // indices 1, 0
    };
    // Each row holds index 1, then index 0, with the left pixel in the higher bits: 0x80 at one
    // bit, 0x10 at four, and separate bytes at eight. The palette has two entries at every depth,
    // fewer than four or eight bits could address.
    const Case cases[] = {{1, {0x80, 0, 0, 0}}, {4, {0x10, 0, 0, 0}}, {8, {0x01, 0x00, 0, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.depth);
        const auto file =
            IconFile(1, {{2, 1, 1, c.depth, Dib(2, 1, c.depth, {0x000000, 0xAABBCC}, c.row, {0, 0, 0, 0})}});
        const auto picture = Read(file);
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->pixels, (Pixels{0xFFAABBCCu, 0xFF000000u}));
    }
}

TEST(IconFile, PngPictureIsDecoded) {
    const auto picture = Read(IconFile(1, {{2, 1, 1, 32, Png()}}));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->width, 2);
    EXPECT_EQ(picture->height, 1);
    EXPECT_EQ(picture->pixels, (Pixels{0x80FF0000u, 0xFF00FF00u}));
}

TEST(IconFile, PicksTheEntryNearestThirtyTwoWithTheMostColours) {
    std::vector<std::uint8_t> eightBit = Dib(1, 1, 8, {0x111111}, {0, 0, 0, 0}, {0, 0, 0, 0});
    // The distances from 32 are 16, 0, 16, 0 and 224, a stored 0 meaning 256. Of the two exact
    // matches the 8-bit one comes first, so taking the first match would return 0x111111.
    const auto picture = Read(IconFile(1, {{16, 16, 1, 32, Dot(0x161616)},
                                           {32, 32, 1, 8, eightBit},
                                           {48, 48, 1, 32, Dot(0x484848)},
                                           {32, 32, 1, 32, Dot(0x323232)},
                                           {0, 0, 1, 32, Dot(0x256256)}}));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->pixels, Pixels{0xFF323232u});
}

TEST(IconFile, EntriesOutsideTheFileAreNotChosen) {
    std::vector<std::uint8_t> file =
        IconFile(1, {{32, 32, 1, 32, Dot(0x323232)}, {16, 16, 1, 32, Dot(0x161616)}});
    // The offset is the last field of the 16-byte entry. Changing its lowest and highest byte
    // turns 38 into 0x7F0000F0, so the entry that would win on size is passed over for the 16 × 16
    // one.
    file[6 + 12] = 0xF0;  // the first entry's offset moves far past the end
    file[6 + 15] = 0x7F;
    const auto picture = Read(file);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->pixels, Pixels{0xFF161616u});
}

TEST(IconFile, DamagedFilesGiveNothing) {
    // Offsets into AlphaCursor(): the directory entry starts at 6, the bitmap at 22.
    using Damage = std::function<void(std::vector<std::uint8_t>&)>;
    // Writes little-endian, the byte order of the file's fields.
    const auto set32 = [](std::vector<std::uint8_t>& f, std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) f[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    struct Case {
        const char* name;
        Damage damage;
    };
    // The undamaged cursor is 86 bytes: 22 of header and directory, 40 of bitmap header, 16 of
    // colour and 8 of mask. A picture size of 50 thus leaves 10 of the 16 colour bytes, and 200
    // directory entries would need 3206 bytes.
    const Case cases[] = {
        {"empty", [](auto& f) { f.clear(); }},
        {"short header", [](auto& f) { f.resize(5); }},
        {"reserved word set", [](auto& f) { f[0] = 1; }},
        {"unknown type", [](auto& f) { f[2] = 3; }},
        {"no entries", [](auto& f) { f[4] = 0; }},
        {"directory past the end", [](auto& f) { f[4] = 200; }},
        {"picture past the end", [&](auto& f) { set32(f, 18, static_cast<std::uint32_t>(f.size() - 10)); }},
        {"offset and size wrap around",
         [&](auto& f) {
             // In 32 bits the sum is 0x10, which lies inside the file, so a bounds check that adds
             // offset and size without widening would accept it.
             set32(f, 18, 0xFFFFFFF0u);
             set32(f, 14, 0x20);
         }},
        {"zero size", [&](auto& f) { set32(f, 14, 0); }},
        {"bitmap header cut", [&](auto& f) { set32(f, 14, 20); }},
        {"colour rows cut", [&](auto& f) { set32(f, 14, 50); }},
        {"header size past the picture", [&](auto& f) { set32(f, 22, 0x7FFFFFFF); }},
        {"compressed", [&](auto& f) { set32(f, 38, 1); }},
        {"sixteen bits", [](auto& f) { f[36] = 16; }},
        {"top down", [&](auto& f) { set32(f, 30, static_cast<std::uint32_t>(-4)); }},
        {"odd height", [&](auto& f) { set32(f, 30, 3); }},
        {"too wide", [&](auto& f) { set32(f, 26, 300); }},
        {"huge width", [&](auto& f) { set32(f, 26, 0x7FFFFFFF); }},
        {"animated cursor", [](auto& f) { f = {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'A', 'C', 'O', 'N'}; }},
        {"mask missing below 32 bits",
         [](auto& f) {
             f = MaskedIcon();
             // Takes the 8 mask bytes off the picture's size, 72 to 64, while the colour rows stay
             // complete. Without alpha of its own, a 24-bit picture cannot do without the mask.
             f[14] -= 8;
         }},
        {"more colours than the depth holds",
         [&](auto& f) {
             // Three palette entries, where one bit can address two.
             f = IconFile(1, {{1, 1, 1, 1, Dib(1, 1, 1, {0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0})}});
         }},
        {"png cut short",
         [](auto& f) {
             f = IconFile(1, {{2, 1, 1, 32, Png()}});
             f[14] -= 20;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new valid file for each case, so a null result comes from that case's damage alone.
        std::vector<std::uint8_t> file = AlphaCursor();
        c.damage(file);
        EXPECT_EQ(Read(file), nullptr);
    }
}

TEST(IconFile, EveryCutAndFlippedByteIsSurvived) {
    for (const auto& file : {AlphaCursor(), MaskedIcon(), IconFile(2, {{2, 1, 0, 0, Png()}})}) {
        for (std::size_t size = 0; size < file.size(); ++size) {
            SCOPED_TRACE(size);
            // Every shorter length must fail because the single picture ends exactly at the end of
            // the file.
            EXPECT_EQ(ReadIconFile(file.data(), size), nullptr);
        }
        // Whatever a flipped byte makes of the file, reading it stays inside it.
        for (std::size_t at = 0; at < file.size(); ++at) {
            std::vector<std::uint8_t> damaged = file;
            damaged[at] ^= 0xFF;
            // Some flips leave a readable file, a changed colour for instance, so both outcomes
            // are accepted and just the pixel count is checked against the picture's own
            // dimensions.
            const auto picture = Read(damaged);
            if (picture != nullptr) {
                EXPECT_EQ(picture->pixels.size(), static_cast<std::size_t>(picture->width) * picture->height);
            }
        }
    }
}

}  // namespace
