/*
 * Builds a scroll bar's style from its description: two arrow buttons, the track, and a thumb and
 * column image for each thumb state. The arrows are optional, but every thumb state must have its
 * element and a "bar" image, as no state stands in for another. The bar's size grows to the
 * largest image of all parts, and the up button's size then fixes where the track starts. The
 * buttons and thumbs draw on the same holders, which must outlive the style.
 */
#include <algorithm>

#include "foundation/text/narrow_string.h"
#include "sprite/style/style_attributes.h"
#include "sprite/style/style_parsers.h"

namespace {

// An arrow button: the declared style that the element names, else the element itself; an
// element without children, or none at all, is a bar without that arrow.
std::int32_t ParseArrow(ButtonStyle& button, const VDescription* element, VStyleContext& context,
                        VImageHolders& holders) {
    button = ButtonStyle{};
    if (element != nullptr) {
        // A declared style wins over children given in place.
        if (const VDescription* declared = FindNamedStyle(context, *element)) {
            return ParseButtonStyle(button, *declared, context, holders);
        }
        if (element->GetChildCount() > 0) return ParseButtonStyle(button, *element, context, holders);
    }
    // Reached when nothing describes the arrow. This counts as success, so users of the style must
    // check for kButtonNone.
    button.type = kButtonNone;
    return 0;
}

void GrowTo(ScrollBarStyle& style, std::int32_t width, std::int32_t height) {
    style.width = std::max(style.width, width);
    style.height = std::max(style.height, height);
}

}  // namespace

std::int32_t ParseScrollBarStyle(ScrollBarStyle& style, const VDescription& element, VStyleContext& context,
                                 VImageHolders& holders) {
    // The same names twice: narrow for the messages, wide for the tag lookup. Both lists must keep
    // the same order, as one state number indexes them.
    static constexpr const char* kThumbStates[kThumbStateCount] = {"normal", "focus", "tracking", "disabled"};
    static constexpr const char16_t* kThumbTags[kThumbStateCount] = {u"normal", u"focus", u"tracking",
                                                                     u"disabled"};
    style = ScrollBarStyle{};
    // The offset moves the track across the bar's direction: trackY when horizontal, trackX when
    // vertical. The position along the bar is set at the end, once the up button is known.
    std::int32_t barOffset = 0;
    if (const VDescription* arrange = element.GetChildByTag(0, u"arrange")) {
        style.horizontal = AttributeIs(*arrange, u"type", u"vert", u"vert") ? 0 : 1;
        barOffset = ReadCoordinate(*arrange, u"bar_offset", 0);
    }
    (style.horizontal != 0 ? style.trackY : style.trackX) = barOffset;
    if (const VDescription* track = element.GetChildByTag(0, u"track")) {
        style.track = {ReadCoordinate(*track, u"left", 0), ReadCoordinate(*track, u"top", 0),
                       ReadCoordinate(*track, u"right", 0), ReadCoordinate(*track, u"bottom", 0)};
    }
    // Holders go to the arrows first. Seven states and a mask make up to eight for each arrow, and
    // four thumb states with two images add eight: 24 of a block of 32.
    if (ParseArrow(style.upButton, element.GetChildByTag(0, u"up_button"), context, holders) != 0) return 1;
    if (ParseArrow(style.downButton, element.GetChildByTag(0, u"down_button"), context, holders) != 0)
        return 1;
    for (std::int32_t state = 0; state < kThumbStateCount; ++state) {
        const VDescription* thumb = element.GetChildByTag(0, kThumbTags[state]);
        if (thumb == nullptr) {
            context.OnError(ConcatTextAndString("scroll_bar スタイル : ", VString(kThumbStates[state]))
                                .ConcatText(" タグが見つかりません。")
                                .GetText());
            return 1;
        }
        style.thumbImages[state] = ResolveImage(context, *thumb, u"bar", holders);
        // Unlike the column image below, the thumb image is required; its absence reports the
        // attribute's text and fails.
        if (style.thumbImages[state] == nullptr) {
            context.OnError(ConcatTextAndString("scroll_bar スタイル : ", ReadNarrow(*thumb, u"bar", u""))
                                .ConcatText(" つまみ画像の指定が不正です。")
                                .GetText());
            return 1;
        }
        GrowTo(style, style.thumbImages[state]->width, style.thumbImages[state]->height);
        style.columnImages[state] = ResolveImage(context, *thumb, u"column", holders);
        if (style.columnImages[state] != nullptr) {
            GrowTo(style, style.columnImages[state]->width, style.columnImages[state]->height);
        }
    }
    // The arrows join the size only after the thumbs, but the order does not matter to a maximum.
    // The track start below uses the up button alone: a horizontal bar with an up button 16 wide
    // and a bar_offset of 2 has its track at 16, 2.
    GrowTo(style, style.upButton.width, style.upButton.height);
    GrowTo(style, style.downButton.width, style.downButton.height);
    (style.horizontal != 0 ? style.trackX : style.trackY) =
        style.horizontal != 0 ? style.upButton.width : style.upButton.height;
    return 0;
}
