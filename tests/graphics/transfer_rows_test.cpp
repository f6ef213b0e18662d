// The row routines' arithmetic at its edge values: fetch conversions, sampling outside the
// source and between pixels, every colour stage, the standard stores and every store mode.
#include "graphics/rows/transfer_rows.h"

#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Arguments are not masked, so each has to fit in a byte or it spills into the channel above.
// Pixel(255, 246, 8, 255) is 0xFFF608FF.
std::uint32_t Pixel(std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return a << 24 | r << 16 | g << 8 | b;
}

// A state with identity tone tables and the given transparency for stores and stages.
std::unique_ptr<TransferRowState> State(std::int32_t t = 0) {
    auto s = std::make_unique<TransferRowState>();
    for (int i = 0; i < 256; ++i) {
        // The tables are the identity and all zero only for t = 0. For t = 128, tone1 maps 255 and
        // 254 to 127 and 1 to 0, the values the faded cases below expect.
        s->tone1[i] = static_cast<std::uint8_t>(i * (256 - t) / 256);
        s->tone2[i] = static_cast<std::uint8_t>(i * t / 256);
    }
    s->transparency = s->storeTransparency = t;
    // No byte value equals -1, so nothing is skipped as the key until a test sets an index.
    s->keyIndex = -1;
    return s;
}

TEST(TransferRows, ExpansionOfFiveBitsIsTheIntegerQuotient) {
    // Truncated, not rounded: 30 gives 7650 / 31 = 246.8, stored as 246, and 1 gives 8.
    for (int i = 0; i < 32; ++i) EXPECT_EQ(kExpand5[i], i * 255 / 31) << i;
    auto s = State();
    // The low byte comes first, so the word is 0x783F: bits 10 to 14 hold 30, bits 5 to 9 hold 1
    // and bits 0 to 4 hold 31.
    const std::uint8_t word[2] = {0x3F, 0x78};  // blue 31, green 1, red 30
    std::uint32_t out = 0;
    FetchRow16(*s, &out, word, 1);
    EXPECT_EQ(out, Pixel(255, 246, 8, 255));
}

TEST(TransferRows, FetchesGiveOpaquePixelsForSourcesWithoutAlpha) {
    auto s = State();
    // Bytes lie in memory as blue, green, red, the reverse of the argument order of Pixel.
    const std::uint8_t bgr[3] = {1, 2, 3};
    std::uint32_t out = 0;
    FetchRow24(*s, &out, bgr, 1);
    EXPECT_EQ(out, Pixel(255, 3, 2, 1));
    const std::uint32_t argb = Pixel(7, 3, 2, 1);
    // A zero fill keeps the alpha of 7; the second fetch below, with 0xFF000000, turns the same
    // pixel into an opaque one.
    s->alphaFill = 0;
    FetchRow32(*s, &out, reinterpret_cast<const std::uint8_t*>(&argb), 1);
    EXPECT_EQ(out, argb);
    s->alphaFill = 0xFF000000u;
    FetchRow32(*s, &out, reinterpret_cast<const std::uint8_t*>(&argb), 1);
    EXPECT_EQ(out, Pixel(255, 3, 2, 1));
}

// A 4×2 source of 32-bit pixels whose blue byte is 10·column + 100·row.
struct Source {
    std::uint32_t pixels[2][4];
    // These point into this object's own pixels, so a copied Source would still refer to the
    // original.
    std::uint8_t* rows[2];
    Source() {
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 4; ++x)
                pixels[y][x] = Pixel(255, 0, 0, static_cast<std::uint32_t>(10 * x + 100 * y));
            rows[y] = reinterpret_cast<std::uint8_t*>(pixels[y]);
        }
    }
    // The state keeps only pointers, so the Source has to outlive each sampling call. Position and
    // step are left for the test to set.
    void Attach(TransferRowState& s) {
        s.sourceRows = rows;
        s.sourceWidth = 4;
        s.sourceHeight = 2;
    }
};

TEST(TransferRows, NearestSamplingFloorsAndRepeatsTheEdges) {
    struct Case {
        // Positions in 16.16 fixed point: the upper half is the column or row, the lower half the
        // fraction.
        std::int32_t u, v;
        std::uint32_t blue;
    } cases[] = {
        {-0x18000, 0, 0},         // u = −1.5 samples column 0
        {0x1FFFF, 0, 10},         // just below 2
        {0x20000, 0x10000, 120},  // column 2 of row 1
        {0x70000, 0x50000, 130},  // beyond both edges
        {-0x10000, -0x10000, 0},  // before both edges
        {0x30000, -1, 30},        // v just below 0 floors to −1, held at row 0
    };
    // The position is floored and then held within 0 to 3 across and 0 to 1 down. For 0x70000,
    // 0x50000 this is column 7 held at 3 and row 5 held at 1, so blue is 30 + 100 = 130.
    Source source;
    for (const Case& c : cases) {
        auto s = State();
        source.Attach(*s);
        s->u = c.u;
        s->v = c.v;
        s->du = 0x10000;
        std::uint32_t out[2] = {};
        // Two pixels are sampled although only the first is checked: the second makes the position
        // move on, by two steps of 0x10000, even where the column read is held at an edge.
        SampleNearest32(*s, out, nullptr, 2);
        EXPECT_EQ(out[0] & 0xFF, c.blue) << c.u << "," << c.v;
        EXPECT_EQ(s->u, c.u + 0x20000);
    }
}

TEST(TransferRows, BilinearWeightsAreFifteenBits) {
    // The fraction is halved to 15 bits and the result is left + floor((right - left) · weight /
    // 32768). At 0x8000 the weight is 16384: upwards 127.5 floors to 127, while downwards -127.5
    // floors to -128 and leaves 255 - 128 = 127.
    struct Case {
        std::uint32_t left, right;
        std::int32_t u;
        std::uint32_t expected;
    } cases[] = {
        {0, 255, 0x8000, 127},  // halfway gives 127, not 128
        {255, 0, 0x8000, 127},  // downwards the floor takes 128 off
        {0, 255, 0xFFFF, 254},  // the largest weight 32767/32768
        {0, 255, 0x0001, 0},    // the lowest bit of the fraction is dropped
        {100, 100, 0x4000, 100},
    };
    for (const Case& c : cases) {
        std::uint32_t row[2] = {Pixel(255, 0, 0, c.left), Pixel(255, 0, 0, c.right)};
        // There is one row pointer only, so the sampler has to hold the row below at row 0 instead
        // of reading past this array.
        std::uint8_t* rows[1] = {reinterpret_cast<std::uint8_t*>(row)};
        auto s = State();
        s->sourceRows = rows;
        s->sourceWidth = 2;
        s->sourceHeight = 1;
        s->u = c.u;
        std::uint32_t out = 0;
        SampleBilinear32(*s, &out, nullptr, 1);
        EXPECT_EQ(out & 0xFF, c.expected) << c.left << "→" << c.right << " at " << c.u;
    }
    // Vertically between rows 0 (blue 0) and 1 (blue 100), a quarter down, at column 1.5.
    Source source;
    auto s = State();
    source.Attach(*s);
    // Column 1.5 gives 15 in row 0 and 115 in row 1; a quarter of the difference of 100 adds 25,
    // so 40 is expected.
    s->u = 0x18000;
    s->v = 0x4000;
    std::uint32_t out = 0;
    SampleBilinear32(*s, &out, nullptr, 1);
    EXPECT_EQ(out & 0xFF, 15u + 25u);
}

// Runs each stage in place on one pixel. Plain and vector forms are separate routines that may
// differ in the last bit: a share of 254/255 of colour 1 is dropped to 0 by the plain addition and
// rounded to 1 by the vector one.
TEST(TransferRows, ColourStagesPerMode) {
    struct Case {
        const char* name;
        ColourStage stage;
        std::uint32_t colour;
        // Reaches the stages through State: fading by 128 takes 254 to 127, and fading toward
        // white takes 128 to 64 + 128 = 192 while alpha stays 255. The vector multiply applies it
        // too, so 200 by a colour of 255 becomes 100.
        std::int32_t t;
        std::uint32_t in, out;
    } cases[] = {
        {"add, A = 0 unchanged", StageAddColour, Pixel(0, 50, 50, 50), 0, Pixel(0, 9, 9, 9),
         Pixel(0, 9, 9, 9)},
        {"add, A = 255 whole, saturated", StageAddColour, Pixel(0, 50, 60, 70), 0, Pixel(255, 250, 1, 2),
         Pixel(255, 255, 61, 72)},
        {"add, plain share", StageAddColour, Pixel(0, 255, 100, 1), 0, Pixel(127, 0, 0, 0),
         Pixel(127, 127, 50, 0)},
        {"add, vector share", StageAddColourVector, Pixel(0, 255, 100, 1), 0, Pixel(127, 0, 0, 0),
         Pixel(127, 127, 50, 0)},
        {"add, plain and vector differ", StageAddColour, Pixel(0, 0, 0, 1), 0, Pixel(254, 0, 0, 0),
         Pixel(254, 0, 0, 0)},
        {"add, vector rounds up here", StageAddColourVector, Pixel(0, 0, 0, 1), 0, Pixel(254, 0, 0, 0),
         Pixel(254, 0, 0, 1)},
        {"multiply, every byte", StageMultiply, Pixel(128, 255, 0, 64), 0, Pixel(255, 255, 255, 255),
         Pixel(128, 255, 0, 64)},
        {"multiply, vector at t = 0", StageMultiplyVector, Pixel(128, 255, 0, 64), 0,
         Pixel(255, 255, 255, 255), Pixel(128, 255, 0, 64)},
        {"multiply, vector folds the opacity", StageMultiplyVector, Pixel(255, 255, 255, 255), 128,
         Pixel(255, 200, 100, 0), Pixel(127, 100, 50, 0)},
        {"alpha multiply, A = 0 clears", StageAlphaMultiply, 0, 0, Pixel(0, 9, 9, 9), 0},
        {"alpha multiply, A = 255 keeps", StageAlphaMultiply, 0, 0, Pixel(255, 9, 9, 9), Pixel(255, 9, 9, 9)},
        {"alpha multiply, between", StageAlphaMultiply, 0, 0, Pixel(127, 255, 128, 1),
         Pixel(127, 127, 64, 0)},
        {"key, equal in all 32 bits", StageKeyColour, Pixel(255, 1, 2, 3), 0, Pixel(255, 1, 2, 3), 0},
        {"key, alpha differs", StageKeyColour, Pixel(255, 1, 2, 3), 0, Pixel(254, 1, 2, 3),
         Pixel(254, 1, 2, 3)},
        {"fade", StageFade, 0, 128, Pixel(255, 254, 1, 2), Pixel(127, 127, 0, 1)},
        {"fade toward white", StageFadeTowardWhite, 0, 128, Pixel(255, 0, 254, 128),
         Pixel(255, 128, 255, 192)},
    };
    for (const Case& c : cases) {
        auto s = State(c.t);
        s->colour = c.colour;
        std::uint32_t row = c.in;
        c.stage(*s, &row, 1);
        EXPECT_EQ(row, c.out) << c.name;
    }
}

// One pixel drawn onto another: d is the destination before the store, s the source, t the
// transparency from which State builds the tone tables.
struct StoreCase {
    const char* name;
    std::uint32_t d, s;
    std::int32_t t;
    std::uint32_t expected;
};

TEST(TransferRows, OverAndFadedStores32) {
    // Alpha 0 adds the colour with saturation and keeps the destination's alpha, 9 here. With
    // alpha 128 a destination of 200 keeps 100, and adding 64 gives 164.
    const StoreCase over[] = {
        {"alpha 0 adds", Pixel(9, 250, 250, 250), Pixel(0, 10, 20, 30), 0, Pixel(9, 255, 255, 255)},
        {"zero leaves", Pixel(9, 1, 2, 3), 0, 0, Pixel(9, 1, 2, 3)},
        {"opaque replaces", Pixel(9, 1, 2, 3), Pixel(255, 4, 5, 6), 0, Pixel(255, 4, 5, 6)},
        {"half", Pixel(0, 200, 100, 0), Pixel(128, 64, 0, 128), 0, Pixel(128, 164, 50, 128)},
    };
    for (const StoreCase& c : over) {
        auto st = State(c.t);
        std::uint32_t d = c.d;
        // Stores take their destination as bytes, since one signature serves targets of several
        // depths; hence the cast.
        StoreOver32(*st, reinterpret_cast<std::uint8_t*>(&d), &c.s, nullptr, 1);
        EXPECT_EQ(d, c.expected) << c.name;
    }
    // The source, alpha included, is scaled by tone1 before it is laid over. At t = 255 a source
    // byte of 1 becomes 1 · 1 / 256 = 0, so the last case has nothing left to add.
    const StoreCase faded[] = {
        {"white on black at 128", Pixel(0, 0, 0, 0), Pixel(255, 255, 255, 255), 128,
         Pixel(127, 127, 127, 127)},
        {"alpha 0 adds the faded colour", Pixel(5, 250, 0, 0), Pixel(0, 100, 100, 100), 128,
         Pixel(5, 255, 50, 50)},
        {"zero leaves", Pixel(5, 1, 2, 3), 0, 200, Pixel(5, 1, 2, 3)},
        {"faded alpha 0 adds", Pixel(5, 1, 2, 3), Pixel(1, 1, 1, 1), 255, Pixel(5, 1, 2, 3)},
    };
    for (const StoreCase& c : faded) {
        auto st = State(c.t);
        std::uint32_t d = c.d;
        StoreFaded32(*st, reinterpret_cast<std::uint8_t*>(&d), &c.s, nullptr, 1);
        EXPECT_EQ(d, c.expected) << c.name;
    }
}

TEST(TransferRows, MaskedStoreWritesTheReferenceWhereItCovers) {
    // The depth reference is 5 throughout: a pixel is drawn where 5 is at most the mask value, and
    // the mask takes the 5 only if alpha after fading is still 255. With t = 1, 255 · 255 / 256 is
    // 254, so the mask stays 10.
    struct Case {
        std::uint32_t mask, s;
        std::int32_t t;
        bool drawn;
        std::uint32_t maskAfter;
    } cases[] = {
        {10, Pixel(255, 1, 1, 1), 0, true, 5},           // passes and covers
        {5, Pixel(255, 1, 1, 1), 0, true, 5},            // equal passes
        {4, Pixel(255, 1, 1, 1), 0, false, 4},           // reference above the mask
        {10, Pixel(254, 1, 1, 1), 0, true, 10},          // drawn, but does not cover
        {10, Pixel(255, 1, 1, 1), 1, true, 10},          // faded below 255
        {0xFFFFFFFFu, Pixel(255, 1, 1, 1), 0, true, 5},  // compared unsigned
    };
    for (const Case& c : cases) {
        auto st = State(c.t);
        st->depthReference = 5;
        std::uint32_t d = Pixel(0, 200, 200, 200), mask = c.mask;
        StoreMasked32(*st, reinterpret_cast<std::uint8_t*>(&d), &c.s, &mask, 1);
        // Drawn is judged by any change of the destination, so the source colour has to stay well
        // away from 200.
        EXPECT_EQ(d != Pixel(0, 200, 200, 200), c.drawn) << c.mask;
        EXPECT_EQ(mask, c.maskAfter) << c.mask;
    }
}

TEST(TransferRows, StoresInto24And8Bits) {
    auto st = State(128);
    std::uint8_t d[3] = {0, 0, 0};
    const std::uint32_t white = Pixel(255, 255, 255, 255);
    StoreFaded24(*st, d, &white, nullptr, 1);
    EXPECT_EQ(d[0], 127);
    EXPECT_EQ(d[2], 127);
    // Two pixels of room with a count of 1: a store writing four bytes at once would overwrite the
    // 4.
    std::uint8_t d24[6] = {1, 2, 3, 4, 5, 6};
    StoreCopy24(*st, d24, &white, nullptr, 1);
    EXPECT_EQ(d24[3], 4);  // the next pixel untouched
    // Grey: (b + 2g + r) / 4 plus the destination kept by 255 − A.
    struct Case {
        std::uint8_t d;
        std::uint32_t s;
        std::uint8_t expected;
    } grey[] = {{100, 0, 100},
                {255, 0, 255},
                {100, Pixel(255, 40, 80, 120), 80},
                {200, Pixel(0, 100, 0, 0), 225},
                {250, Pixel(0, 100, 100, 100), 255},
                {100, Pixel(128, 0, 0, 0), 50}};
    for (const auto& c : grey) {
        std::uint8_t v = c.d;
        StoreGrey8(*st, &v, &c.s, nullptr, 1);
        EXPECT_EQ(v, c.expected) << int{c.d};
    }
}

TEST(TransferRows, StoreModesPerChannel) {
    // Modes 0 to 5 leave the destination's alpha of 7 alone. Mode 1 stops at zero, 10 - 20 giving
    // 0; mode 2 gives 200 · 127 / 255, rounded to 100; modes 4 and 5 take the larger and the
    // smaller byte.
    struct Case {
        std::uint32_t mode;
        std::uint32_t d, s;
        std::int32_t t;
        std::uint32_t expected;
    } cases[] = {
        {0, Pixel(7, 250, 10, 0), Pixel(9, 10, 10, 0), 0, Pixel(7, 255, 20, 0)},
        {1, Pixel(7, 250, 10, 0), Pixel(9, 10, 20, 0), 0, Pixel(7, 240, 0, 0)},
        {2, Pixel(7, 200, 200, 200), Pixel(9, 255, 127, 0), 0, Pixel(7, 200, 100, 0)},
        {3, Pixel(7, 1, 0, 100), Pixel(9, 255, 255, 0), 0,
         Pixel(7, 255, 0, 100)},  // dodge by 255: 1 → 255, 0 → 0
        {3, Pixel(7, 100, 100, 100), Pixel(9, 128, 191, 64), 0, Pixel(7, 201, 255, 132)},
        {4, Pixel(7, 100, 100, 100), Pixel(9, 50, 150, 100), 0, Pixel(7, 100, 150, 100)},
        {5, Pixel(7, 100, 100, 100), Pixel(9, 50, 150, 100), 0, Pixel(7, 50, 100, 100)},
        {8, Pixel(200, 200, 100, 0), Pixel(10, 20, 30, 40), 0, Pixel(10, 20, 30, 40)},
        {8, Pixel(200, 200, 100, 0), Pixel(10, 20, 30, 40), 128, Pixel(110, 120, 80, 40)},
        {9, Pixel(200, 200, 100, 0), Pixel(127, 1, 2, 3), 0, Pixel(100, 101, 52, 3)},
        {9, Pixel(200, 200, 100, 0), Pixel(255, 1, 2, 3), 0, Pixel(200, 201, 102, 3)},
    };
    for (const auto& c : cases) {
        // Of these cases t matters to the second one of mode 8, which adds the whole source to
        // t/256 of the destination: 200 · 128 / 256 + 20 = 120 for red. Mode 9 scales the
        // destination by the source's alpha instead: 200 by 127 / 255 is 100, plus 1 is 101.
        auto st = State(c.t);
        std::uint32_t d = c.d;
        StoreRow store = StoreModeRoutine32(c.mode);
        // The lookup returns null for modes without a routine, so the test has to stop here before
        // calling through the pointer.
        ASSERT_NE(store, nullptr);
        store(*st, reinterpret_cast<std::uint8_t*>(&d), &c.s, nullptr, 1);
        EXPECT_EQ(d, c.expected) << "mode " << c.mode << " t " << c.t;
    }
    for (std::uint32_t mode : {6u, 7u, 10u, 15u}) EXPECT_EQ(StoreModeRoutine32(mode), nullptr) << mode;
    for (std::uint32_t mode : {6u, 8u, 9u}) EXPECT_EQ(StoreModeRoutine8(mode), nullptr) << mode;
    // Grey bytes take the blue channel.
    std::uint8_t g = 100;
    // Red and green are 255 so that using either would show: subtracting it from 100 would give 0,
    // while blue gives 100 - 30 = 70.
    const std::uint32_t s = Pixel(0, 255, 255, 30);
    StoreModeRoutine8(1)(*State(), &g, &s, nullptr, 1);
    EXPECT_EQ(g, 70);
}

TEST(TransferRows, StoreModesSkipPixelsFailingTheDepthTest) {
    for (std::uint32_t mode : {0u, 1u, 2u, 3u, 4u, 5u, 8u, 9u}) {
        auto st = State();
        st->depthReference = 50;
        std::uint32_t d[2] = {Pixel(1, 100, 100, 100), Pixel(1, 100, 100, 100)};
        // The source has channels both above and below 100, so the larger-of and smaller-of modes
        // each change something and a drawn pixel can be told from a skipped one.
        const std::uint32_t s[2] = {Pixel(200, 160, 70, 80), Pixel(200, 160, 70, 80)};
        // With a reference of 50 the first pixel fails and the second passes. Modes 8 and 9 then
        // write 50 into the mask; the others test it but leave the 60.
        std::uint32_t mask[2] = {49, 60};
        StoreModeRoutine32(mode)(*st, reinterpret_cast<std::uint8_t*>(d), s, mask, 2);
        EXPECT_EQ(d[0], Pixel(1, 100, 100, 100)) << mode;
        EXPECT_NE(d[1], Pixel(1, 100, 100, 100)) << mode;
        EXPECT_EQ(mask[0], 49u) << mode;
        EXPECT_EQ(mask[1], mode >= 8 ? 50u : 60u) << mode;
    }
}

TEST(TransferRows, RampTableFormsDifferInTheLastBit) {
    auto plain = State(), vector = State();
    // From black to white the colour grows with i and is then scaled by alpha i, so the entries
    // follow the square: 128 gives about 128 · 128 / 255 = 64.
    BuildRampTable(plain->colourTable, 0x000000, 0xFFFFFF, 0, TransferForm::kPlain);
    BuildRampTable(vector->colourTable, 0x000000, 0xFFFFFF, 0, TransferForm::kVector);
    struct Case {
        int i;
        std::uint32_t plain, vector;
    } cases[] = {
        {0, 0, 0},
        {1, Pixel(1, 0, 0, 0), Pixel(1, 0, 0, 0)},
        {16, Pixel(16, 1, 1, 1), Pixel(16, 1, 1, 1)},
        {128, Pixel(128, 64, 64, 64), Pixel(128, 64, 64, 64)},
        {255, Pixel(255, 253, 253, 253), Pixel(255, 254, 254, 254)},
        {12, Pixel(12, 1, 1, 1), Pixel(12, 0, 0, 0)},  // 0.53 rounds up, truncates down
    };
    for (const Case& c : cases) {
        EXPECT_EQ(plain->colourTable[c.i], c.plain) << c.i;
        EXPECT_EQ(vector->colourTable[c.i], c.vector) << c.i;
    }
    // White to white: colour (255·i·256 + 32768) / 65536, the alpha i × (256 − t) / 256.
    BuildRampTable(plain->colourTable, 0xFFFFFF, 0xFFFFFF, 128, TransferForm::kPlain);
    // Alpha is 200 · 128 / 256 = 100, and white scaled by that alpha is 100 in each channel, so
    // the fade is already contained in the table.
    EXPECT_EQ(plain->colourTable[200], Pixel(100, 100, 100, 100));
    EXPECT_EQ(plain->colourTable[255], Pixel(127, 127, 127, 127));
}

TEST(TransferRows, WholeRowRoutines) {
    auto st = State(128);
    // The fourth byte is 7 so that a routine copying palette entries unchanged can be told from
    // one that makes them opaque.
    for (std::uint32_t i = 0; i < 256; ++i) st->palette[i] = Pixel(7, i, i, i);
    st->keyIndex = 2;
    const std::uint8_t source[4] = {0, 1, 2, 3};
    std::uint32_t d[4] = {1, 1, 1, 1};
    PaletteKey8To32(*st, reinterpret_cast<std::uint8_t*>(d), source, 4);
    EXPECT_EQ(d[1], Pixel(7, 1, 1, 1));  // as stored, its fourth byte included
    EXPECT_EQ(d[2], 1u);                 // the key skipped
    // Draws over the previous result with the key index still set: this routine ignores it, so
    // d[2] is now replaced.
    Palette8To32(*st, reinterpret_cast<std::uint8_t*>(d), source, 4);
    EXPECT_EQ(d[2], Pixel(255, 2, 2, 2));
    std::uint8_t bytes[4] = {9, 9, 9, 9};
    CopyKey8(*st, bytes, source, 4);
    EXPECT_EQ(bytes[2], 9);
    EXPECT_EQ(bytes[3], 3);
    // Faded: the table holds the scaled palette, tone2 keeps t/256 of the destination.
    st->colourTable[3] = Pixel(0, 50, 50, 50);
    // Half of the destination stays and the table pixel is added: 100 + 50, 50 + 50 and 0 + 50.
    // The alpha of 77 is kept.
    std::uint32_t f = Pixel(77, 200, 100, 0);
    PaletteFaded8To32(*st, reinterpret_cast<std::uint8_t*>(&f), &source[3], 1);
    EXPECT_EQ(f, Pixel(77, 150, 100, 50));
    // Ramp routines skip value 0 and add or compose the table pixel.
    st->colourTable[0] = Pixel(255, 9, 9, 9);
    st->colourTable[1] = Pixel(128, 100, 100, 100);
    std::uint32_t r[2] = {Pixel(0, 200, 200, 200), Pixel(0, 200, 200, 200)};
    RampAdd32(*st, reinterpret_cast<std::uint8_t*>(r), source, 2);
    EXPECT_EQ(r[0], Pixel(0, 200, 200, 200));
    // 200 + 100 saturates to 255, and the destination's alpha stays 0 although the table pixel has
    // 128.
    EXPECT_EQ(r[1], Pixel(0, 255, 255, 255));
    // Put back to 200 because the addition has saturated it. With alpha 128 the destination then
    // keeps 100, the table adds 100, and alpha becomes 128.
    r[1] = Pixel(0, 200, 200, 200);
    RampOver32(*st, reinterpret_cast<std::uint8_t*>(r), source, 2);
    EXPECT_EQ(r[1], Pixel(128, 200, 200, 200));
}

}  // namespace
