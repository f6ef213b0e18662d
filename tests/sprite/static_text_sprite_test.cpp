// The static text sprite with the box font of fixed metrics (16: ascent 12, descent 4, Latin
// characters 8 wide with 6 × 12 boxes one pixel in from the pen, Japanese ones 16 wide).
#include "sprite/text/static_text_sprite.h"

#include <algorithm>
#include <memory>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "foundation/stream/stream_buffer.h"
#include "foundation/system/glyph_smoothing.h"
#include "sprite/server/sprite_server.h"

namespace {

// Faces named here are TrueType; every face asked about is remembered.
class FaceCatalog : public VFontFaceCatalog {
public:
    bool IsTrueTypeFace(const char* face) const override {
        // Noted before the answer is known, so a face counts as asked about whether or not it is
        // TrueType.
        asked.insert(face);
        return trueType.count(face) != 0;
    }
    std::set<std::string> trueType;
    mutable std::set<std::string> asked;
};

// The box font for every style; with `fail`, no font at all.
class BoxTextSprite : public VStaticTextSprite {
public:
    explicit BoxTextSprite(const VFontFaceCatalog& catalog) : VStaticTextSprite(catalog) {}
    // Notes the request first, so lastFont tells what the sprite asked for even when no font is
    // given. The pointer returned is borrowed: this object owns the font, and the next successful
    // call destroys the one handed out before. The size is 16 whatever lfHeight says, so a changed
    // font size shows in lastFont but not in the glyphs.
    platform::Font* CreateStyleFont(const VLogFont& logFont) override {
        lastFont = logFont;
        if (fail) return nullptr;
        font = platform::CreateBoxFont(16);
        return font.get();
    }
    std::unique_ptr<platform::Font> font;
    VLogFont lastFont{};
    bool fail = false;
};

// A style that shows nothing but its text until a test turns shadow or border on. The right edge
// of the layout is inclusive, so x 10 to 99 gives 90 columns.
StaticTextStyle BoxStyle(const char16_t* text, std::int32_t align = kAlignLeft) {
    StaticTextStyle style{};
    style.align = align;
    style.text = text;
    style.font.lfHeight = 16;
    style.layout = {10, 0, 99, 31};
    style.textColor = 0x3366CC;
    style.shadowTransparency = kStyleInvisible;
    style.borderTransparency = kStyleInvisible;
    style.lineHeight = 16;
    return style;
}

// Returns the whole document, since the command that a caller fetches with GetChildAt(0) lives
// inside it. Attribute values must already stand in double quotes; the caller replaces the
// apostrophes of its table first.
std::unique_ptr<VDescription> ReadCommand(const char* xml) {
    auto document = std::make_unique<VDescription>();
    std::string text(xml);
    VStreamBuffer queue;
    queue.Write(text.data(), static_cast<std::uint32_t>(text.size()));
    EXPECT_EQ(document->ReadDescription(queue, 0, 0), nullptr) << xml;
    return document;
}

class StaticTextTest : public ::testing::Test {
protected:
    const ImageBuffer* TextImage() const { return label.GetTextImage().GetImage(); }
    std::uint32_t TextPixel(std::int32_t x, std::int32_t y) const { return ImageGetPixel(TextImage(), x, y); }

    // Comes before the label, which takes a reference to it: members are built in this order and
    // destroyed in reverse.
    FaceCatalog catalog;
    BoxTextSprite label{catalog};
};

TEST_F(StaticTextTest, TextThatFitsTakesTheControlSizeAndDoesNotScroll) {
    ASSERT_EQ(label.CreateStaticText(BoxStyle(u"ab"), 120, 40), nullptr);
    ASSERT_NE(TextImage(), nullptr);
    EXPECT_EQ(TextImage()->width, 120);
    EXPECT_EQ(TextImage()->height, 40);
    EXPECT_EQ(label.GetVertScrollRange(), 0);
    label.SetVertScrollPos(5);
    EXPECT_EQ(label.GetVertScrollPos(), 0);
    EXPECT_EQ(std::u16string(label.GetText().GetText()), u"ab");
    // The point lies inside the box of "a" (x 11 to 16, rows 0 to 11), yet the label is not hit.
    EXPECT_FALSE(label.HitTest(15, 5));
}

TEST_F(StaticTextTest, TallTextScrollsAWindowOfTheVisibleHeight) {
    // "left" has no bottom limit: the last of four lines ends at row 59: 60 rows against 20 visible.
    ASSERT_EQ(label.CreateStaticText(BoxStyle(u"a\nb\nc\nd"), 60, 20), nullptr);
    EXPECT_EQ(TextImage()->height, 60);
    // The range is the text height less the visible height, 60 − 20, and a position above it is
    // cut down to it.
    EXPECT_EQ(label.GetVertScrollRange(), 40);
    ASSERT_NE(label.GetImage(), nullptr);
    EXPECT_EQ(label.GetImage()->height, 20);
    label.SetVertScrollPos(100);
    EXPECT_EQ(label.GetVertScrollPos(), 40);
    label.SetVertScrollPos(18);
    EXPECT_EQ(label.GetVertScrollPos(), 18);
    // The shown window starts at row 18 of the text: "b" spans rows 16 to 27 from x 11.
    EXPECT_EQ(ImageGetPixel(label.GetImage(), 12, 0), TextPixel(12, 18));
    EXPECT_EQ(ImageGetPixel(label.GetImage(), 12, 9), TextPixel(12, 27));
    // Row 30 falls in the gap between "b", ending at 27, and "c", starting at 32. Without this
    // difference the two comparisons above would also hold for a blank image.
    EXPECT_NE(TextPixel(12, 18), TextPixel(12, 30));
    // No lower limit.
    label.SetVertScrollPos(-4);
    EXPECT_EQ(label.GetVertScrollPos(), -4);
}

TEST_F(StaticTextTest, AlignmentsPlaceTheFirstGlyph) {
    // Area x 10 to 99; "ab" is 16 wide; a glyph's box starts one pixel right of its pen.
    const struct {
        std::int32_t align;
        const char16_t* text;
        ImagePoint first;  // the first glyph's box
    } cases[] = {
        {kAlignLeft, u"ab", {11, 0}},
        {kAlignRight, u"ab", {85, 0}},                 // pen at 99 − 16 + 1
        {kAlignCenter, u"ab", {48, 0}},                // pen at 10 + (89 − 16 + 1) / 2
        {kAlignCenter, u"abcdefghijklmnop", {-8, 0}},  // 128 wide: pen at 10 − 19, left of the area
        {kAlignAccordance, u"ab", {29, 0}},            // the line spread over the 90 columns
        {kAlignTop, u"ab", {88, 1}},                   // the turned 12-row box ends at the right edge
    };
    // Each case lays out into a font image of its own, whose font is set before the call. The box
    // is the pen plus one: right alignment gives 84 + 1 = 85, the centred long text −9 + 1 = −8.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.align);
        VRealFontImage fontImage;
        std::unique_ptr<platform::Font> font = platform::CreateBoxFont(16);
        fontImage.m_pFont = font.get();
        ImageSize size;
        LayoutStaticText(fontImage, BoxStyle(c.text, c.align), &size);
        ASSERT_GT(fontImage.GetCharImageCount(), 0);
        ImageRect rect;
        fontImage.GetCharImage(0)->GetRect(&rect);
        EXPECT_EQ(rect.left, c.first.x);
        EXPECT_EQ(rect.top, c.first.y);
    }
}

TEST_F(StaticTextTest, OnlyLeftAlignmentLaysOutPastTheBottom) {
    for (const std::int32_t align : {kAlignLeft, kAlignRight, kAlignCenter}) {
        SCOPED_TRACE(align);
        VRealFontImage fontImage;
        std::unique_ptr<platform::Font> font = platform::CreateBoxFont(16);
        fontImage.m_pFont = font.get();
        StaticTextStyle style = BoxStyle(u"ab\ncd\nef", align);
        // With the bottom at 10 the second line, starting at row 16, lies outside. The first line
        // is laid out by each of the three alignments although its box reaches row 11, which gives
        // two glyphs and height 12. Left alignment goes on through all three lines: six glyphs and
        // 2 × 16 + 12 = 44 rows.
        style.layout.bottom = 10;
        ImageSize size;
        LayoutStaticText(fontImage, style, &size);
        EXPECT_EQ(fontImage.GetCharImageCount(), align == kAlignLeft ? 6 : 2);
        EXPECT_EQ(size.height, align == kAlignLeft ? 44 : 12);
    }
}

TEST_F(StaticTextTest, ShadowBorderAndTextAreDrawnInTurn) {
    StaticTextStyle style = BoxStyle(u"a");
    style.shadowColor = 0x112233;
    style.shadowTransparency = kStyleOpaque;
    // This offset puts the shadow's box at x 14 to 19, y 14 to 25, clear of the border, which ends
    // at row 12. The probes below can so tell the layers apart: (17, 5) and (13, 12) meet the
    // border, (16, 20) the shadow.
    style.shadowX = 3;
    style.shadowY = 14;
    style.flags = kStaticTextBorder;
    style.borderColor = 0x445566;
    style.borderTransparency = kStyleOpaque;
    ASSERT_EQ(label.CreateStaticText(style, 40, 40), nullptr);
    // The glyph box: x 11 to 16, y 0 to 11; the border one pixel around it; the shadow under it.
    const auto rgb = [&](std::int32_t x, std::int32_t y) { return TextPixel(x, y) & 0xFFFFFF; };
    EXPECT_EQ(rgb(13, 5), 0x3366CBu);  // the blend's rounding
    EXPECT_EQ(rgb(17, 5), 0x445566u);
    EXPECT_EQ(rgb(13, 12), 0x445566u);
    EXPECT_EQ(rgb(16, 20), 0x112233u);
    EXPECT_EQ(TextPixel(30, 30), 0u);  // untouched: transparent
    EXPECT_EQ(TextPixel(13, 5) >> 24, 0xFFu);
}

// Follows one label through a failed and a successful creation. Before creation ReplaceText
// returns an error, while SetText stores the text. A failed creation leaves the label uncreated
// but usable, so the same object can be created once there is a font.
TEST_F(StaticTextTest, FailuresAndSettersBeforeCreation) {
    EXPECT_STREQ(label.ReplaceText(VWideString(u"x")), kStaticTextNotCreatedText);
    label.SetText(VWideString(u"stored"));
    EXPECT_EQ(std::u16string(label.GetText().GetText()), u"stored");
    EXPECT_FALSE(label.IsCreated());
    label.fail = true;
    EXPECT_EQ(GetErrorCode(label.CreateStaticText(BoxStyle(u"ab"), 40, 40)), kErrorCodeGeneral);
    EXPECT_FALSE(label.IsCreated());
    label.fail = false;
    ASSERT_EQ(label.CreateStaticText(BoxStyle(u"ab"), 40, 40), nullptr);
    EXPECT_EQ(label.ReplaceText(VWideString(u"a\nb\nc\nd")), nullptr);
    EXPECT_EQ(std::u16string(label.GetText().GetText()), u"a\nb\nc\nd");
    EXPECT_EQ(label.GetVertScrollRange(), 20);
}

TEST_F(StaticTextTest, FaceListsResolveThroughTheCatalog) {
    const struct {
        std::set<std::string> trueType;
        const char* expected;
    } cases[] = {
        {{"Beta"}, "Beta"},
        {{}, "Gamma"},
        {{"Alpha", "Beta"}, "Alpha"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        FaceCatalog faces;
        faces.trueType = c.trueType;
        BoxTextSprite sprite(faces);
        ASSERT_EQ(sprite.CreateStaticText(BoxStyle(u"ab"), 40, 40), nullptr);
        // The list is searched from the left and the first TrueType name wins: with only Beta
        // listed, Alpha is passed over. If neither of the first two qualifies, Gamma is the
        // result.
        sprite.SetFontFace(VWideString(u"Alpha;Beta;Gamma"));
        EXPECT_STREQ(sprite.GetStyle().font.lfFaceName, c.expected);
        EXPECT_STREQ(sprite.lastFont.lfFaceName, c.expected);  // rebuilt with the face
        EXPECT_EQ(faces.asked.count("Gamma"), 0u);             // the last is taken untested
    }
    // A face longer than the record keeps 31 bytes and a NUL.
    label.SetFontFace(VWideString(u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghij"));
    // The label has not been created here, so the style takes the face even before creation; 26
    // capitals and 5 small letters make the 31 bytes.
    EXPECT_STREQ(label.GetStyle().font.lfFaceName, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcde");
}

TEST_F(StaticTextTest, CommandsChangeTheStyleAndRebuild) {
    catalog.trueType = {"Beta"};
    ASSERT_EQ(label.CreateStaticText(BoxStyle(u"ab"), 120, 40), nullptr);
    const struct {
        const char* xml;
        std::int32_t align;
        std::int32_t weight;
        std::uint8_t italic;
        const char* face;
    } cases[] = {
        {"<c><style><arrange align='right'/><font bold='true' italic='true'/></style></c>", kAlignRight, 700,
         1, ""},
        {"<c><style><arrange align='sideways'/><font bold='maybe' italic='no'/></style></c>", kAlignRight,
         700, 1, ""},
        {"<c><style><font bold='false' italic='false' face='Alpha;Beta;Gamma'/></style></c>", kAlignRight,
         400, 0, "Beta"},
        {"<c><style><font size='20'/></style></c>", kAlignRight, 400, 0, "Beta"},
    };
    // The cases build on each other, since every command goes to the same label. The unknown
    // values of the second leave what the first had set, and the last two keep the right alignment
    // because they do not name it. lastFont is what CreateStyleFont last received, so it proves
    // that the font was asked for again.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xml);
        std::string xml(c.xml);
        std::replace(xml.begin(), xml.end(), '\'', '"');
        const auto document = ReadCommand(xml.c_str());
        EXPECT_EQ(label.SendCommand(*document->GetChildAt(0)), 0);
        EXPECT_EQ(label.GetStyle().align, c.align);
        EXPECT_EQ(label.lastFont.lfWeight, c.weight);
        EXPECT_EQ(label.lastFont.lfItalic, c.italic);
        EXPECT_STREQ(label.lastFont.lfFaceName, c.face);
    }
    EXPECT_EQ(label.lastFont.lfHeight, 20);
    // Rebuilt right-aligned: "ab" ends at x 99.
    EXPECT_EQ(TextPixel(97, 5) & 0xFFFFFF, 0x3366CBu);
    EXPECT_EQ(TextPixel(12, 5), 0u);
}

// FNV-1a over the colour of every pixel.
std::uint64_t ColourHash(const ImageBufferInfo* image) {
    std::uint64_t hash = 14695981039346656037u;
    for (std::int32_t y = 0; y < image->height; ++y) {
        for (std::int32_t x = 0; x < image->width; ++x) {
            // The top byte is left out so that equal colours hash alike whatever their alpha: the
            // server's picture is compared with one whose pixels are set without alpha.
            const std::uint32_t colour = ImageGetPixel(image, x, y) & 0xFFFFFF;
            for (int shift = 0; shift < 24; shift += 8)
                hash = (hash ^ ((colour >> shift) & 0xFF)) * 1099511628211u;
        }
    }
    return hash;
}

TEST(StaticTextScene, TheScrolledWindowIsComposedOverWhatLiesBelow) {
    // Mono glyphs: every text pixel is either opaque or untouched.
    struct MonoGlyphs {
        // Tied to the scope so that smoothing comes back on even when an ASSERT leaves the test
        // early. It is switched off before the label is created, so that its text is drawn without
        // smoothing.
        MonoGlyphs() { g_glyphSmoothing = false; }
        ~MonoGlyphs() { g_glyphSmoothing = true; }
    } mono;
    FaceCatalog catalog;
    VSpriteServer server;
    server.CreateImage(kImageFormatRGB, 70, 30, 32, 0);
    server.SetVisible(true);
    auto* background = new VImageSprite;
    background->CreateImage(kImageFormatRGB, 70, 30, 32, 0);
    ImageFill(background->GetImage(), 0xFF102030);
    background->SetVisible(true);
    server.AddSprite(1000, background);
    auto* label = new BoxTextSprite(catalog);
    StaticTextStyle style = BoxStyle(u"a\nb\nc\nd");
    style.shadowTransparency = kStyleOpaque;
    style.shadowColor = 0xE0E0E0;
    ASSERT_EQ(label->CreateStaticText(style, 60, 20), nullptr);
    label->SetVertScrollPos(18);
    label->SetPosition(5, 3);
    label->SetVisible(true);
    server.AddSprite(0, label);
    server.Refresh();
    // The scalar reference: rows 18 to 37 of the text image over the background at (5, 3).
    const ImageBuffer* text = label->GetTextImage().GetImage();
    ImageBuffer* expected = ImageCreateBuffer(kImageFormatRGB, 70, 30, 32, 0);
    ASSERT_NE(expected, nullptr);
    for (std::int32_t y = 0; y < 30; ++y) {
        for (std::int32_t x = 0; x < 70; ++x) {
            std::uint32_t colour = 0x102030;
            if (x >= 5 && x < 65 && y >= 3 && y < 23) {
                // Maps a server pixel back to the text image: take off the label's position, then
                // add the scroll position. Server pixel (18, 5) reads text pixel (13, 20).
                const std::uint32_t shown = ImageGetPixel(text, x - 5, y - 3 + 18);
                // Partial alpha would have to be blended; with just 0 and 0xFF the reference can
                // pick either the background or the text colour.
                ASSERT_TRUE(shown >> 24 == 0 || shown >> 24 == 0xFF) << x << "," << y;
                if (shown >> 24 == 0xFF) colour = shown & 0xFFFFFF;
            }
            ImageSetPixel(expected, x, y, colour);
        }
    }
    EXPECT_EQ(ColourHash(server.GetImage()), ColourHash(expected));
    // "b" (text rows 16 to 27, x 11 to 16) shows from row 3 of the window.
    EXPECT_EQ(ImageGetPixel(server.GetImage(), 5 + 13, 3 + 20 - 18) & 0xFFFFFF, 0x3366CBu);
    // The reference is built from the label's own text image, so changed glyphs would alter both
    // pictures and still pass the comparison of the two. The fixed hash catches that.
    EXPECT_EQ(ColourHash(server.GetImage()), 8766896152915676693u);
    ImageRelease(expected);
}

}  // namespace
