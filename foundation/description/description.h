// The engine's property tree, the in-memory form of its XML files (configuration, setup logs,
// input-filter settings, skins). A node has a tag, a text (its contents), attributes (name -> text
// value, kept sorted by name) and an ordered list of owned children.
//
// Node kinds: an element has a tag; a text node has an empty tag, no children and its text in the
// contents; a comment has the tag "!--" and its whole text, "!--" to "-->", in the contents. The
// reader puts the text of an element into text-node children, never into the element's contents.
//
// Tags match ASCII case-blind (CompareWideTextNoCase); a null tag matches a text node. Attribute
// names always compare exactly (unsigned 16-bit units). Numbers in attribute values use the text
// stream's syntax: decimal, or digits closed by a radix suffix H, O, T or B.
//
// Operations that need memory answer false or null when it cannot be had; unless said otherwise
// the tree is then unchanged. A tree belongs to one thread at a time.
#pragma once
#include <cstdint>

#include "foundation/core/error.h"
#include "foundation/text/named_array.h"
#include "foundation/object/obj_array.h"
#include "foundation/text/wide_string.h"

class TZKFileObject;
class VStreamBuffer;
class VStreamWideString;
class VDescription;

// One attribute: {name, owned value}; the value is a VWideString.
using VDescriptionAttribute = VDescriptionAttributeArray::Entry;

// Whether b belongs before a when children are sorted (see VDescription::CompareChildren).
using VDescriptionComparison = bool (*)(const VDescription* a, const VDescription* b, const char16_t* tag,
                                        const char16_t* attributeName);

// Reader modes: 0 an XML declaration, when present, names the encoding and attribute values use
// XML entities; 1 no declaration processing, values use backslash escapes; 2 entities after a
// declaration, backslash escapes without one. Writer modes: 0 entities, 1 backslash escapes,
// 2 a declaration and entities.
constexpr std::int32_t kDescriptionModeEntities = 0;
constexpr std::int32_t kDescriptionModeEscapes = 1;
constexpr std::int32_t kDescriptionModeDeclaration = 2;

// The deepest nesting of elements that the reader accepts; deeper input is refused.
constexpr std::int32_t kMaxDescriptionDepth = 512;

class VDescription : public TZKObject {
    TZK_DECLARE_CLASS(VDescription, TZKObject)
public:
    // An empty node: no parent, empty tag and contents, no attributes, no children.
    VDescription();
    // An empty node, then CopyFrom (children of this class's CreateDescription).
    VDescription(const VDescription& source);
    VDescription& operator=(const VDescription&) = delete;
    // Deletes the children from the last, then the attributes.
    ~VDescription() override;

    // --- virtual operations, in their fixed order ---

    // The factory of the children that the reader, paths and copies make: derived trees return
    // their own class. Null when memory cannot be had.
    virtual VDescription* CreateDescription();
    // Receive the reader's error and warning messages (Shift-JIS); ignored here, derived trees may
    // collect them. The answer is not looked at.
    virtual std::int32_t ReportError(const char* message);
    virtual std::int32_t ReportWarning(const char* message);
    // The attribute read as a number; the default when it is absent or holds no number.
    virtual std::int32_t GetInteger(const char16_t* name, std::int32_t defaultValue) const;
    virtual double GetReal(const char16_t* name, double defaultValue) const;
    // out becomes a copy of the attribute's value, else of the default (empty when null).
    virtual void GetString(VWideString& out, const char16_t* name, const char16_t* defaultText) const;
    // Stores the number as text: decimal for -32768..32768, else the 8 upper-case hexadecimal
    // digits of the 32-bit pattern and "H", with a "0" in front when the first digit is a letter.
    virtual bool SetInteger(const char16_t* name, std::int32_t value);
    // Stores the text of VWideStringFromReal (value, 0): 2.0 gives "2.", 0.25 gives "0.25".
    virtual bool SetReal(const char16_t* name, double value);
    // Stores a copy of the text (null: an empty value), replacing a value of the same name.
    virtual bool SetString(const char16_t* name, const char16_t* text);

    // --- attributes, in name order ---

    std::int32_t GetAttributeCount() const { return attributes_.GetCount(); }
    // The index of the attribute of that name, or -1.
    std::int32_t FindAttribute(const char16_t* name) const;
    // Copies; empty when the index is out of range.
    VWideString GetAttributeName(std::int32_t index) const;
    VWideString GetAttributeValue(std::int32_t index) const;
    void RemoveAttributeAt(std::int32_t index);
    // Nothing when there is no attribute of that name.
    void RemoveAttribute(const char16_t* name);
    void RemoveAllAttributes();

    // --- the node and its children ---

    VDescription* GetParent() const { return parent_; }
    const VWideString& GetTag() const { return tag_; }
    const VWideString& GetContents() const { return contents_; }
    bool SetTag(const char16_t* tag);
    bool SetContents(const char16_t* text);
    // The node becomes a comment: tag "!--", contents "!--" + text + "-->".
    bool SetComment(const char16_t* text);
    // An empty tag and no children.
    bool IsTextNode() const { return tag_.IsEmpty() && children_.GetCount() == 0; }

    std::int32_t GetChildCount() const { return children_.GetCount(); }
    // The child, or null when the index is out of range.
    VDescription* GetChildAt(std::int32_t index) const { return children_.GetAt(index); }
    // The first child at or after start (a negative start counts as 0) whose tag matches; *next
    // becomes its index + 1. Null, and -1 in *next, when there is none.
    VDescription* GetChildByTag(std::int32_t start, const char16_t* tag, std::int32_t* next = nullptr) const;
    // The index of that child, or -1.
    std::int32_t FindChildIndex(std::int32_t start, const char16_t* tag) const;
    // The first child at or after start whose tag matches (any tag when null) and, when both an
    // attribute name and a value are given, whose GetString of the name equals the value exactly.
    VDescription* FindChildWithAttribute(std::int32_t start, const char16_t* attributeName,
                                         const char16_t* value, const char16_t* tag,
                                         std::int32_t* next = nullptr) const;
    // The first child at or after start with the tag, else a new one (CreateDescription) appended;
    // null when memory cannot be had.
    VDescription* GetOrCreateChild(std::int32_t start, const char16_t* tag);
    // Appends the node and sets its parent; the tree then owns it. False (the node stays the
    // caller's) for a null node, a node that already has a parent, or no memory.
    bool AddChild(VDescription* node);
    // The same at the index, clipped to 0..count.
    bool InsertChild(std::int32_t index, VDescription* node);
    // Removes the child from the list and hands it to the caller, without a parent; null when the
    // index is out of range.
    VDescription* DetachChildAt(std::int32_t index);
    void DeleteChildAt(std::int32_t index);
    void DeleteAllChildren();
    // The text held by the first child with the tag (a null tag: by this node): the contents of
    // that node's first child when it is a text node, else a copy of the default.
    void GetChildText(VWideString& out, const char16_t* tag, const char16_t* defaultText) const;
    // Makes the first child with the tag (null: this node; created when missing) hold the text
    // in a text node. 0, or 1 when that node's first child is an element or has children (then
    // nothing changes) or memory cannot be had.
    std::int32_t SetChildText(const char16_t* tag, const char16_t* text);

    // --- paths: tags separated by backslashes; empty pieces are skipped ---

    // The node reached by descending to the first child with each piece's tag; this node for an
    // empty path; null when a piece is missing.
    VDescription* FindPath(const char16_t* path) const;
    // The same, appending the missing nodes; null only when memory cannot be had.
    VDescription* CreatePath(const char16_t* path);
    // At the path's node: the attribute of that name, else the text held by its child of that
    // tag; the default when neither exists or the path is missing.
    void GetPathString(VWideString& out, const char16_t* path, const char16_t* name,
                       const char16_t* defaultText) const;
    std::int32_t GetPathInteger(const char16_t* path, const char16_t* name, std::int32_t defaultValue) const;
    double GetPathReal(const char16_t* path, const char16_t* name, double defaultValue) const;
    // Appends the Base64-decoded bytes of GetPathString to the queue: 0, or 1 when the text is no
    // valid Base64 (bytes before the fault stay queued). An empty text gives 0.
    std::int32_t GetPathBinary(VStreamBuffer& queue, const char16_t* path, const char16_t* name) const;
    // Stores the text at the path's node (created): a short text (null, or at most 32 characters
    // none below code 32) as the attribute, removing a child element of that name that holds at
    // most one node and no attributes; a longer text as a text child element, removing the
    // attribute, or as the attribute when that child element holds other elements.
    bool SetPathString(const char16_t* path, const char16_t* name, const char16_t* text);
    bool SetPathInteger(const char16_t* path, const char16_t* name, std::int32_t value);
    bool SetPathReal(const char16_t* path, const char16_t* name, double value);
    bool SetPathBinary(const char16_t* path, const char16_t* name, const void* bytes, std::uint32_t count);

    // --- whole trees ---

    // Tag and contents copied; attributes and children replaced by deep copies of the source's,
    // the children made by this node's CreateDescription. Copying a node of the same tree (an
    // ancestor or a descendant) works from a snapshot. this, or null when memory ran out (the
    // copy is then partial).
    VDescription* CopyFrom(const VDescription& source);
    // Contents copied and every attribute set; each child of the source is merged into the first
    // child with its tag (case-blind), created when missing. this, or null when memory ran out.
    VDescription* Merge(const VDescription& source);
    // Selection sort: for each position, the child that the comparison puts before all later ones
    // is swapped there (default comparison CompareChildren). Returns the child count.
    std::int32_t SortChildren(const char16_t* tag, const char16_t* attributeName,
                              VDescriptionComparison comparison);
    // True when b belongs before a. With a tag, false unless both tags equal it exactly. With an
    // attribute name, nodes that have it come first, in ascending text order of its value;
    // without one, ascending text order of the tags.
    static bool CompareChildren(const VDescription* a, const VDescription* b, const char16_t* tag,
                                const char16_t* attributeName);

    // --- XML text ---

    // Takes every byte of the queue and replaces this node's attributes and children by the
    // document's elements (tag and contents stay). Null on success; the general error code when
    // the reader reported an error (the tree holds what was read) or memory ran out; the message
    // of an invalid encoding index (the tree unchanged).
    TZKError ReadDescription(VStreamBuffer& queue, std::int32_t mode, std::int32_t encoding);
    // Parses from the stream's position to its end, appending to this node; escapeFlag 1 reads
    // attribute values with backslash escapes, 0 with XML entities. 0, or 1 when an error was
    // reported to this node's ReportError (running out of memory is reported as the general
    // error and ends the parse).
    std::int32_t ParseDescription(VStreamWideString& stream, std::int32_t escapeFlag);
    // Writes this node and its subtree as XML at the indentation depth, in encoding 0-3. Null once
    // every byte is written; the message of an invalid encoding index (nothing written); the
    // general error code when the file took fewer bytes than given or memory ran out.
    TZKError WriteDescription(TZKFileObject* file, std::int32_t depth, std::int32_t mode,
                              std::int32_t encoding) const;

private:
    friend class VDescriptionParser;

    // The value of the attribute of that name, or null.
    VWideString* FindValue(const char16_t* name) const;
    // Gives the value (owned from now on; deleted on failure) to the attribute of that name.
    bool StoreValue(const char16_t* name, VWideString* value);
    // Copies of every attribute of the source, set on this node.
    bool StoreValuesOf(const VDescription& source);
    // Numbers in attribute text, read and written the way the typed accessors do.
    static std::int32_t ReadInteger(const VWideString* text, std::int32_t defaultValue);
    static double ReadReal(const VWideString* text, double defaultValue);
    static VWideString FormatInteger(std::int32_t value);
    // Whether the node is this one or lies above or below it in the same tree.
    bool SharesBranchWith(const VDescription& other) const;

    VDescription* parent_ = nullptr;
    VWideString tag_;
    VWideString contents_;
    VDescriptionAttributeArray attributes_;
    VObjArray<VDescription> children_;
};
