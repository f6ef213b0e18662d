/*
 * Feeds document text to the parser and compares the tree, the collected errors and warnings and
 * the result code. The syntax tests are tables of ParseCase rows run by ExpectRead; the others
 * call ReadDescription or ParseDescription themselves where the queue, the stream position or an
 * existing tree matters. Mode, encoding argument and XML declaration together decide how bytes are
 * decoded and which escapes an attribute value knows. A syntax error still leaves a partial tree,
 * so the rows state that tree beside the messages.
 */
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "description_dump.h"
#include "foundation/description/description.h"
#include "foundation/stream/stream_buffer.h"
#include "foundation/description/xml_text_stream.h"

namespace {

using Messages = std::vector<std::string>;

// A row may leave out the last two members. They then become empty lists, so such a row also
// asserts that nothing was reported.
struct ParseCase {
    const char* name;
    std::string text;
    std::int32_t mode;
    std::u16string tree;
    Messages errors;
    Messages warnings;
};

// Runs a row with encoding 0. The expected result follows from the error list: one error demands
// the general error code, while warnings alone still demand null.
void ExpectRead(const ParseCase& c) {
    const ReadOutcome outcome = ReadBytes(c.text, c.mode, 0);
    EXPECT_EQ(outcome.tree, c.tree) << c.name;
    EXPECT_EQ(outcome.errors, c.errors) << c.name;
    EXPECT_EQ(outcome.warnings, c.warnings) << c.name;
    EXPECT_EQ(outcome.result, c.errors.empty() ? nullptr : MakeErrorCode(kErrorCodeGeneral)) << c.name;
}

const char kDeclaration[] = "<?xml version=\"1.0\"?>";

// Builds a chain of elements, each the only child of the one before, with the closing tags
// complete, so that depth is the only thing that can be refused.
std::string Nested(int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += "<e>";
    for (int i = 0; i < depth; ++i) text += "</e>";
    return text;
}

// Counts the levels below the node along the first children, which is the full depth only for a
// chain such as Nested builds. It loops instead of calling itself, so a deep tree costs no stack.
int Depth(const VDescription& node) {
    int depth = 0;
    for (const VDescription* n = &node; n->GetChildCount() > 0; n = n->GetChildAt(0)) ++depth;
    return depth;
}

}  // namespace

TEST(VDescriptionReader, TextAndElementsKeepDocumentOrder) {
    const ParseCase cases[] = {
        {"text around an element", "<a>x<b/>y</a>", 0, u"a{'x',b,'y'}"},
        {"line breaks and indentation dropped, trailing blanks kept", "<a>  line1\n    line2 </a>", 0,
         u"a{'line1line2 '}"},
        {"tabs after text stay", "<a>\n\tx  y\t\r\n</a>", 0, u"a{'x  y\t'}"},
        {"closing tag is optional at the end", "<a>text", 0, u"a{'text'}"},
        {"closing tag ignores case", "<A>x</a >", 0, u"A{'x'}"},
        {"text on the document level", "x<a/>y", 0, u"'x',a,'y'"},
        {"<> makes nothing", "x<>y", 0, u"'x','y'"},
        {"names keep hyphens, full stops and colons", "<ns:a data-v.1=\"1\"/>", 0, u"ns:a[data-v.1=1]"},
        {"declarations and processing instructions are dropped",
         "<?xml version=\"1.0\"?>\n<!DOCTYPE a>\n<?pi x?><a/>", 0, u"a"},
        {"comment up to a > after two hyphens", "<a><!-- c -- d --></a>", 0, u"a{!-- c -- d -->}"},
        {"comment: a > after one hyphen does not end it", "<!--->x-->y", 0, u"!--->x-->,'y'"},
        {"unterminated comment runs to the end", "<!-- open", 0, u"!-- open"},
    };
    for (const ParseCase& c : cases) ExpectRead(c);
}

TEST(VDescriptionReader, EntitiesInTextAndTheirWarnings) {
    // In text a reference is decimal unless it ends in H: 65 and 41H both give the letter A. An
    // unknown entity stays as written and adds a warning, not an error. In the last row the two
    // blanks of indentation go, while the blank made by the reference and the one after it stay.
    const ParseCase cases[] = {
        {"references and entities",
         "<a>&#65;&#41H;&lt;&nbsp;&foo;</a>",
         0,
         u"a{'AA< &foo;'}",
         {},
         {"& 記号は &amp; と記述しなければなりません。\n"}},
        {"entity names are exact",
         "<a>&LT;&amp;&quot;&gt;</a>",
         0,
         u"a{'&LT;&\">'}",
         {},
         {"& 記号は &amp; と記述しなければなりません。\n"}},
        {"hexadecimal needs the H suffix",
         "<a>&#x41;</a>",
         0,
         u"a{'&#x41;'}",
         {},
         {"&#xxx; 構文で文字コードの指定が不正です。\n"}},
        {"reference without semicolon",
         "<a>&#65 b</a>",
         0,
         u"a{'Ab'}",
         {},
         {"&#xxx; 構文がセミコロンで閉じられていません。\n"}},
        {"entity without semicolon",
         "<a>&lt b</a>",
         0,
         u"a{'<b'}",
         {},
         {"特殊文字の終端はセミコロンで終わらなければなりません。\n"}},
        {"& at the end", "<a>x&", 0, u"a{'x&'}", {}, {"& 記号は &amp; と記述しなければなりません。\n"}},
        {"a reference keeps the line's blanks", "<a>\n  &#32; x</a>", 0, u"a{'  x'}"},
    };
    for (const ParseCase& c : cases) ExpectRead(c);
}

TEST(VDescriptionReader, AttributesOfAStartTag) {
    // Inside a value the H suffix has no meaning: 41H is read as decimal 41, a closing
    // parenthesis, where the same reference in text gives the letter A.
    const ParseCase cases[] = {
        {"quoted, bare and empty", "<a 1=\"x\" b c=\"d\"/>", 0, u"a[1=x b= c=d]"},
        {"unquoted value runs to the next blank", "<a v=12 w=\"3\">t</a>", 0, u"a[v=12 w=3]{'t'}"},
        {"a later value replaces an earlier one", "<a v=\"1\" v=\"2\"/>", 0, u"a[v=2]"},
        {"blanks around = and line breaks inside the tag", "<a\r\n  v = \"1\"\n/>", 0, u"a[v=1]"},
        {"entities in values are decimal only", "<a v=\"&#41H;&lt;&#10;\"/>", 0, u"a[v=)<\n]"},
        {"start tag ended by the end of the text", "<a v=\"1\"", 0, u"a[v=1]"},
    };
    for (const ParseCase& c : cases) ExpectRead(c);
}

TEST(VDescriptionReader, SyntaxErrorsAreReportedAndTheParseGoesOn) {
    // After an unmatched closing tag the parser goes on right behind the name, so the closing
    // bracket turns up as text. Inside an element the error also stops the siblings that follow,
    // which is why c is absent; on the document level the remaining text is still read.
    const ParseCase cases[] = {
        {"closing tag of another element",
         "<a></b></a>",
         0,
         u"a{'>'}",
         {"</b> に対応するタグがありません。"}},
        {"an error inside an element ends the parse",
         "<a></b></a><c/>",
         0,
         u"a{'>'}",
         {"</b> に対応するタグがありません。"}},
        {"closing tag without >", "<a>x</a y<b/>", 0, u"a{'x'}", {"</a> の閉じ括弧がありません。"}},
        {"invalid attribute name",
         "<a =x>",
         0,
         u"a{'>'}",
         {"<a> タグに不正なタグ属性 '=' が指定されています。"}},
        {"/ not followed by >", "<a / x>", 0, u"a,'x>'", {"書式中に不正な / 記号を見つけました。"}},
        {"closing tag on the document level", "</a>x", 0, u"'>x'", {"</a> に対応するタグがありません。"}},
    };
    for (const ParseCase& c : cases) ExpectRead(c);
}

// Backslash escapes hold for files without a declaration read in mode 2 and for mode 1; XML files
// and mode 0 give a backslash no meaning.
TEST(VDescriptionReader, ModesChooseTheAttributeDialect) {
    const std::string element = "<display caption=\"a\\\"b\" n=\"\\x41&lt;\"/>";
    const std::u16string escaped = u"display[caption=a\"b n=A&lt;]";
    // The two dialects exclude each other: where backslash escapes count, the entity stays as
    // written, and where entities count, the backslash does. In the row with a declaration the
    // quote after the backslash therefore ends the value at a\, b becomes an attribute without a
    // value, and the next quote is reported as a bad name.
    const ParseCase cases[] = {
        {"mode 2 without declaration", element, 2, escaped},
        {"mode 1", element, 1, escaped},
        {"mode 1 ignores a declaration", kDeclaration + element, 1, escaped},
        {"mode 2 with declaration",
         kDeclaration + element,
         2,
         u"display[b= caption=a\\]{'>'}",
         {"<display> タグに不正なタグ属性 '\"' が指定されています。"}},
        {"mode 0", "<display n=\"\\x41&lt;\"/>", 0, u"display[n=\\x41<]"},
    };
    for (const ParseCase& c : cases) ExpectRead(c);
}

TEST(VDescriptionReader, TheDeclarationNamesTheEncoding) {
    const std::string utf8 = "\xE8\xA1\xA8\xE7\xA4\xBA";  // two kanji in UTF-8
    const std::string shiftJIS = "\x95\x5C\x8E\xA6";      // the same in Shift-JIS
    const std::u16string kanji = u"a{'\u8868\u793A'}";
    // Where a declared name should win, the encoding argument differs from it, so that only the
    // declaration can yield the right kanji. As the other rows show, argument 0 reads Shift-JIS, 1
    // UTF-8 and 4 UTF-16. The UTF-16 row gives its length of 18 bytes, nine units of two, because
    // the string would otherwise end at its first zero byte.
    const struct {
        const char* name;
        std::string text;
        std::int32_t mode;
        std::int32_t encoding;
    } cases[] = {
        {"declared UTF-8 in mode 2", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>" + utf8 + "</a>", 2, 0},
        {"declared UTF-8 in mode 0", "<?xml encoding=\"utf-8\" ?>\r\n<a>" + utf8 + "</a>", 0, 0},
        {"an unknown name means Shift-JIS", "<?xml encoding=\"latin-1\"?><a>" + shiftJIS + "</a>", 2, 1},
        {"unquoted name", "<?xml encoding=euc-jp ?><a>\xC9\xBD\xBC\xA8</a>", 2, 0},
        {"no encoding pair keeps the caller's", std::string(kDeclaration) + "<a>" + utf8 + "</a>", 2, 1},
        {"no declaration", "<a>" + shiftJIS + "</a>", 2, 0},
        {"mode 1 takes the caller's", "<?xml encoding=\"shift_jis\"?><a>" + utf8 + "</a>", 1, 1},
        {"UTF-16", std::string("<\0a\0>\0\x68\x88\x3A\x79<\0/\0a\0>\0", 18), 2, 4},
    };
    for (const auto& c : cases) {
        const ReadOutcome outcome = ReadBytes(c.text, c.mode, c.encoding);
        EXPECT_EQ(outcome.result, nullptr) << c.name;
        EXPECT_EQ(outcome.tree, kanji) << c.name;
    }
}

TEST(VDescriptionReader, ReadingReplacesAttributesAndChildrenButKeepsTagAndContents) {
    VDescription tree;
    tree.SetTag(u"root");
    tree.SetContents(u"kept");
    tree.SetString(u"old", u"1");
    tree.SetTag(u"root");
    tree.GetOrCreateChild(0, u"old");

    // 5 and -1 lie just outside the accepted numbers. The argument must be checked before the old
    // attributes and children are cleared, or a refused call would lose them.
    for (const std::int32_t encoding : {5, -1}) {
        VStreamBuffer queue("<new/>", 6);
        // This failure returns its message, compared by content, where syntax errors return the
        // general code.
        EXPECT_STREQ(tree.ReadDescription(queue, 2, encoding),
                     "不正な文字エンコーディングが指定されました。");
        EXPECT_EQ(DumpDescription(tree), u"root[old=1]{old}");
    }
    VStreamBuffer queue("<new/>", 6);
    EXPECT_EQ(tree.ReadDescription(queue, 2, 0), nullptr);
    EXPECT_EQ(queue.GetLength(), 0u);
    EXPECT_EQ(DumpDescription(tree), u"root{new}");
    EXPECT_EQ(Wide(tree.GetContents()), u"kept");

    // An empty queue is no error, yet it still clears the tree: the child from the previous read
    // is gone and only the tag shows.
    VStreamBuffer empty;
    EXPECT_EQ(tree.ReadDescription(empty, 2, 0), nullptr);
    EXPECT_EQ(DumpDescription(tree), u"root");
}

// Untrusted files must not drive the recursion without end.
TEST(VDescriptionReader, NestingDeeperThanTheLimitIsRefused) {
    const ReadOutcome deepest = ReadBytes(Nested(kMaxDescriptionDepth), 0, 0);
    EXPECT_EQ(deepest.result, nullptr);
    EXPECT_TRUE(deepest.errors.empty());

    // One level too many tests the exact limit; 200000 levels test that a far deeper text stops at
    // the same point.
    for (const int depth : {kMaxDescriptionDepth + 1, 200000}) {
        VStreamBuffer queue;
        const std::string text = Nested(depth);
        queue.Write(text.data(), static_cast<std::uint32_t>(text.size()));
        VCollectingDescription tree;
        EXPECT_EQ(tree.ReadDescription(queue, 0, 0), MakeErrorCode(kErrorCodeGeneral)) << depth;
        // A single message is expected, so the enclosing elements must end without adding reports
        // of their own.
        EXPECT_EQ(tree.errors, Messages{"要素の入れ子が深すぎます。"}) << depth;
        EXPECT_EQ(Depth(tree), kMaxDescriptionDepth + 1) << depth;  // the refused element stays, empty
    }
}

TEST(VDescriptionReader, ParseDescriptionAppendsFromTheStreamPosition) {
    VCollectingDescription node;
    node.SetTag(u"host");
    node.GetOrCreateChild(0, u"first");
    // The node itself plays the part of the open element: its closing tag in the stream ends the
    // parse, and the text after it stays unread. Unlike ReadDescription, the call keeps the child
    // first and adds behind it.
    VXMLTextStream stream(u"skipped<b v=\"\\x41\">t</b></host> after");
    stream.SetPosition(7);
    EXPECT_EQ(node.ParseDescription(stream, 1), 0);
    EXPECT_EQ(DumpDescription(node), u"host{first,b[v=A]{'t'}}");
    // The 7 skipped characters, 12 of the start tag, 1 of text and 4 and 7 of the closing tags add
    // up to 31.
    EXPECT_EQ(stream.GetPosition(), 31u);  // just after </host>
    // A parsed child gets the class of the node that parses, not the base class.
    EXPECT_STREQ(node.GetChildAt(1)->GetClassName(), "VCollectingDescription");
}
