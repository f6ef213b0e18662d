/*
 * Checks the node tree without the parser: typed attribute values, lookup of children, ownership,
 * copying, merging and sorting. The tests keep root nodes on the stack and hang heap nodes below
 * them, which then belong to their parent until detached. Results are compared through the getters
 * or as the text of DumpDescription, which shows attributes, children and their order at once.
 */
#include "foundation/description/description.h"

#include <climits>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "description_dump.h"

namespace {

// A node with the children given as (tag, attribute order or null) pairs.
struct ChildEntry {
    const char16_t* tag;
    const char16_t* order;
};

// Reads with a default that no test stores, so that a missing attribute can be told from one
// holding an empty text.
std::u16string Attribute(const VDescription& node, const char16_t* name) {
    VWideString value;
    node.GetString(value, name, u"<none>");
    return Wide(value);
}

// A derived tree whose factory makes its own class, to see which class a copy's children get.
class VTaggedDescription : public VDescription {
    TZK_DECLARE_CLASS(VTaggedDescription, VDescription)
public:
    // Hands a new heap node to the tree that asked for it. Without this override the children of a
    // tagged tree would be plain VDescription nodes, which the copy test would notice.
    VDescription* CreateDescription() override { return new VTaggedDescription(); }
};

}  // namespace

TEST(VDescription, IntegersAreStoredAsDecimalOrHexadecimalText) {
    // Values from -32768 to 32768 are written in decimal, others as eight hexadecimal digits with
    // an H. A further 0 goes in front when the first digit is a letter, as in 0A0000000H but not
    // 90000000H, because the reader takes only texts that start like a number.
    const struct {
        std::int32_t value;
        const char16_t* text;
    } cases[] = {
        {100, u"100"},
        {0, u"0"},
        {-32768, u"-32768"},
        {32768, u"32768"},
        {32769, u"00008001H"},
        {-32769, u"0FFFF7FFFH"},
        {40000, u"00009C40H"},
        {-1, u"-1"},
        {-32770, u"0FFFF7FFEH"},
        {static_cast<std::int32_t>(0x90000000u), u"90000000H"},
        {static_cast<std::int32_t>(0x9FFFFFFFu), u"9FFFFFFFH"},
        {static_cast<std::int32_t>(0xA0000000u), u"0A0000000H"},
        {INT_MAX, u"7FFFFFFFH"},
    };
    for (const auto& c : cases) {
        VDescription node;
        ASSERT_TRUE(node.SetInteger(u"v", c.value));
        EXPECT_EQ(Attribute(node, u"v"), c.text) << c.value;
        // The text 0FFFF7FFFH is 4294934527 as an unsigned number and must come back as -32769.
        // The default 12345 is not in the table, so a failed read cannot pass.
        EXPECT_EQ(node.GetInteger(u"v", 12345), c.value) << c.value;
    }
}

TEST(VDescription, IntegerAndRealReadsTakeTheNumberSyntaxOrTheDefault) {
    // The suffixes H, B, o and T choose base 16, 2, 8 and 10, so 101B is 5 and 17o is 15. 12x
    // still gives 12, while 12abc gives the default, as does FFH, which begins with a letter. An
    // integer read cuts the fraction off: 2.75 gives 2.
    const struct {
        const char16_t* text;  // null: no attribute
        std::int32_t integer;
        double real;
    } cases[] = {
        {u"0FFH", 255, 255.0}, {u" 12", 12, 12.0},    {u"-7", -7, -7.0},      {u"12x", 12, 12.0},
        {u"101B", 5, 5.0},     {u"17o", 15, 15.0},    {u"10T", 10, 10.0},     {u"2.75", 2, 2.75},
        {u".5", 0, 0.5},       {u"abc", -99, -99.5},  {u"12abc", -99, -99.5}, {u"FFH", -99, -99.5},
        {u"", -99, -99.5},     {nullptr, -99, -99.5},
    };
    for (const auto& c : cases) {
        VDescription node;
        if (c.text != nullptr) node.SetString(u"n", c.text);
        const std::u16string label = c.text != nullptr ? c.text : u"(absent)";
        EXPECT_EQ(node.GetInteger(u"n", -99), c.integer) << testing::PrintToString(label);
        EXPECT_EQ(node.GetReal(u"n", -99.5), c.real) << testing::PrintToString(label);
    }
}

TEST(VDescription, RealsAreStoredWithAPoint) {
    VDescription node;
    // A whole number keeps its point but no zero after it, so the stored text is 2 followed by a
    // point.
    node.SetReal(u"a", 2.0);
    node.SetReal(u"b", 0.25);
    node.SetReal(u"c", -1.5);
    EXPECT_EQ(Attribute(node, u"a"), u"2.");
    EXPECT_EQ(Attribute(node, u"b"), u"0.25");
    EXPECT_EQ(node.GetReal(u"c", 0.0), -1.5);
}

TEST(VDescription, AttributesStaySortedByExactNameAndReplaceTheirValue) {
    VDescription node;
    node.SetTag(u"node");
    // The names arrive out of order, so the sorted listing below proves that insertion finds the
    // place. Capitals come before small letters because the comparison is exact.
    for (const char16_t* name : {u"b", u"a", u"B", u"ab", u"A"}) node.SetString(name, name);
    node.SetString(u"a", u"second");
    node.SetString(u"n", nullptr);
    // Five names from the loop and n make six; the second value for a replaces the first and adds
    // no entry.
    ASSERT_EQ(node.GetAttributeCount(), 6);
    std::u16string names;
    for (std::int32_t i = 0; i < node.GetAttributeCount(); ++i)
        names += Wide(node.GetAttributeName(i)) + u" ";
    EXPECT_EQ(names, u"A B a ab b n ");
    EXPECT_EQ(Attribute(node, u"a"), u"second");
    EXPECT_EQ(Attribute(node, u"n"), u"");
    EXPECT_EQ(Attribute(node, u"N"), u"<none>");
    EXPECT_EQ(node.FindAttribute(u"ab"), 3);
    EXPECT_EQ(node.FindAttribute(u"AB"), -1);
    EXPECT_EQ(Wide(node.GetAttributeValue(0)), u"A");
    // With six attributes the valid indexes are 0 to 5. An index outside them yields an empty text
    // instead of a failure.
    EXPECT_TRUE(node.GetAttributeName(6).IsEmpty());
    EXPECT_TRUE(node.GetAttributeValue(-1).IsEmpty());

    VWideString out(u"old");
    // A null default still writes the output: the old text is replaced by an empty one.
    node.GetString(out, u"missing", nullptr);
    EXPECT_TRUE(out.IsEmpty());

    node.RemoveAttribute(u"missing");
    node.RemoveAttribute(u"B");
    // Index 0 is A at this point, as B was removed just before; later entries move down by one.
    node.RemoveAttributeAt(0);
    EXPECT_EQ(DumpDescription(node), u"node[a=second ab=ab b=b n=]");
    node.RemoveAllAttributes();
    EXPECT_EQ(node.GetAttributeCount(), 0);
}

TEST(VDescription, ChildrenAreFoundByTagIgnoringCase) {
    VDescription root;
    AddElement(root, u"item");
    AddText(root, u"text");
    AddElement(root, u"Other");
    AddElement(root, u"ITEM");

    // Starts at 99 to show that the call writes it. It receives the index after the match, so
    // handing it back as the start walks through the matches: 0 leads to 1, then the match at 3
    // leads to 4, then none leads to -1.
    std::int32_t next = 99;
    EXPECT_EQ(root.GetChildByTag(0, u"item", &next), root.GetChildAt(0));
    EXPECT_EQ(next, 1);
    EXPECT_EQ(root.GetChildByTag(next, u"item", &next), root.GetChildAt(3));
    EXPECT_EQ(next, 4);
    EXPECT_EQ(root.GetChildByTag(next, u"item", &next), nullptr);
    EXPECT_EQ(next, -1);
    // A negative start searches from the first child, so a loop over matches has to stop at the
    // null result and not go on with -1.
    EXPECT_EQ(root.FindChildIndex(-5, u"other"), 2);
    EXPECT_EQ(root.FindChildIndex(0, nullptr), 1);  // a null tag finds a text node
    EXPECT_EQ(root.FindChildIndex(0, u"none"), -1);
    EXPECT_EQ(root.GetChildAt(4), nullptr);
    EXPECT_EQ(root.GetChildAt(-1), nullptr);
}

TEST(VDescription, FindChildWithAttributeMatchesTagAndValue) {
    VDescription root;
    AddElement(root, u"file")->SetString(u"name", u"a");
    AddElement(root, u"dir")->SetString(u"name", u"b");
    AddElement(root, u"file")->SetString(u"name", u"b");
    AddElement(root, u"file")->SetString(u"name", u"B");

    std::int32_t next = 0;
    // The tag is matched without regard to case, the value exactly: FILE finds file, but from
    // index 3 on the value B does not satisfy b.
    EXPECT_EQ(root.FindChildWithAttribute(0, u"name", u"b", u"FILE", &next), root.GetChildAt(2));
    EXPECT_EQ(next, 3);
    EXPECT_EQ(root.FindChildWithAttribute(0, u"name", u"b", nullptr, &next), root.GetChildAt(1));
    EXPECT_EQ(root.FindChildWithAttribute(3, u"name", u"b", nullptr, &next), nullptr);
    EXPECT_EQ(next, -1);
    // Without a value only the tag counts.
    EXPECT_EQ(root.FindChildWithAttribute(1, u"name", nullptr, u"file", &next), root.GetChildAt(2));
}

TEST(VDescription, ChildrenAreAddedInsertedDetachedAndDeleted) {
    VDescription root;
    VDescription* a = AddElement(root, u"a");
    EXPECT_EQ(a->GetParent(), &root);
    // Refusing a node that has a parent keeps it in one child list, so that it is not deleted
    // twice.
    EXPECT_FALSE(root.AddChild(a));  // already in a tree
    EXPECT_FALSE(root.AddChild(nullptr));

    VDescription* first = new VDescription();
    first->SetTag(u"first");
    // Positions outside the list are moved to its nearest end: -3 inserts at the front and 99 at
    // the back.
    EXPECT_TRUE(root.InsertChild(-3, first));
    VDescription* last = new VDescription();
    last->SetTag(u"last");
    EXPECT_TRUE(root.InsertChild(99, last));
    EXPECT_EQ(DumpDescription(root), u"first,a,last");

    // The detached node has no parent and belongs to the caller, who must insert it again, as
    // here, or delete it.
    VDescription* detached = root.DetachChildAt(1);
    ASSERT_EQ(detached, a);
    EXPECT_EQ(detached->GetParent(), nullptr);
    EXPECT_EQ(root.DetachChildAt(5), nullptr);
    EXPECT_TRUE(root.InsertChild(1, detached));
    EXPECT_EQ(DumpDescription(root), u"first,a,last");

    root.DeleteChildAt(0);
    root.DeleteChildAt(7);
    EXPECT_EQ(DumpDescription(root), u"a,last");
    EXPECT_EQ(root.GetOrCreateChild(0, u"LAST"), root.GetChildAt(1));
    // The search starts at 2, behind the existing last at index 1, so nothing is found and a
    // second element of that tag is appended.
    VDescription* created = root.GetOrCreateChild(2, u"last");
    EXPECT_EQ(created, root.GetChildAt(2));
    EXPECT_EQ(created->GetParent(), &root);
    root.DeleteAllChildren();
    EXPECT_EQ(root.GetChildCount(), 0);
}

TEST(VDescription, CommentsHoldTheirWholeText) {
    VDescription node;
    node.SetComment(u" note ");
    // A comment is an ordinary node with a reserved tag; its contents keep the delimiters apart
    // from the opening angle bracket.
    EXPECT_EQ(Wide(node.GetTag()), u"!--");
    EXPECT_EQ(Wide(node.GetContents()), u"!-- note -->");
}

TEST(VDescription, ChildTextIsTheFirstTextNodeOfTheChild) {
    VDescription root;
    AddText(*AddElement(root, u"title"), u"Hello");
    VDescription* nested = AddElement(root, u"nested");
    AddElement(*nested, u"inner");
    AddText(*nested, u"after");
    AddText(root, u"own");

    VWideString out;
    root.GetChildText(out, u"TITLE", u"dflt");
    EXPECT_EQ(Wide(out), u"Hello");
    root.GetChildText(out, u"nested", u"dflt");
    EXPECT_EQ(Wide(out), u"dflt");  // its first child is an element
    root.GetChildText(out, u"missing", nullptr);
    EXPECT_EQ(Wide(out), u"");
    // A null tag addresses the node itself instead of a child.
    root.GetChildText(out, nullptr, u"dflt");
    EXPECT_EQ(Wide(out), u"dflt");  // this node's first child is the element title

    EXPECT_EQ(root.SetChildText(u"title", u"Bye"), 0);
    EXPECT_EQ(root.SetChildText(u"fresh", u"new"), 0);
    // The first child of nested is an element, so the text has no place to go: the call returns 1
    // and the dump below shows nested unchanged.
    EXPECT_EQ(root.SetChildText(u"nested", u"lost"), 1);
    EXPECT_EQ(root.GetChildAt(0)->SetChildText(nullptr, u"again"), 0);
    EXPECT_EQ(DumpDescription(root), u"title{'again'},nested{inner,'after'},'own',fresh{'new'}");
}

TEST(VDescription, CopyMakesChildrenOfTheCopyingTreesClass) {
    VTaggedDescription source;
    source.SetTag(u"root");
    source.SetContents(u"contents");
    source.SetString(u"k", u"v");
    VDescription* child = AddElement(source, u"child");
    child->SetInteger(u"n", 7);
    AddText(*child, u"text");
    AddElement(*child, u"leaf");

    VDescription copy;
    // Gives the target an attribute and a child of its own, which the copy has to remove and not
    // mix with the new ones.
    copy.SetString(u"old", u"gone");
    AddElement(copy, u"old");
    ASSERT_EQ(copy.CopyFrom(source), &copy);
    EXPECT_EQ(DumpDescription(copy), u"root[k=v]{child[n=7]{'text',leaf}}");
    EXPECT_EQ(Wide(copy.GetContents()), u"contents");
    EXPECT_STREQ(copy.GetChildAt(0)->GetClassName(), "VDescription");

    VTaggedDescription tagged;
    tagged.CopyFrom(copy);
    EXPECT_STREQ(tagged.GetChildAt(0)->GetClassName(), "VTaggedDescription");
    // The class has to carry over at deeper levels too; index 1 below child is leaf.
    EXPECT_STREQ(tagged.GetChildAt(0)->GetChildAt(1)->GetClassName(), "VTaggedDescription");
    EXPECT_EQ(tagged.GetChildAt(0)->GetParent(), &tagged);

    const VDescription constructed(source);
    EXPECT_EQ(DumpDescription(constructed), DumpDescription(source));
    // The source is untouched and still owns its own nodes.
    EXPECT_EQ(source.GetChildAt(0), child);
}

// Copying a node of the same tree must neither read freed nodes nor loop.
TEST(VDescription, CopyAndMergeWithinOneTreeWorkFromASnapshot) {
    VDescription root;
    root.SetTag(u"root");
    VDescription* a = AddElement(root, u"a");
    AddText(*AddElement(*a, u"b"), u"x");

    // The source is a child of the target. Clearing the target first would free it before it is
    // read, so its data has to be taken beforehand.
    root.CopyFrom(*a);  // a is deleted on the way
    EXPECT_EQ(DumpDescription(root), u"a{b{'x'}}");

    VDescription* b = root.GetChildAt(0);
    // Here the target lies inside the source. Reading the source while adding to it would meet the
    // new nodes again and never end.
    b->CopyFrom(root);  // an ancestor
    EXPECT_EQ(DumpDescription(root), u"a{a{b{'x'}}}");

    VDescription tree;
    tree.SetTag(u"t");
    VDescription* item = AddElement(tree, u"item");
    item->SetString(u"v", u"1");
    item->Merge(tree);
    EXPECT_EQ(DumpDescription(tree), u"t{item[v=1]{item[v=1]}}");
    // The attribute v rises to the root, and the inner item is merged into the existing child of
    // that tag, so no second item appears beside it.
    tree.Merge(*tree.GetChildAt(0));
    EXPECT_EQ(DumpDescription(tree), u"t[v=1]{item[v=1]{item[v=1]}}");
    EXPECT_EQ(tree.CopyFrom(tree), &tree);
}

TEST(VDescription, MergeSetsAttributesAndMergesChildrenByTag) {
    VDescription target;
    target.SetTag(u"config");
    target.SetString(u"keep", u"1");
    target.SetString(u"over", u"old");
    VDescription* display = AddElement(target, u"Display");
    display->SetString(u"width", u"640");
    AddElement(target, u"display")->SetString(u"second", u"yes");

    VDescription source;
    source.SetTag(u"ignored");
    source.SetContents(u"merged");
    source.SetString(u"over", u"new");
    // Matches the first of the two display elements, which gains height and keeps its own spelling
    // of the tag; the second is untouched. The element sound has no counterpart and is added with
    // its text.
    AddElement(source, u"DISPLAY")->SetString(u"height", u"480");
    AddText(*AddElement(source, u"sound"), u"on");

    ASSERT_EQ(target.Merge(source), &target);
    EXPECT_EQ(DumpDescription(target),
              u"config[keep=1 over=new]{Display[height=480 width=640],display[second=yes],sound{'on'}}");
    EXPECT_EQ(Wide(target.GetContents()), u"merged");
}

TEST(VDescription, SortingByAnAttributePutsTheNodesThatHaveItFirstInTextOrder) {
    // The values compare as text, so 10 comes before 2 and 2 before 9. In the first row c is
    // swapped with d, then a with b, then b with e, which leaves e before d at the end. Without an
    // attribute the tags decide.
    const struct {
        const char16_t* tag;
        const char16_t* attribute;
        std::u16string expected;
    } cases[] = {
        // The others lose their order: selection sort swaps them around.
        {nullptr, u"order", u"c[order=10],a[order=2],b[order=9],e,d"},
        {nullptr, nullptr, u"a[order=2],b[order=9],c[order=10],d,e"},
        // With a tag only nodes of exactly that tag compare: nothing moves here.
        {u"x", u"order", u"d,b[order=9],e,a[order=2],c[order=10]"},
    };
    for (const auto& c : cases) {
        VDescription root;
        const ChildEntry children[] = {
            {u"d", nullptr}, {u"b", u"9"}, {u"e", nullptr}, {u"a", u"2"}, {u"c", u"10"},
        };
        for (const ChildEntry& entry : children) {
            VDescription* child = AddElement(root, entry.tag);
            if (entry.order != nullptr) child->SetString(u"order", entry.order);
        }
        // The result is the number of children, 5, even in the row where none of them moves.
        EXPECT_EQ(root.SortChildren(c.tag, c.attribute, nullptr), 5);
        EXPECT_EQ(DumpDescription(root), c.expected);
    }
}

TEST(VDescription, SortingTakesTheCallersComparison) {
    VDescription root;
    for (const char16_t* tag : {u"b", u"c", u"a"}) AddElement(root, tag);
    // A true result means that the second node belongs before the first. Here that holds when its
    // tag is greater, which gives the descending order c, b, a.
    const VDescriptionComparison descending = [](const VDescription* a, const VDescription* b,
                                                 const char16_t*, const char16_t*) {
        return b->GetTag().Compare(a->GetTag().GetText()) > 0;
    };
    root.SortChildren(nullptr, nullptr, descending);
    EXPECT_EQ(DumpDescription(root), u"c,b,a");
}
