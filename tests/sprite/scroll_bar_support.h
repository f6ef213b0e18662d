// A scroll bar style for the tests. Vertical: 10 wide, the up arrow (10 × 10) at the top, a track
// of 224 from y 10 whose thumb travels inside margins of 2 above and below and 1 on the left, an
// 8 × 20 thumb (travel 224 − 20 − 4 = 200, thumb base (1, 12)) and the down arrow at y 234, 244
// high in all. Horizontal: the same with x and y exchanged. Track looks are coloured 0x1000n0 by
// look n, thumb looks 0x2000n0; the arrows' states carry their Mark.
#pragma once
#include <cstdint>
#include <vector>

#include "sprite/scroll/scroll_bar_sprite.h"
#include "tests/sprite/button_support.h"

constexpr std::uint32_t TrackColour(std::int32_t look) {
    return 0xFF100000u + 0x10u * static_cast<std::uint32_t>(look);
}
constexpr std::uint32_t ThumbColour(std::int32_t look) {
    return 0xFF200000u + 0x10u * static_cast<std::uint32_t>(look);
}

class ScrollBarFixture {
public:
    static constexpr std::int32_t kTrackLength = 224;
    static constexpr ImagePoint kThumbBase{1, 12};

    explicit ScrollBarFixture(bool horizontal = false, bool everyLook = true) {
        const auto size = [horizontal](std::int32_t across, std::int32_t along) {
            return horizontal ? ImageSize{along, across} : ImageSize{across, along};
        };
        style.horizontal = horizontal ? 1 : 0;
        const ImageSize bar = size(10, 244);
        style.width = bar.width;
        style.height = bar.height;
        style.upButton = up.style;
        style.downButton = down.style;
        const ImagePoint downAt = horizontal ? ImagePoint{234, 0} : ImagePoint{0, 234};
        style.downX = downAt.x;
        style.downY = downAt.y;
        style.trackX = horizontal ? 10 : 0;
        style.trackY = horizontal ? 0 : 10;
        style.track = horizontal ? ImageRect{2, 1, 2, 0} : ImageRect{1, 2, 0, 2};
        style.trackLength = kTrackLength;
        for (std::int32_t look = 0; look < (everyLook ? kThumbStateCount : 1); ++look) {
            const ImageSize column = size(10, 8);
            const ImageSize thumb = size(8, 20);
            images_.emplace_back(
                FilledImage(kImageFormatAlphaRGB, column.width, column.height, TrackColour(look)));
            style.columnImages[look] = images_.back().get();
            images_.emplace_back(
                FilledImage(kImageFormatAlphaRGB, thumb.width, thumb.height, ThumbColour(look)));
            style.thumbImages[look] = images_.back().get();
        }
    }

    StyleFixture up{kButtonPush, {0, 1, 2, 3, 4, 5, 6}};
    StyleFixture down{kButtonPush, {0, 1, 2, 3, 4, 5, 6}};
    ScrollBarStyle style{};

private:
    std::vector<ImagePointer> images_;
};
