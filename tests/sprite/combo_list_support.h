// Helpers of the combo list tests: a combo whose edit and list draw with the box font, and a style
// of every part with pieces marked by their colours. Its edit frame is 4 + 4·n + 4 wide and 20
// high (left 0x300001, way 0x300002, right 0x300003), the drop button 20 × 20 (each state its
// Mark), the list frame of nine 4 × 4 pieces (0x400000 + piece) and the list scroll bar the
// scroll-bar tests' style (10 wide, arrows 10 high).
#pragma once
#include <cstdint>
#include <memory>

#include "sprite/combo/combo_list_sprite.h"
#include "tests/sprite/list_view_support.h"
#include "tests/sprite/scroll_bar_support.h"
#include "tests/sprite/text_edit_support.h"

constexpr std::uint32_t kEditLeftColour = 0xFF300001;
constexpr std::uint32_t kEditWayColour = 0xFF300002;
constexpr std::uint32_t kEditRightColour = 0xFF300003;
constexpr std::int32_t kEditFrameHeight = 20;
constexpr std::int32_t kDropSide = 20;

constexpr std::uint32_t FramePieceColour(std::int32_t piece) {
    return 0xFF400000u + static_cast<std::uint32_t>(piece);
}

constexpr std::uint32_t kEveryComboPart =
    kComboEditText | kComboDropButton | kComboListFrame | kComboListView | kComboListScroll;

class BoxCombo : public VComboListSprite {
public:
    using VComboListSprite::VComboListSprite;

protected:
    std::unique_ptr<VTextEditSprite> NewEdit() override { return std::make_unique<BoxEdit>(); }
    std::unique_ptr<VListViewSprite> NewList() override {
        return std::make_unique<list_view_test::BoxList>();
    }
};

class ComboFixture {
public:
    ComboFixture(std::int32_t type, std::uint32_t parts, std::int32_t width = 120,
                 std::int32_t height = 100) {
        style.type = type;
        style.parts = parts;
        style.width = width;
        style.height = height;
        style.edit = PlainEditStyle(false, width, kEditFrameHeight);
        style.edit.textTop = 2;
        style.edit.textBottom = 17;
        style.edit.frameLeft = Keep(4, kEditLeftColour);
        style.edit.frameWay = Keep(4, kEditWayColour);
        style.edit.frameRight = Keep(4, kEditRightColour);
        style.dropButton = drop.style;
        for (std::int32_t piece = 0; piece < kFramePieceCount; ++piece)
            style.listFrame.images[piece] = Keep(4, FramePieceColour(piece), 4);
        style.list = list_view_test::BoxStyle(0, 0, false);
        style.listScroll = scroll.style;
    }

    StyleFixture drop{kButtonPush, {0, 1, 2, 3, 4, 5, 6}, kDropSide, kDropSide};
    ScrollBarFixture scroll;
    ComboListStyle style{};

private:
    const ImageBufferInfo* Keep(std::int32_t width, std::uint32_t colour,
                                std::int32_t height = kEditFrameHeight) {
        pieces_.emplace_back(FilledImage(kImageFormatAlphaRGB, width, height, colour));
        return pieces_.back().get();
    }
    std::vector<ImagePointer> pieces_;
};
