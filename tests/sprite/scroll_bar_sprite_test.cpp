// The scroll bar sprite: the thumb's place for a position and the position for a point, arrow
// steps and their repeat on the virtual clock, track clicks, dragging the thumb, the wheel, the
// looks of hover and of a bar without range, the linked control, the notifications and creation
// errors. Events enter through the bar's parent, as the window hands them down.
#include "sprite/scroll/scroll_bar_sprite.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/clock.h"
#include "sound/mixer/wave_mixing_server.h"
#include "tests/sprite/scroll_bar_support.h"

namespace {

// The bar sits at (20, 30) in a panel; points below are in the bar's image.
constexpr ImagePoint kAt{20, 30};

// Drives a scroll bar inside a panel and checks three results: the position, the looks read from
// pixels and the notifications that reach the panel. Add builds the bar and hands it to the panel;
// Move, Press, Release and Click shift bar coordinates by kAt and enter through the panel, so
// capture and hover take their real path. Taken drains the recorded notifications, so each call
// covers what happened since the last one. Time stands still unless a test advances the virtual
// clock, which TearDown gives back. Tests that loop delete their bar through the panel before
// adding the next.
class ScrollBars : public ::testing::Test {
protected:
    void SetUp() override {
        platform::UseVirtualClock(1000);
        panel.CreateImage(kImageFormatAlphaRGB, 300, 300, 32, 0);
        panel.SetVisible(true);
    }
    void TearDown() override { platform::UseRealClock(); }

    VScrollBarSprite* Add(bool horizontal = false, std::int32_t range = 100) {
        ScrollBarFixture fixture(horizontal);
        bar = new VScrollBarSprite(faces);
        EXPECT_EQ(bar->CreateScrollBar(fixture.style), nullptr);
        bar->SetPosition(kAt.x, kAt.y);
        bar->SetVisible(true);
        panel.AddControl(VWideString(u"bar"), bar);
        // The range decides the scale: with 100 the 200 pixels of travel give 2 pixels per value,
        // with 1000 a fifth of a pixel. A range of 0 leaves the bar disabled.
        bar->SetRange(range);
        return bar;
    }
    void Move(std::int32_t x, std::int32_t y) { panel.OnMouseMove(0, kAt.x + x, kAt.y + y); }
    void Press(std::int32_t x, std::int32_t y) { panel.OnLButtonDown(0, kAt.x + x, kAt.y + y); }
    void Release(std::int32_t x, std::int32_t y) { panel.OnLButtonUp(0, kAt.x + x, kAt.y + y); }
    void Click(std::int32_t x, std::int32_t y) {
        Press(x, y);
        Release(x, y);
    }
    ImagePoint Thumb() const {
        ImagePoint p;
        bar->GetThumb().GetPosition(&p);
        return p;
    }
    // Each look is one flat colour, so a single pixel tells which look is shown.
    std::uint32_t TrackShown() const { return ImageGetPixel(bar->GetTrack().GetImage(), 0, 0); }
    std::uint32_t ThumbShown() const { return ImageGetPixel(bar->GetThumb().GetImage(), 0, 0); }
    // The notifications so far, as (code, position), taken out of the record.
    std::vector<std::pair<std::int32_t, std::int32_t>> Taken() {
        std::vector<std::pair<std::int32_t, std::int32_t>> taken;
        for (const Notification& n : panel.notifications) {
            // Holds only if the record is drained before the bar is replaced, as older entries
            // would carry the previous bar.
            EXPECT_EQ(n.sender, bar);
            taken.emplace_back(n.notification, n.parameter);
        }
        panel.notifications.clear();
        return taken;
    }
    using Notes = std::vector<std::pair<std::int32_t, std::int32_t>>;

    // Declared before the panel and so destroyed after it, because the bar the panel owns was
    // constructed with it.
    NoTrueTypeFaces faces;
    Panel panel;
    VScrollBarSprite* bar = nullptr;  // the panel's
};

// A control with scroll slots of its own in both directions.
class Scrolled : public VSpriteInterface {
public:
    // The setters store what they get without limiting it, so the slots show exactly what the bar
    // wrote.
    std::int32_t GetVertScrollPos() const override { return vert.position; }
    void SetVertScrollPos(std::int32_t p) override { vert.position = p; }
    std::int32_t GetVertScrollRange() const override { return vert.range; }
    void SetVertScrollRange(std::int32_t r) override { vert.range = r; }
    std::int32_t GetHorzScrollPos() const override { return horz.position; }
    void SetHorzScrollPos(std::int32_t p) override { horz.position = p; }
    std::int32_t GetHorzScrollRange() const override { return horz.range; }
    void SetHorzScrollRange(std::int32_t r) override { horz.range = r; }
    struct Slots {
        std::int32_t position;
        std::int32_t range;
    };
    Slots vert{0, 0};
    Slots horz{0, 0};
};

}  // namespace

TEST_F(ScrollBars, TheThumbLiesInProportionAndAPointRoundsToTheNearestValue) {
    Add();
    EXPECT_EQ(bar->GetTravel(), 200);
    const struct {
        std::int32_t set, position, thumbY;
    } places[] = {{25, 25, 62}, {33, 33, 78}, {-5, 0, 12}, {150, 100, 212}, {100, 100, 212}};
    for (const auto& c : places) {
        // The thumb's top is 12 + position · 200 / 100, so 33 gives 78. Values outside the range
        // are kept at its ends: −5 becomes 0 and 150 becomes 100.
        bar->SetPos(c.set);
        EXPECT_EQ(bar->GetPos(), c.position) << c.set;
        EXPECT_EQ(Thumb().x, 1);
        EXPECT_EQ(Thumb().y, c.thumbY) << c.set;
    }
    // Two pixels of travel per value: an odd offset lies halfway and rounds up.
    const struct {
        std::int32_t y, value;
    } points[] = {{12, 0}, {13, 1}, {14, 1}, {15, 2}, {62, 25}, {0, 0}, {212, 100}, {400, 100}};
    // The value is (y − 12) / 2 rounded and kept in 0 to 100: y 15 is 1.5 and gives 2, while y 0
    // lies before the base and gives 0.
    for (const auto& c : points) EXPECT_EQ(bar->PositionFromPoint(5, c.y), c.value) << c.y;
    EXPECT_TRUE(Taken().empty());  // placing is silent
}

TEST_F(ScrollBars, AHorizontalBarRunsAlongX) {
    Add(true);
    bar->SetPos(25);
    EXPECT_EQ(Thumb().x, 12 + 50);
    EXPECT_EQ(Thumb().y, 1);
    Click(239, 5);  // the next arrow at the right end
    // The step was not set, so the default of 32 applies: 25 + 32 = 57.
    EXPECT_EQ(bar->GetPos(), 57);
    EXPECT_EQ(Taken(), (Notes{{kScrollArrowStep, 57}}));
}

TEST_F(ScrollBars, AClickOnTheTrackCentresTheThumbOnThePointAndNotifies) {
    Add();
    Click(5, 12 + 100 + 10);  // 100 pixels past the base plus half a thumb
    // The thumb's top goes to 122 − 10 = 112, which is 100 pixels past the base at 12 and so value
    // 50.
    EXPECT_EQ(bar->GetPos(), 50);
    EXPECT_EQ(Thumb().y, 112);
    Click(5, 15);  // above the thumb, before the base
    // Centring would put the top at 15 − 10 = 5, before the base, so the position stops at 0.
    EXPECT_EQ(bar->GetPos(), 0);
    EXPECT_EQ(Taken(), (Notes{{kScrollTrackClick, 50}, {kScrollTrackClick, 0}}));
}

TEST_F(ScrollBars, ArrowsStepOnReleaseAndRepeatWhileHeld) {
    // The large range keeps the steps of 32 clear of the end, so each one shows in full.
    Add(false, 1000);
    Click(5, 239);
    Click(5, 239);
    Click(5, 5);
    EXPECT_EQ(Taken(), (Notes{{kScrollArrowStep, 32}, {kScrollArrowStep, 64}, {kScrollArrowStep, 32}}));
    Press(5, 239);
    std::vector<std::uint32_t> times;
    // The timer runs before the clock advances, so elapsed is the time since the press at that
    // tick. The record is only measured here, not drained, because the notes are compared after
    // the release.
    for (std::uint32_t elapsed = 0; elapsed < 1700; elapsed += 50) {
        const std::size_t before = panel.notifications.size();
        panel.OnTimer(1);
        if (panel.notifications.size() != before) times.push_back(elapsed);
        platform::AdvanceVirtualClock(50);
    }
    // The first repeat comes at 1200 ms and later ones follow every 200 ms.
    EXPECT_EQ(times, (std::vector<std::uint32_t>{1200, 1400, 1600}));
    Release(5, 239);
    // The hold starts from 32. Three repeats lead to 128, and the release adds its own step to
    // 160.
    EXPECT_EQ(Taken(), (Notes{{kScrollArrowStep, 64},
                              {kScrollArrowStep, 96},
                              {kScrollArrowStep, 128},
                              {kScrollArrowStep, 160}}));
    bar->SetStep(0);
    // A step of 0 is raised to 1, so the arrow still moves the bar: 160 − 1 = 159.
    EXPECT_EQ(bar->GetStep(), 1);
    Click(5, 5);
    EXPECT_EQ(bar->GetPos(), 159);
}

TEST_F(ScrollBars, TheWheelMovesByTheStepPerNotch) {
    const struct {
        std::int32_t delta, step, position;
        bool notified;
    } cases[] = {
        {-120, 32, 82, true},                                    // a notch towards the user scrolls forward
        {60, 32, 34, true},                                      // half a notch back: 16
        {0x0001FF88, 32, 82, true},                              // only the low 16 bits count: -120
        {1, 32, 50, false},                                      // less than one pixel
        {240, 10, 30, true},        {-120 * 10, 32, 100, true},  // kept at the range
    };
    for (const auto& c : cases) {
        Add();
        bar->SetPos(50);
        bar->SetStep(c.step);
        // The wheel counts as handled even for the delta of 1, which moves nothing and sends no
        // notification.
        EXPECT_TRUE(panel.OnMouseWheel(0, c.delta, kAt.x + 5, kAt.y + 100));
        EXPECT_EQ(bar->GetPos(), c.position) << c.delta;
        const Notes expected = c.notified ? Notes{{kScrollWheel, c.position}} : Notes{};
        EXPECT_EQ(Taken(), expected) << c.delta;
        panel.DeleteSprite(bar);
    }
}

TEST_F(ScrollBars, ADraggedThumbFollowsThePointerUntilReleased) {
    Add();
    Move(5, 22);
    EXPECT_EQ(ThumbShown(), ThumbColour(kThumbFocus));
    Press(5, 22);  // grabbed 10 below its top
    // The capture is what lets the later moves outside the bar still reach the drag.
    EXPECT_EQ(panel.GetCapture(), bar);
    EXPECT_EQ(ThumbShown(), ThumbColour(kThumbTracking));
    Move(5, 62);  // the top at 52: 40 pixels, 20
    EXPECT_EQ(bar->GetPos(), 20);
    Move(5, 63);    // the top at 53: halfway to 21 rounds up
    Move(5, 63);    // no change, no notification
    Move(90, 400);  // far past the end, outside the bar: the capture keeps it
    Move(90, 500);
    EXPECT_EQ(bar->GetPos(), 100);
    Release(90, 500);
    EXPECT_EQ(panel.GetCapture(), nullptr);
    // The pointer was outside the bar at the release, so no highlight remains.
    EXPECT_EQ(ThumbShown(), ThumbColour(kThumbNormal));
    EXPECT_EQ(
        Taken(),
        (Notes{
            {kScrollThumbDrag, 20}, {kScrollThumbDrag, 21}, {kScrollThumbDrag, 100}, {kScrollDragEnd, 100}}));
    // Released over the thumb, it stays highlighted.
    Press(5, 215);
    // The thumb's top is at 212 and was grabbed 3 below it. Moving to 205 puts the top at 202, 190
    // pixels past the base, which is 95.
    Move(5, 205);
    Release(5, 205);
    EXPECT_EQ(ThumbShown(), ThumbColour(kThumbFocus));
    EXPECT_EQ(Taken(), (Notes{{kScrollThumbDrag, 95}, {kScrollDragEnd, 95}}));
    // A capture taken away ends the drag silently.
    Press(5, 205);
    panel.ReleaseCapture(nullptr);
    // The thumb goes back to normal although the pointer still lies over it, and no drag end is
    // notified.
    EXPECT_EQ(ThumbShown(), ThumbColour(kThumbNormal));
    Move(5, 20);
    EXPECT_EQ(bar->GetPos(), 95);
    EXPECT_TRUE(Taken().empty());
}

TEST_F(ScrollBars, HoverLightsTheTrackAndTheThumbUnderThePointer) {
    Add();
    // The rows run in order on one bar, so each move also checks that the look of the row before
    // was given up. Over the thumb the track is lit too.
    const struct {
        ImagePoint at;
        std::int32_t track, thumb;
    } moves[] = {
        {{5, 22}, kThumbFocus, kThumbFocus},    // over the thumb
        {{5, 150}, kThumbFocus, kThumbNormal},  // over the track
        {{5, 5}, kThumbNormal, kThumbNormal},   // over an arrow: the track is no longer under it
        {{5, 22}, kThumbFocus, kThumbFocus},
    };
    for (const auto& m : moves) {
        Move(m.at.x, m.at.y);
        EXPECT_EQ(TrackShown(), TrackColour(m.track)) << m.at.y;
        EXPECT_EQ(ThumbShown(), ThumbColour(m.thumb)) << m.at.y;
    }
    panel.OnMouseLeave(0, 0, 0);
    EXPECT_EQ(TrackShown(), TrackColour(kThumbNormal));
    EXPECT_EQ(ThumbShown(), ThumbColour(kThumbNormal));
}

TEST_F(ScrollBars, WithoutARangeTheBarShowsItselfDisabledAndIgnoresClicks) {
    // A negative range is treated as 0.
    for (const std::int32_t range : {0, -5}) {
        Add();
        // Starts away from 0, so that losing the range has to pull both the position and the thumb
        // back.
        bar->SetPos(40);
        bar->SetRange(range);
        EXPECT_EQ(bar->GetRange(), 0);
        EXPECT_EQ(bar->GetPos(), 0);
        EXPECT_EQ(Thumb().y, 12);
        EXPECT_FALSE(bar->GetPrevArrow().IsEnabled());
        EXPECT_FALSE(bar->GetNextArrow().IsEnabled());
        EXPECT_EQ(TrackShown(), TrackColour(kThumbDisabled));
        EXPECT_EQ(ThumbShown(), ThumbColour(kThumbDisabled));
        EXPECT_EQ(ImageGetPixel(bar->GetNextArrow().GetImage(), 0, 0), Mark(kStateDisabled));
        bar->SetPos(10);
        EXPECT_EQ(bar->GetPos(), 0);
        // An arrow, the track and the thumb are tried in turn; none may move the bar, light the
        // thumb or notify.
        Click(5, 239);
        Click(5, 150);
        Move(5, 22);
        EXPECT_EQ(ThumbShown(), ThumbColour(kThumbDisabled));
        EXPECT_TRUE(Taken().empty());
        bar->SetRange(10);
        EXPECT_TRUE(bar->GetNextArrow().IsEnabled());
        // The pointer was last moved over the thumb, yet regaining a range brings the normal
        // looks, not the highlight.
        EXPECT_EQ(TrackShown(), TrackColour(kThumbNormal));
        EXPECT_EQ(ThumbShown(), ThumbColour(kThumbNormal));
        panel.DeleteSprite(bar);
    }
}

TEST_F(ScrollBars, ADisabledBarKeepsItsDisabledLookWhenItsRangeChanges) {
    Add();
    bar->Enable(false);
    EXPECT_FALSE(bar->GetPrevArrow().IsEnabled());
    EXPECT_EQ(ThumbShown(), ThumbColour(kThumbDisabled));
    // A range alone does not revive a bar that was switched off: it needs both a range and
    // Enable(true) to look enabled.
    bar->SetRange(50);
    EXPECT_FALSE(bar->GetPrevArrow().IsEnabled());
    EXPECT_EQ(TrackShown(), TrackColour(kThumbDisabled));
    EXPECT_EQ(ThumbShown(), ThumbColour(kThumbDisabled));
    bar->Enable(true);
    EXPECT_TRUE(bar->GetPrevArrow().IsEnabled());
    EXPECT_EQ(TrackShown(), TrackColour(kThumbNormal));
    EXPECT_EQ(ThumbShown(), ThumbColour(kThumbNormal));
}

TEST_F(ScrollBars, ALinkedControlFollowsTheBarInItsDirection) {
    for (const bool horizontal : {false, true}) {
        SCOPED_TRACE(horizontal);
        Add(horizontal);
        // Both controls live on the stack of one pass, so the bar is unlinked and deleted before
        // the pass ends.
        Scrolled first;
        Scrolled second;
        // References to the live slots, so later checks see what the bar writes through the
        // setters.
        Scrolled::Slots& along = horizontal ? first.horz : first.vert;
        const Scrolled::Slots& across = horizontal ? first.vert : first.horz;
        // Filled before linking, because SetTarget takes the range and the position over from the
        // control.
        along = {120, 300};
        bar->SetTarget(&first);
        EXPECT_EQ(bar->GetRange(), 300);
        EXPECT_EQ(bar->GetPos(), 120);
        Click(horizontal ? 239 : 5, horizontal ? 5 : 239);
        EXPECT_EQ(along.position, 152);
        bar->SetRange(100);
        EXPECT_EQ(along.range, 100);
        // The position was 152 and no longer fits, so the shortened range also sends the control a
        // position of 100.
        EXPECT_EQ(along.position, 100);
        EXPECT_EQ(across.range, 0);  // the other direction is not the bar's
        // Linking another control leaves the first as it was.
        (horizontal ? second.horz : second.vert) = {5, 50};
        bar->SetTarget(&second);
        EXPECT_EQ(bar->GetPos(), 5);
        EXPECT_EQ(along.range, 100);
        EXPECT_EQ(along.position, 100);
        bar->SetTarget(nullptr);
        bar->SetPos(0);
        // After unlinking, the bar moves to 0 alone and the control keeps its 5.
        EXPECT_EQ((horizontal ? second.horz : second.vert).position, 5);
        // Drains the arrow's notification while the bar still exists; the next pass has another
        // bar and would fail the sender check.
        Taken();
        panel.DeleteSprite(bar);
    }
}

TEST_F(ScrollBars, OnlyTheBarsOwnNotificationsAndTheArrowsStepsGoUp) {
    Add();
    auto* other = new VSpriteInterface;
    bar->AddSprite(40, other);
    // A notification from a foreign child stops at the bar. Those sent by the bar itself or with a
    // null sender go up unchanged.
    bar->Notify(other, 9, 8);
    EXPECT_TRUE(panel.notifications.empty());
    bar->Notify(bar, 9, 8);
    bar->Notify(nullptr, 6, 5);
    // The record is read directly, since Taken expects the bar as the sender and one entry has
    // none.
    ASSERT_EQ(panel.notifications.size(), 2u);
    EXPECT_EQ(panel.notifications[0].notification, 9);
    EXPECT_EQ(panel.notifications[1].sender, nullptr);
    EXPECT_EQ(panel.notifications[1].parameter, 5);
    EXPECT_EQ(bar->FindSpriteByID(VWideString(u"ID_PREV"), false), &bar->GetPrevArrow());
    EXPECT_EQ(bar->FindSpriteByID(VWideString(u"ID_NEXT"), false), &bar->GetNextArrow());
}

TEST_F(ScrollBars, TheBarCommandSetsRangeThenPosition) {
    // Starting with range 0 makes the order visible: a position of 30 set first would be cut to 0.
    Add(false, 0);
    VDescription description;
    auto* element = new VDescription;
    element->SetTag(u"bar");
    element->SetString(u"range", u"80");
    element->SetString(u"pos", u"30");
    description.AddChild(element);
    EXPECT_EQ(bar->SendCommand(description), 0);
    EXPECT_EQ(bar->GetRange(), 80);
    EXPECT_EQ(bar->GetPos(), 30);
    // With range 80 a value is 2.5 pixels, so the thumb lies at 12 + 75 = 87.
    EXPECT_EQ(Thumb().y, 12 + 30 * 200 / 80);
}

TEST_F(ScrollBars, TheBarIsHitOnItsArrowsTrackAndThumbOnly) {
    ScrollBarFixture fixture;
    fixture.style.width = 30;  // room beside the track
    // Without this arrow the point (5, 239) belongs to nothing, although it lies within the bar's
    // height of 244.
    fixture.style.downButton.type = kButtonNone;
    bar = new VScrollBarSprite(faces);
    ASSERT_EQ(bar->CreateScrollBar(fixture.style), nullptr);
    bar->SetVisible(true);
    EXPECT_EQ(bar->FindSpriteByID(VWideString(u"ID_NEXT"), false), nullptr);
    const struct {
        ImagePoint at;
        bool hit;
    } cases[] = {{{5, 5}, true}, {{5, 100}, true}, {{20, 100}, false}, {{5, 239}, false}, {{5, 300}, false}};
    for (const auto& c : cases) EXPECT_EQ(bar->HitTest(c.at.x, c.at.y), c.hit) << c.at.x << "," << c.at.y;
    // This bar was not added to the panel, so the test deletes it.
    delete bar;
}

TEST_F(ScrollBars, BothArrowsPlayTheGivenSoundsAndTheBarShowsTheGivenCursor) {
    VStreamBuffer sink;
    // The sink comes before the mixer and the mixer before the sounds, so each is destroyed before
    // what it was given.
    VWaveMixingServer mixer;
    ASSERT_EQ(mixer.OpenMemoryStream(&sink, 50, 33, 44100, 2, 16), nullptr);
    const WaveFormat format = MakePcmFormat(44100, 2, 16);
    // Four bytes make one stereo 16-bit frame, so this is 441 frames, or 10 ms at 44100 Hz.
    const std::vector<std::uint8_t> data(4 * 441, 0x11);
    VWaveSound focus(&mixer);
    VWaveSound pushed(&mixer);
    for (VWaveSound* sound : {&focus, &pushed})
        ASSERT_EQ(sound->SetSoundData(&format, nullptr, data.data(), static_cast<std::uint32_t>(data.size())),
                  nullptr);
    Add();
    bar->SetFocusSound(&focus);
    bar->SetPushedSound(&pushed);
    for (const std::int32_t y : {5, 239}) {  // the prev arrow, then the next
        Move(5, y);
        EXPECT_TRUE(focus.IsPlaying()) << y;
        Press(5, y);
        EXPECT_TRUE(pushed.IsPlaying()) << y;
        Release(5, y);
        // Lets both sounds run out, so that on the second arrow IsPlaying shows a new start and
        // not a leftover.
        mixer.AdvanceMemoryStream(44100);
        EXPECT_FALSE(focus.IsPlaying());
        EXPECT_FALSE(pushed.IsPlaying());
    }
    platform::SetSystemCursor(platform::SystemCursor::kArrow);
    EXPECT_FALSE(panel.OnSetCursor(kAt.x + 5, kAt.y + 100));  // none given: the window's
    bar->SetCursor(platform::SystemCursor::kSizeNS);
    EXPECT_TRUE(panel.OnSetCursor(kAt.x + 5, kAt.y + 100));
    EXPECT_EQ(platform::GetSystemCursor(), platform::SystemCursor::kSizeNS);
    // The cursor belongs to the whole process, so the arrow is put back for other tests.
    platform::SetSystemCursor(platform::SystemCursor::kArrow);
    panel.DeleteSprite(bar);  // before the sounds go
}

TEST(ScrollBarCreation, MissingPartsAndImagesThatCannotBeMadeAreReported) {
    NoTrueTypeFaces faces;
    // Each lambda spoils one part of a good style. A side of 1 << 16 asks for 2^32 pixels, which
    // no image buffer is made for, while the missing first thumb image has its own message.
    const struct {
        const char* name;
        void (*spoil)(ScrollBarStyle&);
        const char* error;
    } cases[] = {
        {"no thumb", [](ScrollBarStyle& s) { s.thumbImages[0] = nullptr; },
         "つまみ画像が指定されていません。"},
        {"huge arrow", [](ScrollBarStyle& s) { s.upButton.width = s.upButton.height = 1 << 16; },
         "画像バッファの生成に失敗しました。"},
        {"huge bar", [](ScrollBarStyle& s) { s.width = s.height = 1 << 16; },
         "画像バッファの生成に失敗しました。"},
    };
    for (const auto& c : cases) {
        ScrollBarFixture fixture(false, false);
        c.spoil(fixture.style);
        // A new bar for each case, so a failed creation leaves nothing behind for the next.
        VScrollBarSprite bar(faces);
        EXPECT_STREQ(bar.CreateScrollBar(fixture.style), c.error) << c.name;
    }
}

TEST(ScrollBarCreation, LooksWithoutAnImageTakeTheFirstAndATrackWithoutColumnIsEmpty) {
    NoTrueTypeFaces faces;
    ScrollBarFixture fixture(false, false);
    VScrollBarSprite bar(faces);
    ASSERT_EQ(bar.CreateScrollBar(fixture.style), nullptr);
    // The bar has no range yet and wants its disabled look; the style gives only look 0, so that
    // one is shown.
    EXPECT_EQ(ImageGetPixel(bar.GetThumb().GetImage(), 0, 0), ThumbColour(0));  // disabled look
    // Row 223 is the track's last: a column image of 8 rows covers the whole length of 224.
    EXPECT_EQ(ImageGetPixel(bar.GetTrack().GetImage(), 5, 223), TrackColour(0));
    EXPECT_EQ(bar.GetTrack().GetImage()->height, ScrollBarFixture::kTrackLength);
    fixture.style.columnImages[0] = nullptr;
    // The same bar is created a second time and takes up the changed style.
    ASSERT_EQ(bar.CreateScrollBar(fixture.style), nullptr);
    EXPECT_EQ(bar.GetTrack().GetImage()->width, 10);  // the bar's width
    // Without a column image the track keeps its size, but its pixels stay fully transparent.
    EXPECT_EQ(ImageGetPixel(bar.GetTrack().GetImage(), 5, 100), 0u);
}
