/*
 * Checks the XML text written from a VDescription tree and that the text reads back as an equal
 * tree. A test builds a tree, turns it into bytes with WriteBytes, compares them with literal text
 * or passes them to ReadBytes, and compares DumpDescription of both trees. The numbers given to
 * WriteBytes are depth, mode and encoding, in that order, and a null result from writing or
 * reading means success. The failure tests write to a file object with limited room, so both the
 * returned error and the number of bytes accepted can be checked.
 */
#include <cstdint>
#include <iterator>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "description_dump.h"
#include "foundation/description/description.h"
#include "foundation/stream/file_object.h"
#include "foundation/stream/stream_buffer.h"

namespace {

// A file that takes at most `room` bytes in all.
class ShortFile : public TZKFileObject {
public:
    // The room is a total for the life of the object, not a limit for one call.
    explicit ShortFile(std::uint32_t room) : room_(room) {}
    TZKFileObject* Duplicate() override { return nullptr; }
    std::uint32_t Read(void*, std::uint32_t) override { return 0; }
    // Takes what still fits and reports that count, so the call that crosses the limit comes back
    // short and later ones return 0. With room 10, two writes of 6 bytes return 6 and 4. The bytes
    // themselves are dropped; the count is all that is kept.
    std::uint32_t Write(const void*, std::uint32_t count) override {
        const std::uint32_t n = count < room_ ? count : room_;
        room_ -= n;
        written_ += n;
        return n;
    }
    std::uint32_t GetLength() override { return written_; }
    // Ignores its arguments and reports the end, because the position is always the number of
    // bytes accepted.
    std::uint32_t Seek(std::int32_t, int) override { return written_; }
    std::uint32_t GetPosition() override { return written_; }

private:
    std::uint32_t room_;
    std::uint32_t written_ = 0;
};

// The example configuration: a document root holding config, which holds display.
void BuildConfig(VDescription& root) {
    VDescription* display = AddElement(*AddElement(root, u"config"), u"display");
    // Set before caption, yet the expected text lists caption first: attributes are not written in
    // the order of the calls.
    display->SetInteger(u"width", 640);
    display->SetString(u"caption", u"a b");
}

// Random trees whose XML form reads back as the same tree: no empty or adjacent text nodes.
class TreeMaker {
public:
    explicit TreeMaker(std::uint32_t seed) : random_(seed) {}

    // Adds 0 to 4 children to the node and recurses into the elements among them. The root is
    // filled at depth 0 and a node at depth 4 gets no children, so elements nest at most four
    // levels deep.
    void Fill(VDescription& node, int depth) {
        const int children = depth > 3 ? 0 : Pick(5);
        bool lastWasText = false;
        for (int i = 0; i < children; ++i) {
            const int kind = Pick(6);
            // Two text nodes in a row would come back as one. A text drawn right after another
            // text therefore falls through, clears lastWasText and becomes an element instead.
            if (kind == 0 && !lastWasText) {
                // The length runs from 1 to 30, so a text node is never empty.
                AddText(node, Text(1 + Pick(30)));
                lastWasText = true;
                continue;
            }
            lastWasText = false;
            if (kind == 1) {
                VDescription* comment = new VDescription();
                comment->SetComment(u" note - x ");
                node.AddChild(comment);
                continue;
            }
            static const char16_t* const kTags[] = {u"a", u"item", u"x-y", u"ns:tag", u"Config"};
            VDescription* child = AddElement(node, kTags[Pick(5)]);
            static const char16_t* const kNames[] = {u"id", u"name", u"v", u"w2", u"data-x"};
            // Makes 0 to 3 attributes. The name is drawn afresh each time, so one name can be set
            // twice, and a value, unlike a text node, may be empty.
            for (int a = Pick(4); a > 0; --a) child->SetString(kNames[Pick(5)], Text(Pick(40)).c_str());
            Fill(*child, depth + 1);
        }
    }

private:
    // Returns 0 to n - 1, so n must be above 0. The standard fixes the sequence of mt19937, and
    // the plain remainder keeps the picks independent of the library.
    int Pick(int n) { return static_cast<int>(random_() % static_cast<std::uint32_t>(n)); }
    std::u16string Text(int length) {
        // Mixes characters with a meaning in XML or in backslash escapes, white space, a control
        // character and two Japanese ones. The \x01 escape ends at the x because x is no
        // hexadecimal digit. U+8868 is 95 5C in Shift-JIS, so its second byte equals a backslash.
        static const char16_t kUnits[] = u"ab \"<>&;#\\'=/\t\n\r\x01x\u8868\u3042";
        std::u16string text;
        // std::size counts the terminating null as well. Without the - 1 a text could contain a
        // null, and c_str() would then cut the attribute value short.
        for (int i = 0; i < length; ++i) text += kUnits[Pick(static_cast<int>(std::size(kUnits)) - 1)];
        return text;
    }

    std::mt19937 random_;
};

}  // namespace

TEST(VDescriptionWriter, WritesTheDeclarationAndOneElementALine) {
    VDescription root;
    BuildConfig(root);
    const std::string bytes = WriteBytes(root, 0, 2, 1);
    EXPECT_EQ(bytes,
              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
              "<config>\r\n"
              "\t<display caption=\"a&#32;b\" width=\"640\"/>\r\n"
              "</config>\r\n");
    // Read with encoding 0 although the bytes were written with 1; the tree must come back equal
    // all the same.
    const ReadOutcome back = ReadBytes(bytes, 2, 0);
    EXPECT_EQ(back.result, nullptr);
    EXPECT_EQ(back.tree, DumpDescription(root));
}

TEST(VDescriptionWriter, LayoutOfNodes) {
    const struct {
        const char* name;
        void (*build)(VDescription& root);
        std::int32_t depth;
        // In the rows below, mode 0 writes entities, mode 1 writes backslash escapes in values and
        // leaves < as it is, and mode 2 puts the XML declaration in front.
        std::int32_t mode;
        // The byte order of the text follows from this: the rows use 0 for Shift-JIS and 2 for
        // ISO-2022-JP, and the test above gets utf-8 with 1.
        std::int32_t encoding;
        std::string bytes;
    } cases[] = {
        {"single text child on one line", [](VDescription& r) { AddText(*AddElement(r, u"t"), u"x y<"); }, 0,
         0, 0, "<t>x&#32;y&lt;</t>\r\n"},
        {"text with a line feed over several lines",
         [](VDescription& r) { AddText(*AddElement(r, u"t"), u"x\ny"); }, 0, 0, 0,
         "<t>\r\n\tx&#10;\r\n\ty\r\n</t>\r\n"},
        {"empty element at a depth", [](VDescription& r) { AddElement(r, u"e"); }, 2, 0, 0, "\t\t<e/>\r\n"},
        {"nested elements and text",
         [](VDescription& r) {
             VDescription* a = AddElement(r, u"a");
             AddElement(*a, u"b");
             // With an element beside it the text no longer shares a line with its parent's tags,
             // as the single text child in the first row does.
             AddText(*a, u"t");
         },
         0, 0, 0, "<a>\r\n\t<b/>\r\n\tt\r\n</a>\r\n"},
        {"comment keeps its text and depth",
         [](VDescription& r) {
             VDescription* comment = new VDescription();
             comment->SetComment(u" c ");
             AddElement(r, u"a")->AddChild(comment);
         },
         0, 0, 0, "<a>\r\n\t<!-- c -->\r\n</a>\r\n"},
        {"entities in values", [](VDescription& r) { AddElement(r, u"t")->SetString(u"v", u"\"<&>\n"); }, 0,
         0, 0, "<t v=\"&quot;&lt;&amp;&gt;&#10;\"/>\r\n"},
        {"backslash escapes in values",
         [](VDescription& r) { AddElement(r, u"t")->SetString(u"v", u"a\"b\n<"); }, 0, 1, 0,
         "<t v=\"a\\x022b\\n<\"/>\r\n"},
        {"Shift-JIS", [](VDescription& r) { AddText(*AddElement(r, u"t"), u"\u8868"); }, 0, 2, 0,
         "<?xml version=\"1.0\" encoding=\"shift_jis\"?>\r\n<t>\x95\x5C</t>\r\n"},
        {"ISO-2022-JP returns to ASCII on every line",
         [](VDescription& r) { AddText(*AddElement(r, u"t"), u"\u8868"); }, 0, 0, 2,
         "<t>\x1B$BI=\x1B(B</t>\r\n"},
        {"a text node alone", [](VDescription& r) { r.SetContents(u"a b"); }, 1, 0, 0, "\ta&#32;b\r\n"},
    };
    for (const auto& c : cases) {
        VDescription root;
        c.build(root);
        EXPECT_EQ(WriteBytes(root, c.depth, c.mode, c.encoding), c.bytes) << c.name;
    }
}

TEST(VDescriptionWriter, AttributesWrapBeforeTheLineWidthLessSevenColumnsALevel) {
    VDescription root;
    VDescription* e = AddElement(root, u"e");
    e->SetString(u"a", u"1");
    e->SetString(u"b", u"2");
    e->SetString(u"c", u"3");
    // A tab counts as one column: 8 tabs and the 14 characters up to b make 22. The limit is 80 -
    // 7 * 8 = 24, so c, which needs 6 more, moves to a new line.
    const std::string tabs(8, '\t');
    // At depth 8 the limit is 24 columns: "<e a=.. b=.." reaches 22, c would reach 28.
    EXPECT_EQ(WriteBytes(root, 8, 0, 0), tabs + "<e a=\"1\" b=\"2\"\r\n" + tabs + "  c=\"3\"/>\r\n");
    EXPECT_EQ(WriteBytes(root, 0, 0, 0), "<e a=\"1\" b=\"2\" c=\"3\"/>\r\n");

    const std::u16string long70(70, u'x');
    // At depth 0 the limit is 80. The first 8 characters plus 75 for b give 83, so b wraps; its
    // own line is then 76 long, and c would bring it to 82, so c wraps too.
    e->SetString(u"b", long70.c_str());
    const std::string bytes = WriteBytes(root, 0, 0, 0);
    EXPECT_EQ(bytes, "<e a=\"1\"\r\n  b=\"" + std::string(70, 'x') + "\"\r\n  c=\"3\"/>\r\n");
    EXPECT_EQ(ReadBytes(bytes, 0, 0).tree, DumpDescription(root));
}

TEST(VDescriptionWriter, RandomTreesReadBackUnchangedInEveryMode) {
    for (std::uint32_t seed = 1; seed <= 60; ++seed) {
        VDescription root;
        TreeMaker(seed).Fill(root, 0);
        const std::u16string expected = DumpDescription(root);
        for (const std::int32_t mode : {0, 1, 2}) {
            // Encoding 2, the one that switches character sets within a line, is not part of this
            // round trip.
            for (const std::int32_t encoding : {0, 1, 3}) {
                const ReadOutcome back = ReadBytes(WriteBytes(root, 0, mode, encoding), mode, encoding);
                EXPECT_EQ(back.result, nullptr) << seed << " " << mode << " " << encoding;
                // Stops the whole test at the first differing tree, since the remaining modes and
                // seeds would only repeat long dumps.
                ASSERT_EQ(back.tree, expected) << seed << " " << mode << " " << encoding;
                EXPECT_TRUE(back.warnings.empty()) << seed;
            }
        }
    }
}

// A failed save must not look saved.
TEST(VDescriptionWriter, AShortWriteIsAFailure) {
    VDescription root;
    BuildConfig(root);
    // A complete write gives the exact size. A room of size - 1 then loses just the last byte, the
    // shortfall that is easiest to overlook.
    const std::uint32_t size = static_cast<std::uint32_t>(WriteBytes(root, 0, 2, 1).size());
    for (const std::uint32_t room : {0u, 10u, size - 1}) {
        ShortFile file(room);
        EXPECT_EQ(root.WriteDescription(&file, 0, 2, 1), MakeErrorCode(kErrorCodeGeneral)) << room;
    }
    ShortFile enough(size);
    EXPECT_EQ(root.WriteDescription(&enough, 0, 2, 1), nullptr);
    EXPECT_EQ(enough.GetLength(), size);
    EXPECT_EQ(root.WriteDescription(nullptr, 0, 2, 1), MakeErrorCode(kErrorCodeInvalidParameter));
}

// UTF-16 is read but not written: the declaration and line ends would break its units.
TEST(VDescriptionWriter, EncodingsOutsideTheWritableOnesAreRefusedBeforeWriting) {
    VDescription root;
    BuildConfig(root);
    for (const std::int32_t encoding : {4, 5, -1}) {
        // The room is far more than the text needs, so a length of 0 proves that the refusal came
        // before the first write and not from a full file.
        ShortFile file(1000);
        EXPECT_STREQ(root.WriteDescription(&file, 0, 2, encoding),
                     "不正な文字エンコーディングが指定されました。");
        EXPECT_EQ(file.GetLength(), 0u) << encoding;
    }
}
