// The filter sprite on a composing server: it re-tones only the part of its rectangle inside the
// area being redrawn, so a partial redraw tones each pixel exactly once.
#include "sprite/shape/filter_sprite.h"

#include <gtest/gtest.h>

#include "graphics/tone/tone_table.h"
#include "tests/sprite/sprite_support.h"

namespace {

constexpr std::uint32_t kBack = 0xFF404040;
constexpr std::uint32_t kToned = 0xFF505050;  // the background with 16 added to each colour

bool Inside(const ImageRect& r, std::int32_t x, std::int32_t y) {
    return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
}

class FilterScene : public ::testing::Test {
protected:
    void SetUp() override {
        server.CreateImage(kImageFormatRGB, 16, 16, 32, 0);
        server.SetBackColor(kBack, true);
        server.SetVisible(true);
        ImageRect all{0, 0, 15, 15};
        server.Invalidate(&all);
        filter = new VFilterSprite;
        filter->SetVisible(true);
        server.AddSprite(0, filter);
    }
    void ExpectTonedOnly(const ImageRect& toned) {
        for (std::int32_t y = 0; y < 16; ++y)
            for (std::int32_t x = 0; x < 16; ++x)
                ASSERT_EQ(ImageGetPixel(server.GetImage(), x, y), Inside(toned, x, y) ? kToned : kBack)
                    << "at " << x << ", " << y;
    }
    RecordingServer server;
    VFilterSprite* filter = nullptr;
};

TEST_F(FilterScene, AFilterPartlyOutsideTheTargetTonesOnlyTheOverlap) {
    EXPECT_FALSE(filter->GetOpaqueRect(nullptr));
    filter->SetTone2(16, 16, 16, 0);
    filter->SetRect({-5, 4, 7, 20});
    server.Refresh();
    ExpectTonedOnly({0, 4, 7, 15});
}

TEST_F(FilterScene, ARedrawOfPartOfTheFilterTonesThatPartOnceAndLeavesTheRest) {
    filter->SetTone2(16, 16, 16, 0);
    filter->SetRect({2, 2, 11, 11});
    server.Refresh();
    ExpectTonedOnly({2, 2, 11, 11});
    ImageRect part{0, 0, 5, 5};
    server.Invalidate(&part);
    server.Refresh();
    ExpectTonedOnly({2, 2, 11, 11});
}

TEST_F(FilterScene, EachChannelFollowsItsOwnTableAndTypeAndEveryChangeIsReported) {
    filter->SetRect({0, 0, 3, 3});
    server.reports.clear();
    // Red shifted by 16, green flattened to grey by the contrast type, blue kept by a zero scale.
    filter->SetToneTypes(16, kToneShift, 0, kToneContrast, 0, kToneScale, 0, kToneShift);
    ASSERT_EQ(server.reports.size(), 1u);
    EXPECT_EQ(server.reports[0], (ImageRect{0, 0, 3, 3}));
    server.Refresh();
    std::uint8_t grey[256];
    ImageMakeToneTable(grey, 0, kToneContrast);
    EXPECT_EQ(ImageGetPixel(server.GetImage(), 1, 1), 0xFF500040u | std::uint32_t{grey[0x40]} << 8);
    EXPECT_EQ(ImageGetPixel(server.GetImage(), 4, 4), kBack);
}

}  // namespace
