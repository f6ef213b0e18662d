// Sprite members that need engine fixtures: the focus path, hit tests with and without mapping,
// frames of an animation attached whole or in part, text alignment, drawing another sprite's
// frame, and parameters replaced member by member.
#include <gtest/gtest.h>

#include <memory>

#include <string>

#include "graphics/animation/vzr_animation.h"
#include "script/runtime/values/qs_real.h"
#include "tests/script/objects/visual/sprite/sprite_test_support.h"

namespace {

using sprite_test::Call;
using sprite_test::IntegerOf;
using sprite_test::PointOf;
using sprite_test::RectOf;
using sprite_test::Structure;
using sprite_test::Text;

std::u16string StringOf(const std::unique_ptr<VQSObject>& value) {
    auto* string = TZKDynamicCast<VQSString>(value.get(), "VQSString");
    return string != nullptr ? std::u16string(string->GetText().GetText()) : u"<none>";
}

// An animation of three 4 x 3 frames filled with the colours, hot spot (1, 2).
VZRAnimation* ThreeFrames(std::uint32_t first, std::uint32_t second, std::uint32_t third) {
    auto* animation = new VZRAnimation;
    // The list order fixes the frame numbers the tests ask for: `first` is frame 0, `second` frame
    // 1 and `third` frame 2. The colours carry 0xFF in the top byte, which is why the pixel checks
    // mask with 0xFFFFFF.
    for (std::uint32_t colour : {first, second, third}) {
        ImageBuffer* frame = ImageCreateBuffer(kImageFormatRGB, 4, 3, 32, 0);
        ImageFill(frame, colour);
        animation->AddFrameImage(frame);
    }
    animation->SetFrameSequence({0, 1, 2});
    animation->SetHotSpot(1, 2);
    return animation;
}

// A plain control that is not a Sprite: it has an id to be found by and is visible, but no image.
VSpriteInterface* Control(const char16_t* id) {
    auto* control = new VSpriteInterface;
    control->SetID(VWideString(id));
    control->SetVisible(true);
    return control;
}

TEST(SpriteMembers, GetFocusJoinsTheIdsOfTheFocusedControlsDownwards) {
    VQSContext context;
    VQSSprite root;
    EXPECT_EQ(StringOf(Call(&root, &context, u"GetFocus", {})), u"");
    VSpriteInterface* panel = Control(u"panel");
    VSpriteInterface* ok = Control(u"ok");
    panel->AddSprite(0, ok);
    root.AddSprite(0, panel);
    // Focus is kept level by level: the panel names its focused child and the root names the
    // panel. GetFocus follows that chain down from the root and joins the ids with a backslash,
    // leaving out the root's own id.
    panel->SetFocus(ok);
    root.SetFocus(panel);
    EXPECT_EQ(StringOf(Call(&root, &context, u"GetFocus", {})), u"panel\\ok");
}

TEST(SpriteMembers, IsHitSpriteMapsThePointOnlyForAControlById) {
    VQSContext context;
    VQSSprite root;
    ASSERT_TRUE(root.CreateOwnImage(1, 10, 10));
    root.SetPosition(100, 100);
    root.SetVisible(true);
    auto* box = new VQSSprite;
    ASSERT_TRUE(box->CreateOwnImage(1, 4, 4));
    box->SetPosition(2, 2);
    box->SetVisible(true);
    box->SetID(VWideString(u"box"));
    root.AddSprite(0, box);
    // The root covers 100 to 109 on both axes and the box covers 2 to 5 inside it. For the box,
    // (103, 103) less the root's position is (3, 3), a hit, while (3, 3) becomes (-97, -97) and
    // misses. For the sprite itself the point is compared with its position as given, so the same
    // two points hit and miss without any mapping.
    const struct {
        const char* name;
        std::int32_t x, y;
        const char16_t* id;
        std::int64_t hit;
    } cases[] = {
        {"the sprite itself, unmapped", 103, 103, u"", 1},
        {"outside the sprite itself", 3, 3, u"", 0},
        {"the box, mapped into the sprite", 103, 103, u"box", 1},
        {"the box's own coordinates are not the sprite's", 3, 3, u"box", 0},
        {"no such control", 103, 103, u"none", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IntegerOf(Call(&root, &context, u"IsHitSprite",
                                 {new VQSInteger(c.x), new VQSInteger(c.y), Text(c.id)})),
                  c.hit)
            << c.name;
    }
    // The box is taken out before it is deleted, so the root keeps no pointer to a control that is
    // gone.
    root.DetachSprite(box);
    delete box;
}

TEST(SpriteMembers, AttachImageShowsAFrameWholeOrInPartOrTheWholeAnimation) {
    VQSContext context;
    VQSResource resource;
    VZRAnimation* animation = ThreeFrames(0xFF0000FF, 0xFF00FF00, 0xFFFF0000);
    ASSERT_EQ(resource.AttachResource(animation, VQSResource::kImage, u"frames"), 0);
    VQSSprite sprite;
    VSpriteParam param;
    // Reads the sprite's parameters afresh at each call and leaves them in `param`, which the step
    // with (9, 9) below changes and writes back.
    const auto centre = [&] {
        sprite.GetParameter(&param);
        return std::make_pair(param.ptRevCenter.x, param.ptRevCenter.y);
    };

    // A whole frame brings the animation's hot spot along: frame 2 is shown at its full 4 x 3 size
    // and the centre becomes (1, 2).
    Call(&sprite, &context, u"AttachImage", {context.NewReferenceTo(&resource), new VQSInteger(2)});
    ASSERT_NE(sprite.GetImage(), nullptr);
    EXPECT_EQ(sprite.GetImage()->width, 4);
    EXPECT_EQ(ImageGetPixel(sprite.GetImage(), 0, 0) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(centre(), std::make_pair(1, 2));

    // A centre unlike the hot spot shows whether the next attach touches it.
    param.ptRevCenter = {9, 9};
    sprite.SetParameter(param);
    // The rectangle's right and bottom edges count as inside: from (1, 0) to (2, 1) is 2 x 2
    // pixels. A part of a frame leaves the centre as it was, here (9, 9), since the hot spot
    // belongs to the whole frame.
    Call(&sprite, &context, u"AttachImage",
         {context.NewReferenceTo(&resource), new VQSInteger(1), RectOf(1, 0, 2, 1)});
    ASSERT_NE(sprite.GetImage(), nullptr);
    EXPECT_EQ(sprite.GetImage()->width, 2);
    EXPECT_EQ(sprite.GetImage()->height, 2);
    EXPECT_EQ(ImageGetPixel(sprite.GetImage(), 0, 0) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(centre(), std::make_pair(9, 9));
    // Attached images are borrowed: nothing is drawn into them.
    EXPECT_EQ(IntegerOf(Call(&sprite, &context, u"FillRect", {RectOf(0, 0, 1, 1), new VQSInteger(0)})), 1);

    // The whole animation: the sprite shows its own share of the Resource's frames.
    Call(&sprite, &context, u"AttachImage", {context.NewReferenceTo(&resource)});
    ASSERT_NE(sprite.GetAnimation(), nullptr);
    // The same buffer address on both sides shows that the frame is shared and not copied,
    // although the sprite has an animation of its own to run. Without a frame number the sprite
    // starts at frame 0.
    EXPECT_EQ(sprite.GetAnimation()->GetFrameImage(0), animation->GetFrameImage(0));
    EXPECT_EQ(ImageGetPixel(sprite.GetImage(), 0, 0) & 0xFFFFFF, 0x0000FFu);
    sprite.ReleaseResource();
}

// A Resource that goes (a script's local variable at the end of its function) leaves the Sprite
// that shows its animation drawable: the frames are shared, not borrowed.
TEST(SpriteMembers, AnAttachedAnimationOutlivesItsResource) {
    VQSContext context;
    auto resource = std::make_unique<VQSResource>();
    ASSERT_EQ(resource->AttachResource(ThreeFrames(0xFF0000FF, 0xFF00FF00, 0xFFFF0000), VQSResource::kImage,
                                       u"frames"),
              0);
    VQSSprite sprite;
    Call(&sprite, &context, u"AttachImage", {context.NewReferenceTo(resource.get())});
    // Destroys the Resource while the sprite still shows its animation; the checks that follow
    // would read freed frames if the sprite had merely borrowed them.
    resource.reset();
    ASSERT_NE(sprite.GetAnimation(), nullptr);
    EXPECT_EQ(sprite.GetAnimation()->GetFrameImageCount(), 3u);
    // Starting the animation moves the sprite to frame 1, so the green pixel proves that a frame
    // not shown before is still readable too.
    EXPECT_EQ(sprite.BeginAnimation(1, 1, static_cast<std::uint32_t>(-1), 0, -1), 0);
    ASSERT_NE(sprite.GetImage(), nullptr);
    EXPECT_EQ(ImageGetPixel(sprite.GetImage(), 0, 0) & 0xFFFFFF, 0x00FF00u);
}

TEST(SpriteMembers, DrawImageTakesAnotherSpritesFrameFromItsAnimation) {
    VQSContext context;
    VQSSprite other;
    ASSERT_EQ(
        other.AttachResource(ThreeFrames(0xFF0000FF, 0xFF00FF00, 0xFFFF0000), VQSResource::kImage, u"f"), 0);
    VQSSprite canvas;
    ASSERT_TRUE(canvas.CreateOwnImage(1, 6, 6));
    // A black canvas lets the pixel checks tell drawn places from untouched ones.
    ImageFill(canvas.GetImage(), 0);
    // Builds a new structure for each call, because the arguments are handed over with it. The
    // scale of 1.0 on both axes, the right angle between them and the white light keep the frame's
    // size and colour unchanged.
    const auto param = [] {
        return Structure(u"SpriteParam", {{u"ptDstPos", PointOf(1, 1)},
                                          {u"rHorzUnit", new VQSReal(1.0)},
                                          {u"rVertUnit", new VQSReal(1.0)},
                                          {u"rCrossingAngle", new VQSReal(90.0)},
                                          {u"rgbLightColor", new VQSInteger(0xFFFFFF)}});
    };
    EXPECT_EQ(IntegerOf(Call(&canvas, &context, u"DrawImage",
                             {context.NewReferenceTo(&other), param(), new VQSInteger(1)})),
              0);
    // The 4 x 3 frame placed at (1, 1) covers x 1 to 4 and y 1 to 3. The checks take its first and
    // last pixel and one pixel diagonally outside each of those corners, so a shift or a wrong
    // size by one pixel is noticed.
    EXPECT_EQ(ImageGetPixel(canvas.GetImage(), 0, 0) & 0xFFFFFF, 0u);
    EXPECT_EQ(ImageGetPixel(canvas.GetImage(), 1, 1) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(ImageGetPixel(canvas.GetImage(), 4, 3) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(ImageGetPixel(canvas.GetImage(), 5, 4) & 0xFFFFFF, 0u);
    // Frame 0 of a Sprite is its own image, which this one does not have.
    EXPECT_EQ(IntegerOf(Call(&canvas, &context, u"DrawImage", {context.NewReferenceTo(&other), param()})), 1);
}

TEST(SpriteMembers, DrawTextAlignsOnlyWhatFitsTheLine) {
    VQSContext context;
    VQSSprite sprite;
    ASSERT_TRUE(sprite.CreateOwnImage(1, 100, 20));
    // The position after the text, from a text laid out with the flags.
    const auto endOf = [&](std::int32_t flags, const char16_t* text, std::int64_t* count) {
        // Kept as a plain pointer because DrawText writes the end position back into this
        // structure, which is read after the call. The owner below keeps the outer structure alive
        // until then; the script call gets just a reference to it.
        VQSStructure* position = PointOf(0, 0);
        VQSStructure* param = Structure(u"DrawTextParam", {{u"rcArea", RectOf(0, 0, 99, 19)},
                                                           {u"ptCurPos", position},
                                                           {u"nFlags", new VQSInteger(flags)},
                                                           {u"nFontSize", new VQSInteger(12)},
                                                           {u"nLineHeight", new VQSInteger(16)}});
        std::unique_ptr<VQSObject> owner(param);
        *count = IntegerOf(Call(&sprite, &context, u"DrawText", {context.NewReferenceTo(param), Text(text)}));
        return position->GetInteger(u"x", -1);
    };
    std::int64_t count = 0;
    // The unaligned text starts at 0, so its end position is its width, and the aligned results
    // are worked out from that instead of from fixed font measurements.
    const std::int32_t width = endOf(0x00, u"AB", &count);
    EXPECT_EQ(count, 2);
    ASSERT_GT(width, 0);
    ASSERT_LT(width, 100);
    // The area from 0 to 99 is 100 pixels wide. A text of width 20 would start at (100 - 20) / 2 =
    // 40 and end at 60 when centred, and end at 100 when set to the right.
    EXPECT_EQ(endOf(0x10, u"AB", &count), (100 - width) / 2 + width);
    EXPECT_EQ(endOf(0x20, u"AB", &count), 100);
    EXPECT_EQ(endOf(0x30, u"AB", &count), 0);  // justified text leaves the position
    EXPECT_EQ(count, 2);
    // A text wider than the line starts where it is, centred or not.
    const std::u16string wide(40, u'W');
    std::int64_t leftCount = 0;
    const std::int32_t left = endOf(0x00, wide.c_str(), &leftCount);
    // Centring would give a text wider than the area a negative start. Both layouts must therefore
    // end at the same place and report the same count.
    EXPECT_EQ(endOf(0x10, wide.c_str(), &count), left);
    EXPECT_EQ(count, leftCount);
}

TEST(SpriteMembers, SetParameterReplacesOnlyTheMembersPresent) {
    VQSContext context;
    VQSSprite sprite;
    VSpriteParam param;
    param.rHorzUnit = 2.0f;
    param.nTransparency = 30;
    sprite.SetParameter(param);
    // The structure names ptDstPos alone, so the scale and transparency set before must survive;
    // resetting absent members to defaults would lose 2.0 and 30.
    Call(&sprite, &context, u"SetParameter", {Structure(u"SpriteParam", {{u"ptDstPos", PointOf(7, -3)}})});
    sprite.GetParameter(&param);
    EXPECT_EQ(param.ptDstPos.x, 7);
    EXPECT_EQ(param.ptDstPos.y, -3);
    EXPECT_EQ(param.rHorzUnit, 2.0f);
    EXPECT_EQ(param.nTransparency, 30);
}

TEST(SpriteMembers, ButtonMembersLeaveOtherControlsAlone) {
    VQSContext context;
    VQSSprite root;
    root.AddSprite(0, Control(u"label"));
    EXPECT_EQ(IntegerOf(Call(&root, &context, u"CheckButton", {Text(u"label"), new VQSInteger(1)})), 0);
    EXPECT_EQ(IntegerOf(Call(&root, &context, u"IsButtonChecked", {Text(u"label")})), 0);
    // The 0 of the two calls above could also come from an unchecked button; -1 is what tells a
    // control that is no button.
    EXPECT_EQ(IntegerOf(Call(&root, &context, u"GetButtonViewStyle", {Text(u"label")})), -1);
}

}  // namespace
