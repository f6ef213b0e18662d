// Text as glyph sprites, with the box font of fixed metrics (16: ascent 12, descent 4, Latin
// characters 8 wide with 6 × 12 boxes at origin (1, 12), Japanese ones 16 wide with 14 × 12 boxes).
#include "sprite/font/real_font_image.h"

#include <gtest/gtest.h>

#include "foundation/system/glyph_smoothing.h"
#include "graphics/draw/image_transfer.h"
#include "render3d/renderer/render_context_create.h"

namespace {

class FontImageTest : public ::testing::Test {
protected:
    void SetUp() override {
        text.m_pFont = font.get();
        text.m_rArea = {0, 0, 200, 200};
    }
    void TearDown() override { g_glyphSmoothing.store(true); }

    VSpriteParam Param(std::int32_t index) const {
        VSpriteParam param;
        text.GetCharImage(index)->GetParameter(&param);
        return param;
    }
    const ImageBuffer& Image(std::int32_t index) const { return *text.GetCharImage(index)->GetImage(); }
    std::uint8_t Pixel(std::int32_t index, std::int32_t x, std::int32_t y) const {
        const ImageBuffer& image = Image(index);
        return image.pixels[static_cast<std::ptrdiff_t>(y) * image.pitch + x];
    }

    std::unique_ptr<platform::Font> font = platform::CreateBoxFont(16);
    VRealFontImage text;
};

TEST_F(FontImageTest, EachDrawnCharacterBecomesAPlacedGreySprite) {
    text.m_ptPosition = {10, 20};
    text.m_rgbColor = 0x336699;
    text.m_nTransparency = 64;
    EXPECT_EQ(text.OutputText(u"aあ b"), 4);
    ASSERT_EQ(text.GetCharImageCount(), 3);  // the blank makes none
    const ImagePoint expected[] = {{11, 20}, {19, 20}, {43, 20}};
    for (std::int32_t i = 0; i < 3; ++i) {
        const VSpriteParam param = Param(i);
        EXPECT_EQ(param.ptDstPos.x, expected[i].x) << i;
        // The line height 16 less the origin 12 and the descent 4 puts the box on the line's top.
        EXPECT_EQ(param.ptDstPos.y, expected[i].y) << i;
        EXPECT_EQ(param.nFlags, kTransferAlpha | kTransferRamp);
        EXPECT_EQ(param.rgbDimColor, 0x336699u);
        EXPECT_EQ(param.rgbLightColor, 0x336699u);
        EXPECT_EQ(param.nTransparency, 64);
        EXPECT_EQ(param.rCrossingAngle, 90.0f);
        EXPECT_EQ(Image(i).formatType, kImageFormatGrey);
    }
    EXPECT_EQ(Image(0).width, 6);
    EXPECT_EQ(Image(0).height, 12);
    EXPECT_EQ(Image(1).width, 14);
    EXPECT_EQ(text.m_ptPosition.x, 10 + 8 + 16 + 8 + 8);
    EXPECT_EQ(text.GetCharImage(3), nullptr);
    EXPECT_EQ(text.GetCharImage(-1), nullptr);
}

TEST_F(FontImageTest, GreyOnlyWhileBothSwitchesAreOn) {
    // The box font's grey glyphs have a half-level left column; mono ones are full.
    const struct {
        bool smooth;
        bool process;
        std::uint8_t edge;
    } cases[] = {{true, true, 129}, {false, true, 255}, {true, false, 255}};
    for (const auto& c : cases) {
        text.DeleteAllCharImages();
        text.m_ptPosition = {0, 0};
        text.m_bSmooth = c.smooth;
        g_glyphSmoothing.store(c.process);
        text.OutputText(u"x");
        ASSERT_EQ(text.GetCharImageCount(), 1);
        EXPECT_EQ(Pixel(0, 0, 0), c.edge) << c.smooth << c.process;
        EXPECT_EQ(Pixel(0, 1, 0), 255);
    }
}

TEST_F(FontImageTest, VerticalGlyphsAreTurnedAndPlacedInTheColumn) {
    text.m_bVertical = true;
    text.m_ptPosition = {100, 30};
    text.OutputText(u"xy");
    ASSERT_EQ(text.GetCharImageCount(), 2);
    // The 6 × 12 box turned is 12 × 6; its grey column becomes the top row.
    EXPECT_EQ(Image(0).width, 12);
    EXPECT_EQ(Image(0).height, 6);
    EXPECT_EQ(Pixel(0, 5, 0), 129);
    EXPECT_EQ(Pixel(0, 5, 1), 255);
    // x: 100 + origin y 12 + descent 4 - box height 12; y: 30 + origin x 1, then 8 further down.
    EXPECT_EQ(Param(0).ptDstPos.x, 104);
    EXPECT_EQ(Param(0).ptDstPos.y, 31);
    EXPECT_EQ(Param(1).ptDstPos.y, 39);
    EXPECT_EQ(text.m_ptPosition.y, 46);
}

TEST_F(FontImageTest, HyphenatedWordGetsAHyphenGlyph) {
    text.m_rArea = {0, 0, 80, 200};
    EXPECT_EQ(text.OutputText(u"abcdef computer"), 15);
    // "abcdef", "co", "-" on the first line, "mputer" on the second.
    ASSERT_EQ(text.GetCharImageCount(), 15);
    EXPECT_EQ(Param(8).ptDstPos.x, 73);
    EXPECT_EQ(Param(9).ptDstPos.x, 1);
    EXPECT_EQ(Param(9).ptDstPos.y, 16);
}

TEST_F(FontImageTest, JustifiedTextIsPlacedByLeftBearingWithoutMovingThePosition) {
    text.m_ptPosition = {5, 5};
    EXPECT_EQ(text.OutputJustifiedText(u"あ　い", 10, 40, 100), 0);
    ASSERT_EQ(text.GetCharImageCount(), 2);
    // Gap (100 - 48) / 3 = 17; pens at 18 and 84, plus the left bearing 1.
    EXPECT_EQ(Param(0).ptDstPos.x, 19);
    EXPECT_EQ(Param(0).ptDstPos.y, 40);
    EXPECT_EQ(Param(1).ptDstPos.x, 85);
    EXPECT_EQ(text.m_ptPosition.x, 5);
    EXPECT_EQ(text.m_ptPosition.y, 5);
}

TEST_F(FontImageTest, NullTextGivesNothing) {
    EXPECT_EQ(text.OutputText(nullptr), 0);
    EXPECT_EQ(text.OutputJustifiedText(nullptr, 0, 0, 100), 0);
    EXPECT_EQ(text.GetTextWidth(nullptr), 0);
    EXPECT_EQ(text.GetCharImageCount(), 0);
    EXPECT_EQ(text.GetTextWidth(u"aあ\n b"), 8 + 16 + 8 + 8);
}

TEST_F(FontImageTest, DrawnGlyphsShowTheTextColourThroughTheirGreyLevels) {
    ImageBuffer* target = ImageCreateBuffer(kImageFormatRGB, 40, 24, 32, 0);
    ImageFill(target, 0xFF000000);
    VRenderContext* context = CreateRenderContext();
    ASSERT_NE(context, nullptr);
    const ImageRect clip{0, 0, 39, 23};
    context->operations.setTarget(context, target, &clip, nullptr, nullptr);
    text.m_rgbColor = 0x3366CC;
    text.m_ptPosition = {10, 4};
    text.OutputText(u"ab");
    // Only "b": its box is x 19 to 24 and y 4 to 15, with a half-grey left column.
    text.DrawCharImages(context, 1, 2);
    // Each channel of the pixel as a share of the text colour's, in 1/256.
    const auto share = [&](std::int32_t x, std::int32_t y, int shift) {
        const int value = static_cast<int>((ImageGetPixel(target, x, y) >> shift) & 0xFF);
        return value * 256 / static_cast<int>((0x3366CCu >> shift) & 0xFF);
    };
    for (int shift : {0, 8, 16}) {
        EXPECT_NEAR(share(21, 8, shift), 256, 8) << shift;   // inside
        EXPECT_NEAR(share(24, 15, shift), 256, 8) << shift;  // the last pixel
        EXPECT_NEAR(share(19, 8, shift), 128, 8) << shift;   // the half-grey edge
        for (const ImagePoint outside :
             {ImagePoint{13, 8}, ImagePoint{25, 8}, ImagePoint{21, 16}, ImagePoint{21, 3}}) {
            EXPECT_EQ(share(outside.x, outside.y, shift), 0) << outside.x << "," << outside.y;
        }
    }
    context->operations.destroy(context);
    ImageRelease(target);
}

// Counts the drawing of each glyph sprite.
class CountingSprite : public VImageSprite {
public:
    void Draw(VRenderContext*) override { ++draws; }
    int draws = 0;
};

class CountingFontImage : public VRealFontImage {
public:
    VImageSprite* CreateCharImage() override { return new CountingSprite; }
    int Draws(std::int32_t index) const { return static_cast<CountingSprite*>(GetCharImage(index))->draws; }
};

TEST(FontImageDrawTest, DrawsTheChosenRangeOfGlyphs) {
    std::unique_ptr<platform::Font> font = platform::CreateBoxFont(16);
    CountingFontImage text;
    text.m_pFont = font.get();
    text.OutputText(u"abcdefg");
    ASSERT_EQ(text.GetCharImageCount(), 7);
    EXPECT_EQ(text.DrawCharImages(nullptr, 0, -1), 0);
    for (std::int32_t i = 0; i < 7; ++i) EXPECT_EQ(text.Draws(i), 1) << i;
    text.DrawCharImages(nullptr, 3, 5);
    for (std::int32_t i = 0; i < 7; ++i) EXPECT_EQ(text.Draws(i), i == 3 || i == 4 ? 2 : 1) << i;
    text.DrawCharImages(nullptr, 5, 100);
    EXPECT_EQ(text.Draws(6), 2);
    text.DeleteAllCharImages();
    EXPECT_EQ(text.GetCharImageCount(), 0);
}

}  // namespace
