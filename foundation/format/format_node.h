// One node of a compiled text pattern. A node owns its children (in pattern order); a root is a
// group that the caller creates empty and compiles into, and deleting it deletes the tree.
// Matching never changes a tree.
#pragma once
#include <cstdint>

#include "foundation/object/obj_array.h"
#include "foundation/text/wide_string.h"

enum VFormatNodeType : std::int32_t {
    kFormatToken = 0,          // the next token must equal the text
    kFormatLiteral = 1,        // the next characters must equal the text
    kFormatBlanks = 2,         // passes blanks, also none
    kFormatSkipToChar = 3,     // %c: skips up to the character in the text (not past it)
    kFormatAnyToken = 4,       // %t
    kFormatSkip = 5,           // %s: passes text up to where the rest of the pattern can begin
    kFormatScanSkip = 6,       // %x: the same, stepping by ScanToken
    kFormatNumber = 7,         // %n: blanks, a sign, blanks, decimal digits
    kFormatEnd = 8,            // a backslash at the very end: only blanks may remain
    kFormatClass = 9,          // <...>: one character of a set (one or more when repeated)
    kFormatRepeat = 10,        // *: the node before, zero or more further times
    kFormatCaptureStart = 11,  // (
    kFormatCaptureEnd = 12,    // )
    kFormatOptional = 13,      // [...]
    kFormatAlternatives = 14,  // {...|...}: each alternative is a group
    kFormatGroup = 15,         // a root or an alternative
};

// Node flags.
constexpr std::uint32_t kFormatNoCase = 0x01;    // ASCII letters compare without regard to case
constexpr std::uint32_t kFormatNegated = 0x02;   // <-...>
constexpr std::uint32_t kFormatRepeated = 0x04;  // <...>*

class VFormatNode : public VObjArray<VFormatNode> {
public:
    explicit VFormatNode(VFormatNodeType type = kFormatGroup, VFormatNode* parent = nullptr)
        : type_(type), parent_(parent) {}

    VFormatNodeType GetType() const { return type_; }
    std::uint32_t GetFlags() const { return flags_; }
    void SetFlags(std::uint32_t flags) { flags_ = flags; }
    VFormatNode* GetParent() const { return parent_; }
    // The token or literal text, the character of %c, or the class members from code 128 on.
    const VWideString& GetNodeText() const { return text_; }
    VWideString& GetNodeText() { return text_; }

    // Class members below 128.
    bool HasClassMember(char16_t c) const { return c < 128 && (classSet_[c >> 5] >> (c & 31) & 1) != 0; }
    void AddClassMember(char16_t c) {
        if (c < 128) classSet_[c >> 5] |= 1u << (c & 31);
    }

    // First index of the child, -1 when it is not one.
    std::int32_t IndexOf(const VFormatNode* node) const { return Find(node); }
    // A new child of the type appended to this node; null when memory cannot be obtained.
    VFormatNode* AddChild(VFormatNodeType type);

    // The number of capture starts in the subtree.
    static std::int32_t CountCaptures(const VFormatNode* node);

private:
    VFormatNodeType type_;
    std::uint32_t flags_ = 0;
    VFormatNode* parent_;
    VWideString text_;
    std::uint32_t classSet_[4] = {};
};
