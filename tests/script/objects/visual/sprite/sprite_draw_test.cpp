// The Sprite as an engine sprite: the alpha image and the blend degree, the composition on redraw,
// the guard around drawing, the activation driven by the tree's time steps, and paths to controls.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

#include "render3d/renderer/render_context_create.h"
#include "script/objects/visual/sprite/qs_sprite.h"
#include "script/objects/visual/tone/qs_tone_filter.h"
#include "tests/support/debug_capture.h"

namespace {

using ImagePtr = ImageReference;

// An 8-bit mask of two pixels: alpha bytes 0 and 1.
ImagePtr TwoPixelMask() {
    ImagePtr mask(ImageCreateBuffer(kImageFormatGrey, 2, 1, 8, 0));
    ImageSetPixel(mask.get(), 0, 0, 0);
    ImageSetPixel(mask.get(), 1, 0, 1);
    return mask;
}

// A sprite whose own two pixels are full blue and red with full alpha, drawn without background.
void PaintTwoPixels(VQSSprite* sprite) {
    ASSERT_TRUE(sprite->CreateOwnImage(1, 2, 1));
    sprite->SetBackColor(0, false);
    ImageSetPixel(sprite->GetImage(), 0, 0, 0xFFFF00FF);
    ImageSetPixel(sprite->GetImage(), 1, 0, 0xFFFF00FF);
}

TEST(SpriteAlphaImage, ComposesOnRedrawOnlyWhileTheDegreeIsAboveZeroAndBelow256) {
    // Colour bytes of 0 and 255 give the same result in every processor form of the composition.
    const struct {
        const char* name;
        std::int32_t degree;
        std::int32_t blend;
        std::uint32_t first, second;
    } cases[] = {
        {"degree 256 holds the mask without composing", 256, 1, 0xFFFF00FF, 0xFFFF00FF},
        {"degree 0 composes nothing", 0, 1, 0xFFFF00FF, 0xFFFF00FF},
        {"a negative degree counts as above 256", -1, 1, 0xFFFF00FF, 0xFFFF00FF},
        // Effective alpha = (16 × degree × a + 8) / 16 + 256 − blend × (degree + 1), held in 0..255.
        {"degree 128 without blend is opaque", 128, 0, 0xFFFF00FF, 0xFFFF00FF},
        {"blend 1 leaves alpha 127 where the mask is 0", 128, 1, 0x7F7F007F, 0xFFFF00FF},
        {"blend 2 clears mask 0 and gives 126 to mask 1", 128, 2, 0x00000000, 0x7E7E007E},
    };
    for (const auto& c : cases) {
        VQSSprite sprite;
        PaintTwoPixels(&sprite);
        ImagePtr mask = TwoPixelMask();
        sprite.SetAlphaImageResource(mask.get(), c.degree);
        sprite.SetBlendDegreeValue(c.blend);
        sprite.RedrawRect(ImageRect{0, 0, 1, 0});
        EXPECT_EQ(ImageGetPixel(sprite.GetImage(), 0, 0), c.first) << c.name;
        EXPECT_EQ(ImageGetPixel(sprite.GetImage(), 1, 0), c.second) << c.name;
    }
}

TEST(SpriteAlphaImage, MakesTheOwnImageColourWithAlphaOfTheMasksSize) {
    ImagePtr mask = TwoPixelMask();
    VQSSprite fitting;
    PaintTwoPixels(&fitting);
    ImageBuffer* own = fitting.GetImage();
    fitting.SetAlphaImageResource(mask.get(), 128);
    // Already 32-bit and of that size: only the format word changes.
    EXPECT_EQ(fitting.GetImage(), own);
    EXPECT_EQ(own->formatType, VQSSprite::kAlphaImageFormat);

    VQSSprite empty;
    empty.SetAlphaImageResource(mask.get(), 256);
    ASSERT_NE(empty.GetImage(), nullptr);
    EXPECT_EQ(empty.GetImage()->width, 2);
    EXPECT_EQ(empty.GetImage()->bitsPerPixel, 32u);
    EXPECT_EQ(empty.GetImage()->formatType, VQSSprite::kAlphaImageFormat);
    // Above 256 the mask is held without touching the own image.
    VQSSprite high;
    high.SetAlphaImageResource(mask.get(), 300);
    EXPECT_EQ(high.GetImage(), nullptr);
    EXPECT_EQ(high.GetAlphaImage(), mask.get());
}

TEST(SpriteAlphaImage, KeepsTheMaskAfterItsOwnerGivesItUp) {
    // A Resource that loads another image releases the old one: the sprite must go on composing
    // with the mask it was given, not read a freed buffer (the address sanitizer build checks it).
    VQSSprite sprite;
    PaintTwoPixels(&sprite);
    ImagePtr mask = TwoPixelMask();
    ASSERT_TRUE(sprite.SetAlphaImageResource(mask.get(), 128));
    mask.reset();
    sprite.SetBlendDegreeValue(1);
    sprite.RedrawRect(ImageRect{0, 0, 1, 0});
    EXPECT_EQ(ImageGetPixel(sprite.GetImage(), 0, 0), 0x7F7F007Fu);
    EXPECT_EQ(ImageGetPixel(sprite.GetAlphaImage(), 1, 0), 1u);
}

TEST(SpriteAlphaImage, RefusesWhatIsNotAnEngineImageAndKeepsTheMaskItHolds) {
    VQSSprite sprite;
    ImagePtr mask = TwoPixelMask();
    ASSERT_TRUE(sprite.SetAlphaImageResource(mask.get(), 300));
    ImageBuffer foreign{};  // a record the image library never made
    EXPECT_FALSE(sprite.SetAlphaImageResource(&foreign, 128));
    EXPECT_EQ(sprite.GetAlphaImage(), mask.get());
    EXPECT_TRUE(sprite.SetAlphaImageResource(nullptr, 256));
    EXPECT_EQ(sprite.GetAlphaImage(), nullptr);
}

TEST(SpriteBlendDegree, IsTheTransparencyUnlessAComposedMaskIsHeld) {
    const struct {
        const char* name;
        std::int32_t degree;  // of the mask; 0 for none
        bool mask;
        bool blendKept;  // true: the blend degree holds the value and the transparency stays
    } cases[] = {
        {"without a mask", 0, false, false},
        {"with a mask of degree 128", 128, true, true},
        {"with a mask of degree 255", 255, true, true},
        {"with a mask of degree 256", 256, true, false},
        {"with a mask of a negative degree", -5, true, false},
    };
    for (const auto& c : cases) {
        ImagePtr mask = TwoPixelMask();
        VQSSprite sprite;
        if (c.mask) sprite.SetAlphaImageResource(mask.get(), c.degree);
        sprite.SetBlendDegreeValue(40);
        EXPECT_EQ(sprite.GetBlendDegreeValue(), 40) << c.name;
        EXPECT_EQ(sprite.GetTransparency(), c.blendKept ? 0 : 40) << c.name;
    }
}

TEST(SpriteBlendDegree, ABlendedSpriteIsNeitherOpaqueNorDrawnDirectly) {
    VQSSprite sprite;
    PaintTwoPixels(&sprite);
    sprite.SetBackColor(0, true);
    sprite.SetVisible(true);
    sprite.EnableDynamicMode(true);
    ImageRect opaque;
    EXPECT_TRUE(sprite.IsDynamicMode());
    ImagePtr mask = TwoPixelMask();
    sprite.SetAlphaImageResource(mask.get(), 128);
    sprite.SetBlendDegreeValue(1);
    EXPECT_FALSE(sprite.IsDynamicMode());
    EXPECT_FALSE(sprite.GetOpaqueRect(&opaque));
}

TEST(SpriteToneFilter, TonesTheRedrawnRectangleOnlyWhileAttached) {
    VQSSprite sprite;
    ASSERT_TRUE(sprite.CreateOwnImage(1, 2, 1));
    sprite.SetBackColor(0, false);
    ImageFill(sprite.GetImage(), 0xFF102030);
    // A negative of every colour channel.
    std::uint8_t negative[256];
    for (int i = 0; i < 256; ++i) negative[i] = static_cast<std::uint8_t>(255 - i);
    VQSToneFilter filter;
    filter.SetToneTables(negative, negative, negative, nullptr, 0);
    sprite.AttachToneFilter(&filter);
    EXPECT_EQ(sprite.GetToneFilter(), &filter);
    sprite.RedrawRect(ImageRect{1, 0, 1, 0});
    EXPECT_EQ(ImageGetPixel(sprite.GetImage(), 0, 0) & 0xFFFFFF, 0x102030u);
    EXPECT_EQ(ImageGetPixel(sprite.GetImage(), 1, 0) & 0xFFFFFF, 0xEFDFCFu);
    sprite.AttachToneFilter(nullptr);
    sprite.RedrawRect(ImageRect{0, 0, 1, 0});
    EXPECT_EQ(ImageGetPixel(sprite.GetImage(), 0, 0) & 0xFFFFFF, 0x102030u);
}

// A child whose drawing throws.
class ThrowingSprite : public VImageSprite {
public:
    void Draw(VRenderContext*) override { throw std::runtime_error("drawing failed"); }
};

TEST(SpriteGuardedDraw, ReportsAnExceptionDropsTheImageAndGoesOn) {
    VQSSprite sprite;
    ASSERT_TRUE(sprite.CreateOwnImage(1, 4, 4));
    auto* child = new ThrowingSprite;
    child->CreateImage(1, 2, 2, 32, 0);
    child->SetVisible(true);
    sprite.AddSprite(0, child);
    sprite.Invalidate(nullptr);
    VRenderContextPtr context(CreateRenderContext());
    DebugCapture capture;
    sprite.Draw(context.get());
    char address[32];
    std::snprintf(address, sizeof address, "%llX",
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(&sprite)));
    EXPECT_EQ(capture.Text(),
              std::string("VQSSprite::Draw 関数で例外エラーが発生しました。(") + address + ")\n");
    EXPECT_EQ(sprite.GetImage(), nullptr);
    // Without an image the sprite draws nothing and throws nothing.
    sprite.Draw(context.get());
    EXPECT_EQ(sprite.GetSpriteCount(), 1);
}

TEST(SpriteActivationSteps, MovesBy16Dot16PositionsAndBackAndForthOnTheTreesTime) {
    VQSSprite sprite;
    VSpriteParam param;
    sprite.GetParameter(&param);
    param.nFlags = 0x40;
    sprite.SetParameter(param);
    const std::vector<VFloatPoint> fixed(4, VFloatPoint{10.5f, 3.0f});
    sprite.SetMotionCurves(&fixed, nullptr, nullptr);
    const std::int32_t second[] = {1000};
    sprite.BeginActivationSteps(second, 1, 0);
    sprite.AdvanceTime(400);
    sprite.GetParameter(&param);
    EXPECT_EQ(param.ptDstPos.x, 688128);
    EXPECT_EQ(param.ptDstPos.y, 196608);

    // Back and forth: 1500 ms into a 1000 ms activation is 500 ms on the way back.
    VQSSprite swinging;
    const std::vector<VFloatPoint> line = {{0, 0}, {100, 0}, {200, 0}, {300, 0}};
    swinging.SetMotionCurves(&line, nullptr, nullptr);
    swinging.BeginActivationSteps(second, 1, 2);
    swinging.AdvanceTime(1500);
    swinging.GetParameter(&param);
    EXPECT_EQ(param.ptDstPos.x, 150);
    EXPECT_EQ(swinging.GetActivation().GetElapsedTime(), 1500);
    EXPECT_TRUE(swinging.IsActivationPending());
}

TEST(SpriteTree, FindsControlsByIdOrPathAndTheTabStopRisesToTheParent) {
    VQSSprite root;
    auto* panel = new VSpriteInterface;
    panel->SetID(VWideString(u"panel"));
    auto* ok = new VSpriteInterface;
    ok->SetID(VWideString(u"ok"));
    ok->SetAttributeFlags(ok->GetAttributeFlags() | kAttributeTabStop);
    panel->AddSprite(0, ok);
    root.AddSprite(0, panel);
    EXPECT_EQ(root.FindChildByPath(VWideString(), true), &root);
    EXPECT_EQ(root.FindChildByPath(VWideString(u"panel\\ok"), true), ok);
    EXPECT_EQ(root.FindChildByPath(VWideString(u"panel\\none"), true), nullptr);
    // Without splitting the whole text is one ID among the sprite's own children.
    EXPECT_EQ(root.FindChildByPath(VWideString(u"panel\\ok"), false), nullptr);
    EXPECT_EQ(root.FindChildByPath(VWideString(u"panel"), false), panel);
    EXPECT_EQ(root.GetAttributeFlags() & kAttributeTabStop, 0u);
    auto* field = new VSpriteInterface;
    field->SetAttributeFlags(kAttributeTabStop);
    root.AddSprite(1, field);
    EXPECT_NE(root.GetAttributeFlags() & kAttributeTabStop, 0u);
    // Releasing deletes the controls and clears the tab stop.
    root.ReleaseResource();
    EXPECT_EQ(root.GetSpriteCount(), 0);
    EXPECT_EQ(root.GetAttributeFlags() & kAttributeTabStop, 0u);
}

TEST(SpriteTree, AScriptChildLeavesItsParentWhenItGoesAndIsNeverDeletedByIt) {
    auto parent = std::make_unique<VQSSprite>();
    auto child = std::make_unique<VQSSprite>();
    auto other = std::make_unique<VQSSprite>();
    parent->AddSprite(0, child.get());
    parent->AddSprite(1, other.get());
    ASSERT_EQ(parent->GetSpriteCount(), 2);
    other.reset();
    EXPECT_EQ(parent->GetSpriteCount(), 1);
    parent.reset();
    EXPECT_EQ(child->GetOwner(), nullptr);
}

}  // namespace
