/*
 * Checks values and nodes reached by a path of tags joined with backslashes. The tests build a
 * small tree with AddElement or the path setters, then compare the node found, the value read back
 * or the whole tree as DumpDescription prints it, with attributes in brackets and children in
 * braces. Setters and getters share one storage rule: a short text is an attribute of the node at
 * the path, a long one the text of a child element of that name.
 */
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "description_dump.h"
#include "foundation/description/description.h"
#include "foundation/stream/stream_buffer.h"

namespace {

// Exceeds the 32 characters an attribute takes by this route, so the text goes to a child element
// unless that element already holds structure.
const char16_t kLongText[] = u"0123456789012345678901234567890123456789";  // 40 characters

// Reads with x as the fallback, so a result of x means that neither an attribute nor a child text
// was found.
std::u16string PathString(const VDescription& root, const char16_t* path, const char16_t* name) {
    VWideString out;
    root.GetPathString(out, path, name, u"x");
    return Wide(out);
}

}  // namespace

TEST(VDescriptionPath, PathsSkipEmptyPiecesAndMatchTagsIgnoringCase) {
    VDescription root;
    VDescription* b = AddElement(*AddElement(root, u"a"), u"b");
    // A null node expects a failed lookup. The path b fails although such an element exists,
    // because the first piece must name a child of the root itself.
    const struct {
        const char16_t* path;
        const VDescription* node;
    } cases[] = {
        {u"a\\b", b},     {u"\\a\\\\b\\", b}, {u"A\\B", b},       {u"", &root},
        {nullptr, &root}, {u"\\\\", &root},   {u"a\\c", nullptr}, {u"b", nullptr},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(root.FindPath(c.path), c.node)
            << testing::PrintToString(std::u16string(c.path ? c.path : u""));
    }
    // Creation reuses nodes under the same match as the lookup: this call adds nothing, and the
    // next one adds c and d below the existing a.
    EXPECT_EQ(root.CreatePath(u"\\A\\b\\"), b);
    VDescription* made = root.CreatePath(u"a\\c\\d");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made, root.FindPath(u"a\\c\\d"));
    EXPECT_EQ(DumpDescription(root), u"a{b,c{d}}");
}

TEST(VDescriptionPath, ShortTextsBecomeAttributesAndLongTextsChildElements) {
    VDescription root;
    ASSERT_TRUE(root.SetPathString(u"a\\b", u"name", u"short"));
    EXPECT_EQ(DumpDescription(root), u"a{b[name=short]}");
    // Going from short to long and back moves the value between the two places; a copy left behind
    // in the old place would show up in the dump.
    ASSERT_TRUE(root.SetPathString(u"a\\b", u"name", kLongText));
    EXPECT_EQ(DumpDescription(root), std::u16string(u"a{b{name{'") + kLongText + u"'}}}");
    ASSERT_TRUE(root.SetPathString(u"a\\b", u"name", u"short"));
    EXPECT_EQ(DumpDescription(root), u"a{b[name=short]}");

    // 32 characters are short; a control character makes any text long.
    const char16_t k32[] = u"01234567890123456789012345678901";
    root.SetPathString(u"a", u"n32", k32);
    root.SetPathString(u"a", u"tab", u"a\tb");
    // Null is stored as an empty attribute and not refused.
    root.SetPathString(u"a", u"null", nullptr);
    EXPECT_EQ(DumpDescription(*root.GetChildAt(0)),
              std::u16string(u"a[n32=") + k32 + u" null=]{b[name=short],tab{'a\tb'}}");
}

TEST(VDescriptionPath, ShortTextsRemoveAChildElementUnlessItHasAttributes) {
    const struct {
        const char* name;
        void (*build)(VDescription& node);
        std::u16string expected;
    } cases[] = {
        {"element holding other elements goes",
         [](VDescription& node) {
             VDescription* v = AddElement(node, u"v");
             AddElement(*v, u"x");
             AddElement(*v, u"y");
         },
         u"n[v=s]"},
        {"element with attributes stays, emptied of its single node",
         [](VDescription& node) {
             // The capital V is still found under the name v, so the element is matched without
             // regard to case.
             VDescription* v = AddElement(node, u"V");
             v->SetString(u"keep", u"1");
             AddElement(*v, u"x");
         },
         u"n[v=s]{V[keep=1]}"},
        {"element with attributes and two nodes stays whole",
         [](VDescription& node) {
             VDescription* v = AddElement(node, u"v");
             v->SetString(u"keep", u"1");
             AddElement(*v, u"x");
             AddElement(*v, u"y");
         },
         u"n[v=s]{v[keep=1]{x,y}}"},
        {"only the first element of the name is looked at",
         [](VDescription& node) {
             // The first v is empty and goes, the second is left alone, so one v remains beside
             // the new attribute.
             AddElement(node, u"v");
             AddElement(node, u"v");
         },
         u"n[v=s]{v}"},
    };
    for (const auto& c : cases) {
        VDescription root;
        VDescription* node = AddElement(root, u"n");
        c.build(*node);
        ASSERT_TRUE(root.SetPathString(u"n", u"v", u"s"));
        EXPECT_EQ(DumpDescription(*node), c.expected) << c.name;
    }
}

TEST(VDescriptionPath, LongTextsGoIntoAnAttributeWhenTheChildElementHoldsStructure) {
    VDescription root;
    VDescription* v = AddElement(root, u"v");
    AddElement(*v, u"inner");
    root.SetString(u"v", u"old");
    // The empty path addresses the root. Its child v holds an element, which the text must not
    // displace, so the 40 characters replace the old attribute value instead.
    ASSERT_TRUE(root.SetPathString(u"", u"v", kLongText));
    EXPECT_EQ(DumpDescription(root), std::u16string(u"[v=") + kLongText + u"]v{inner}");
}

TEST(VDescriptionPath, GetPathStringPrefersTheAttributeThenTheChildText) {
    VDescription root;
    root.SetPathString(u"a\\b", u"name", kLongText);
    EXPECT_EQ(PathString(root, u"a\\b", u"name"), kLongText);
    // Sets the attribute past the path setter, so that attribute and child text of one name exist
    // together and the order of the lookup shows.
    root.FindPath(u"a\\b")->SetString(u"name", u"attr");
    EXPECT_EQ(PathString(root, u"a\\b", u"name"), u"attr");
    EXPECT_EQ(PathString(root, u"a\\b", u"other"), u"x");
    EXPECT_EQ(PathString(root, u"a\\missing", u"name"), u"x");
}

TEST(VDescriptionPath, NumbersAtPathsUseTheAttributeFormats) {
    VDescription root;
    // 0x00FF8000 is 16744448, beyond the 32768 up to which positive numbers are written in
    // decimal, hence the text 00FF8000H; 12 stays decimal.
    root.SetPathInteger(u"style\\text", u"color", 0x00FF8000);
    root.SetPathInteger(u"style\\text", u"size", 12);
    root.SetPathReal(u"style", u"ratio", 1.5);
    EXPECT_EQ(PathString(root, u"style\\text", u"color"), u"00FF8000H");
    EXPECT_EQ(root.GetPathInteger(u"style\\text", u"color", 0), 0x00FF8000);
    EXPECT_EQ(root.GetPathInteger(u"style\\text", u"size", 0), 12);
    EXPECT_EQ(root.GetPathInteger(u"style\\text", u"none", -4), -4);
    EXPECT_EQ(root.GetPathReal(u"style", u"ratio", 0.0), 1.5);
    EXPECT_EQ(root.GetPathReal(u"nowhere", u"ratio", 2.5), 2.5);
}

TEST(VDescriptionPath, BinaryValuesRoundTripThroughBase64) {
    // Counts 1, 2 and 3 give the three paddings of Base64. 24 bytes encode to 32 characters, the
    // longest attribute, and 25 bytes to 36, which need a child element.
    for (const std::uint32_t count : {0u, 1u, 2u, 3u, 24u, 25u, 300u}) {
        std::string bytes;
        // An odd factor runs the byte through 256 different values before it repeats, so 300 bytes
        // include zeros and values above 127.
        for (std::uint32_t i = 0; i < count; ++i) bytes += static_cast<char>(i * 37 + 11);
        VDescription root;
        ASSERT_TRUE(root.SetPathBinary(u"data", u"blob", bytes.data(), count));
        VStreamBuffer queue;
        EXPECT_EQ(root.GetPathBinary(queue, u"data", u"blob"), 0);
        std::string back(queue.GetLength(), '\0');
        queue.Read(back.data(), static_cast<std::uint32_t>(back.size()));
        EXPECT_EQ(back, bytes) << count;
        // Long encodings are held as child text, short ones as attributes.
        EXPECT_EQ(root.FindPath(u"data")->GetAttributeCount(), count <= 24 ? 1 : 0) << count;
    }
    VDescription root;
    root.SetPathString(u"", u"bad", u"@@@@");
    VStreamBuffer queue;
    // The character @ is not in the Base64 alphabet, so decoding reports 1. A missing value counts
    // as empty data and reports 0.
    EXPECT_EQ(root.GetPathBinary(queue, u"", u"bad"), 1);
    EXPECT_EQ(root.GetPathBinary(queue, u"", u"missing"), 0);
}
