/*
 * Exercises the character stream that the compiler reads source text from: skipping to a
 * character, resuming such a skip in a longer text, taking or skipping tokens, duplicating a
 * stream and converting narrow text. A typical case builds a stream over a literal, moves it with
 * one call and compares the text left from the position reached. The skipping cases share one
 * rule, that quoted texts and bracket groups are passed as units unless plain skipping is asked
 * for. No state is carried from one test to another.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "script/compiler/source_stream.h"

namespace {

// Relies on the terminating zero of the text, so the position may be at most the text's length;
// there it gives an empty string.
std::u16string Rest(const VQSSourceStream& stream) {
    return std::u16string(stream.GetText() + stream.GetPosition());
}

TEST(SourceStream, SkipToCharPassesQuotedTextsAndBracketGroupsWhole) {
    struct Case {
        const char16_t* text;
        char16_t target;
        const char16_t* rest;  // the text from where the skip stopped
    };
    // A skip stops on the target, not behind it, so the rest begins with the target itself. In
    // "a[b(c;d]e);f]; g" the open "(" is waiting for ")", so the "]" before it closes nothing and
    // both inner semicolons stay hidden. When the target is ")", a complete group such as "(b)" is
    // still passed and the unmatched one after it is found.
    const Case cases[] = {
        {u"f(\"a;b\", [1;2]); x", u';', u"; x"},
        {u"f('a;b'); x", u';', u"; x"},
        {u"{(\"}\";)}; x", u';', u"; x"},
        {u"a[b(c;d]e);f]; g", u';', u"; g"},  // a stray closer inside a group is an ordinary character
        {u"x) ; y", u';', u"; y"},            // a closer outside any group is passed like a letter
        {u"\"a\\\"b;\" ; c", u';', u"; c"},   // an escaped quotation mark does not end the text
        {u"abc\\\"d\" e", u'"', u"\" e"},     // skipping inside quoted text passes an escaped mark
        {u"(a\\)b) c", u')', u") c"},         // outside quotes a backslash is an ordinary character
        {u"a, (b)) c", u')', u") c"},
        {u"no target", u';', u""},
    };
    for (const Case& c : cases) {
        VQSSourceStream stream(c.text);
        stream.SkipToChar(c.target);
        EXPECT_EQ(Rest(stream), c.rest)
            << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
    }
}

TEST(SourceStream, PlainSkipPassesEveryCharacter) {
    VQSSourceStream stream(u"f(\"a;b\"); x");
    // The second argument 1 turns off the handling of quotes and brackets, so the skip stops at
    // index 4, inside the quoted text.
    stream.SkipToChar(u';', 1);
    EXPECT_EQ(Rest(stream), u";b\"); x");
}

TEST(SourceStream, UnclosedGroupsRunToTheEndAndNeverPastIt) {
    // The last two texts end in a backslash. Inside quotes it would escape a following character,
    // but none is there, and stepping over it regardless would pass the terminator.
    const char16_t* texts[] = {u"f(a; b", u"\"abc; d", u"x := {1, [2; 3", u"'\\", u"(\\"};
    for (const char16_t* text : texts) {
        VQSSourceStream stream(text);
        stream.SkipToChar(u';');
        EXPECT_EQ(stream.GetPosition(), static_cast<std::uint32_t>(stream.GetLength()));
        EXPECT_EQ(stream.PeekChar(), u'\0');
    }
}

TEST(SourceStream, DeepNestingDoesNotExhaustTheMachineStack) {
    // A skip that called itself for each bracket would need 200000 nested calls here. Nothing
    // closes the groups, so the semicolon stays hidden and the skip runs to the end; the second
    // text closes its 100000 brackets and the semicolon is found.
    std::u16string text(200000, u'(');
    text += u"; x";
    VQSSourceStream stream(text.c_str());
    stream.SkipToChar(u';');
    EXPECT_TRUE(stream.IsAtEnd());

    std::u16string closed = std::u16string(100000, u'[') + std::u16string(100000, u']') + u"; y";
    VQSSourceStream balanced(closed.c_str());
    balanced.SkipToChar(u';');
    EXPECT_EQ(Rest(balanced), u"; y");
}

TEST(SourceStream, ResumedSkipKeepsTheGroupsOfTheEarlierText) {
    // The first piece ends inside a bracket group and a quoted text; the rest arrives later.
    VQSSourceStream stream(u"f(a, \"x");
    // Carries the closers still awaited from one call to the next, outermost first: after "f(a,
    // \"x" it holds ")" and then the quotation mark.
    VWideString open;
    stream.SkipToCharResuming(u';', &open);
    EXPECT_TRUE(stream.IsAtEnd());
    EXPECT_EQ(std::u16string(open.GetText()), u")\"");

    const std::uint32_t scanned = stream.GetPosition();
    VQSSourceStream joined(u"f(a, \"x;y\", b;c); comment");
    // The longer text begins with the piece already scanned, so the skip resumes at index 7 with
    // the groups kept in open. It passes ";y" as quoted and "b;c" as bracketed, then stops at the
    // semicolon after the closing bracket.
    joined.SetPosition(scanned);
    joined.SkipToCharResuming(u';', &open);
    EXPECT_EQ(Rest(joined), u"; comment");
    EXPECT_TRUE(open.IsEmpty());
}

TEST(SourceStream, ComparisonOperatorsAreSingleTokens) {
    struct Case {
        const char16_t* text;
        std::vector<std::u16string> tokens;
    };
    // Only an "=" directly behind "<" or ">" joins it: "a<-1" splits before the minus, and the
    // blank in ">= =" keeps two tokens apart. "<>" is two tokens.
    const Case cases[] = {
        {u"a<=b", {u"a", u"<=", u"b"}},
        {u"a<-1", {u"a", u"<", u"-", u"1"}},
        {u"a>=b>c", {u"a", u">=", u"b", u">", u"c"}},
        {u"x >= = y", {u"x", u">=", u"=", u"y"}},
        {u"p<>q", {u"p", u"<", u">", u"q"}},
    };
    for (const Case& c : cases) {
        VQSSourceStream stream(c.text);
        std::vector<std::u16string> tokens;
        for (;;) {
            std::int32_t kind = 0;
            const VWideString token = stream.GetToken(&kind);
            // An empty token marks the end of the text and is what ends this loop.
            if (token.IsEmpty()) break;
            if (token.CharAt(0) == u'<' || token.CharAt(0) == u'>') {
                EXPECT_EQ(kind, kTokenSymbol);
            }
            tokens.emplace_back(token.GetText());
        }
        EXPECT_EQ(tokens, c.tokens);
    }
}

TEST(SourceStream, SkipTokenPassesQuotedTextsAndGroupsWhole) {
    struct Case {
        const char16_t* text;
        const char16_t* rest;
    };
    // The skip ends right behind the token and leaves the following blank unread, so a rest such
    // as " d" begins with it. A group or quoted text that is not closed takes everything up to the
    // end.
    const Case cases[] = {
        {u"\"a b\\\" c\" d", u" d"},
        {u"'x' y", u" y"},
        {u"(a, (b)) c", u" c"},
        {u"[1, \"]\"] d", u" d"},
        {u"{1, 2} e", u" e"},
        {u"(open", u""},
        {u"<= x", u" x"},
        {u"word+1", u"+1"},
        {u"+= 2", u" 2"},
        {u"\"unclosed", u""},
    };
    for (const Case& c : cases) {
        VQSSourceStream stream(c.text);
        stream.SkipToken();
        EXPECT_EQ(Rest(stream), c.rest);
    }
}

TEST(SourceStream, DuplicateKeepsTextPositionAndOwnsItsBuffer) {
    auto original = std::make_unique<VQSSourceStream>(u"Variable a, b");
    original->SetPosition(9);
    std::unique_ptr<VQSSourceStream> copy(original->Duplicate());
    // The original goes before the copy is read, so a copy that shared its buffer would be reading
    // freed memory. The position 9 is just behind "Variable ", which leaves "a, b".
    original.reset();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetPosition(), 9u);
    EXPECT_EQ(Rest(*copy), u"a, b");
    EXPECT_STREQ(copy->GetClassName(), "VQSSourceStream");
    // The copy tokenizes like the original: comparison operators stay whole.
    copy->AssignText(u"a>=b");
    // The first token, "a", is thrown away. It also shows that assigning text moved the position
    // back from 9, which lies beyond the new four-character text.
    copy->GetToken(nullptr);
    EXPECT_EQ(std::u16string(copy->GetToken(nullptr).GetText()), u">=");
}

TEST(SourceStream, NarrowTextIsConvertedThroughTheCodePage) {
    const char text[] = "\x82\xa0; x";  // a Shift-JIS hiragana letter, then a comment
    // The length leaves out the terminator that sizeof counts. The first two bytes become one
    // character, which is why the semicolon is found at position 1 and not 2.
    VQSSourceStream stream(text, static_cast<std::int32_t>(sizeof(text) - 1));
    EXPECT_EQ(std::u16string(stream.GetText()), u"\u3042; x");
    stream.SkipToChar(u';');
    EXPECT_EQ(stream.GetPosition(), 1u);
}

}  // namespace
