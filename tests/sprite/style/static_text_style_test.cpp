/*
 * Checks how a static text style is read from XML into a flat record and written back. Parse reads
 * the first child of a snippet into a record filled with junk, and ExpectSameStyle compares it
 * field by field with an expected record. Expected records start from BareStyle, so a case states
 * just what differs from a style without children. Further tables cover the alignment words, the
 * choice and storage of the font face, and the round trip through WriteStaticTextStyle.
 */
#include <cstring>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "fake_skin.h"
#include "sprite/style/style_parsers.h"

namespace {

// The record of a style without children.
StaticTextStyle BareStyle() {
    // Value initialisation zeroes the remaining fields, including the bytes of the face name,
    // which the later memcmp relies on. The layout's right and bottom are inclusive, so 639 and
    // 479 describe 640 × 480. A transparency of 256 is invisible, while the text's 0 is opaque.
    StaticTextStyle style{};
    style.layout = {0, 0, 639, 479};
    style.font.lfHeight = 16;
    style.font.lfCharSet = kDefaultCharSet;
    style.shadowTransparency = 256;
    style.lineHeight = 16;
    style.borderTransparency = 256;
    return style;
}

void ExpectSameStyle(const StaticTextStyle& actual, const StaticTextStyle& expected,
                     const std::string& where) {
    SCOPED_TRACE(where);
    EXPECT_EQ(actual.align, expected.align);
    EXPECT_EQ(actual.text, expected.text);
    // The comparison covers raw bytes, so anything left behind the terminator of the face name
    // counts as a difference.
    EXPECT_EQ(std::memcmp(&actual.font, &expected.font, sizeof(VLogFont)), 0)
        << actual.font.lfHeight << " " << actual.font.lfWeight << " " << actual.font.lfFaceName;
    EXPECT_EQ(actual.layout.left, expected.layout.left);
    EXPECT_EQ(actual.layout.top, expected.layout.top);
    EXPECT_EQ(actual.layout.right, expected.layout.right);
    EXPECT_EQ(actual.layout.bottom, expected.layout.bottom);
    EXPECT_EQ(actual.textColor, expected.textColor);
    EXPECT_EQ(actual.textTransparency, expected.textTransparency);
    EXPECT_EQ(actual.shadowColor, expected.shadowColor);
    EXPECT_EQ(actual.shadowTransparency, expected.shadowTransparency);
    EXPECT_EQ(actual.shadowX, expected.shadowX);
    EXPECT_EQ(actual.shadowY, expected.shadowY);
    EXPECT_EQ(actual.lineHeight, expected.lineHeight);
    EXPECT_EQ(actual.indent, expected.indent);
    EXPECT_EQ(actual.flags, expected.flags);
    EXPECT_EQ(actual.borderColor, expected.borderColor);
    EXPECT_EQ(actual.borderTransparency, expected.borderTransparency);
}

StaticTextStyle Parse(const char* xml, const FakeSkin& skin = FakeSkin()) {
    const auto element = ReadXml(xml);
    StaticTextStyle style;
    // Filling by bytes is valid only while the record stays trivially copyable; a member such as
    // std::string would be destroyed by it.
    std::memset(&style, 0xA5, sizeof style);  // whatever the record held before is replaced
    // EXPECT is needed here because ASSERT returns without a value and does not compile in a
    // function that returns one.
    EXPECT_EQ(ParseStaticTextStyle(style, *element->GetChildAt(0), skin), 0);
    return style;
}

// Each change describes the difference from the bare style, so an empty one means the element
// alters nothing. A font element without a face attribute brings a default face, whereas an
// explicit empty face stays empty.
const struct {
    const char* xml;
    std::function<void(StaticTextStyle&)> change;  // from the bare style
} kDefaultCases[] = {
    {"<s/>", [](StaticTextStyle&) {}},
    // An element present brings its attributes' defaults: the shadow moves by (1, 1) but stays
    // invisible, the border is flagged but invisible.
    {"<s><arrange/></s>", [](StaticTextStyle&) {}},
    {"<s><shadow/></s>",
     [](StaticTextStyle& s) {
         s.shadowX = 1;
         s.shadowY = 1;
     }},
    {"<s><border/></s>", [](StaticTextStyle& s) { s.flags = kStaticTextBorder; }},
    {"<s><text/></s>", [](StaticTextStyle&) {}},
    {"<s><font/></s>", [](StaticTextStyle& s) { std::strcpy(s.font.lfFaceName, "ＭＳ Ｐゴシック"); }},
    {"<s><arrange left='10' top='20' width='100' height='50' line_height='24' indent='-3'/></s>",
     [](StaticTextStyle& s) {
         // Width and height become inclusive edges: 10 + 100 - 1 = 109 and 20 + 50 - 1 = 69.
         s.layout = {10, 20, 109, 69};
         s.lineHeight = 24;
         s.indent = -3;
     }},
    {"<s><font size='24' face='IPAGothic' bold='true' italic='true'/></s>",
     [](StaticTextStyle& s) {
         s.font.lfHeight = 24;
         s.font.lfWeight = 700;
         s.font.lfItalic = 1;
         std::strcpy(s.font.lfFaceName, "IPAGothic");
     }},
    // Only "true" counts as true.
    {"<s><font face='' bold='TRUE' italic='yes'/></s>", [](StaticTextStyle&) {}},
    {"<s><text color='0FF8000H' transparency='64'/><shadow x='2' y='-2' color='255' transparency='128'/>"
     "<border color='0FFFFFFFFH' transparency='0'/></s>",
     [](StaticTextStyle& s) {
         // Colours may be written in hexadecimal with a leading 0 and a trailing H, or in decimal
         // as the shadow's 255.
         s.textColor = 0xFF8000;
         s.textTransparency = 64;
         s.shadowX = 2;
         s.shadowY = -2;
         s.shadowColor = 255;
         s.shadowTransparency = 128;
         s.flags = kStaticTextBorder;
         s.borderColor = 0xFFFFFFFF;
         s.borderTransparency = 0;
     }},
    // Skin values beyond what the controls take are bounded.
    {"<s><arrange left='-99999' top='99999' width='100000' height='-5' line_height='-1' indent='70000'/>"
     "<text transparency='-1'/><shadow x='40000' y='-40000' transparency='1000'/>"
     "<font size='5000' face=''/></s>",
     [](StaticTextStyle& s) {
         // Position and size are bounded before the edges are computed. The width 100000 becomes
         // 32767, so right is -1; the height -5 becomes 0, so bottom is 32766, one above top.
         s.layout = {-32767, 32767, -32767 + 32767 - 1, 32767 - 1};
         // The text's transparency of -1 and the shadow's of 1000 end at 0 and 256, which the bare
         // style already holds, so neither appears in this list.
         s.lineHeight = 0;
         s.indent = 32767;
         s.shadowX = 32767;
         s.shadowY = -32767;
         s.font.lfHeight = 1024;
     }},
    {"<s><font size='-5000' face=''/></s>", [](StaticTextStyle& s) { s.font.lfHeight = -1024; }},
};

}  // namespace

TEST(StaticTextStyle, DefaultsOfEachElementAndBoundedValues) {
    for (const auto& c : kDefaultCases) {
        StaticTextStyle expected = BareStyle();
        c.change(expected);
        ExpectSameStyle(Parse(c.xml), expected, c.xml);
    }
}

TEST(StaticTextStyle, AlignmentWords) {
    // A missing align attribute means left, but a word that is empty, unknown or in another case
    // means accordance.
    const struct {
        const char* xml;
        std::int32_t align;
    } cases[] = {
        {"<s/>", kAlignLeft},
        {"<s><arrange/></s>", kAlignLeft},
        {"<s><arrange align='left'/></s>", kAlignLeft},
        {"<s><arrange align='top'/></s>", kAlignTop},
        {"<s><arrange align='right'/></s>", kAlignRight},
        {"<s><arrange align='center'/></s>", kAlignCenter},
        {"<s><arrange align='accordance'/></s>", kAlignAccordance},
        {"<s><arrange align='Center'/></s>", kAlignAccordance},
        {"<s><arrange align=''/></s>", kAlignAccordance},
    };
    for (const auto& c : cases) EXPECT_EQ(Parse(c.xml).align, c.align) << c.xml;
}

TEST(StaticTextStyle, FaceListTakesTheFirstTrueTypeFaceElseTheLastUntested) {
    // Names are tested from left to right until one is TrueType, and the last is taken without a
    // test. In "Alpha;Beta;Gamma" with only Gamma registered, Alpha and Beta are queried and Gamma
    // is used unasked. A trailing semicolon makes the last name empty, so the face is empty.
    const struct {
        const char* face;
        std::vector<std::string> trueType;
        const char* expected;
        std::vector<std::string> queried;
    } cases[] = {
        {"Alpha", {}, "Alpha", {}},  // a single name is never tested
        {"Alpha;Beta", {}, "Beta", {"Alpha"}},
        {"Alpha;Beta", {"Alpha"}, "Alpha", {"Alpha"}},
        {"Alpha;Beta;Gamma", {"Beta"}, "Beta", {"Alpha", "Beta"}},
        {"Alpha;Beta;Gamma", {"Gamma"}, "Gamma", {"Alpha", "Beta"}},
        {";Beta", {}, "Beta", {}},  // an empty name is no face
        {"Alpha;", {}, "", {"Alpha"}},
        {"ＭＳ 明朝;ＭＳ ゴシック", {"ＭＳ 明朝"}, "ＭＳ 明朝", {"ＭＳ 明朝"}},
    };
    for (const auto& c : cases) {
        FakeSkin skin;
        for (const std::string& face : c.trueType) skin.AddTrueTypeFace(face);
        const std::string xml = std::string("<s><font face='") + c.face + "'/></s>";
        EXPECT_STREQ(Parse(xml.c_str(), skin).font.lfFaceName, c.expected) << c.face;
        // The queries are part of the contract: they show both the order and where the search
        // stopped.
        EXPECT_EQ(skin.queriedFaces, c.queried) << c.face;
    }
}

TEST(StaticTextStyle, FaceNamesKeepThirtyOneBytesWithoutSplittingACharacter) {
    // Each character takes two bytes here. Byte 31 would be the first half of the sixteenth
    // character, so the cut falls back to 30. With "a" in front, fifteen characters end exactly at
    // 31 and all of them are kept.
    const std::string kanji16 = "亜亜亜亜亜亜亜亜亜亜亜亜亜亜亜亜";  // 32 bytes
    const struct {
        std::string face;
        std::string stored;
    } cases[] = {
        {std::string(31, 'a'), std::string(31, 'a')},
        {std::string(40, 'a'), std::string(31, 'a')},
        {kanji16, kanji16.substr(0, 30)},
        {"a" + kanji16, "a" + kanji16.substr(0, 30)},
    };
    for (const auto& c : cases) {
        const std::string xml = "<s><font face='" + c.face + "'/></s>";
        const StaticTextStyle style = Parse(xml.c_str());
        EXPECT_EQ(std::string(style.font.lfFaceName), c.stored) << c.face;
        // The rest of the array has to be zero, since fonts are compared as raw bytes.
        for (std::size_t i = c.stored.size(); i < kFaceNameSize; ++i)
            EXPECT_EQ(style.font.lfFaceName[i], '\0');
    }
}

TEST(StaticTextStyle, SavedStylesReadBackToTheSameRecord) {
    // These include values a writer could easily lose: an unknown alignment word, a negative font
    // size, a shadow that is moved but invisible, and the empty face, which must not come back as
    // the default face.
    const char* cases[] = {
        "<s/>",
        "<s><arrange align='right' left='4' top='5' width='6' height='7' line_height='20' indent='2'/></s>",
        "<s><arrange align='other'/><font size='-12' face='IPAGothic' bold='true'/></s>",
        "<s><text color='0FFEEDDCCH' transparency='10'/><shadow/><border color='-1' transparency='3'/></s>",
        "<s><font face='ＭＳ ゴシック' italic='true'/><shadow x='-3' y='4' color='0ABCDEFH'/></s>",
    };
    for (const char* xml : cases) {
        const StaticTextStyle parsed = Parse(xml);
        VDescription saved;
        ASSERT_TRUE(WriteStaticTextStyle(parsed, saved)) << xml;
        // The record starts uninitialised, so the parser has to set each field that is compared
        // below.
        StaticTextStyle reread;
        EXPECT_EQ(ParseStaticTextStyle(reread, saved, FakeSkin()), 0);
        ExpectSameStyle(reread, parsed, xml);
    }
}
