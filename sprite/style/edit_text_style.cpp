/*
 * Builds the style of an edit box from its description: the frame images, then the size they add
 * up to, then caret, font and text area. Only the frame element is required; the other elements
 * are optional and leave the defaults in place when absent. The size must be known before the text
 * area, whose default bottom is the last row of the frame.
 */
#include <algorithm>

#include "sprite/style/style_attributes.h"
#include "sprite/style/style_parsers.h"

namespace {

constexpr std::int32_t kDefaultFontSize = 16;
constexpr std::int32_t kBoldWeight = 700;
constexpr std::int32_t kDefaultCaretInterval = 500;

// An edit's face is taken as written: no face list.
void ReadFont(VLogFont& font, const VDescription& element) {
    // Negative sizes are let through because the sign of a LOGFONT height has a meaning: positive
    // is the cell height, negative the character height.
    font.lfHeight = ReadBounded(element, u"size", kDefaultFontSize, -kMaxStyleFontSize, kMaxStyleFontSize);
    font.lfCharSet = kDefaultCharSet;
    font.lfWeight = IsTrueAttribute(element, u"bold") ? kBoldWeight : 0;
    font.lfItalic = IsTrueAttribute(element, u"italic") ? 1 : 0;
    StoreFaceName(font, ReadNarrow(element, u"face", u"ＭＳ Ｐゴシック").GetText());
}

}  // namespace

std::int32_t ParseEditTextStyle(EditTextStyle& style, const VDescription& element, VStyleContext& context,
                                VImageHolders& holders) {
    style = EditTextStyle{};
    if (const VDescription* arrange = element.GetChildByTag(0, u"arrange")) {
        style.multiline = AttributeIs(*arrange, u"type", u"single", u"multiline") ? 1 : 0;
    }
    const VDescription* frame = element.GetChildByTag(0, u"frame");
    if (frame == nullptr) {
        context.OnError("edit_text スタイル : frame タグが見つかりません。");
        return 1;
    }
    // A piece that does not resolve is no failure: the parse can return 0 with null frame
    // pointers, so users of the style must test them.
    style.frameLeft = ResolveImage(context, *frame, u"left_image", holders);
    style.frameRight = ResolveImage(context, *frame, u"right_image", holders);
    style.frameWay = ResolveImage(context, *frame, u"text_way_image", holders);
    // The size stays 1 by 1 unless all three pieces resolve. Pieces 4, 4 and 100 wide and 20, 20
    // and 18 high give a width of 108, a height of 20 and a textBottom of 19.
    style.width = 1;
    style.height = 1;
    if (style.frameLeft != nullptr && style.frameRight != nullptr && style.frameWay != nullptr) {
        style.width = SumExtents({style.frameLeft->width, style.frameRight->width, style.frameWay->width});
        style.height = std::max({style.frameLeft->height, style.frameRight->height, style.frameWay->height});
    }
    // Set here as well as below, so that it also holds when there is no edit element.
    style.textBottom = style.height - 1;
    if (const VDescription* caret = element.GetChildByTag(0, u"caret")) {
        style.caretWidth = ReadExtent(*caret, u"width", 0);
        style.caretHeight = ReadExtent(*caret, u"height", 0);
        style.caretInterval = ReadBounded(*caret, u"interval", kDefaultCaretInterval, 0, kMaxCaretInterval);
        style.caretColor = ReadColour(*caret, u"color", kDefaultCaretInterval);
    }
    if (const VDescription* font = element.GetChildByTag(0, u"font")) ReadFont(style.font, *font);
    if (const VDescription* edit = element.GetChildByTag(0, u"edit")) {
        style.textTop = ReadCoordinate(*edit, u"top", 0);
        style.textBottom = ReadCoordinate(*edit, u"bottom", style.height - 1);
        style.textColor = ReadColour(*edit, u"color", 0);
        style.selectionColor = ReadColour(*edit, u"sel_color", 0);
    }
    return 0;
}
