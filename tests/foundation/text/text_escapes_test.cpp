/*
 * Checks backslash escapes and XML entities in both directions, first with tables of exact results
 * and then with round trips over the first 128 characters. Apply runs an operation that changes
 * its string in place; EncodeEntities covers the encoder with a separate output and a depth. Both
 * expect a null error and return the text for comparison.
 */
#include "foundation/text/text_escapes.h"

#include <string>

#include <gtest/gtest.h>

namespace {

std::u16string Wide(const VWideString& s) {
    return std::u16string(s.GetText(), static_cast<std::size_t>(s.GetLength()));
}
VWideString MakeWide(const std::u16string& text) {
    return VWideString::VWideStringWithLength(text.data(), static_cast<std::int32_t>(text.size()));
}

using InPlace = TZKError (*)(VWideString&);

std::u16string Apply(InPlace operation, const std::u16string& text) {
    VWideString s = MakeWide(text);
    EXPECT_EQ(operation(s), nullptr);
    return Wide(s);
}

std::u16string EncodeEntities(const std::u16string& text, std::int32_t depth) {
    VWideString out(u"previous");
    EXPECT_EQ(EncodeXMLEntities(out, MakeWide(text), depth), nullptr);
    return Wide(out);
}

struct Case {
    const char* name;
    std::u16string text;
    std::u16string expected;
};

TEST(TextEscapes, DecodesBackslashEscapes) {
    // Octal and hexadecimal escapes both stop after three digits. Octal 101 is 64 + 1 = 65, an A;
    // \x4142 takes 414, giving U+0414, and leaves the 2 as text. With no hexadecimal digit after
    // the x the value is 0, so a NUL comes out.
    const Case cases[] = {
        {"mixed", u"a\\tb\\101\\x41\\q", u"a\tbAAq"},
        {"octal stops after three digits", u"\\1012", u"A2"},
        {"octal stops at a non-octal digit", u"\\18", u"\x01\x38"},
        {"octal zero", u"a\\0b", std::u16string(u"a\0b", 3)},
        {"hexadecimal takes three digits", u"\\x4142", u"\u0414\x32"},
        {"hexadecimal in either case", u"\\xfF", u"\u00FF"},
        {"hexadecimal without digits", u"\\xG", std::u16string(u"\0G", 2)},
        {"hexadecimal at the end", u"\\x", std::u16string(u"\0", 1)},
        {"simple escapes", u"\\n\\r\\t\\v\\b\\a\\f\\?\\\\\\\"\\'", u"\n\r\t\v\b\a\f?\\\"'"},
        {"unknown escape keeps the character", u"\\q\\\u3042", u"q\u3042"},
        {"backslash at the end", u"a\\", u"a"},
        {"nothing to decode", u"plain \u6F22", u"plain \u6F22"},
    };
    for (const Case& c : cases) EXPECT_EQ(Apply(DecodeEscapeSequences, c.text), c.expected) << c.name;
}

TEST(TextEscapes, EncodesBackslashEscapes) {
    // A hexadecimal escape has two digits, or three with a leading zero if a hexadecimal digit
    // follows, because the decoder would take that digit too. A quotation mark before 1 written as
    // \x221 would read back as U+0221, while \x0221 gives 22 and then 1.
    const Case cases[] = {
        {"quotation mark before a digit", u"\"1", u"\\x0221"},
        {"line ends, tab, backslash", u"a\nb\r\t\\", u"a\\nb\\r\\t\\\\"},
        {"apostrophe at the end", u"'", u"\\x27"},
        {"quotation mark before a non-digit", u"\"g", u"\\x22g"},
        {"quotation mark before a letter digit", u"\"F", u"\\x022F"},
        {"control character before a hex letter", u"\x1F\x61", u"\\x01Fa"},
        {"NUL", std::u16string(u"\0", 1), u"\\x00"},
        {"the rest is copied", u"\x7F\u3042 ?", u"\x7F\u3042 ?"},
    };
    for (const Case& c : cases) EXPECT_EQ(Apply(EncodeEscapeSequences, c.text), c.expected) << c.name;
}

// Whatever follows an escaped character, decoding gives back exactly the text that was encoded.
TEST(TextEscapes, BackslashEscapesRoundTrip) {
    for (char16_t c = 0; c < 0x80; ++c) {
        // The followers are the end of the text, two hexadecimal digits, a letter that is none,
        // and a run of digits that could stretch an escape.
        for (const std::u16string& next : {std::u16string(), std::u16string(u"0"), std::u16string(u"f"),
                                           std::u16string(u"g"), std::u16string(u"777")}) {
            const std::u16string text = std::u16string(1, c) + next;
            ASSERT_EQ(Apply(DecodeEscapeSequences, Apply(EncodeEscapeSequences, text)), text) << int(c);
        }
    }
}

TEST(TextEscapes, DecodesXMLEntities) {
    // Numbers are decimal, stop at the first non-digit and are cut to 16 bits: 65601 - 65536 = 65
    // gives A, and #x41 stops at once with 0. An ampersand that decoding has produced does not
    // start another entity.
    const Case cases[] = {
        {"named and numeric", u"&lt;&#65;&foo;&", u"<A&foo;&"},
        {"blanks inside", u"& amp ;", u"&"},
        {"all names", u"&lt;&gt;&quot;&amp;&nbsp;", u"<>\"& "},
        {"names are case-sensitive", u"&LT;", u"&LT;"},
        {"decimal only", u"&#x41;", std::u16string(u"\0", 1)},
        {"no digits", u"&#;", std::u16string(u"\0", 1)},
        {"digits up to a non-digit", u"&#65x;", u"A"},
        {"beyond 16 bits", u"&#65601;&#12354;", u"A\u3042"},
        {"no double decoding", u"&amp;lt;", u"&lt;"},
        {"an & that is no entity leaves the next one", u"a & b &lt; c", u"a & b < c"},
        {"empty name", u"& ;", u"& ;"},
        {"no semicolon", u"&lt", u"&lt"},
    };
    for (const Case& c : cases) EXPECT_EQ(Apply(DecodeXMLEntities, c.text), c.expected) << c.name;
}

TEST(TextEscapes, EncodesXMLEntities) {
    struct DepthCase {
        const char* name;
        std::u16string text;
        std::int32_t depth;
        std::u16string expected;
    };
    // Depth counts the tabs after a line feed that is not last: its entity is followed by CR LF
    // and depth tabs, so 2 gives two tabs, 0 none, and -1 leaves out the line break too.
    const DepthCase cases[] = {
        {"space and markup", u"a b<c", 0, u"a&#32;b&lt;c"},
        {"line feed in the middle", u"x\ny", 2, u"x&#10;\r\n\t\ty"},
        {"line feed at depth 0", u"x\ny", 0, u"x&#10;\r\ny"},
        {"line feed last", u"x\n", 2, u"x&#10;"},
        {"continuation lines suppressed", u"x\ny", -1, u"x&#10;y"},
        {"other markup", u"\"&>", -1, u"&quot;&amp;&gt;"},
        {"control characters", std::u16string(u"\0\t\r", 3), 1, u"&#0;&#9;&#13;"},
        {"the rest is copied", u"\u3042'!", 0, u"\u3042'!"},
        {"empty", u"", 0, u""},
    };
    for (const DepthCase& c : cases) EXPECT_EQ(EncodeEntities(c.text, c.depth), c.expected) << c.name;

    VWideString same(u"a<b");
    // Input and output are the same string, so the result may not be written over text still to be
    // read.
    ASSERT_EQ(EncodeXMLEntities(same, same, 0), nullptr);
    EXPECT_EQ(Wide(same), u"a&lt;b");
}

TEST(TextEscapes, XMLEntitiesRoundTrip) {
    std::u16string text;
    for (char16_t c = 0; c < 0x80; ++c) text += c;
    text += u"\u3042&lt;";
    // Depth -1 is needed: the CR LF added at 0 or more would come back as extra text.
    EXPECT_EQ(Apply(DecodeXMLEntities, EncodeEntities(text, -1)), text);
}

}  // namespace
