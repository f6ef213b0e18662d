#include <algorithm>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "fake_skin.h"
#include "holders.h"
#include "sprite/style/style_parsers.h"

namespace {

// A button parsed from "<b>body</b>" with images "w<n>" of n × 2n pixels for n = 1..9; the skin
// holds the images that the style points to.
struct ParsedButton {
    std::unique_ptr<FakeSkin> skin;
    ButtonStyle style;
};

ParsedButton ParseButton(const std::string& body) {
    ParsedButton parsed{
        std::make_unique<FakeSkin>(("<declare_style><b>" + body + "</b></declare_style>").c_str())};
    for (std::int32_t n = 1; n <= 9; ++n) parsed.skin->AddImage(u"w" + std::u16string(1, u'0' + n), n, 2 * n);
    Holders holders;
    EXPECT_EQ(ParseButtonStyle(parsed.style, parsed.skin->Style(), *parsed.skin, holders.cursor), 0) << body;
    return parsed;
}

}  // namespace

TEST(ButtonStyle, TypeFromArrange) {
    const struct {
        const char* arrange;
        std::int32_t type;
    } cases[] = {
        {"", kButtonImage},
        {"<arrange/>", kButtonPush},
        {"<arrange type='button'/>", kButtonPush},
        {"<arrange type='check'/>", kButtonCheck},
        {"<arrange type='radio'/>", kButtonRadio},
        {"<arrange type='Check'/>", kButtonRadio},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseButton(c.arrange).style.type, c.type) << c.arrange;
}

TEST(ButtonStyle, MissingStatesFallBackInTheirOrder) {
    // Each case: which state elements exist (each with image w<n> for state n's digit), and the
    // width of the image that each of the seven states ends with (0: none).
    const struct {
        const char* body;
        std::int32_t widths[kButtonStateCount];
    } cases[] = {
        {"<normal image='w1'/>", {1, 1, 1, 1, 1, 1, 1}},
        {"<focus image='w2'/>", {0, 2, 0, 0, 0, 0, 0}},
        {"<normal image='w1'/><pushed image='w3'/>", {1, 1, 3, 3, 1, 3, 3}},
        {"<normal image='w1'/><pushed image='w3'/><disabled image='w5'/>", {1, 1, 3, 3, 5, 5, 3}},
        {"<normal image='w1'/><pushed_focus image='w4'/>", {1, 1, 1, 4, 1, 1, 4}},
        {"<normal image='w1'/><focus image='w2'/><pushed image='w3'/><pushed_focus image='w4'/>"
         "<disabled image='w5'/><push_disabled image='w6'/><active_pushed image='w7'/>",
         {1, 2, 3, 4, 5, 6, 7}},
    };
    for (const auto& c : cases) {
        const ParsedButton parsed = ParseButton(c.body);
        const ButtonStyle& style = parsed.style;
        std::int32_t widest = 0;
        for (std::int32_t state = 0; state < kButtonStateCount; ++state) {
            const ImageBufferInfo* image = style.images[state];
            EXPECT_EQ(image ? image->width : 0, c.widths[state]) << c.body << " state " << state;
            widest = std::max(widest, c.widths[state]);
        }
        EXPECT_EQ(style.width, widest) << c.body;
        EXPECT_EQ(style.height, 2 * widest) << c.body;
    }
}

TEST(ButtonStyle, EachStateTakesTheTextStyleOfItsElementOnlyWithAnImage) {
    const ParsedButton parsed = ParseButton(
        "<normal image='w1'><text color='1'/></normal><focus image='none'><text color='2'/></focus>"
        "<pushed image='w3'><text color='3'/><arrange align='center'/></pushed>");
    const ButtonStyle& style = parsed.style;
    EXPECT_EQ(style.textStyles[0].textColor, 1u);
    EXPECT_EQ(style.textStyles[0].lineHeight, 16);  // a parsed text style, not a zero one
    // The focus element exists but its image resolves to nothing: no picture and no text style.
    EXPECT_EQ(style.images[1], nullptr);
    EXPECT_EQ(style.textStyles[1].lineHeight, 0);
    EXPECT_EQ(style.textStyles[1].shadowTransparency, 0);
    EXPECT_EQ(style.textStyles[3].textColor, 3u);  // pushed_focus falls back to pushed
    EXPECT_EQ(style.textStyles[3].align, kAlignCenter);
    EXPECT_EQ(style.textStyles[4].textColor, 1u);
}

TEST(ButtonStyle, MaskRaisesTheSizeAndMayMakeTheWholeRectangleHit) {
    const struct {
        const char* mask;
        std::int32_t width;
        std::uint32_t flags;
    } cases[] = {
        {"", 2, 0},
        {"<mask image='w5'/>", 5, 0},
        {"<mask image='w5' rect='true'/>", 5, kButtonMaskRect},
        {"<mask rect='false'/>", 2, 0},
        {"<mask image='w1' rect='True'/>", 2, 0},
    };
    for (const auto& c : cases) {
        const ButtonStyle style = ParseButton(std::string("<normal image='w2'/>") + c.mask).style;
        EXPECT_EQ(style.width, c.width) << c.mask;
        EXPECT_EQ(style.flags, c.flags) << c.mask;
    }
}
