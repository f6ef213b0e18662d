/*
 * Runs the members of the script String by name and with an argument list, and pins their results,
 * their errors and what they do to the string itself. Most tests go through Call, which sets up a
 * String, runs the member with CallMember and can hand back the text left afterwards. A null error
 * in the MemberCall means that the call went through, even where the result reports a problem in
 * the script's data. The tokenizer and the calculator are set for the whole String class, so a
 * test that installs one has to take it away again.
 */
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/description/xml_text_stream.h"
#include "number_test_support.h"
#include "script/runtime/values/qs_array.h"
#include "script/runtime/values/qs_reference.h"
#include "script/runtime/values/qs_string.h"
#include "text_test_support.h"

using namespace number_test;
using namespace text_test;

namespace {

constexpr const char* kArgumentCount = "関数の引数の数が一致しません。";

class StringMembersTest : public testing::Test {
protected:
    // Calls the member on a String holding the text; the text afterwards goes to *after.
    MemberCall Call(const std::u16string& text, const char16_t* name,
                    const std::vector<VQSObject*>& arguments, std::u16string* after = nullptr) {
        VQSString string;
        // Assigned through GetText, since the constructor takes a bare character pointer and some
        // cases hold a NUL inside the text. The string ends with this function, so a result must
        // not depend on it.
        string.GetText() = WideText(text);
        MemberCall call = CallMember(context_, string, name, arguments);
        // Read after the call, which lets a test tell a member that changes the string from one
        // that only returns a new one.
        if (after != nullptr) *after = Text(string);
        return call;
    }

    VQSContext context_;
};

TEST_F(StringMembersTest, LengthAndCharacters) {
    struct Case {
        const char16_t* name;
        std::vector<std::int64_t> arguments;
        std::int64_t expected;
    };
    // Outside the text Char gives 0 and no error: there are three units, so 3 and -1 are both
    // outside. The index is cut to 32 bits, so 1 << 32 becomes 0 and gives the first character.
    const Case cases[] = {
        {u"GetLength", {}, 3}, {u"Char", {}, u'a'}, {u"Char", {2}, u'\u3042'},
        {u"Char", {3}, 0},     {u"Char", {-1}, 0},  {u"Char", {std::int64_t{1} << 32}, u'a'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.arguments.size() << " arguments, expected " << c.expected);
        const MemberCall call = Call(u"ab\u3042", c.name, Integers(c.arguments));
        ASSERT_EQ(call.error, nullptr);
        ASSERT_NE(call.Integer(), nullptr);
        EXPECT_EQ(call.Integer()->GetValue(), c.expected);
    }
}

TEST_F(StringMembersTest, SetCharReplacesOneUnitInside) {
    struct Case {
        std::int64_t index;
        // A null pointer and a reference without a target both count as a missing argument. A Real
        // is refused, not converted.
        VQSObject* character;
        const char* error;
        std::u16string expected;
    };
    // An integer is cut to one 16-bit unit, so 0x10041 writes 0x0041, an A. A String gives its
    // first unit, and an empty one gives NUL, which leaves the text three units long. An index
    // outside the text changes nothing and is no error.
    const Case cases[] = {
        {1, new VQSInteger('X'), nullptr, u"aXc"},
        {1, new VQSInteger(0x10041), nullptr, u"aAc"},
        {1, new VQSString(u"YZ"), nullptr, u"aYc"},
        {1, new VQSString(u""), nullptr, std::u16string(u"a\0c", 3)},
        {5, new VQSInteger('X'), nullptr, u"abc"},
        {-1, new VQSInteger('X'), nullptr, u"abc"},
        {1, new VQSReal(88.0), "2 番目の引数が整数型でも文字列型でもありません。", u"abc"},
        {1, nullptr, "引数が指定されていません。", u"abc"},
        {1, new VQSReference, "引数が指定されていません。", u"abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        std::u16string after;
        const MemberCall call = Call(u"abc", u"SetChar", {new VQSInteger(c.index), c.character}, &after);
        EXPECT_STREQ(call.error, c.error);
        EXPECT_EQ(after, c.expected);
        if (c.error == nullptr) {
            ASSERT_NE(call.Integer(), nullptr);
            // The result is 0 as well when the index was outside, so a script cannot see from it
            // whether anything was written.
            EXPECT_EQ(call.Integer()->GetValue(), 0);
        }
    }
    EXPECT_STREQ(Call(u"abc", u"SetChar", Integers({1})).error, kArgumentCount);
}

TEST_F(StringMembersTest, SetCharNeverWritesBorrowedText) {
    static const char16_t kShared[] = u"abc";
    VQSString string;
    // The string now uses the array without a copy of its own. SetChar has to make one before it
    // writes, or it would change a constant that others may share.
    string.GetText().AttachText(kShared);
    const MemberCall call =
        CallMember(context_, string, u"SetChar", {new VQSInteger(0), new VQSInteger('z')});
    ASSERT_EQ(call.error, nullptr);
    EXPECT_EQ(Text(string), u"zbc");
    EXPECT_EQ(std::u16string(kShared), u"abc");
}

TEST_F(StringMembersTest, Substrings) {
    struct Case {
        const char16_t* name;
        std::vector<std::int64_t> arguments;
        std::u16string expected;
    };
    // Counts are limited to what is there: Left with 9 gives the five units and with -1 none.
    // Middle moves a negative start to 0 and keeps the full count, so -4 and 2 give ab. A negative
    // count in Middle means the rest of the text, and a start past the end gives an empty text.
    const Case cases[] = {
        {u"Left", {2}, u"ab"},       {u"Left", {0}, u""},        {u"Left", {9}, u"abcde"},
        {u"Left", {-1}, u""},        {u"Right", {2}, u"de"},     {u"Right", {9}, u"abcde"},
        {u"Middle", {1}, u"bcde"},   {u"Middle", {1, 2}, u"bc"}, {u"Middle", {-4, 2}, u"ab"},
        {u"Middle", {3, -1}, u"de"}, {u"Middle", {7}, u""},
    };
    for (const Case& c : cases) {
        // Reads the first argument, so a case needs at least one.
        SCOPED_TRACE(testing::Message() << c.arguments.size() << " arguments, first " << c.arguments[0]);
        std::u16string after;
        const MemberCall call = Call(u"abcde", c.name, Integers(c.arguments), &after);
        EXPECT_EQ(ResultText(call), c.expected);
        EXPECT_EQ(after, u"abcde");
    }
    EXPECT_STREQ(Call(u"abc", u"Left", {}).error, kArgumentCount);
    EXPECT_STREQ(Call(u"abc", u"Middle", Integers({1, 2, 3})).error, kArgumentCount);
}

TEST_F(StringMembersTest, CaseAndBlanksInPlace) {
    struct Case {
        const char16_t* name;
        std::u16string text;
        std::u16string expected;
    };
    // Only the letters A to Z and a to z change; their neighbours in the code table, such as ` and
    // {, stay, and so do letters with an umlaut. Trimming takes tabs and control characters such
    // as \x01 along with spaces, but not the wide space U+3000, and leaves blanks at the other
    // end.
    const Case cases[] = {
        {u"MakeUpper", u"a`z{Az\u00E4", u"A`Z{AZ\u00E4"},
        {u"MakeLower", u"@AZ[az\u00C4", u"@az[az\u00C4"},
        {u"TrimLeft", u"   ", u""},
        {u"TrimLeft", u" \t\x01x y ", u"x y "},
        {u"TrimRight", u"a \t", u"a"},
        {u"TrimRight", u" a\u3000", u" a\u3000"},
        {u"TrimRight", u"\t\t", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case text length " << c.text.size());
        std::u16string after;
        const MemberCall call = Call(c.text, c.name, {}, &after);
        ASSERT_EQ(call.error, nullptr);
        ASSERT_NE(call.Integer(), nullptr);
        // These members change the string itself and return a plain 0, so the effect has to be
        // read from after.
        EXPECT_EQ(call.Integer()->GetValue(), 0);
        EXPECT_EQ(after, c.expected);
    }
}

TEST_F(StringMembersTest, FilePathParts) {
    struct Case {
        const char16_t* text;
        const char16_t* name;
        const char16_t* expected;
    };
    const Case cases[] = {
        {u"C:\\dir\\sub/file.tar.gz", u"ParseFileDrive", u"C:"},
        {u"C:\\dir\\sub/file.tar.gz", u"ParseFileDirectory", u"C:\\dir\\sub/"},
        {u"C:\\dir\\sub/file.tar.gz", u"ParseFileName", u"file.tar.gz"},
        {u"C:\\dir\\sub/file.tar.gz", u"ParseFileTitle", u"file.tar"},
        {u"C:\\dir\\sub/file.tar.gz", u"ParseFileExtension", u"gz"},
        {u"dir\\file", u"ParseFileDrive", u""},
        {u"home/.profile", u"ParseFileTitle", u""},
        {u"home/.profile", u"ParseFileExtension", u"profile"},
        {u"a.b.c", u"ParseFileTitle", u"a.b"},
        {u"dir.d\\name", u"ParseFileExtension", u""},
        {u"dir.d\\name", u"ParseFileTitle", u"name"},
        {u"plain", u"ParseFileDirectory", u""},
        {u"plain", u"ParseFileName", u"plain"},
        {u"dir/", u"ParseFileName", u""},
        {u"", u"ParseFileName", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "expected length " << std::u16string(c.expected).size());
        const MemberCall call = Call(c.text, c.name, {});
        EXPECT_EQ(ResultText(call), c.expected);
    }
}

TEST_F(StringMembersTest, OffsetFilePath) {
    struct Case {
        const char16_t* base;
        const char16_t* path;
        const char16_t* expected;
    };
    const Case cases[] = {
        {u"C:\\base", u"x.txt", u"C:\\base\\x.txt"},
        {u"C:\\base\\", u"x", u"C:\\base\\x"},
        {u"C:\\base/", u"x", u"C:\\base/x"},
        {u"C:\\base", u"\\root", u"C:\\root"},
        {u"C:\\base", u"D:\\y", u"D:\\y"},
        {u"C:\\base", u"", u"C:\\base"},
        {u"", u"x", u"x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "expected length " << std::u16string(c.expected).size());
        const MemberCall call = Call(c.base, u"OffsetFilePath", {new VQSString(c.path)});
        EXPECT_EQ(ResultText(call), c.expected);
    }
    // An Array is not turned into text; the member fails instead.
    EXPECT_STREQ(Call(u"C:", u"OffsetFilePath", {new VQSArray}).error,
                 "文字列型引数に不正な型のオブジェクトが渡されました。");
}

TEST_F(StringMembersTest, Find) {
    struct Case {
        std::u16string text;
        VQSString* search;
        std::vector<std::int64_t> start;
        std::int64_t expected;
    };
    // The answer counts from the beginning of the text whatever the start: from 2, the b in abcb
    // is found at 3. A start outside the text gives -1. An empty search text is found at 0, but in
    // an empty text even that gives -1.
    const Case cases[] = {
        {u"abcb", new VQSString(u"b"), {}, 1},    {u"abcb", new VQSString(u"b"), {2}, 3},
        {u"abcb", new VQSString(u"b"), {10}, -1}, {u"abcb", new VQSString(u"b"), {-1}, -1},
        {u"abcb", new VQSString(u"cb"), {}, 2},   {u"abcb", new VQSString(u"zz"), {}, -1},
        {u"", new VQSString(u""), {}, -1},        {std::u16string(u"a\0b\0c", 5), new VQSString(u""), {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        std::vector<VQSObject*> arguments{c.search};
        for (const std::int64_t start : c.start) arguments.push_back(new VQSInteger(start));
        const MemberCall call = Call(c.text, u"Find", arguments);
        ASSERT_EQ(call.error, nullptr);
        ASSERT_NE(call.Integer(), nullptr);
        EXPECT_EQ(call.Integer()->GetValue(), c.expected);
    }
    VQSString search;
    search.GetText() = WideText(std::u16string(u"\0c", 2));
    // The search text counts with its full length: NUL and c are found together at 3. Stopping at
    // the NUL would make the search text empty and give 0.
    const MemberCall call = Call(std::u16string(u"a\0b\0c", 5), u"Find", {search.Duplicate()});
    ASSERT_NE(call.Integer(), nullptr);
    EXPECT_EQ(call.Integer()->GetValue(), 3);
}

// Token streams that the tests install in place of the compiler's source stream.
template <typename Stream>
std::unique_ptr<VStreamWideString> MakeStream(const VWideString& text) {
    // The signature is that of a TokenStreamMaker, so an instance of the template can be installed
    // directly. The stream type chosen decides how the text is cut.
    return std::unique_ptr<VStreamWideString>(new Stream(text));
}

// Installs a token stream maker for one test and takes it away afterwards.
class TokenStreamInstalled {
public:
    explicit TokenStreamInstalled(VQSString::TokenStreamMaker maker) {
        VQSString::SetTokenStreamMaker(maker);
    }
    // Sets null and does not bring back an earlier maker, so two of these objects must not
    // overlap. As a destructor it also runs when an ASSERT leaves the test early.
    ~TokenStreamInstalled() { VQSString::SetTokenStreamMaker(nullptr); }
};

// The ways a search text can be empty, and the two ways it can be absent.
class EmptySearchTextTest : public StringMembersTest {
protected:
    struct Form {
        const char* name;
        // A function and not an object, because a form is used in several calls and needs a new
        // argument for each.
        std::function<VQSObject*()> make;
        // True where no String is reached at all: a null pointer or a reference without a target.
        bool absent;
    };

    std::vector<Form> Forms() {
        // The results of Left, Right and Middle are released from the MemberCall, which would
        // otherwise delete them with the temporary. Several of the lambdas use the fixture, so the
        // list must not outlive the test object.
        return {
            {"literal", [] { return new VQSString(u""); }, false},
            {"never had text", [] { return new VQSString(); }, false},
            {"Left(0)", [this] { return Call(u"xyz", u"Left", {new VQSInteger(0)}).result.release(); },
             false},
            {"Middle past the end",
             [this] { return Call(u"xyz", u"Middle", {new VQSInteger(3)}).result.release(); }, false},
            {"Right(0)", [this] { return Call(u"xyz", u"Right", {new VQSInteger(0)}).result.release(); },
             false},
            {"emptied by assignment", [this] { return emptied_.Duplicate(); }, false},
            {"reference to an empty String", [this] { return Refer(empty_, context_); }, false},
            {"absent", [] { return static_cast<VQSObject*>(nullptr); }, true},
            {"reference to nothing", [] { return new VQSReference; }, true},
        };
    }

    // emptied_ starts with a text and loses it here, so it can differ inside from a String that
    // never had one. StringMembersTest has no SetUp of its own that would have to be called.
    void SetUp() override { emptied_.GetText().AssignText(u""); }

    VQSString emptied_{u"gone"};
    VQSString empty_{u""};
};

// However an empty search text was made, it is found at the start; only a search text that is not
// there at all is the null text, found at 0.
TEST_F(EmptySearchTextTest, FindGivesTheStart) {
    struct Start {
        std::vector<std::int64_t> argument;
        std::int64_t empty;   // the answer for an empty text
        std::int64_t absent;  // the answer for the null text
    };
    // abcd has four units, so the starts 0 to 3 are inside and 4 is not. An empty text is found
    // where the search starts, 3 for start 3, while the null text gives 0 from the same start.
    const Start starts[] = {
        {{}, 0, 0}, {{1}, 1, 0}, {{3}, 3, 0}, {{4}, -1, -1}, {{-1}, -1, -1},
    };
    for (const Form& form : Forms()) {
        for (const Start& start : starts) {
            SCOPED_TRACE(testing::Message()
                         << form.name << " from " << (start.argument.empty() ? -99 : start.argument[0]));
            std::vector<VQSObject*> arguments{form.make()};
            for (const std::int64_t at : start.argument) arguments.push_back(new VQSInteger(at));
            const MemberCall call = Call(u"abcd", u"Find", arguments);
            ASSERT_EQ(call.error, nullptr);
            ASSERT_NE(call.Integer(), nullptr);
            EXPECT_EQ(call.Integer()->GetValue(), form.absent ? start.absent : start.empty);
        }
    }
}

// The other members that search for a text treat every form alike: an empty old text replaces
// nothing, plain or as a pattern, and an empty separator cuts tokens.
TEST_F(EmptySearchTextTest, ReplaceAndSeparateTakeEveryFormAlike) {
    // Needed because an empty separator cuts the text into tokens, which fails while no maker is
    // installed.
    const TokenStreamInstalled installed(&MakeStream<VStreamWideString>);
    for (const Form& form : Forms()) {
        SCOPED_TRACE(form.name);
        // 0 searches for the old text as it stands, 1 takes it as a pattern.
        for (const std::int64_t usePattern : {0, 1}) {
            EXPECT_EQ(ResultText(Call(u"a b", u"Replace",
                                      {form.make(), new VQSString(u"-"), new VQSInteger(usePattern)})),
                      u"a b");
        }
        VQSArray array;
        // The array goes in through a reference, so the test still has it afterwards and can read
        // the pieces.
        ASSERT_EQ(Call(u"a b", u"Separate", {Refer(array, context_), form.make()}).error, nullptr);
        EXPECT_EQ(ElementTexts(array), (std::vector<std::u16string>{u"a", u"b"}));
    }
}

TEST_F(StringMembersTest, PlainReplace) {
    struct Case {
        const char16_t* text;
        VQSObject* oldText;
        VQSObject* newText;
        const char16_t* expected;
    };
    // The search runs from the left and goes on behind each match, so aaa with aa replaced by b
    // gives ba. The new text may be longer or shorter than the old one, or empty.
    const Case cases[] = {
        {u"aXbXc", new VQSString(u"X"), new VQSString(u"--"), u"a--b--c"},
        {u"aXbXc", new VQSString(u"X"), new VQSString(u""), u"abc"},
        {u"aXbXc", new VQSString(u""), new VQSString(u"-"), u"aXbXc"},
        {u"aXbXc", new VQSString(), new VQSString(u"-"), u"aXbXc"},
        {u"aaa", new VQSString(u"aa"), new VQSString(u"b"), u"ba"},
        {u"abc", new VQSString(u"abc"), new VQSString(u"xyz"), u"xyz"},
        {u"abc", new VQSString(u"zz"), new VQSString(u"-"), u"abc"},
        {u"", new VQSString(u"a"), new VQSString(u"b"), u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "expected length " << std::u16string(c.expected).size());
        std::u16string after;
        const MemberCall call = Call(c.text, u"Replace", {c.oldText, c.newText}, &after);
        EXPECT_EQ(ResultText(call), c.expected);
        // Replace returns a new String and leaves the one it is called on as it was.
        EXPECT_EQ(after, c.text);
    }
}

TEST_F(StringMembersTest, PatternReplace) {
    struct Case {
        const char16_t* text;
        const char16_t* pattern;
        const char16_t* replacement;
        const char16_t* expected;
    };
    // In the replacement, %0% and %1% stand for the captures, counted from 0. For x=1 they are x
    // and 1, so %1%:%0% gives 1:x, and the same happens again for y=2.
    const Case cases[] = {
        {u"a b a", u"a", u"c", u"c b c"},
        {u"x=1 y=2", u"(%t)=(%t)", u"%1%:%0%", u"1:x 2:y"},
        {u"no match here", u"zz", u"c", u"no match here"},
        // A pattern that does not compile is replaced as plain text.
        {u"xa)y", u"a)", u"-", u"x-y"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "expected length " << std::u16string(c.expected).size());
        std::u16string after;
        // The third argument of 1 turns on the pattern search; without it the old text is taken
        // literally.
        const MemberCall call =
            Call(c.text, u"Replace",
                 {new VQSString(c.pattern), new VQSString(c.replacement), new VQSInteger(1)}, &after);
        EXPECT_EQ(ResultText(call), c.expected);
        EXPECT_EQ(after, c.text);
    }
}

TEST_F(StringMembersTest, SeparateIntoTokens) {
    const TokenStreamInstalled installed(&MakeStream<VStreamWideString>);
    struct Case {
        std::u16string text;
        std::vector<std::u16string> pieces;
    };
    // Blanks end a token and are dropped. An operator such as += stays in one piece, while
    // quotation marks are tokens of their own and do not hold the text between them together. An
    // empty text gives no pieces.
    const Case cases[] = {
        {u"foo(1, bar)", {u"foo", u"(", u"1", u",", u"bar", u")"}},
        {u"  a \t b  ", {u"a", u"b"}},
        {u"", {}},
        {u"x+=2", {u"x", u"+=", u"2"}},
        {u"\"q r\"", {u"\"", u"q", u"r", u"\""}},
        // The whole text is read: a NUL is a blank like any other control character.
        {std::u16string(u"a\0b", 3), {u"a", u"b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "pieces " << c.pieces.size());
        // An empty separator and none at all have to lead to the same tokens.
        for (VQSObject* separator :
             {static_cast<VQSObject*>(new VQSString(u"")), static_cast<VQSObject*>(nullptr)}) {
            VQSArray array;
            array.GetElements().Add(new VQSInteger(7));  // elements already there stay first
            std::vector<VQSObject*> arguments{Refer(array, context_)};
            if (separator != nullptr) arguments.push_back(separator);
            const MemberCall call = Call(c.text, u"Separate", arguments);
            ASSERT_EQ(call.error, nullptr);
            // ElementTexts shows the Integer that was already in the array in this form, which
            // proves that the pieces were added behind it.
            std::vector<std::u16string> expected{u"<Integer>"};
            expected.insert(expected.end(), c.pieces.begin(), c.pieces.end());
            EXPECT_EQ(ElementTexts(array), expected);
        }
    }
}

// The installed stream's tokenizer decides where tokens end, not the text stream's.
TEST_F(StringMembersTest, SeparateUsesTheInstalledTokenizer) {
    const std::u16string text = u"xml:lang=a-b.c";
    {
        // The inner block ends this installation before the next one begins. The XML stream keeps
        // the colon, hyphen and dot inside a name, which gives three tokens; the plain text stream
        // below cuts at each of them and gives nine.
        const TokenStreamInstalled installed(&MakeStream<VXMLTextStream>);
        VQSArray array;
        ASSERT_EQ(Call(text, u"Separate", {Refer(array, context_)}).error, nullptr);
        EXPECT_EQ(ElementTexts(array), (std::vector<std::u16string>{u"xml:lang", u"=", u"a-b.c"}));
    }
    {
        const TokenStreamInstalled installed(&MakeStream<VStreamWideString>);
        VQSArray array;
        ASSERT_EQ(Call(text, u"Separate", {Refer(array, context_)}).error, nullptr);
        EXPECT_EQ(ElementTexts(array),
                  (std::vector<std::u16string>{u"xml", u":", u"lang", u"=", u"a", u"-", u"b", u".", u"c"}));
    }
}

// Without an installed tokenizer Separate says so and adds nothing; a separator needs none.
TEST_F(StringMembersTest, SeparateWithoutTokenizer) {
    // Cleared here so that the outcome does not depend on what ran before.
    VQSString::SetTokenStreamMaker(nullptr);
    VQSArray array;
    array.GetElements().Add(new VQSString(u"kept"));
    EXPECT_STREQ(Call(u"a b", u"Separate", {Refer(array, context_)}).error, "字句解析機能が利用できません。");
    EXPECT_EQ(ElementTexts(array), std::vector<std::u16string>{u"kept"});
    // The same call with a separator succeeds, and its pieces go behind the element that the
    // failed call left alone.
    EXPECT_EQ(Call(u"a,b", u"Separate", {Refer(array, context_), new VQSString(u",")}).error, nullptr);
    EXPECT_EQ(ElementTexts(array), (std::vector<std::u16string>{u"kept", u"a", u"b"}));
}

TEST_F(StringMembersTest, IsMatchUsage) {
    struct Case {
        const char16_t* text;
        const char16_t* pattern;
        std::u16string message;  // the result
        std::vector<std::u16string> captures;
        std::int64_t position;
    };
    const std::vector<std::u16string> untouched{u"old"};
    // An empty result means a match. The position is the number of units matched: 3 for 5.1, and 2
    // for 12x, whose rest need not match. A capture in an optional part that is absent, as for 6,
    // is still listed, as an empty text. On a mismatch the result holds the message, and both
    // targets keep their old values.
    const Case cases[] = {
        {u"5.1", u"(%s)[.(%s)]\\", u"", {u"5", u"1"}, 3},
        {u"6", u"(%s)[.(%s)]\\", u"", {u"6", u""}, 1},
        {u"12x", u"%n", u"", {}, 2},
        {u"x", u"%n", u"10\u9032\u6570\u5B57\u5217\u3067\u306F\u3042\u308A\u307E\u305B\u3093\u3002",
         untouched, -5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "position " << c.position);
        VQSArray captures;
        // Old content that a match has to replace, even with no captures at all, and a mismatch
        // has to leave.
        captures.GetElements().Add(new VQSString(u"old"));
        VQSInteger position(-5);
        const MemberCall call =
            Call(c.text, u"IsMatchUsage",
                 {new VQSString(c.pattern), Refer(captures, context_), Refer(position, context_)});
        EXPECT_EQ(ResultText(call), c.message);
        EXPECT_EQ(ElementTexts(captures), c.captures);
        EXPECT_EQ(position.GetValue(), c.position);
    }
}

TEST_F(StringMembersTest, IsMatchUsageReportsPatternErrorsAndIgnoresOtherTargets) {
    // A pattern that cannot be read is no failure of the call: the error stays null and the
    // message is the result. Only its beginning is compared, so the details after it may change.
    const MemberCall bad = Call(u"abc", u"IsMatchUsage", {new VQSString(u"%q")});
    ASSERT_EQ(bad.error, nullptr);
    ASSERT_NE(bad.String(), nullptr);
    const std::u16string prefix(u"\u66F8\u5F0F\u69CB\u6587\u306E\u30A8\u30E9\u30FC\uFF1A");
    EXPECT_EQ(Text(*bad.String()).substr(0, prefix.size()), prefix);

    // Captures and position go only into an Array and an Integer.
    VQSString notArray(u"keep");
    VQSString notInteger(u"keep");
    const MemberCall good =
        Call(u"ab", u"IsMatchUsage",
             {new VQSString(u"(%t)"), Refer(notArray, context_), Refer(notInteger, context_)});
    ASSERT_EQ(good.error, nullptr);
    EXPECT_EQ(Text(*good.String()), u"");
    EXPECT_EQ(Text(notArray), u"keep");
    EXPECT_EQ(Text(notInteger), u"keep");
    // The pattern is required; the call with %q above shows that the two targets may be left out.
    EXPECT_STREQ(Call(u"ab", u"IsMatchUsage", {}).error, kArgumentCount);
}

TEST_F(StringMembersTest, SeparateAtSeparator) {
    struct Case {
        const char16_t* text;
        const char16_t* separator;
        std::vector<std::u16string> pieces;
    };
    // With n separators there are n + 1 pieces, empty ones included: a,b,,c has three commas and
    // gives four. An empty text therefore gives one empty piece, where cutting into tokens gives
    // none. Only the whole separator counts, so a::b:c is cut once.
    const Case cases[] = {
        {u"a,b,,c", u",", {u"a", u"b", u"", u"c"}},
        {u"a,b,", u",", {u"a", u"b", u""}},
        {u",a", u",", {u"", u"a"}},
        {u"", u",", {u""}},
        {u"abc", u"bc", {u"a", u""}},
        {u"a::b:c", u"::", {u"a", u"b:c"}},
        {u"none", u";", {u"none"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "pieces " << c.pieces.size());
        VQSArray array;
        array.GetElements().Add(new VQSInteger(7));  // elements already there stay first
        const MemberCall call =
            Call(c.text, u"Separate", {Refer(array, context_), new VQSString(c.separator)});
        ASSERT_EQ(call.error, nullptr);
        ASSERT_NE(call.Integer(), nullptr);
        std::vector<std::u16string> expected{u"<Integer>"};
        expected.insert(expected.end(), c.pieces.begin(), c.pieces.end());
        EXPECT_EQ(ElementTexts(array), expected);
    }
}

TEST_F(StringMembersTest, SeparateNeedsAnArray) {
    // A target of another type is an error here, whereas IsMatchUsage passes over it silently.
    EXPECT_STREQ(Call(u"a,b", u"Separate", {new VQSString(u"x"), new VQSString(u",")}).error,
                 "引数に Array オブジェクトが指定されていません");
    EXPECT_STREQ(Call(u"a,b", u"Separate", {}).error, kArgumentCount);
}

TEST_F(StringMembersTest, CalculateWithoutEvaluator) {
    // The calculator is shared by the whole class, so it is cleared before the test relies on
    // there being none.
    VQSString::SetCalculator(nullptr);
    EXPECT_STREQ(Call(u"1+2", u"Calculate", {}).error, "定数式の評価機能が利用できません。");
}

// Answers 42 for the text "6*7" and refuses everything else.
TZKError FakeCalculator(VQSValueServices*, const char16_t* text, VQSObject** value) {
    // Leaves *value alone when it refuses. The test below expects this same message, spelled there
    // with escapes, in the script's message argument.
    if (std::u16string(text) != u"6*7") return "式が不正です。";
    *value = new VQSInteger(42);
    return nullptr;
}

TEST_F(StringMembersTest, CalculateWithEvaluator) {
    VQSString::SetCalculator(FakeCalculator);
    // Starts with a text, so that the empty message after the first call shows that success clears
    // it.
    VQSString message(u"old message");

    const MemberCall good = Call(u"6*7", u"Calculate", {Refer(message, context_)});
    ASSERT_EQ(good.error, nullptr);
    ASSERT_NE(good.Integer(), nullptr);
    EXPECT_EQ(good.Integer()->GetValue(), 42);
    EXPECT_EQ(Text(message), u"");

    // An expression that is refused does not make the call fail. The error stays null, the result
    // is a reference without a target, and the calculator's message goes into the String passed as
    // argument.
    const MemberCall bad = Call(u"6*", u"Calculate", {Refer(message, context_)});
    ASSERT_EQ(bad.error, nullptr);
    ASSERT_NE(bad.result, nullptr);
    ASSERT_EQ(bad.result->GetTypeTag(), kQSTypeReference);
    EXPECT_EQ(static_cast<VQSReference*>(bad.result.get())->GetTarget(), nullptr);
    EXPECT_EQ(Text(message), u"\u5F0F\u304C\u4E0D\u6B63\u3067\u3059\u3002");

    // The message argument may be left out. The refusal then has nowhere to go and is still no
    // error of the call.
    const MemberCall quiet = Call(u"6*", u"Calculate", {});
    EXPECT_EQ(quiet.error, nullptr);
    VQSString::SetCalculator(nullptr);
}

// Records the name and the argument array it was called with.
class RecordingContext : public VQSContext {
public:
    TZKError CallGlobalFunction(const char16_t* name) override {
        // Notes the arguments at the moment of the call, so their order is seen as the function
        // would see it, whatever happens to the array later. The pointers are only noted, not
        // owned.
        name_ = name;
        for (std::int32_t i = 0; i < GetArguments()->GetCount(); ++i)
            seen_.push_back(GetArguments()->GetAt(i));
        return nullptr;
    }
    std::u16string name_;
    std::vector<VQSObject*> seen_;
};

TEST_F(StringMembersTest, CallMovesTheStringBehindTheArguments) {
    RecordingContext context;
    VQSString function(u"Handler");
    std::int32_t number = -1;
    ASSERT_EQ(function.GetMemberFunctionIndex(&context, &number, u"Call"), nullptr);
    // The array of the context has to be used, because CallGlobalFunction reads its arguments from
    // there.
    VQSElementArray& arguments = *context.GetArguments();
    VQSObject* self = Refer(function, context);
    VQSObject* first = new VQSInteger(1);
    VQSObject* second = new VQSString(u"two");
    // A member call carries the object itself as the first argument, followed by those of the
    // script.
    arguments.Add(self);
    arguments.Add(first);
    arguments.Add(second);
    ASSERT_EQ(function.CallMemberFunction(&context, number, &arguments), nullptr);
    EXPECT_EQ(context.name_, u"Handler");
    // The array went in as self, first, second. The function called by name expects its own
    // arguments from position 0, so self has to move to the end.
    EXPECT_EQ(context.seen_, (std::vector<VQSObject*>{first, second, self}));
    // Deletes the argument objects and empties the array for the next call. The pointers in seen_
    // must not be followed after this.
    arguments.DeleteAll();

    VQSString empty;
    EXPECT_STREQ(empty.CallMemberFunction(&context, number, &arguments), "不正な関数の呼び出しです。");
}

TEST_F(StringMembersTest, UnknownMembers) {
    VQSString string(u"x");
    // Starts at 0, so the -1 below shows that a failed look-up overwrites the number and leaves
    // nothing that could be called by mistake.
    std::int32_t number = 0;
    // Member names are matched with their case: GetLength exists, getLength does not.
    EXPECT_STREQ(string.GetMemberFunctionIndex(&context_, &number, u"getLength"),
                 "定義されていないメンバ関数を呼び出しています。");
    EXPECT_EQ(number, -1);
    VQSElementArray arguments;
    // The two numbers lie on either side of the valid range. If String gains members until 22 is
    // one of their numbers, this value has to move up.
    EXPECT_STREQ(string.CallMemberFunction(&context_, 22, &arguments),
                 "不正なメンバ関数を呼び出そうとしました。");
    EXPECT_STREQ(string.CallMemberFunction(&context_, -1, &arguments),
                 "不正なメンバ関数を呼び出そうとしました。");
}

}  // namespace
