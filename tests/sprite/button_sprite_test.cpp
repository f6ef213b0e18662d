// The button sprite: the state images and their fallbacks, the state machine under the mouse, the
// Space and arrow keys and the focus, check toggles, radio groups, repeat timing on the virtual
// clock, enabling, hit testing and the description commands.
#include "sprite/button/button_sprite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/virtual_keys.h"
#include "platform/window_messages.h"
#include "sound/mixer/wave_mixing_server.h"
#include "sprite/animation/animation_sprite.h"
#include "tests/sprite/button_support.h"

namespace {

// These tests call a button's event handlers directly, with no window or message loop, and check
// what it displays and what it reports. Each state picture is filled with one colour from Mark, so
// a single pixel tells which picture is on show. Tests on the Buttons fixture put their buttons in
// a recording panel under a virtual clock, since notifications, focus and radio groups need a
// parent. The other tests build a lone button on the stack. Inside a test the steps depend on each
// other: hover, press, check and enabled state carry over from one line to the next.
constexpr std::initializer_list<std::int32_t> kAllStates = {0, 1, 2, 3, 4, 5, 6};

// The clock stands still at 1000 unless a test advances it, so repeat timing does not depend on
// how fast the test runs. TearDown puts the real clock back, because the clock is switched for the
// whole process and later tests would otherwise inherit the virtual one.
class Buttons : public ::testing::Test {
protected:
    void SetUp() override { platform::UseVirtualClock(1000); }
    void TearDown() override { platform::UseRealClock(); }

    // Makes a visible button with a picture for every state and adds it to the panel under the
    // name "b". The style fixture and its pictures are destroyed on return, so the button may not
    // keep pointers into them. The order of the Add calls is the order of the controls, which
    // decides radio groups and arrow key neighbours.
    VButtonSprite* Add(std::int32_t type, bool groupStart = true) {
        StyleFixture fixture(type, kAllStates);
        auto* button = new VButtonSprite(faces);
        EXPECT_EQ(button->CreateButton(fixture.style), nullptr);
        button->SetVisible(true);
        // Only the group start bit is cleared, so the button continues the group of the control
        // added before it.
        if (!groupStart) button->SetAttributeFlags(button->GetAttributeFlags() & ~kAttributeGroupStart);
        panel.AddControl(VWideString(u"b"), button);
        return button;
    }
    // The picture mark that the button shows.
    static std::uint32_t Shown(const VButtonSprite& button) { return ImageGetPixel(button.GetImage(), 0, 0); }

    // Declared before the panel so that it is destroyed after it: the buttons in the panel were
    // constructed with this catalog.
    NoTrueTypeFaces faces;
    Panel panel;
};

TEST(ButtonImages, StatesWithoutAPictureShowTheNearestStandIn) {
    NoTrueTypeFaces faces;
    struct Case {
        std::initializer_list<std::int32_t> pictures;
        std::int32_t shown[kButtonStateCount];
    };
    // The second list is indexed by state and names the picture expected there. With pictures {0,
    // 2}, states 3 and 5 both show picture 2; once 3 and 4 have pictures too, state 3 shows its
    // own and state 5 shows 4.
    const Case cases[] = {
        {{0}, {0, 0, 0, 0, 0, 0, 0}},
        {{0, 2}, {0, 0, 2, 2, 0, 2, 0}},
        {{0, 2, 3, 4}, {0, 0, 2, 3, 4, 4, 2}},
        {{0, 1, 2, 3, 4, 5, 6}, {0, 1, 2, 3, 4, 5, 6}},
    };
    for (const Case& c : cases) {
        StyleFixture fixture(kButtonPush, c.pictures);
        VButtonSprite button(faces);
        ASSERT_EQ(button.CreateButton(fixture.style), nullptr);
        for (std::int32_t state = 0; state < kButtonStateCount; ++state) {
            button.SetState(state);
            // The displayed state stays the one asked for even when its picture is borrowed from
            // another state.
            EXPECT_EQ(button.GetDisplayedState(), state);
            EXPECT_EQ(ImageGetPixel(button.GetImage(), 0, 0), Mark(c.shown[state])) << "state " << state;
        }
        // The loop has left the button in state 6, so disabling it must show the picture for
        // kStatePushDisabled. Setting the normal state while it is still disabled must then show
        // the one for kStateDisabled instead of the normal picture.
        button.Enable(false);
        EXPECT_EQ(ImageGetPixel(button.GetImage(), 0, 0), Mark(c.shown[kStatePushDisabled]));
        button.SetState(kStateNormal);
        EXPECT_EQ(ImageGetPixel(button.GetImage(), 0, 0), Mark(c.shown[kStateDisabled]));
    }
}

TEST(ButtonImages, ImageButtonsShowTheirOwnPictureOrTheFirstAndCopyIt) {
    NoTrueTypeFaces faces;
    StyleFixture perState(kButtonImagePerState, {0, 2});
    VButtonSprite button(faces);
    EXPECT_EQ(button.CreateButton(perState.style), nullptr);
    button.SetState(kStatePushed);
    EXPECT_EQ(ImageGetPixel(button.GetImage(), 0, 0), Mark(2));
    EXPECT_NE(button.GetImage(), perState.style.images[2]);  // a copy: the style's pictures go away
    // This state has no picture in the style, so the first picture, 0, stands in.
    button.SetState(kStateFocus);
    EXPECT_EQ(ImageGetPixel(button.GetImage(), 0, 0), Mark(0));

    // This type shows picture 0 in the pushed state although the style holds a picture for every
    // state.
    StyleFixture single(kButtonImage, kAllStates);
    VButtonSprite image(faces);
    // CreateImageButton reports by number, 0 for success, unlike CreateButton, which returns
    // nullptr for success and a message for failure.
    EXPECT_EQ(image.CreateImageButton(single.style), 0);
    image.SetState(kStatePushed);
    EXPECT_EQ(ImageGetPixel(image.GetImage(), 0, 0), Mark(0));
    // A push style is refused with 1. The temporary fixture lives until the end of the full
    // expression, so its style is valid throughout the call.
    EXPECT_EQ(image.CreateImageButton(StyleFixture(kButtonPush, {0}).style), 1);
}

TEST(ButtonImages, AStateImageThatCannotBeMadeIsReported) {
    NoTrueTypeFaces faces;
    StyleFixture fixture(kButtonPush, {0});
    // 65536 × 65536 is 2^32 pixels, one more than an unsigned 32-bit count can hold. Only the
    // requested size is changed; the fixture's picture stays 10 × 10.
    fixture.style.width = 1 << 16;  // too large for an image buffer
    fixture.style.height = 1 << 16;
    VButtonSprite button(faces);
    EXPECT_STREQ(button.CreateButton(fixture.style), "画像バッファの生成に失敗しました。");
}

TEST_F(Buttons, HoverPressReleaseNotifiesOnceAndALeaveBeforeTheReleaseNothing) {
    VButtonSprite* button = Add(kButtonPush);
    button->OnMouseMove(0, 1, 1);
    EXPECT_EQ(button->GetDisplayedState(), kStateFocus);
    // A press changes the picture but notifies nobody; the notification belongs to the release.
    // The click also moves the panel's focus to the button.
    button->OnLButtonDown(0, 1, 1);
    EXPECT_EQ(button->GetDisplayedState(), kStateActivePushed);
    EXPECT_EQ(Shown(*button), Mark(kStateActivePushed));
    EXPECT_TRUE(panel.notifications.empty());
    button->OnLButtonUp(0, 1, 1);
    EXPECT_EQ(button->GetDisplayedState(), kStateFocus);
    ASSERT_EQ(panel.notifications.size(), 1u);
    EXPECT_EQ(panel.notifications[0].sender, button);
    EXPECT_EQ(panel.notifications[0].notification, 0);
    EXPECT_EQ(panel.GetFocus(), button);

    button->OnLButtonDown(0, 1, 1);
    // Leaving cancels the press, so the release that follows finds nothing to complete and the
    // count stays at 1.
    button->OnMouseLeave(0, 30, 30);
    EXPECT_EQ(button->GetDisplayedState(), kStateNormal);
    button->OnLButtonUp(0, 30, 30);
    EXPECT_EQ(panel.notifications.size(), 1u);
}

TEST_F(Buttons, ACheckBoxTogglesOnEachClickAndOnSpace) {
    VButtonSprite* box = Add(kButtonCheck);
    box->OnMouseMove(0, 1, 1);
    // The states expected after each release: the box starts unchecked, so three clicks check,
    // uncheck and check it. The pointer stays over the box, which is why the focus variants
    // appear.
    const std::int32_t expected[] = {kStatePushedFocus, kStateFocus, kStatePushedFocus};
    for (std::int32_t shown : expected) {
        box->OnLButtonDown(0, 1, 1);
        // While held down, the box looks the same whether it was checked or not; the toggle
        // happens on the release.
        EXPECT_EQ(box->GetDisplayedState(), kStateActivePushed);
        box->OnLButtonUp(0, 1, 1);
        EXPECT_EQ(box->GetDisplayedState(), shown);
        EXPECT_EQ(box->IsChecked(), shown == kStatePushedFocus);
    }
    EXPECT_EQ(panel.notifications.size(), 3u);
    // The three clicks left the box checked, so the first Space unchecks it and the second checks
    // it again. As with the mouse, key down only shows the press and key up toggles, which brings
    // the notifications from 3 to 5.
    for (bool checkedAfter : {false, true}) {
        EXPECT_TRUE(box->OnKeyMessage(nullptr, platform::WM_KEYDOWN, platform::VK_SPACE, 0));
        EXPECT_EQ(box->GetDisplayedState(), kStateActivePushed);
        EXPECT_TRUE(box->OnKeyMessage(nullptr, platform::WM_KEYUP, platform::VK_SPACE, 0));
        EXPECT_EQ(box->IsChecked(), checkedAfter);
        EXPECT_EQ(box->GetDisplayedState(), checkedAfter ? kStatePushedFocus : kStateFocus);
    }
    EXPECT_EQ(panel.notifications.size(), 5u);
    // Losing the focus removes the highlight even though no mouse leave was sent; the check itself
    // remains.
    box->OnKillFocus();
    EXPECT_EQ(box->GetDisplayedState(), kStatePushed);
}

TEST_F(Buttons, CheckingARadioButtonUnchecksItsGroupOnly) {
    VButtonSprite* first = Add(kButtonRadio);
    VButtonSprite* second = Add(kButtonRadio, false);
    VButtonSprite* third = Add(kButtonRadio, false);
    VButtonSprite* other = Add(kButtonRadio);  // the next group's start
    first->SetCheck(true);
    // Checking a button in the second group must leave the first group's choice alone.
    other->SetCheck(true);
    EXPECT_TRUE(first->IsChecked());
    second->OnLButtonDown(0, 1, 1);
    second->OnLButtonUp(0, 1, 1);
    EXPECT_TRUE(second->IsChecked());
    EXPECT_FALSE(first->IsChecked());
    EXPECT_FALSE(third->IsChecked());
    EXPECT_TRUE(other->IsChecked());
    // Exclusivity holds for a check made by code as well as for one made by a click.
    third->SetCheck(true);
    EXPECT_FALSE(second->IsChecked());
    EXPECT_TRUE(other->IsChecked());
    EXPECT_EQ(first->GetDisplayedState(), kStateNormal);
}

TEST_F(Buttons, ArrowKeysMoveTheFocusToTheNextUsableRadioButtonWithoutChecking) {
    VButtonSprite* first = Add(kButtonRadio);
    VButtonSprite* disabled = Add(kButtonRadio, false);
    VButtonSprite* last = Add(kButtonRadio, false);
    disabled->Enable(false);
    panel.SetFocus(first);
    // The disabled button between the two is stepped over, so Right goes from the first to the
    // last. Receiving the focus highlights the last button without checking it.
    EXPECT_TRUE(first->OnKeyMessage(nullptr, platform::WM_KEYDOWN, platform::VK_RIGHT, 0));
    EXPECT_EQ(panel.GetFocus(), last);
    EXPECT_FALSE(last->IsChecked());
    EXPECT_EQ(last->GetDisplayedState(), kStateFocus);
    EXPECT_TRUE(last->OnKeyMessage(nullptr, platform::WM_KEYDOWN, platform::VK_UP, 0));
    EXPECT_EQ(panel.GetFocus(), first);
    // The key counts as handled even though there is nowhere to go, and the focus does not wrap
    // around to the last button.
    EXPECT_TRUE(first->OnKeyMessage(nullptr, platform::WM_KEYDOWN, platform::VK_LEFT, 0));
    EXPECT_EQ(panel.GetFocus(), first);  // the group's start has no previous neighbour
}

TEST_F(Buttons, AHeldButtonRepeatsAfterTheDelayThenOncePerInterval) {
    VButtonSprite* button = Add(kButtonPush);
    // The delay is 1000 and the interval 200. The first repeat comes when both have passed, at
    // 1200, and not at 1000.
    button->SetRepeat(1000, 200);
    button->OnLButtonDown(0, 1, 1);
    std::vector<std::uint32_t> times;
    // The timer is called before the clock advances, so elapsed is the exact time since the press.
    // Steps of 50 divide both settings evenly, so each repeat falls on a step; the last one tried
    // is 1650.
    for (std::uint32_t elapsed = 0; elapsed < 1700; elapsed += 50) {
        const std::size_t before = panel.notifications.size();
        panel.OnTimer(1);
        if (panel.notifications.size() != before) times.push_back(elapsed);
        platform::AdvanceVirtualClock(50);
    }
    EXPECT_EQ(times, (std::vector<std::uint32_t>{1200, 1400, 1600}));
    button->OnLButtonUp(0, 1, 1);
    // Counted after the release, so a notification sent by the release itself is not mistaken for
    // a repeat. The 1000 that follow would hold five more intervals if the button were still held.
    const std::size_t released = panel.notifications.size();
    platform::AdvanceVirtualClock(1000);
    panel.OnTimer(1);
    EXPECT_EQ(panel.notifications.size(), released);

    VButtonSprite* box = Add(kButtonCheck);
    // No delay and an interval of 10, so 100 later a repeating button would be long overdue.
    box->SetRepeat(0, 10);
    box->OnLButtonDown(0, 1, 1);
    platform::AdvanceVirtualClock(100);
    box->OnTimer(1);
    EXPECT_EQ(panel.notifications.size(), released);  // check boxes never repeat
}

TEST_F(Buttons, ADisabledButtonShowsItsDisabledStateAndIgnoresTheMouse) {
    VButtonSprite* box = Add(kButtonCheck);
    box->SetCheck(true);
    box->Enable(false);
    EXPECT_EQ(box->GetDisplayedState(), kStatePushDisabled);
    EXPECT_EQ(Shown(*box), Mark(kStatePushDisabled));
    // A disabled button still takes the press, returning true, but neither its state nor the panel
    // sees any effect.
    EXPECT_TRUE(box->OnLButtonDown(0, 1, 1));
    box->OnMouseMove(0, 1, 1);
    EXPECT_EQ(box->GetDisplayedState(), kStatePushDisabled);
    // The check can be changed by code while disabled, and the disabled look follows it. Enabling
    // then gives the normal state and not the highlight, as the mouse move made while disabled
    // left no trace.
    box->SetCheck(false);
    EXPECT_EQ(box->GetDisplayedState(), kStateDisabled);
    box->Enable(true);
    EXPECT_EQ(box->GetDisplayedState(), kStateNormal);
    EXPECT_TRUE(panel.notifications.empty());
    // A state without an image changes nothing.
    for (const std::int32_t outside : {-1, 7, 1000}) box->SetState(outside);
    EXPECT_EQ(box->GetDisplayedState(), kStateNormal);
    EXPECT_EQ(Shown(*box), Mark(kStateNormal));
}

TEST_F(Buttons, StatusNotificationReportsEachChangeOfTheShownState) {
    VButtonSprite* button = Add(kButtonPush);
    VDescription description;
    auto* element = new VDescription;
    element->SetTag(u"status_notification");
    element->SetString(u"parameter", u"7");
    description.AddChild(element);
    auto* repeat = new VDescription;
    repeat->SetTag(u"push_repeat");
    repeat->SetString(u"interval", u"100");
    description.AddChild(repeat);
    // The timer bit is cleared first so that finding it set afterwards proves that the push_repeat
    // element turned it on.
    button->SetAttributeFlags(button->GetAttributeFlags() & ~kAttributeTimer);
    EXPECT_EQ(button->SendCommand(description), 0);
    EXPECT_NE(button->GetAttributeFlags() & kAttributeTimer, 0u);
    button->OnMouseMove(0, 1, 1);
    button->OnMouseMove(0, 1, 1);  // already highlighted: no change
    button->OnMouseLeave(0, 20, 20);
    // Three mouse events give two reports, since the second move changes nothing. In these reports
    // the notification is the new state and the parameter is the number from the description.
    ASSERT_EQ(panel.notifications.size(), 2u);
    EXPECT_EQ(panel.notifications[0].notification, kStateFocus);
    EXPECT_EQ(panel.notifications[0].parameter, 7);
    EXPECT_EQ(panel.notifications[1].notification, kStateNormal);
}

TEST_F(Buttons, TheMaskDecidesTheHitAndCheckBoxesAreHitAnywhereInTheirImage) {
    // The left half of the mask keeps alpha 0xFF and must be hit; columns 5 to 9 get 0x7F, which
    // must count as a miss. The test owns the mask and frees it only after every button made from
    // it is gone.
    ImageBuffer* mask = FilledImage(kImageFormatAlphaRGB, 10, 10, 0xFF000000);
    for (std::int32_t y = 0; y < 10; ++y)
        for (std::int32_t x = 5; x < 10; ++x) ImageSetPixel(mask, x, y, 0x7F000000);
    struct Case {
        std::int32_t type;
        std::uint32_t flags;
        bool rightHalfHit;
    };
    const Case cases[] = {{kButtonPush, 0, false},
                          {kButtonPush, kButtonMaskRect, true},
                          {kButtonCheck, 0, true},
                          {kButtonRadio, 0, true}};
    for (const Case& c : cases) {
        StyleFixture fixture(c.type, {0});
        fixture.style.mask = mask;
        fixture.style.flags = c.flags;
        VButtonSprite button(faces);
        ASSERT_EQ(button.CreateButton(fixture.style), nullptr);
        // With the button at 20, 20, the points tested are its columns 2, 7 and 11. Column 2 lies
        // in the opaque half, 7 in the weaker half and 11 outside the image, which is 10 wide.
        button.SetPosition(20, 20);
        EXPECT_TRUE(button.HitTest(22, 22));
        EXPECT_EQ(button.HitTest(27, 22), c.rightHalfHit) << c.type;
        EXPECT_FALSE(button.HitTest(31, 22));
    }
    ImageDeleteBuffer(mask);
}

// Text in the box font: the glyph of "A" at pen x 2 fills the box x 3 to 8, rows 0 to 11.
TEST(ButtonText, EveryStateShowsTheTextOverItsPictureClippedToTheLayout) {
    NoTrueTypeFaces faces;
    StyleFixture fixture(kButtonPush, kAllStates, 20, 16);
    for (StaticTextStyle& text : fixture.style.textStyles) {
        text.text = u"A";
        text.font.lfHeight = 16;
        text.layout = {2, 0, 19, 5};  // rows 6 and below are outside
        text.textColor = 0x0000FF;
        // Shadow and border are switched off so that the glyph's own coverage is all that changes
        // the picture.
        text.shadowTransparency = kStyleInvisible;
        text.borderTransparency = kStyleInvisible;
        text.lineHeight = 16;
    }
    BoxFontButton button(faces);
    ASSERT_EQ(button.CreateButton(fixture.style), nullptr);
    EXPECT_EQ(std::u16string(button.GetText().GetText()), u"A");
    // One blue value fits all states because the picture's share nearly vanishes: 16 + 239 · 255 /
    // 256 for state 0 and 22 + 233 · 255 / 256 for state 6 both come to 254. The other two points
    // must keep the picture's mark whether text is shown or not.
    const auto expectText = [&button](bool shown) {
        for (std::int32_t state = 0; state < kButtonStateCount; ++state) {
            button.SetState(state);
            const ImageBuffer* image = button.GetImage();
            // The glyph's coverage 255 of 256 over the picture: blue 0x10 + s + (0xEF − s) · 255 / 256.
            EXPECT_EQ(ImageGetPixel(image, 4, 2), shown ? 0xFF0000FEu : Mark(state)) << state;
            EXPECT_EQ(ImageGetPixel(image, 4, 8), Mark(state)) << state;   // clipped away
            EXPECT_EQ(ImageGetPixel(image, 15, 2), Mark(state)) << state;  // beside the glyph
        }
    };
    expectText(true);
    // Emptying the text must bring back the bare pictures, so text may not be drawn into the only
    // copy of a state's picture.
    button.SetText(VWideString(u""));
    expectText(false);
    button.SetText(VWideString(u"A"));
    expectText(true);
    button.SetFontFace(VWideString(u"Gothic;Mincho"));  // a button takes the name as it is
    EXPECT_STREQ(button.lastFont.lfFaceName, "Gothic;Mincho");
    expectText(true);

    StyleFixture image(kButtonImage, {0});
    BoxFontButton picture(faces);
    ASSERT_EQ(picture.CreateButton(image.style), nullptr);
    // An image button refuses text with 1 and its picture stays untouched.
    EXPECT_EQ(picture.RenderText(VWideString(u"A")), 1);
    EXPECT_EQ(ImageGetPixel(picture.GetImage(), 4, 2), Mark(0));
}

TEST(ButtonSounds, EnteringAndPressingPlayTheirSoundsOnlyWhileEnabled) {
    // The declaration order matters: sink, mixer, sounds and then the button. Destruction runs the
    // other way, so nothing goes while a later object still refers to it.
    VStreamBuffer sink;
    VWaveMixingServer mixer;
    ASSERT_EQ(mixer.OpenMemoryStream(&sink, 50, 33, 44100, 2, 16), nullptr);
    const WaveFormat format = MakePcmFormat(44100, 2, 16);
    // 441 frames of 4 bytes, two channels of 16 bits, are 10 ms of sound at 44100 Hz. The bytes
    // are not zero, so the sound can be told from silence in the mixed output.
    const std::vector<std::uint8_t> data(4 * 441, 0x11);
    VWaveSound focus(&mixer);
    VWaveSound pushed(&mixer);
    for (VWaveSound* sound : {&focus, &pushed})
        ASSERT_EQ(sound->SetSoundData(&format, nullptr, data.data(), static_cast<std::uint32_t>(data.size())),
                  nullptr);
    NoTrueTypeFaces faces;
    StyleFixture fixture(kButtonPush, {0});
    VButtonSprite button(faces);
    ASSERT_EQ(button.CreateButton(fixture.style), nullptr);
    button.SetFocusSound(&focus);
    button.SetPushedSound(&pushed);
    button.Enable(false);
    button.OnMouseMove(0, 1, 1);
    button.OnLButtonDown(0, 1, 1);
    EXPECT_FALSE(focus.IsPlaying());
    EXPECT_FALSE(pushed.IsPlaying());
    button.Enable(true);
    // The move made while disabled did not count as entering, so this one does and starts the
    // focus sound.
    button.OnMouseMove(0, 1, 1);
    EXPECT_TRUE(focus.IsPlaying());
    EXPECT_FALSE(pushed.IsPlaying());
    button.OnLButtonDown(0, 1, 1);
    EXPECT_TRUE(pushed.IsPlaying());
    // Both reach the output and end.
    mixer.AdvanceMemoryStream(44100);
    EXPECT_FALSE(focus.IsPlaying());
    EXPECT_FALSE(pushed.IsPlaying());
    // The stream's length is in bytes and each sample takes two.
    std::vector<std::int16_t> mixed(sink.GetLength() / 2);
    std::memcpy(mixed.data(), sink.GetReadBuffer(0).data, mixed.size() * 2);
    EXPECT_NE(std::count_if(mixed.begin(), mixed.end(), [](std::int16_t v) { return v != 0; }), 0);
}

TEST(ButtonCursor, TheGivenCursorShowsOverAnEnabledButtonOnly) {
    NoTrueTypeFaces faces;
    StyleFixture fixture(kButtonPush, {0});
    VButtonSprite button(faces);
    ASSERT_EQ(button.CreateButton(fixture.style), nullptr);
    // The cursor is shared by the whole process, so the test starts from a known one and sets the
    // arrow again at the end.
    platform::SetSystemCursor(platform::SystemCursor::kArrow);
    EXPECT_FALSE(button.OnSetCursor(1, 1));  // none given: the window's
    button.SetCursor(platform::SystemCursor::kHand);
    button.Enable(false);
    EXPECT_FALSE(button.OnSetCursor(1, 1));
    EXPECT_EQ(platform::GetSystemCursor(), platform::SystemCursor::kArrow);
    button.Enable(true);
    EXPECT_TRUE(button.OnSetCursor(1, 1));
    EXPECT_EQ(platform::GetSystemCursor(), platform::SystemCursor::kHand);
    platform::SetSystemCursor(platform::SystemCursor::kArrow);
}

TEST_F(Buttons, TheShownStateIsMirroredByTheNearestStateWithAReflection) {
    auto* mirror = new VAnimationSprite;
    panel.AddControl(VWideString(u"mirror"), mirror);
    VButtonSprite* box = Add(kButtonCheck);
    VDescription description;
    auto* reflection = new VDescription;
    reflection->SetTag(u"status_reflection");
    reflection->SetString(u"target", u"mirror");
    // The last tag names no state. It must be passed over without making the command fail.
    for (const char16_t* state : {u"focus", u"pushed_focus", u"unknown"}) {
        auto* child = new VDescription;
        child->SetTag(state);
        child->SetString(u"image", state);
        reflection->AddChild(child);
    }
    description.AddChild(reflection);
    EXPECT_EQ(box->SendCommand(description), 0);
    EXPECT_EQ(box->GetReflectionTarget().Compare(u"mirror"), 0);
    EXPECT_EQ(box->GetReflectionImageID(kStateFocus).Compare(u"focus"), 0);
    EXPECT_EQ(box->GetReflectionImageID(kStatePushedFocus).Compare(u"pushed_focus"), 0);
    EXPECT_EQ(box->GetReflectionImageID(kStateNormal).GetLength(), 0);

    // What the creator resolved: an image for focus, an animation for pushed_focus.
    const ImagePointer focusImage(FilledImage(kImageFormatAlphaRGB, 4, 4, 0xFF0000AAu));
    // An animation of a single frame, so the mirror's pixel does not depend on when it is read.
    VZRAnimation pushedFocus;
    pushedFocus.AddFrameImage(FilledImage(kImageFormatRGB, 4, 4, 0xFF0000BBu));
    pushedFocus.SetFrameSequence({0});
    pushedFocus.SetTotalTime(100);
    // The pair holds an animation and an image, and each state here fills just one of them.
    box->SetReflection(kStateFocus, {nullptr, focusImage.get()});
    box->SetReflection(kStatePushedFocus, {&pushedFocus, nullptr});
    const auto shown = [mirror]() -> std::uint32_t {
        return mirror->GetImage() != nullptr ? ImageGetPixel(mirror->GetImage(), 0, 0) : 0u;
    };
    // Each step starts from the state the previous one left, so they cannot be reordered. A
    // checked, disabled box has no reflection of its own and goes through pushed to focus, giving
    // 0xAA. Once unchecked it goes to normal, which has none either, and the mirror must then be
    // emptied instead of keeping its old image.
    const struct {
        void (*act)(VButtonSprite*);
        std::int32_t displayed;
        std::uint32_t mirrored;  // 0: no image
    } steps[] = {
        {[](VButtonSprite* b) { b->OnMouseMove(0, 1, 1); }, kStateFocus, 0xFF0000AAu},
        {[](VButtonSprite* b) { b->SetCheck(true); }, kStatePushedFocus, 0xFF0000BBu},
        {[](VButtonSprite* b) { b->OnMouseLeave(0, 30, 30); }, kStatePushed, 0xFF0000AAu},  // via focus
        {[](VButtonSprite* b) { b->Enable(false); }, kStatePushDisabled, 0xFF0000AAu},      // via pushed
        {[](VButtonSprite* b) { b->SetCheck(false); }, kStateDisabled, 0u},                 // via normal
        {[](VButtonSprite* b) {
             b->Enable(true);
             b->OnLButtonDown(0, 1, 1);
         },
         kStateActivePushed, 0xFF0000BBu},  // via pushed_focus
    };
    for (const auto& step : steps) {
        step.act(box);
        EXPECT_EQ(box->GetDisplayedState(), step.displayed);
        EXPECT_EQ(shown(), step.mirrored) << step.displayed;
    }
    EXPECT_EQ(mirror->GetAnimation(), &pushedFocus);
    box->ResetImages();
    EXPECT_EQ(box->GetReflectionTarget().GetLength(), 0);
    // The mirror lives in the panel, which outlasts this function, while the image and the
    // animation it was given are locals. It has to let go of them before they are destroyed.
    mirror->DeleteImage();
}

}  // namespace
