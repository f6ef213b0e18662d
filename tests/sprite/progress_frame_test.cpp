// The progress bar and the static frame: the layout of their pieces checked pixel by pixel against
// hand-computed positions, the share of the bar each position shows in both directions, the
// setters' clamping and reports, the "bar" command, the nine-piece panel's whole-piece sizing,
// its hit parts and its independence from the skin's images.
#include <gtest/gtest.h>

#include <memory>

#include "sprite/progress/progress_bar_sprite.h"
#include "sprite/progress/static_frame_sprite.h"
#include "tests/sprite/sprite_support.h"

namespace {

using ImagePtr = std::unique_ptr<ImageBuffer, decltype(&ImageRelease)>;

ImagePtr Piece(std::int32_t width, std::int32_t height, std::uint32_t value,
               std::uint32_t format = kImageFormatAlphaRGB) {
    return ImagePtr(FilledImage(format, width, height, value), &ImageRelease);
}

// Opaque colours of the pieces, one per piece so every pixel tells where it came from.
constexpr std::uint32_t kColourFrameLeft = 0xFF100000u, kColourFrameWay = 0xFF200000u,
                        kColourFrameRight = 0xFF300000u;
constexpr std::uint32_t kColourBarLeft = 0xFF000010u, kColourBarWay = 0xFF000020u,
                        kColourBarRight = 0xFF000030u;

// A bar of size 30 along the axis (6 way pieces of 4 between ends of 3) and 8 across; the bar's
// ends are 2 long and its way piece 2 long, the way piece one pixel thicker than the ends, so the
// bar image is 16 long and 5 thick. It starts 7 pixels along the growth and 1 across: at (7, 1)
// when horizontal, at (1, 7) when vertical, its bottom row 7 above the frame's.
class ProgressBar : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        const bool h = GetParam();
        auto piece = [h](std::int32_t along, std::int32_t across, std::uint32_t value) {
            return h ? Piece(along, across, value) : Piece(across, along, value);
        };
        frameLeft = piece(3, 8, kColourFrameLeft);
        frameWay = piece(4, 8, kColourFrameWay);
        frameRight = piece(3, 8, kColourFrameRight);
        barLeft = piece(2, 4, kColourBarLeft);
        barWay = piece(2, 5, kColourBarWay);
        barRight = piece(2, 4, kColourBarRight);
        style = {h ? 1 : 0,     h ? 30 : 8,      h ? 8 : 30,       h ? 7 : 1,
                 h ? 1 : 7,     frameLeft.get(), frameRight.get(), frameWay.get(),
                 barLeft.get(), barRight.get(),  barWay.get()};
        server.CreateImage(kImageFormatRGB, 64, 64, 32, 0);
        server.AddSprite(0, bar);
        bar->SetVisible(true);
        ASSERT_EQ(bar->CreateProgressBar(style), 0);
    }
    // The control's pixel at a distance along the bar's growth (from the left, or up from the
    // bottom) and across it.
    std::uint32_t At(std::int32_t along, std::int32_t across) const {
        return GetParam() ? ImageGetPixel(bar->GetImage(), along, across)
                          : ImageGetPixel(bar->GetImage(), across, bar->GetImage()->height - 1 - along);
    }
    // The pixel at a distance along the bar image from where it starts to grow, at the bar's offset.
    std::uint32_t AtBar(std::int32_t along, std::int32_t across) const { return At(7 + along, 1 + across); }
    ImagePtr frameLeft{nullptr, &ImageRelease}, frameWay{nullptr, &ImageRelease},
        frameRight{nullptr, &ImageRelease};
    ImagePtr barLeft{nullptr, &ImageRelease}, barWay{nullptr, &ImageRelease},
        barRight{nullptr, &ImageRelease};
    ProgressBarStyle style{};
    RecordingServer server;
    VProgressBarSprite* bar = new VProgressBarSprite;
};

TEST_P(ProgressBar, TheFrameIsLaidOutFromItsLeftPieceWithWholeWayPieces) {
    const ImageBuffer* image = bar->GetImage();
    EXPECT_EQ(image->formatType, kImageFormatAlphaRGB);
    EXPECT_EQ(GetParam() ? image->width : image->height, 30);
    EXPECT_EQ(GetParam() ? image->height : image->width, 8);
    EXPECT_EQ(bar->GetRange(), 100);
    EXPECT_EQ(bar->GetPos(), 0);
    const struct {
        std::int32_t along;
        std::uint32_t value;
    } cases[] = {{0, kColourFrameLeft}, {2, kColourFrameLeft},   {3, kColourFrameWay},
                 {26, kColourFrameWay}, {27, kColourFrameRight}, {29, kColourFrameRight}};
    for (const auto& c : cases) {
        EXPECT_EQ(At(c.along, 0), c.value) << c.along;
        EXPECT_EQ(At(c.along, 7), c.value) << c.along;
    }
}

TEST_P(ProgressBar, ThePositionShowsTheStartPieceAndItsShareOfTheWayPart) {
    struct Case {
        std::int32_t position;
        std::int32_t shown;  // bar pixels along the axis: 2 + 12 · position / 100
    };
    const Case cases[] = {{0, 0}, {1, 2}, {50, 8}, {99, 13}, {100, 16}};
    for (const Case& c : cases) {
        bar->SetPos(c.position);
        for (std::int32_t along = 0; along < 16; ++along) {
            const std::uint32_t piece = along < 2    ? kColourBarLeft
                                        : along < 14 ? kColourBarWay
                                                     : kColourBarRight;
            // Where the bar is not drawn, the frame under it shows.
            const std::uint32_t frame = 7 + along < 27 ? kColourFrameWay : kColourFrameRight;
            EXPECT_EQ(AtBar(along, 0), along < c.shown ? piece : frame) << c.position << " at " << along;
        }
        // The way piece is thicker than the ends: below the ends the bar image is transparent.
        EXPECT_EQ(AtBar(0, 4), kColourFrameWay) << c.position;
        if (c.shown > 2) {
            EXPECT_EQ(AtBar(2, 4), kColourBarWay) << c.position;
        }
    }
}

TEST_P(ProgressBar, SettersClampAndReportOnlyChanges) {
    struct Case {
        bool range;  // SetRange, else SetPos
        std::int32_t value;
        std::int32_t range_after, position_after;
        bool reported;
    };
    const Case cases[] = {
        {false, 150, 100, 100, true}, {false, 100, 100, 100, false}, {true, 40, 40, 40, true},
        {false, -3, 40, 0, true},     {true, 40, 40, 0, false},      {false, 20, 40, 20, true},
        {true, -5, 0, 0, true},       {false, 7, 0, 0, false},
    };
    for (const Case& c : cases) {
        const std::size_t before = server.reports.size();
        if (c.range) {
            bar->SetRange(c.value);
        } else {
            bar->SetPos(c.value);
        }
        EXPECT_EQ(bar->GetRange(), c.range_after) << c.value;
        EXPECT_EQ(bar->GetPos(), c.position_after) << c.value;
        EXPECT_EQ(server.reports.size() > before, c.reported) << c.value;
    }
    // With nothing to show, only the frame remains.
    EXPECT_EQ(AtBar(0, 0), kColourFrameWay);
}

TEST_P(ProgressBar, BothScrollAxesAnswerAndSetTheRangeAndPosition) {
    bar->SetHorzScrollRange(40);
    EXPECT_EQ(bar->GetVertScrollRange(), 40);
    bar->SetVertScrollPos(30);
    EXPECT_EQ(bar->GetHorzScrollPos(), 30);
    bar->SetVertScrollRange(20);
    EXPECT_EQ(bar->GetHorzScrollRange(), 20);
    EXPECT_EQ(bar->GetVertScrollPos(), 20);
    bar->SetHorzScrollPos(10);
    EXPECT_EQ(bar->GetPos(), 10);
    EXPECT_EQ(AtBar(7, 0), kColourBarWay);  // 2 + 12 · 10 / 20 = 8 shown
    EXPECT_EQ(AtBar(8, 0), kColourFrameWay);
}

TEST_P(ProgressBar, TheBarCommandSetsRangeAndPositionWithoutReporting) {
    struct Case {
        const char16_t* range;  // null: attribute absent
        const char16_t* pos;
        std::int32_t range_after, position_after;
        std::int32_t shown;  // bar pixels drawn by the command's redraw
    };
    const Case cases[] = {{u"10", u"20", 10, 10, 16},
                          {u"-4", u"3", 0, 0, 0},
                          {u"60", u"30", 60, 30, 8},
                          {nullptr, u"5", 0, 0, 0}};
    for (const Case& c : cases) {
        VDescription description;
        auto* element = new VDescription;
        element->SetTag(u"bar");
        if (c.range != nullptr) element->SetString(u"range", c.range);
        element->SetString(u"pos", c.pos);
        description.AddChild(element);
        const std::size_t before = server.reports.size();
        EXPECT_EQ(bar->SendCommand(description), 0);
        EXPECT_EQ(bar->GetRange(), c.range_after);
        EXPECT_EQ(bar->GetPos(), c.position_after);
        EXPECT_EQ(server.reports.size(), before);
        EXPECT_EQ(AtBar(7, 0), c.shown > 7 ? kColourBarWay : kColourFrameWay);
        EXPECT_EQ(AtBar(8, 0), c.shown > 8 ? kColourBarWay : kColourFrameWay);
    }
}

TEST_P(ProgressBar, AMissingPieceOrAnUnusableWayPieceLeavesTheControlAsItWas) {
    bar->SetPos(100);
    const ImageBuffer* shown = bar->GetImage();
    ProgressBarStyle missing = style;
    missing.barWay = nullptr;
    EXPECT_EQ(bar->CreateProgressBar(missing), 1);
    // A way piece without extent along the axis could never fill the size.
    ImagePtr flatWay = Piece(1, 1, kColourFrameWay);
    (GetParam() ? flatWay->width : flatWay->height) = 0;
    ProgressBarStyle flat = style;
    flat.frameWay = flatWay.get();
    EXPECT_EQ(bar->CreateProgressBar(flat), 1);
    EXPECT_EQ(bar->GetImage(), shown);
    EXPECT_EQ(bar->GetPos(), 100);
    EXPECT_EQ(AtBar(15, 0), kColourBarRight);
}

INSTANTIATE_TEST_SUITE_P(Axes, ProgressBar, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& axis) {
                             return axis.param ? "Horizontal" : "Vertical";
                         });

// Colours of the nine frame pieces, indexed like FrameImages.
constexpr std::uint32_t kPieceColour[kFramePieceCount] = {0x110000, 0x220000, 0x330000, 0x440000, 0x550000,
                                                          0x660000, 0x770000, 0x880000, 0x990000};

// Nine pieces: corners and edges 8 thick, a 10 × 10 pane, plain true colour unless asked.
struct NinePieces {
    explicit NinePieces(std::uint32_t alphaPart = kFramePieceCount) {
        for (std::int32_t part = 0; part < kFramePieceCount; ++part) {
            const std::int32_t column = part % 3, row = part / 3;
            const std::uint32_t format =
                part == static_cast<std::int32_t>(alphaPart) ? kImageFormatAlphaRGB : kImageFormatRGB;
            pieces[part] =
                Piece(column == 1 ? 10 : 8, row == 1 ? 10 : 8, kPieceColour[part], format).release();
            images.images[part] = pieces[part];
        }
    }
    ~NinePieces() {
        for (ImageBuffer* piece : pieces)
            if (piece != nullptr) ImageRelease(piece);
    }
    void Drop(std::int32_t part) {
        ImageRelease(pieces[part]);
        pieces[part] = nullptr;
        images.images[part] = nullptr;
    }
    ImageBuffer* pieces[kFramePieceCount];
    FrameImages images{};
};

std::uint32_t Colour(const VStaticFrameSprite& frame, std::int32_t x, std::int32_t y) {
    return ImageGetPixel(frame.GetImage(), x, y) & 0xFFFFFFu;
}

TEST(StaticFrame, OnlyWholeMiddlePiecesFillTheAskedSize) {
    NinePieces nine;
    VStaticFrameSprite frame;
    ASSERT_EQ(frame.SetFrameImages(nine.images, 100, 60), 0);
    EXPECT_EQ(frame.GetImage()->width, 96);   // 8 + 8 · 10 + 8
    EXPECT_EQ(frame.GetImage()->height, 56);  // 8 + 4 · 10 + 8
    EXPECT_EQ(frame.GetImage()->formatType, kImageFormatRGB);
    EXPECT_EQ(frame.GetHorizontalCount(), 8);
    EXPECT_EQ(frame.GetVerticalCount(), 4);
    const struct {
        std::int32_t x, y, part;
    } cases[] = {{0, 0, 0},  {7, 7, 0},  {8, 0, 1},   {87, 7, 1},  {88, 0, 2},  {95, 7, 2},
                 {0, 8, 3},  {7, 47, 3}, {8, 8, 4},   {50, 30, 4}, {87, 47, 4}, {88, 47, 5},
                 {0, 48, 6}, {8, 55, 7}, {87, 48, 7}, {88, 48, 8}, {95, 55, 8}};
    for (const auto& c : cases) {
        EXPECT_EQ(Colour(frame, c.x, c.y), kPieceColour[c.part]) << c.x << "," << c.y;
        EXPECT_EQ(frame.HitFramePart(c.x, c.y), c.part) << c.x << "," << c.y;
    }
    for (const ImagePoint p : {ImagePoint{-1, 0}, ImagePoint{96, 0}, ImagePoint{0, 56}, ImagePoint{0, -1}})
        EXPECT_EQ(frame.HitFramePart(p.x, p.y), kFramePartOutside);
}

TEST(StaticFrame, ExtentsFallBackToTheEdgesAndMissingPiecesStaySkipped) {
    NinePieces nine;
    for (std::int32_t part : {kFrameUpperLeft, kFrameUnderRight, kFrameUpperRight}) nine.Drop(part);
    VStaticFrameSprite frame;
    ASSERT_EQ(frame.SetFrameImages(nine.images, 30, 26), 0);
    // Left and right 8 from the edges, top and bottom 8: one middle fits across, one down.
    EXPECT_EQ(frame.GetImage()->width, 26);
    EXPECT_EQ(frame.GetImage()->height, 26);
    EXPECT_EQ(Colour(frame, 0, 0), 0u);  // no upper-left corner: left blank
    EXPECT_EQ(Colour(frame, 10, 0), kPieceColour[kFrameUpper]);
    EXPECT_EQ(Colour(frame, 0, 10), kPieceColour[kFrameLeft]);
    EXPECT_EQ(Colour(frame, 0, 20), kPieceColour[kFrameUnderLeft]);
    // Too small for any middle: the ends alone.
    ASSERT_EQ(frame.BuildFrame(5, 5), 0);
    EXPECT_EQ(frame.GetHorizontalCount(), 0);
    EXPECT_EQ(frame.GetImage()->width, 16);
    EXPECT_EQ(frame.HitFramePart(8, 8), 8);
}

TEST(StaticFrame, ThePanelKeepsItsOwnCopiesOfThePieces) {
    VStaticFrameSprite frame;
    EXPECT_EQ(frame.HitFramePart(0, 0), kFramePartOutside);  // nothing built yet
    {
        NinePieces nine(kFramePane);
        ASSERT_EQ(frame.SetFrameImages(nine.images, 40, 40), 0);
        EXPECT_EQ(frame.GetImage()->formatType, kImageFormatAlphaRGB);  // one piece has alpha
    }
    ASSERT_EQ(frame.BuildFrame(60, 30), 0);
    EXPECT_EQ(frame.GetImage()->width, 56);
    EXPECT_EQ(Colour(frame, 30, 10), kPieceColour[kFramePane]);
    EXPECT_EQ(Colour(frame, 50, 25), kPieceColour[kFrameUnderRight]);
}

TEST(StaticFrame, WithoutAPaneNothingIsBuilt) {
    NinePieces nine;
    nine.Drop(kFramePane);
    VStaticFrameSprite frame;
    EXPECT_EQ(frame.SetFrameImages(nine.images, 50, 50), 1);
    EXPECT_EQ(frame.BuildFrame(50, 50), 1);
    EXPECT_EQ(frame.GetImage(), nullptr);
    EXPECT_EQ(frame.HitFramePart(0, 0), kFramePartOutside);
}

TEST(StaticFrame, AShownFrameInAServerIsReplacedWhenRebuilt) {
    NinePieces nine;
    RecordingServer server;
    server.CreateImage(kImageFormatRGB, 128, 128, 32, 0);
    auto* frame = new VStaticFrameSprite;
    frame->SetVisible(true);
    server.AddSprite(0, frame);
    ASSERT_EQ(frame->SetFrameImages(nine.images, 100, 60), 0);
    ASSERT_EQ(frame->BuildFrame(40, 40), 0);
    server.Refresh();
    EXPECT_EQ(ImageGetPixel(server.GetImage(), 20, 20) & 0xFFFFFFu, kPieceColour[kFramePane]);
    EXPECT_EQ(ImageGetPixel(server.GetImage(), 35, 35) & 0xFFFFFFu, kPieceColour[kFrameUnderRight]);
}

}  // namespace
