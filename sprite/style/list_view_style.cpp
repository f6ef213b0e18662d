/*
 * Builds a list view's style: selection mode, line height, and a background colour and text style
 * for each row state, with "normal" standing in for states that are not declared.
 */
#include "sprite/style/style_attributes.h"
#include "sprite/style/style_parsers.h"

std::int32_t ParseListViewStyle(ListViewStyle& style, const VDescription& element,
                                const VFontFaceCatalog& catalog) {
    static constexpr const char16_t* kRowStates[kListRowStateCount] = {u"normal", u"focus", u"pushed",
                                                                       u"pushed_focus"};
    constexpr std::int32_t kDefaultLineHeight = 16;
    style = ListViewStyle{};
    if (const VDescription* arrange = element.GetChildByTag(0, u"arrange")) {
        style.multipleSelection = AttributeIs(*arrange, u"type", u"", u"sel_multiple") ? 1 : 0;
        style.lineHeight = ReadExtent(*arrange, u"line_height", kDefaultLineHeight);
    }
    for (std::int32_t state = 0; state < kListRowStateCount; ++state) {
        const VDescription* row = element.GetChildByTag(0, kRowStates[state]);
        // The first state is "normal" itself, so a description without it fails on the first pass,
        // with no message from here.
        if (row == nullptr) row = element.GetChildByTag(0, u"normal");
        if (row == nullptr) return 1;
        style.states[state].backColor = ReadColour(*row, u"back_color", 0);
        // The row element doubles as a static text style, so its font and text elements are read
        // from directly below it.
        ParseStaticTextStyle(style.states[state].textStyle, *row, catalog);
    }
    return 0;
}
