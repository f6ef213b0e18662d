/*
 * Builds small description trees, runs them through the reader and writer, and turns the results
 * into plain strings that tests can compare. ReadBytes parses into a collecting tree, then gathers
 * the result, the dump and the reported messages into one outcome. WriteBytes goes the other way,
 * through a file in memory. Both also make expectations of their own, so a failure inside them
 * counts against the calling test.
 */
#include "description_dump.h"

#include <gtest/gtest.h>

#include "foundation/file/memory_file.h"
#include "foundation/stream/stream_buffer.h"

std::u16string Wide(const VWideString& text) {
    return std::u16string(text.GetText(), static_cast<std::size_t>(text.GetLength()));
}

VWideString MakeWide(const std::u16string& text) {
    return VWideString::VWideStringWithLength(text.data(), static_cast<std::int32_t>(text.size()));
}

VDescription* AddElement(VDescription& parent, const char16_t* tag) {
    VDescription* child = new VDescription();
    child->SetTag(tag);
    EXPECT_TRUE(parent.AddChild(child));
    return child;
}

VDescription* AddText(VDescription& parent, const std::u16string& text) {
    VDescription* child = new VDescription();
    child->SetContents(text.c_str());
    EXPECT_TRUE(parent.AddChild(child));
    return child;
}

// The order of the checks matters: text nodes and comments return before attributes and children
// are looked at. An element a with attribute x=1 and a text child t gives a[x=1]{'t'}.
std::u16string DumpDescription(const VDescription& node) {
    std::u16string out;
    if (node.IsTextNode()) return u"'" + Wide(node.GetContents()) + u"'";
    if (node.GetTag().Compare(u"!--") == 0) return Wide(node.GetContents());
    out = Wide(node.GetTag());
    if (node.GetAttributeCount() > 0) {
        out += u"[";
        for (std::int32_t i = 0; i < node.GetAttributeCount(); ++i) {
            if (i > 0) out += u" ";
            out += Wide(node.GetAttributeName(i)) + u"=" + Wide(node.GetAttributeValue(i));
        }
        out += u"]";
    }
    std::u16string children;
    for (std::int32_t i = 0; i < node.GetChildCount(); ++i) {
        if (i > 0) children += u",";
        children += DumpDescription(*node.GetChildAt(i));
    }
    if (node.GetTag().IsEmpty()) return out + children;
    return node.GetChildCount() > 0 ? out + u"{" + children + u"}" : out;
}

ReadOutcome ReadBytes(const std::string& bytes, std::int32_t mode, std::int32_t encoding) {
    VStreamBuffer queue(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    VCollectingDescription tree;
    ReadOutcome outcome;
    outcome.result = tree.ReadDescription(queue, mode, encoding);
    // The reader has to use up the whole input; bytes left over fail the test even if the tree
    // looks right.
    EXPECT_EQ(queue.GetLength(), 0u);
    outcome.tree = DumpDescription(tree);
    outcome.errors = tree.errors;
    outcome.warnings = tree.warnings;
    return outcome;
}

std::string WriteBytes(const VDescription& node, std::int32_t depth, std::int32_t mode,
                       std::int32_t encoding) {
    VMemoryFile file;
    EXPECT_EQ(file.Create(0), 0);
    EXPECT_EQ(node.WriteDescription(&file, depth, mode, encoding), nullptr);
    // An empty file returns here, before its buffer is asked for.
    if (file.GetLength() == 0) return std::string();
    return std::string(reinterpret_cast<const char*>(file.GetBuffer()), file.GetLength());
}
