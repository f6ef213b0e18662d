// Pattern replacement keeps the answers of its scans from one search to the next. Whatever it
// keeps, it must give what searching afresh after every try gives: a table of replacements with
// their known results, and random patterns and texts compared with a replacement that searches
// afresh, built here from the public search, match and expansion steps.
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/description/xml_text_stream.h"
#include "foundation/format/format_node.h"
#include "foundation/format/stream_wide_string.h"
#include "foundation/text/narrow_string.h"

namespace {

std::u16string Text(const VWideString& s) {
    return std::u16string(s.GetText(), static_cast<std::size_t>(s.GetLength()));
}

std::string Printable(const std::u16string& text) {
    std::string out;
    for (const char16_t c : text) out += c < 128 ? static_cast<char>(c) : '?';
    return out;
}

struct Replaced {
    std::u16string text;
    std::uint32_t end = 0;  // the stream's position afterwards
    bool operator==(const Replaced&) const = default;
};

void PrintTo(const Replaced& replaced, std::ostream* out) {
    *out << '"' << Printable(replaced.text) << "\" ending at " << replaced.end;
}

// Skipping a token passes a whole parenthesised group, as the script's source stream does, so
// the two step modes of a search differ.
class GroupSkippingStream : public VStreamWideString {
public:
    using VStreamWideString::VStreamWideString;

    void SkipToken() override {
        if (PeekChar() != u'(') {
            ScanToken(nullptr);
            return;
        }
        std::int32_t depth = 0;
        do {
            const char16_t c = ReadChar();
            if (c == u'(') ++depth;
            if (c == u')') --depth;
        } while (depth > 0 && !IsAtEnd());
    }
};

// Replaces with a fresh search after every try: the search from the current position, a match
// there, the expanded template in place of the matched text, and one character further when the
// try failed or passed nothing.
Replaced SearchAfreshReplace(VStreamWideString& stream, const char16_t* pattern, const char16_t* replacement,
                             std::int32_t mode) {
    VStreamWideString patternStream(pattern);
    VFormatNode root;
    VString error;
    EXPECT_EQ(stream.CompileFormat(&root, &patternStream, &error), 0);
    const std::u16string text = Text(stream);
    Replaced out;
    std::uint32_t copied = stream.GetPosition();
    for (;;) {
        const std::int32_t found = stream.SearchNodeList(&root, 0, mode);
        if (found < 0) break;
        const auto at = static_cast<std::uint32_t>(found);
        stream.SetPosition(at);
        VString message;
        VCaptureArray captures;
        if (stream.MatchNodeList(&root, 0, &message, &captures) == nullptr) {
            VWideString expanded(replacement);
            stream.ExpandCaptures(&expanded, &captures);
            out.text += text.substr(copied, at - copied) + Text(expanded);
            copied = stream.GetPosition();
        }
        if (stream.GetPosition() == at) {
            if (stream.IsAtEnd()) break;
            stream.SetPosition(at + 1);
        }
    }
    out.text += text.substr(copied);
    out.end = copied;
    stream.SetPosition(copied);
    return out;
}

Replaced Replace(VStreamWideString& stream, const char16_t* pattern, const char16_t* replacement,
                 std::int32_t mode) {
    VStreamWideString patternStream(pattern);
    VWideString result(u"old");
    EXPECT_EQ(stream.ReplaceFormat(&result, &patternStream, replacement, mode), nullptr);
    return {Text(result), stream.GetPosition()};
}

TEST(FormatReplace, KnownResults) {
    struct Case {
        const char16_t* text;
        const char16_t* pattern;
        const char16_t* replacement;
        std::int32_t mode;
        std::uint32_t start;
        std::u16string result;
        std::uint32_t end;
    };
    const Case cases[] = {
        // An optional first element is searched for first, however far away it is.
        {u"a q b", u"[q](%t)", u"<%0%>", 5, 0, u"a < ><b><>", 5},
        {u"x1 x2 q x3", u"[q](%t)", u"<%0%>", 5, 0, u"x1 x2 < ><x3><>", 10},
        {u"k=1, m = 22; n=x", u"(%t) = (%n)", u"%1%:%0%", kFormatStepScan, 0, u"1:k, 22:m; n=x", 11},
        {u"one two three", u"{two|three}", u"#", kFormatStepScan, 0, u"one # #", 13},
        {u"aa bb aa", u"(%s)bb", u"[%0%]", 5, 0, u"[aa ] aa", 5},
        {u"f(a, b); g(c)", u"(%t)%c;", u"<%0%>", kFormatStepScan, 0, u"<f>; g(c)", 7},
        {u"abc123def", u"<0-9>*", u"#", kFormatStepScan, 0, u"abc#def", 6},
        // The text before the start position is not part of the result.
        {u"a b a b", u"a", u"X", kFormatStepScan, 2, u"b X b", 5},
        {u"ab ab", u"[x]", u"-", kFormatStepScan, 0, u"ab ab", 0},
        {u"if x then y", u"&!IF& (%x) &!THEN&", u"when %0%:", kFormatStepScan, 0, u"when x : y", 9},
        {u"a;b;c", u"(%x);", u"<%0%>", kFormatStepScan, 0, u"<a><b>c", 4},
        {u"x = 1 x = 2", u"x = (%n)\\", u"%0%", kFormatStepScan, 0, u"x = 1 2", 11},
        {u"ab", u"<a-b>", u"%0%.", kFormatStepScan, 0, u"..", 2},
        {u"a=b c=d", u"(%t)=(%t)*", u"%0%", 5, 0, u"a c", 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Printable(c.pattern) + " on " + Printable(c.text));
        VStreamWideString stream(c.text);
        stream.SetPosition(c.start);
        EXPECT_EQ(Replace(stream, c.pattern, c.replacement, c.mode), (Replaced{c.result, c.end}));
        EXPECT_EQ(Text(stream), c.text);
    }
}

// Pieces of patterns and texts drawn from the same few characters, so that tries often half
// succeed: optional and alternative first elements, skips, repetitions, classes and the end.
const char16_t* const kPatternPieces[] = {
    u"a",     u"b",          u"=",     u";",     u"%t",    u"%n",   u"%s",      u"%x",  u" ",
    u"<a-c>", u"<a-c>*",     u"<-a >", u"&+AB&", u"&!if&", u"\\;",  u"%c;",     u"[a]", u"[(%t)=]",
    u"{a|b}", u"{(%t);|%n}", u"[%c)]", u"(%t)",  u"(%x)",  u"(%s)", u"{b|[a]}", u"%3D", u"<0-9a>*",
};
const char16_t* const kTextPieces[] = {
    u"a", u"b",  u"ab", u"AB", u"c",  u" ", u"  ", u"=",  u";", u",",  u"(",
    u")", u"\"", u"'",  u"1",  u"23", u"-", u"if", u"IF", u"x", u"\t", u"q",
};

template <std::size_t N>
std::u16string Draw(std::mt19937& random, const char16_t* const (&pieces)[N], int count) {
    std::u16string text;
    for (int i = 0; i < count; ++i)
        text += pieces[std::uniform_int_distribution<std::size_t>(0, N - 1)(random)];
    return text;
}

std::u16string RandomPattern(std::mt19937& random) {
    std::u16string pattern = Draw(random, kPatternPieces, std::uniform_int_distribution<int>(1, 4)(random));
    const int ending = std::uniform_int_distribution<int>(0, 5)(random);
    if (ending == 0) pattern += u"*";
    if (ending == 1) pattern += u"\\";
    return pattern;
}

template <typename Stream>
void CompareWithFreshSearches(std::uint32_t seed, int rounds) {
    std::mt19937 random(seed);
    const char16_t* const replacements[] = {u"<%0%|%1%>", u"", u"%%", u"X"};
    int compiled = 0;
    for (int round = 0; round < rounds; ++round) {
        const std::u16string pattern = RandomPattern(random);
        const std::u16string text =
            Draw(random, kTextPieces, std::uniform_int_distribution<int>(0, 24)(random));
        const char16_t* replacement = replacements[round % 4];
        const std::int32_t mode = round % 2 == 0 ? kFormatStepScan : 5;
        const auto start =
            std::uniform_int_distribution<std::uint32_t>(0, static_cast<std::uint32_t>(text.size()))(random);

        VStreamWideString patternStream(pattern.c_str());
        VFormatNode root;
        VString error;
        if (Stream(u"").CompileFormat(&root, &patternStream, &error) != 0) continue;
        ++compiled;

        SCOPED_TRACE("pattern \"" + Printable(pattern) + "\" on \"" + Printable(text) + "\" from " +
                     std::to_string(start) + " mode " + std::to_string(mode));
        Stream expected(text.c_str());
        expected.SetPosition(start);
        Stream actual(text.c_str());
        actual.SetPosition(start);
        ASSERT_EQ(Replace(actual, pattern.c_str(), replacement, mode),
                  SearchAfreshReplace(expected, pattern.c_str(), replacement, mode));
    }
    // Nearly every drawn pattern compiles; the comparison is not left to a handful.
    EXPECT_GT(compiled, rounds / 2);
}

TEST(FormatReplace, SameAsSearchingAfreshAfterEveryTry) {
    CompareWithFreshSearches<VStreamWideString>(20261217, 4000);
}

// Streams with their own tokenizers step differently; the kept answers must follow them.
TEST(FormatReplace, SameAsSearchingAfreshWithOtherTokenizers) {
    CompareWithFreshSearches<VXMLTextStream>(7, 2000);
    CompareWithFreshSearches<GroupSkippingStream>(8, 2000);
}

// Long texts, where kept answers are reused across many searches: drawn ones, and long words,
// blank, operator and digit runs and texts without the character a pattern skips to, where
// every try starts inside a run that an earlier try passed.
TEST(FormatReplace, SameAsSearchingAfreshOnLongTexts) {
    std::mt19937 random(99);
    const std::u16string word(300, u'w');
    const std::u16string japanese(300, u'\u3042');
    const std::vector<std::u16string> texts = {
        Draw(random, kTextPieces, 600),
        Draw(random, kTextPieces, 600),
        word + u"=1 " + word + u" ;" + word,
        u"x" + std::u16string(200, u' ') + u"= 2" + std::u16string(200, u'\t') + u"y;",
        u"a" + std::u16string(200, u'=') + u"b" + std::u16string(100, u'+') + u";c",
        japanese + u"\u3002" + japanese + u";" + japanese,
        u"(" + word + u")" + word,
        std::u16string(300, u'7') + u"x " + std::u16string(300, u'7') + u";",
        // Two classes over the same runs.
        u"aaaa7777aaaa= aaaa; 77aa77=",
    };
    const char16_t* const patterns[] = {
        u"[q](%t)", u"(%t) = (%n)", u"{(%t);|%n}", u"[(%t)=](%x);",
        u"%c;",     u"(%t)=",       u"%s=",        u"[%c#](%t)",
        u"(%x);",   u"= (%n)",      u"&+WW&",      u"<=+>*(%t)",
        u"(%n)x",   u"<a-z>*=",     u"(<0-9>*);",  u"{(<a-z>*);|(<0-9a>*)=}",
    };
    for (const std::u16string& text : texts) {
        for (const char16_t* pattern : patterns) {
            SCOPED_TRACE(Printable(pattern) + " on text " + std::to_string(&text - texts.data()));
            for (const std::int32_t mode : {kFormatStepScan, 5}) {
                VStreamWideString expected(text.c_str());
                VStreamWideString actual(text.c_str());
                ASSERT_EQ(Replace(actual, pattern, u"<%0%>", mode),
                          SearchAfreshReplace(expected, pattern, u"<%0%>", mode));
            }
        }
    }
}

}  // namespace
