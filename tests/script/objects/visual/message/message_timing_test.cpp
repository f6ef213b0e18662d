// The message clock on injected ticks: fading in, easing from the appearance effect, delays and
// speeds, scrolling while a shown character reaches the bottom, flushing and clearing.
#include <gtest/gtest.h>

#include "tests/script/objects/visual/message/message_support.h"

namespace {

TEST(MessageTiming, ACharacterFadesInAndEasesToRest) {
    MessageFixture f;
    f.message.SetDefaultSpeed(0, 100, 256);
    f.message.SetEffect({40.0, -20.0, 2.0, 3.0, 90.0});
    f.message.ParseMessage(VWideString(u"a"));
    const ImagePoint rest = f.Rest(0);
    const struct {
        std::int32_t tick;
        std::int32_t transparency;
        ImagePoint offset;
        float zoomX, zoomY, angle;
    } steps[] = {
        {0, 256, {40, -20}, 2.0f, 3.0f, 90.0f},
        // At half the duration a quarter of the effect is left.
        {50, 128, {10, -5}, 1.25f, 1.5f, 22.5f},
        {25, 64, {2, -1}, 1.0625f, 1.125f, 5.625f},
        {25, 0, {0, 0}, 1.0f, 1.0f, 0.0f},
        {1000, 0, {0, 0}, 1.0f, 1.0f, 0.0f},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(testing::Message() << "at " << f.message.GetElapsedTime() + s.tick);
        f.message.AdvanceTime(s.tick);
        const VSpriteParam param = f.Param(0);
        EXPECT_EQ(param.nTransparency, s.transparency);
        EXPECT_EQ(param.ptDstPos.x - rest.x, s.offset.x);
        EXPECT_EQ(param.ptDstPos.y - rest.y, s.offset.y);
        EXPECT_FLOAT_EQ(param.rHorzUnit, s.zoomX);
        EXPECT_FLOAT_EQ(param.rVertUnit, s.zoomY);
        EXPECT_FLOAT_EQ(param.rRevAngle, s.angle);
    }
    EXPECT_FALSE(f.message.IsPending());
}

TEST(MessageTiming, DelaysSpeedsAndTagsGiveStartTimes) {
    const struct {
        std::int32_t delay, duration, ratio;
        const char16_t* text;
        std::vector<std::int32_t> starts;
        std::vector<std::int32_t> durations;
    } cases[] = {
        {40, 200, 256, u"abc", {0, 40, 80}, {200, 200, 200}},
        // The ratio scales the default delay, also when "\v:" restores it; "\v;50:" is unscaled.
        {40, 200, 128, u"ab\\v;50:cd\\v:ef", {0, 20, 40, 90, 140, 160}, {200, 200, 200, 200, 200, 200}},
        {40, 200, 256, u"a\\v;10;30:bc", {0, 40, 50}, {200, 30, 30}},
        // A ruby group counts as many characters as its base.
        {10, 0, 256, u"\\r;漢字;かんじ:x", {0, 20}, {0, 0}},
    };
    for (std::size_t n = 0; n < std::size(cases); ++n) {
        SCOPED_TRACE(testing::Message() << "case " << n);
        const auto& c = cases[n];
        MessageFixture f;
        f.message.SetDefaultSpeed(c.delay, c.duration, c.ratio);
        f.message.ParseMessage(VWideString(c.text));
        ASSERT_EQ(f.message.GetCharacterCount(), static_cast<std::int32_t>(c.starts.size()));
        for (std::size_t i = 0; i < c.starts.size(); ++i) {
            EXPECT_EQ(f.message.GetCharacter(static_cast<std::int32_t>(i))->m_nStartTime, c.starts[i]) << i;
            EXPECT_EQ(f.message.GetCharacter(static_cast<std::int32_t>(i))->m_nDuration, c.durations[i]) << i;
        }
    }
}

TEST(MessageTiming, PendingUntilATickOrAFlushCompletesTheCharacters) {
    MessageFixture f;
    f.message.ParseMessage(VWideString(u"ab"));
    // Even without delay and duration, characters wait for the first tick.
    EXPECT_TRUE(f.message.IsPending());
    EXPECT_EQ(f.Param(0).nTransparency, 256);
    f.message.AdvanceTime(16);
    EXPECT_FALSE(f.message.IsPending());
    EXPECT_EQ(f.Param(1).nTransparency, 0);

    f.message.SetDefaultSpeed(100, 100, 256);
    f.message.ParseMessage(VWideString(u"cd"));
    EXPECT_EQ(f.message.GetElapsedTime(), 0);
    f.message.AdvanceTime(150);
    // The second new character is half shown: the first stays pending behind it.
    EXPECT_TRUE(f.message.IsPending());
    EXPECT_EQ(f.Param(3).nTransparency, 128);
    EXPECT_EQ(f.message.FlushCharacters(), 0);
    EXPECT_FALSE(f.message.IsPending());
    EXPECT_EQ(f.Param(3).nTransparency, 0);

    // An empty text consumes nothing but completes what was pending and restarts the clock.
    f.message.ParseMessage(VWideString(u"e"));
    f.message.AdvanceTime(30);
    EXPECT_EQ(f.message.ParseMessage(VWideString()), 0);
    EXPECT_FALSE(f.message.IsPending());
    EXPECT_EQ(f.message.GetElapsedTime(), 0);
    EXPECT_EQ(f.Param(4).nTransparency, 0);
}

TEST(MessageTiming, TextBelowTheSurfaceScrollsAPixelPerTick) {
    // Lines at 0, 16 and 32 on a surface 20 high: the last line's box (32..43) must rise 25 pixels,
    // the first line's (0..11) passes the top after 13 and goes.
    MessageFixture f(200, 20);
    f.message.ParseMessage(VWideString(u"a\\n:b\\n:c"));
    std::int32_t ticks = 0;
    while (f.message.IsPending() && ticks < 100) {
        f.message.AdvanceTime(16);
        ++ticks;
        if (ticks == 12) {
            EXPECT_EQ(f.message.GetCharacterCount(), 3);
        } else if (ticks == 13) {
            EXPECT_EQ(f.message.GetCharacterCount(), 2);
        }
    }
    EXPECT_EQ(f.message.GetScrollOffset(), 25);
    EXPECT_EQ(ticks, 26);
    EXPECT_EQ(f.message.GetCharacterCount(), 2);
    EXPECT_EQ(f.host.GetSpriteCount(), 2);
    ImageRect rect;
    f.message.GetCharacter(1)->GetRect(&rect);
    EXPECT_EQ(rect.bottom, 19);
}

TEST(MessageTiming, FlushScrollsAtOnceAndClippedTextNeverScrolls) {
    MessageFixture f(200, 20);
    f.message.ParseMessage(VWideString(u"a\\n:b\\n:c"));
    f.message.FlushCharacters();
    EXPECT_EQ(f.message.GetScrollOffset(), 25);
    EXPECT_EQ(f.message.GetCharacterCount(), 2);

    MessageFixture clipped(200, 40, true);
    clipped.message.SetArea({0, 0, 199, kMessageNoLimit}, true);
    clipped.message.ParseMessage(VWideString(u"a\\n:b\\n:c"));
    for (std::int32_t i = 0; i < 5; ++i) clipped.message.AdvanceTime(16);
    EXPECT_EQ(clipped.message.GetScrollOffset(), 0);
    EXPECT_FALSE(clipped.message.IsPending());
}

TEST(MessageTiming, ClearingDeletesEveryCharacterAndRewindsTheCursor) {
    MessageFixture f(200, 20);
    f.message.ParseMessage(VWideString(u"a\\n:b\\n:c"));
    f.message.FlushCharacters();
    EXPECT_EQ(f.message.ClearCharacters(), 0);
    EXPECT_EQ(f.message.GetCharacterCount(), 0);
    EXPECT_EQ(f.host.GetSpriteCount(), 0);
    EXPECT_EQ(f.message.GetScrollOffset(), 0);
    EXPECT_EQ(f.message.GetCursor().x, 0);
    EXPECT_EQ(f.message.GetCursor().y, 0);
    EXPECT_TRUE(f.message.GetMessageText().IsEmpty());
}

}  // namespace
