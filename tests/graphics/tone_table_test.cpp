/*
 * Tests the 256-entry tables that map one channel value to another, and their use on images.
 * ImageMakeToneTable fills a table from a type and a parameter, ImageApplyToneTables sends each
 * byte of a pixel through the table for its channel, and ImageAdjustBrightness takes one parameter
 * per channel instead of tables. These functions return 0 on success and 1 on refusal.
 */
#include "graphics/tone/tone_table.h"

#include <gtest/gtest.h>

#include "tests/graphics/test_images.h"

TEST(ImageMakeToneTable, EntriesFollowTypeAndParameter) {
    struct Case {
        std::int32_t parameter, type, result;
        std::int32_t input, output;  // one entry that the table must hold
    };
    // Scale by −128 keeps 128/256 of a value, cut down: 255 gives 127. Scale by 128 takes 255 to
    // 254, as two halves cut down separately give 127 + 127. In the contrast rows 177 equals 127 +
    // 100/2 and 254 equals 127 + 255/2. Shift adds the parameter and stops at 0 and 255.
    const Case cases[] = {
        {0, 7, 0, 200, 200},                           // unknown type, no parameter: identity
        {0, 0, 0, 13, 13},                             // scale without parameter
        {-128, 0, 0, 255, 127},                        // half way to black
        {-128, 0, 0, 1, 0},     {-300, 0, 0, 255, 0},  // below -256 taken as -256
        {128, 0, 0, 0, 127},                           // half way to white
        {128, 0, 0, 255, 254},  {256, 0, 0, 0, 255},  {999, 0, 0, 3, 255},  // above 256 taken as 256
        {-256, 1, 0, 77, 77},                                               // contrast: identity
        {0, 1, 0, 0, 127},                                                  // flat grey
        {0, 1, 0, 255, 127},    {256, 1, 0, 0, 255},                        // inverted
        {256, 1, 0, 200, 55},   {400, 1, 0, 200, 55},                       // clamped to 256
        {255, 1, 0, 255, 255},  // 256·254 − 255·255 = −1: bits 8-15 of the word
        {100, 1, 0, 100, 137},  // (256·177 − 100·100) >> 8
        {-300, 2, 0, 255, 0},   // shift
        {10, 2, 0, 250, 255},   {10, 2, 0, 5, 15},
    };
    for (const Case& c : cases) {
        std::uint8_t table[256];
        EXPECT_EQ(ImageMakeToneTable(table, c.parameter, c.type), c.result) << c.parameter << " " << c.type;
        EXPECT_EQ(table[c.input], c.output) << "p " << c.parameter << " type " << c.type << " i " << c.input;
    }
}

TEST(ImageMakeToneTable, UnknownTypeWithParameterRefusesAndKeepsTheTable) {
    std::uint8_t table[256];
    // A value known beforehand shows whether the refused call wrote to the table. With parameter 0
    // the same unknown type succeeds.
    for (auto& t : table) t = 9;
    EXPECT_EQ(ImageMakeToneTable(table, 5, 7), 1);
    EXPECT_EQ(table[0], 9);
    EXPECT_EQ(table[255], 9);
}

TEST(ImageMakeToneTable, TransferFadeTablesScaleByOpacity) {
    // tone(-t) keeps (256 - t)/256 of every value; tone(t - 256) keeps t/256.
    for (std::int32_t t : {0, 1, 64, 255, 256}) {
        std::uint8_t fade[256], keep[256];
        ImageMakeToneTable(fade, -t, kToneScale);
        ImageMakeToneTable(keep, t - 256, kToneScale);
        for (std::int32_t v = 0; v < 256; ++v) {
            // Both divisions cut down, so fade and keep add up to v or v − 1 and their sum cannot
            // pass 255: for v = 1 and t = 64 both are 0.
            EXPECT_EQ(fade[v], v * (256 - t) / 256) << t << " " << v;
            EXPECT_EQ(keep[v], v * t / 256) << t << " " << v;
        }
    }
}

TEST(ImageApplyToneTables, EachChannelThroughItsTableByDepth) {
    std::uint8_t inc[256], dec[256], half[256], zero[256];
    ImageMakeToneTable(inc, 1, kToneShift);
    ImageMakeToneTable(dec, -1, kToneShift);
    ImageMakeToneTable(half, -128, kToneScale);
    ImageMakeToneTable(zero, -256, kToneScale);
    for (std::uint32_t depth : {8u, 24u, 32u}) {
        TestImage src(3, 2, depth), dst(3, 2, depth);
        src.FillBytes(100);
        EXPECT_EQ(ImageApplyToneTables(dst.Info(), src.Info(), inc, dec, half, zero), 0);
        // Tables go by byte within the pixel: 100 + 1, 100 − 1, 100·128/256 and 0. At 8 bits only
        // the first is used, at 24 bits the first three.
        const std::uint8_t expected[4] = {101, 99, 50, 0};
        for (std::int32_t y = 0; y < 2; ++y)
            for (std::int32_t x = 0; x < 3; ++x)
                for (std::uint32_t k = 0; k < depth / 8; ++k)
                    EXPECT_EQ(dst.Byte(x, y, k), expected[k]) << depth;
        // In place.
        EXPECT_EQ(ImageApplyToneTables(src.Info(), src.Info(), inc, dec, half, zero), 0);
        // 101 and not 102: with source and target the same image, each byte passes its table once.
        EXPECT_EQ(src.Byte(2, 1, 0), 101);
    }
}

TEST(ImageApplyToneTables, RefusesMismatchedImagesAndMissingTables) {
    std::uint8_t id[256];
    ImageMakeToneTable(id, 0, 0);
    // Each of these differs from a in one respect: width, then depth, then a depth of 16, which is
    // refused even with source and target alike.
    TestImage a(4, 4, 24), narrow(3, 4, 24), deeper(4, 4, 32), odd(4, 4, 16);
    EXPECT_EQ(ImageApplyToneTables(narrow.Info(), a.Info(), id, id, id, id), 1);
    EXPECT_EQ(ImageApplyToneTables(deeper.Info(), a.Info(), id, id, id, id), 1);
    EXPECT_EQ(ImageApplyToneTables(odd.Info(), odd.Info(), id, id, id, id), 1);
    EXPECT_EQ(ImageApplyToneTables(a.Info(), a.Info(), id, nullptr, id, id), 1);
    EXPECT_EQ(ImageApplyToneTables(deeper.Info(), deeper.Info(), id, id, id, nullptr), 1);
    EXPECT_EQ(ImageApplyToneTables(a.Info(), a.Info(), id, id, id, nullptr),
              0);  // 24 bits need no alpha table
}

TEST(ImageAdjustBrightness, ScalesEachChannelByItsParameter) {
    TestImage img(2, 2, 32);
    img.FillBytes(200);
    // Parameters follow the byte order of the pixel and act like the scale type: 200·128/256 =
    // 100, 0 leaves 200, 256 gives 255 and −256 gives 0. The fourth byte is scaled too.
    EXPECT_EQ(ImageAdjustBrightness(img.Info(), img.Info(), -128, 0, 256, -256), 0);
    EXPECT_EQ(img.Byte(1, 1, 0), 100);
    EXPECT_EQ(img.Byte(1, 1, 1), 200);
    EXPECT_EQ(img.Byte(1, 1, 2), 255);
    EXPECT_EQ(img.Byte(1, 1, 3), 0);
}
