/*
 * Pins the conversions between RGB, YUV and HLS, done in place on four-byte pixels, to exact byte
 * values. The Apply helpers run a converter on one pixel and check that its fourth byte comes
 * through unchanged, so the tables list three bytes per colour. RGB to YUV has a plain and a
 * vector form whose results can differ by one, and the vector form is also the reference for the
 * SSE2 row routine. The last test changes the global processor flags, so it has to put them back
 * for whatever runs next in the process.
 */
#include "graphics/convert/colour_models.h"

#include <cstring>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/system/processor.h"
#include "graphics/convert/colour_model_forms.h"

namespace {

// The meaning of the bytes depends on the side of the conversion: blue, green, red for RGB, and
// the model's own three components otherwise.
struct Triple {
    std::uint8_t b0, b1, b2;  // bytes 0, 1, 2 of the pixel
    bool operator==(const Triple&) const = default;
};

Triple Apply(void (*convert)(std::uint8_t*), Triple in) {
    std::uint8_t p[4] = {in.b0, in.b1, in.b2, 0x5A};
    convert(p);
    EXPECT_EQ(p[3], 0x5A) << "byte 3 stays";
    return {p[0], p[1], p[2]};
}

// Overload resolution picks this version for converters that return a status; 0 is the value
// expected of them.
Triple Apply(std::int32_t (*convert)(std::uint8_t*), Triple in) {
    std::uint8_t p[4] = {in.b0, in.b1, in.b2, 0xA5};
    EXPECT_EQ(convert(p), 0);
    EXPECT_EQ(p[3], 0xA5) << "byte 3 stays";
    return {p[0], p[1], p[2]};
}

}  // namespace

// Input bytes blue, green, red; output Y, U, V.
TEST(ImageRgbToYuv, BothFormsGiveTheModelsValues) {
    struct Case {
        Triple rgb, plain, vector;
    };
    const Case cases[] = {
        {{255, 255, 255}, {255, 128, 128}, {255, 128, 128}},  // white
        {{0, 0, 0}, {0, 128, 128}, {0, 128, 128}},            // black
        {{0, 0, 255}, {74, 85, 248}, {74, 85, 248}},          // red
        {{0, 255, 0}, {148, 43, 28}, {148, 43, 28}},          // green
        {{255, 0, 0}, {31, 255, 107}, {31, 255, 106}},        // blue: the forms differ in V
        {{10, 200, 30}, {126, 61, 63}, {126, 61, 63}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Apply(RgbToYuvPlain, c.rgb), c.plain)
            << int{c.rgb.b0} << "," << int{c.rgb.b1} << "," << int{c.rgb.b2};
        EXPECT_EQ(Apply(RgbToYuvVector, c.rgb), c.vector)
            << int{c.rgb.b0} << "," << int{c.rgb.b1} << "," << int{c.rgb.b2};
    }
}

TEST(ImageYuvToRgb, ReturnsToRgbWithinRange) {
    struct Case {
        Triple yuv, rgb;
    };
    const Case cases[] = {
        {{255, 128, 128}, {255, 255, 255}},
        {{0, 128, 128}, {0, 0, 0}},
        {{76, 85, 255}, {1, 0, 255}},   // green clamped at 0
        {{100, 0, 255}, {0, 53, 255}},  // blue clamped at 0, red at 255
    };
    for (const Case& c : cases) EXPECT_EQ(Apply(ImageYuvToRgb, c.yuv), c.rgb) << int{c.yuv.b0};
}

// Input bytes blue, green, red; output lightness, saturation, hue.
TEST(ImageRgbToHls, PrimariesAndGreysTakeTheModelsValues) {
    struct Case {
        Triple rgb, hls;
    };
    // A grey has saturation 0, yet its hue is pinned too and is not always 0: white gives 43 and
    // middle grey 22.
    const Case cases[] = {
        {{0, 0, 255}, {128, 255, 0}},    // red: g = 32640
        {{0, 255, 0}, {128, 255, 85}},   // green
        {{255, 0, 0}, {128, 255, 171}},  // blue
        {{0, 0, 0}, {0, 0, 0}},          {{255, 255, 255}, {255, 0, 43}},    {{128, 128, 128}, {128, 0, 22}},
        {{40, 200, 90}, {120, 170, 72}}, {{200, 180, 250}, {215, 213, 244}},  // lightness above the middle
    };
    for (const Case& c : cases) EXPECT_EQ(Apply(ImageRgbToHls, c.rgb), c.hls) << int{c.rgb.b2};
}

TEST(ImageHlsToRgb, TrapezoidsOfTheHue) {
    struct Case {
        Triple hls, rgb;
    };
    // These inputs are results of the table above, and the way back is not exact: {40, 200, 90}
    // became {120, 170, 72} and returns as {40, 198, 91}.
    const Case cases[] = {
        {{128, 255, 0}, {0, 5, 254}},  // red
        {{128, 255, 85}, {5, 254, 5}},      {{128, 255, 171}, {254, 0, 5}},
        {{255, 0, 43}, {255, 255, 255}},    {{0, 0, 0}, {0, 0, 0}},
        {{128, 0, 22}, {128, 128, 128}},    {{120, 170, 72}, {40, 198, 91}},
        {{215, 213, 244}, {200, 181, 248}},
    };
    for (const Case& c : cases) EXPECT_EQ(Apply(ImageHlsToRgb, c.hls), c.rgb) << int{c.hls.b2};
}

// Every colour, and rows of every tail length, through the SSE2 row and the vector reference.
TEST(ImageRgbToYuv, Sse2RowMatchesTheVectorReferenceForEveryColour) {
    std::vector<std::uint32_t> row(1 << 16), reference(1 << 16);
    for (std::uint32_t high = 0; high < 256; ++high) {
        // Blue and green come from low and red from high, so the two loops reach all 2^24 colours.
        // The wrapping product only fills the top byte with varied values, to show that the row
        // routine keeps it.
        for (std::uint32_t low = 0; low < (1u << 16); ++low)
            row[low] = (high << 16 | low) | (low * 2654435761u & 0xFF000000u);
        reference = row;
        for (auto& p : reference) RgbToYuvVector(reinterpret_cast<std::uint8_t*>(&p));
        RgbToYuvRowSse2(reinterpret_cast<std::uint8_t*>(row.data()), static_cast<std::int32_t>(row.size()));
        ASSERT_EQ(row, reference) << "red " << high;
    }
    std::mt19937 random(7);
    for (std::int32_t count = 1; count < 9; ++count) {
        std::uint32_t pixels[9], expected[9];
        // Both arrays get the same nine pixels, but at most eight are converted. Comparing the
        // whole arrays therefore also catches a write past count.
        for (std::int32_t i = 0; i < 9; ++i) pixels[i] = expected[i] = random();
        for (std::int32_t i = 0; i < count; ++i)
            RgbToYuvVector(reinterpret_cast<std::uint8_t*>(&expected[i]));
        RgbToYuvRowSse2(reinterpret_cast<std::uint8_t*>(pixels), count);
        EXPECT_EQ(0, std::memcmp(pixels, expected, sizeof pixels)) << "count " << count;
    }
}

TEST(ImageRgbToYuv, FormFollowsTheProcessorFlags) {
    const std::uint32_t saved = GetProcessorFlags();
    struct Case {
        std::uint32_t flags;
        std::uint8_t v;
    };
    // Pure blue is used because its V tells the forms apart: 107 from the plain one, 106 from the
    // vector one.
    for (const Case c : {Case{0, 107}, Case{kProcessorSSE, 106}}) {  // pure blue
        g_processorFlags.store(c.flags);
        EXPECT_EQ(Apply(ImageRgbToYuv, Triple{255, 0, 0}).b2, c.v) << c.flags;
    }
    // Reached even after a mismatch, since EXPECT_EQ does not leave the test.
    g_processorFlags.store(saved);
}
