// Test helpers for description trees: a compact text of a tree, and a tree that keeps the
// reader's messages.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/description/description.h"

// A node as text: an element is its tag, then "[name=value ...]" when it has attributes and
// "{child,child}" when it has children; a text node is its contents in apostrophes; a comment is
// its contents. A node without tag (a document root) is just its children, comma-separated.
std::u16string DumpDescription(const VDescription& node);

// New children appended to the parent: an element with the tag, a text node with the text.
VDescription* AddElement(VDescription& parent, const char16_t* tag);
VDescription* AddText(VDescription& parent, const std::u16string& text);

std::u16string Wide(const VWideString& text);
VWideString MakeWide(const std::u16string& text);

// A tree that collects what the reader reports; its children are of the same class.
class VCollectingDescription : public VDescription {
    TZK_DECLARE_CLASS(VCollectingDescription, VDescription)
public:
    VDescription* CreateDescription() override { return new VCollectingDescription(); }
    std::int32_t ReportError(const char* message) override {
        errors.emplace_back(message);
        return 0;
    }
    std::int32_t ReportWarning(const char* message) override {
        warnings.emplace_back(message);
        return 0;
    }

    std::vector<std::string> errors;
    std::vector<std::string> warnings;
};

// Reads the bytes into a collecting tree; the result is that of ReadDescription.
struct ReadOutcome {
    TZKError result;
    std::u16string tree;
    std::vector<std::string> errors;
    std::vector<std::string> warnings;
};
ReadOutcome ReadBytes(const std::string& bytes, std::int32_t mode, std::int32_t encoding);

// The bytes that WriteDescription gives for the node.
std::string WriteBytes(const VDescription& node, std::int32_t depth, std::int32_t mode,
                       std::int32_t encoding);
