/*
 * Pins down what the readers of VStreamWideString and VXMLTextStream return and where they leave
 * the position. The tables build a new stream for a row, call one reader and compare the result,
 * in many cases together with the position, because the next reader carries on from there. Token
 * tests go through TokensOf, which collects tokens until the stream reports kTokenNone. Later
 * tests call several readers on one stream in turn, so there the order of the calls matters.
 */
#include "foundation/format/stream_wide_string.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/description/xml_text_stream.h"

namespace {

// Copies by length instead of stopping at a NUL, so NUL characters inside the text take part in
// comparisons.
std::u16string Text(const VWideString& s) {
    return std::u16string(s.GetText(), static_cast<std::size_t>(s.GetLength()));
}

using Tokens = std::vector<std::pair<std::u16string, std::int32_t>>;

// Ends only when GetToken reports kTokenNone, and expects the token handed back at that point to
// be empty.
Tokens TokensOf(VStreamWideString& stream) {
    Tokens tokens;
    for (;;) {
        // The value 99 matches no kind in the tables, so a call that forgot to set the kind would
        // show up as a mismatch.
        std::int32_t kind = 99;
        const VWideString token = stream.GetToken(&kind);
        if (kind == kTokenNone) {
            EXPECT_TRUE(token.IsEmpty());
            return tokens;
        }
        tokens.emplace_back(Text(token), kind);
    }
}

}  // namespace

TEST(VStreamWideString, TokensAreCutByTheDelimiterAndSymbolSets) {
    struct Case {
        const char16_t* text;
        Tokens tokens;
    };
    // Neighbouring characters of kind 1 join into one token, while those of kind 2 stand alone:
    // "-->" gives "--" and then ">", and "((" gives two tokens. Characters such as _, ? and @ stay
    // inside words.
    const std::vector<Case> cases = {
        {u"a+=b(c)", {{u"a", 0}, {u"+=", 1}, {u"b", 0}, {u"(", 2}, {u"c", 0}, {u")", 2}}},
        {u"x_1?y a@b", {{u"x_1?y", 0}, {u"a@b", 0}}},
        {u"\u3042\u3044\u3046=1", {{u"\u3042\u3044\u3046", 0}, {u"=", 1}, {u"1", 0}}},
        {u"-->", {{u"--", 1}, {u">", 2}}},
        {u"((", {{u"(", 2}, {u"(", 2}}},
        {u"a :=  'b'; {x}",
         {{u"a", 0},
          {u":=", 1},
          {u"'", 2},
          {u"b", 0},
          {u"'", 2},
          {u";", 2},
          {u"{", 2},
          {u"x", 0},
          {u"}", 2}}},
        {u"a.b-c", {{u"a", 0}, {u".", 1}, {u"b", 0}, {u"-", 1}, {u"c", 0}}},
        {u"xml:lang=", {{u"xml", 0}, {u":", 1}, {u"lang", 0}, {u"=", 1}}},
        {u"   \t\r\n", {}},
    };
    for (const Case& c : cases) {
        VStreamWideString stream(c.text);
        EXPECT_EQ(TokensOf(stream), c.tokens) << "case " << (&c - cases.data());
    }
}

// The characters ':', '-' and '.' cut words in the base stream but belong to them here, so "a-b.c"
// is one token instead of five. The class name reported is still that of the base.
TEST(VStreamWideString, XmlStreamKeepsNamePunctuationInWords) {
    VXMLTextStream stream(u"xml:lang= a-b.c>");
    EXPECT_EQ(TokensOf(stream), (Tokens{{u"xml:lang", 0}, {u"=", 1}, {u"a-b.c", 0}, {u">", 2}}));
    EXPECT_STREQ(stream.GetClassName(), "VStreamWideString");
}

TEST(VStreamWideString, ScanTokenOnABlankOrAtTheEnd) {
    VStreamWideString stream(u" a");
    std::int32_t kind = -5;
    stream.ScanToken(&kind);  // a blank as first character forms an operator token of its own
    EXPECT_EQ(kind, kTokenOperator);
    EXPECT_EQ(stream.GetPosition(), 1u);
    // Position 2 is the end of the text. ScanToken reports an operator even there and does not
    // move, unlike GetToken, which signals the end with kTokenNone.
    stream.SetPosition(2);
    stream.ScanToken(&kind);
    EXPECT_EQ(kind, kTokenOperator);
    EXPECT_EQ(stream.GetPosition(), 2u);
}

TEST(VStreamWideString, NumberRadixLooksAheadWithoutMoving) {
    struct Case {
        const char16_t* text;
        std::int32_t radix;
    };
    // Here -1 means that no number was found and 0 a number without a suffix. Hexadecimal needs a
    // leading decimal digit, so "FFH" gives -1 and "0FFH" 16. The letter b is both a digit and a
    // suffix: "10b" is binary, "1bh" is hexadecimal because of the h, and "21b" is neither.
    const std::vector<Case> cases = {
        {u"0FFH", 16}, {u"FFH", -1}, {u"777O", 8}, {u"101B", 2}, {u"12", 0},    {u".5", 0},
        {u"1.2.3", 0}, {u"12A", -1}, {u"+ 7", 0},  {u"-", -1},   {u"12T", 10},  {u"1bh", 16},
        {u"18O", 8},   {u"0ah", 16}, {u"12x", 0},  {u".", -1},   {u"- x", -1},  {u"x", -1},
        {u"10b", 2},   {u"21b", -1}, {u"9t", 10},  {u"A0t", -1}, {u"0.5h", 16},
    };
    for (const Case& c : cases) {
        VStreamWideString stream(c.text);
        EXPECT_EQ(stream.GetNumberRadix(), c.radix) << "case " << (&c - cases.data());
        EXPECT_EQ(stream.GetPosition(), 0u) << (&c - cases.data());
    }
    VStreamWideString blanks(u"   ");
    EXPECT_EQ(blanks.GetNumberRadix(), -1);
    EXPECT_EQ(blanks.GetPosition(), 3u);  // only blanks: they stay passed
}

TEST(VStreamWideString, IntegersReadWithRadixSuffixes) {
    struct Case {
        const char16_t* text;
        std::int32_t radix;
        std::int64_t value;
        std::uint32_t end;
    };
    // The end position counts a suffix that was read, even when the caller names the radix: "12h"
    // with radix 10 gives 12 and stops at 3. Where no number starts, nothing is consumed. Values
    // too large keep their low 64 bits: 18446744073709551617 is 2^64 + 1 and reads as 1.
    const std::vector<Case> cases = {
        {u"0FFH", 0, 255, 4},
        {u"777O", 0, 511, 4},
        {u"101B", 0, 5, 4},
        {u"12T", 0, 12, 3},
        {u"-12", 0, -12, 3},
        {u"- 12", 0, -12, 4},
        {u"  +7;", 0, 7, 4},
        {u"12x", 0, 12, 2},
        {u"FF", 0, 0, 0},
        {u"FF", 16, 255, 2},
        {u"1.5", 0, 1, 1},
        {u"12", 8, 10, 2},
        {u"19", 8, 1, 1},  // 9 ends an octal number, and is left unread
        {u"12h", 10, 12, 3},
        {u"9223372036854775807", 0, INT64_MAX, 19},
        {u"9223372036854775808", 0, INT64_MIN, 19},
        {u"-9223372036854775808", 0, INT64_MIN, 20},
        {u"18446744073709551617", 0, 1, 20},
        {u"0FFFFFFFFFFFFFFFFFFH", 0, -1, 20},
    };
    for (const Case& c : cases) {
        VStreamWideString stream(c.text);
        EXPECT_EQ(stream.GetInteger64(c.radix), c.value) << "case " << (&c - cases.data());
        EXPECT_EQ(stream.GetPosition(), c.end) << "case " << (&c - cases.data());
    }
}

TEST(VStreamWideString, IntegerKeepsTheLow32Bits) {
    struct Case {
        const char16_t* text;
        std::int32_t value;
    };
    // The 64-bit value is cut, not clamped: 4294967297 is 2^32 + 1 and leaves 1, and -2147483649
    // leaves 7FFFFFFF, which is INT32_MAX.
    const std::vector<Case> cases = {
        {u"4294967297", 1},
        {u"0FFFFFFFFH", -1},
        {u"2147483648", INT32_MIN},
        {u"-2147483649", INT32_MAX},
    };
    for (const Case& c : cases) {
        VStreamWideString stream(c.text);
        EXPECT_EQ(stream.GetInteger(0), c.value) << "case " << (&c - cases.data());
    }
}

TEST(VStreamWideString, RealNumbers) {
    struct Case {
        const char16_t* text;
        std::int32_t radix;
        double value;
        std::uint32_t end;
    };
    // Digits after the point weigh by the radix: "0.8" in radix 16 is 8/16, and "10.1B" is 2 +
    // 1/2. A second point ends the number, so "1.2.3" stops at 3. Leading blanks stay passed even
    // when no number follows.
    const std::vector<Case> cases = {
        {u"0.8", 16, 0.5, 3},  {u"1.25", 0, 1.25, 4}, {u"-1.5x", 0, -1.5, 4}, {u".5", 0, 0.5, 2},
        {u"1.2.3", 0, 1.2, 3}, {u"0.4O", 0, 0.5, 4},  {u"FF", 0, 0.0, 0},     {u"+ 3", 0, 3.0, 3},
        {u"10.1B", 0, 2.5, 5}, {u"  ", 0, 0.0, 2},
    };
    for (const Case& c : cases) {
        VStreamWideString stream(c.text);
        EXPECT_DOUBLE_EQ(stream.GetRealNumber(c.radix), c.value) << "case " << (&c - cases.data());
        EXPECT_EQ(stream.GetPosition(), c.end) << "case " << (&c - cases.data());
    }
}

// Decimal text reads as the nearest double, exactly: digit weights of 0.1, 0.01, … summed one by
// one would be a unit off in the last place for many of these.
TEST(VStreamWideString, DecimalRealsAreCorrectlyRounded) {
    // 9007199254740993 is 2^53 + 1, halfway between two doubles, and rounds to the even neighbour
    // 9007199254740992.
    const struct {
        const char16_t* text;
        double value;
    } cases[] = {
        {u"0.75", 0.75},
        {u"0.1", 0.1},
        {u"2.675", 2.675},
        {u"-0.3", -0.3},
        {u"123.456", 123.456},
        {u"0.000123", 0.000123},
        {u"9007199254740993.0", 9007199254740992.0},
        {u"5.", 5.0},
        {u"12.5T", 12.5},
    };
    for (const auto& c : cases) {
        VStreamWideString stream(c.text);
        // Compared with EXPECT_EQ because EXPECT_DOUBLE_EQ would accept a result that is a few
        // units off in the last place.
        EXPECT_EQ(stream.GetRealNumber(0), c.value) << std::u16string(c.text).size();
    }
}

TEST(VStreamWideString, SkipLineTakesEachKindOfLineEndOnce) {
    struct Case {
        const char16_t* text;
        std::vector<std::uint32_t> stops;  // the position after each SkipLine
    };
    // A carriage return and a line feed in either order count as one line end, but two carriage
    // returns count as two: "\r\r" stops at 1 and then at 2.
    const std::vector<Case> cases = {
        {u"a\r\nb", {3, 4}}, {u"a\n\rb", {3, 4}}, {u"a\rb", {2, 3}},
        {u"a\nb", {2, 3}},   {u"\r\r", {1, 2}},   {u"abc", {3}},
    };
    for (const Case& c : cases) {
        VStreamWideString stream(c.text);
        for (std::size_t i = 0; i < c.stops.size(); ++i) {
            const std::int32_t end = stream.SkipLine();
            EXPECT_EQ(stream.GetPosition(), c.stops[i]) << "case " << (&c - cases.data());
            // SkipLine returns 1 when it has reached the end of the text and 0 while something is
            // left, so the last stop of a row must give 1.
            EXPECT_EQ(end, i + 1 == c.stops.size() ? 1 : 0) << "case " << (&c - cases.data());
        }
        EXPECT_EQ(stream.SkipLine(), 1);
    }
}

TEST(VStreamWideString, ReadersOfCharactersWordsAndTokens) {
    VStreamWideString then(u"   then x");
    EXPECT_TRUE(then.ReadIfToken(u"then"));
    EXPECT_EQ(then.GetPosition(), 7u);

    // The whole word is compared, so "there" does not match "then", and a failed match also gives
    // back the blanks it had passed.
    VStreamWideString there(u"   there");
    EXPECT_FALSE(there.ReadIfToken(u"then"));
    EXPECT_EQ(there.GetPosition(), 0u);

    VStreamWideString blanks(u"   ");
    EXPECT_TRUE(blanks.ReadIfToken(nullptr));  // an empty token equals no text

    VStreamWideString chars(u"  ,x");
    // A character outside the set is left unread, which is why the comma can still be taken by the
    // second call.
    EXPECT_EQ(chars.ReadCharOf(u";:"), 0);
    EXPECT_EQ(chars.GetPosition(), 2u);  // the blanks stay passed
    EXPECT_EQ(chars.ReadCharOf(u";,"), u',');
    EXPECT_EQ(chars.ReadChar(), u'x');
    EXPECT_EQ(chars.ReadChar(), 0);
    EXPECT_EQ(chars.GetPosition(), 4u);

    // GetWord is ended by blanks and not by delimiters: the comma stays in the word, where
    // GetToken would cut.
    VStreamWideString words(u"  ab,c  d");
    EXPECT_EQ(Text(words.GetWord()), u"ab,c");
    EXPECT_EQ(Text(words.GetWord()), u"d");
    EXPECT_EQ(Text(words.GetWord()), u"");

    // GetToChar steps past the character it stops at, so the second call starts at "value".
    // Without a match it returns the rest of the text.
    VStreamWideString line(u"key=value;rest");
    EXPECT_EQ(Text(line.GetToChar(u'=')), u"key");
    EXPECT_EQ(Text(line.GetToChar(u';')), u"value");
    EXPECT_EQ(Text(line.GetToChar(u';')), u"rest");
    EXPECT_TRUE(line.IsAtEnd());
}

TEST(VStreamWideString, XmlSkipToQuoteStepsOverEscapes) {
    // The text is a\"b\\"c" with quotes at 2, 6 and 8. With escapes honoured, the quote at 2 is
    // skipped and the pair of backslashes at 4 and 5 cancels out, so the scan stops on the quote
    // at 6.
    VXMLTextStream quoted(uR"(a\"b\\"c")");
    quoted.SkipToChar(u'"', 1);
    EXPECT_EQ(quoted.GetPosition(), 6u);
    quoted.SetPosition(0);
    quoted.SkipToChar(u'"', 0);
    EXPECT_EQ(quoted.GetPosition(), 2u);
    VXMLTextStream trailing(uR"(ab\)");
    trailing.SkipToChar(u'\'', 1);
    EXPECT_EQ(trailing.GetPosition(), 3u);  // a backslash at the end does not step past it
}

TEST(VStreamWideString, ResetLeavesOneNul) {
    VStreamWideString stream(u"abc");
    stream.SetPosition(2);
    stream.Reset();
    // After Reset the length is 1, not 0, so code that tests the length for zero does not see an
    // empty text.
    EXPECT_EQ(stream.GetLength(), 1);
    EXPECT_EQ(stream.GetCapacity(), 15u);
    EXPECT_EQ(stream.GetData()[0], 0);
    EXPECT_EQ(stream.GetData()[1], 0);
    EXPECT_EQ(stream.GetPosition(), 0u);
    EXPECT_EQ(stream.SkipSpace(), 1);
}

TEST(VStreamWideString, ConstructionAndAssignmentKeepTheirPositions) {
    VStreamWideString source(u"abc def");
    source.SetPosition(4);
    // Copying and assigning from another stream take over its position, whereas AssignText and
    // Assign start again at 0.
    const VStreamWideString copy(source);
    EXPECT_EQ(Text(copy), u"abc def");
    EXPECT_EQ(copy.GetCapacity(), 7u);
    EXPECT_EQ(copy.GetPosition(), 4u);

    VStreamWideString assigned(u"xy");
    assigned = source;
    EXPECT_EQ(assigned.GetPosition(), 4u);
    assigned.AssignText(u"new");
    EXPECT_EQ(assigned.GetPosition(), 0u);
    assigned.SetPosition(3);
    assigned.Assign(VWideString(u"other"));
    EXPECT_EQ(assigned.GetPosition(), 0u);
    assigned.SetPosition(99);
    EXPECT_EQ(assigned.GetPosition(), 5u);  // clipped to the length

    // Four characters get a capacity of 7, while a length of 0 allocates nothing and leaves the
    // data pointer null.
    EXPECT_EQ(VStreamWideString(u"abcdef", 4).GetCapacity(), 7u);
    EXPECT_EQ(VStreamWideString(u"abc", 0).GetData(), nullptr);
    // A length of -1 takes the byte string up to its terminator; the four bytes decode to two
    // characters.
    EXPECT_EQ(Text(VStreamWideString("\x95\x5c\x8e\xa6", -1)), u"\u8868\u793a");
    EXPECT_TRUE(source.IsKindOf("VWideString"));
    EXPECT_NE(source.DynamicCast("VStreamWideString"), nullptr);
}
