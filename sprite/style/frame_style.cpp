/*
 * Parses two styles made of image pieces: a frame of nine pieces and a progress bar of a frame and
 * a bar with three pieces each. Both resolve their images through the caller's holders and keep
 * pointers to the results, so the holders must outlive the styles. A frame accepts pieces that do
 * not resolve, while a progress bar fails without any one of its six. A return of 1 can leave a
 * style partly filled.
 */
#include <algorithm>

#include "sprite/style/style_attributes.h"
#include "sprite/style/style_parsers.h"

std::int32_t ParseFrameImages(FrameImages& images, const VDescription& element, VStyleContext& context,
                              VImageHolders& holders) {
    // The position of a name is the index of its piece in images, so the order here is part of the
    // style's layout.
    static constexpr const char16_t* kPieceNames[kFramePieceCount] = {
        u"upper_left", u"upper",      u"upper_right", u"left",       u"pane",
        u"right",      u"under_left", u"under",       u"under_right"};
    images = FrameImages{};
    const VDescription* image = element.GetChildByTag(0, u"image");
    if (image == nullptr) {
        context.OnError("static_frame スタイル : image タグが見つかりません。");
        return 1;
    }
    for (std::int32_t piece = 0; piece < kFramePieceCount; ++piece) {
        // Unresolved pieces are stored as null and the result is still 0, so users of the images
        // must test each one.
        images.images[piece] = ResolveImage(context, *image, kPieceNames[piece], holders);
    }
    return 0;
}

namespace {

// Left, right and way pieces of a progress bar part; false unless all three resolve.
bool ReadBarPieces(const VDescription& part, VStyleContext& context, VImageHolders& holders,
                   const ImageBufferInfo** left, const ImageBufferInfo** right, const ImageBufferInfo** way) {
    *left = ResolveImage(context, part, u"left", holders);
    *right = ResolveImage(context, part, u"right", holders);
    *way = ResolveImage(context, part, u"way", holders);
    // The pointers are written even on failure, so some may be set while others are null.
    return *left != nullptr && *right != nullptr && *way != nullptr;
}

}  // namespace

std::int32_t ParseProgressBarStyle(ProgressBarStyle& style, const VDescription& element,
                                   VStyleContext& context, VImageHolders& holders) {
    style = ProgressBarStyle{};
    if (const VDescription* arrange = element.GetChildByTag(0, u"arrange")) {
        // Every type but "vert" gives a horizontal bar.
        style.horizontal = AttributeIs(*arrange, u"type", u"horz", u"vert") ? 0 : 1;
        style.barX = ReadCoordinate(*arrange, u"bar_x", 0);
        style.barY = ReadCoordinate(*arrange, u"bar_y", 0);
    }
    const VDescription* frame = element.GetChildByTag(0, u"frame");
    if (frame == nullptr) {
        context.OnError("progress_bar スタイル : frame タグが見つかりません。");
        return 1;
    }
    // A piece that does not resolve ends the parse without a message from this function, unlike a
    // missing element.
    if (!ReadBarPieces(*frame, context, holders, &style.frameLeft, &style.frameRight, &style.frameWay))
        return 1;
    const VDescription* bar = element.GetChildByTag(0, u"bar");
    if (bar == nullptr) {
        context.OnError("progress_bar スタイル : bar タグが見つかりません。");
        return 1;
    }
    if (!ReadBarPieces(*bar, context, holders, &style.barLeft, &style.barRight, &style.barWay)) return 1;
    // These can be dereferenced because ReadBarPieces returned true for the frame. Only the frame
    // pieces set the size; the bar's do not count.
    const ImageBufferInfo& left = *style.frameLeft;
    const ImageBufferInfo& right = *style.frameRight;
    const ImageBufferInfo& way = *style.frameWay;
    if (style.horizontal != 0) {
        // Lengths add up along the bar and the largest counts across it: widths 3, 3 and 10 with
        // heights 12, 12 and 8 give 16 by 12.
        style.width = SumExtents({left.width, right.width, way.width});
        style.height = std::max({left.height, right.height, way.height});
    } else {
        style.width = std::max({left.width, right.width, way.width});
        style.height = SumExtents({left.height, right.height, way.height});
    }
    return 0;
}
