// Backslash-separated paths of tags through a description, and the values stored at their ends.
#include <cstdint>

#include "foundation/stream/base64.h"
#include "foundation/description/description.h"
#include "foundation/text/narrow_string.h"
#include "foundation/stream/stream_buffer.h"

namespace {

// Texts up to this many characters, none of them a control character, are stored as attributes.
constexpr std::int32_t kShortTextLength = 32;

// Null counts as short, so storing it takes the attribute route and leaves an empty value rather
// than a text child.
bool IsShortText(const char16_t* text) {
    if (text == nullptr) return true;
    std::int32_t length = 0;
    for (; text[length] != 0; ++length) {
        // The loop gets here only for a character that exists, so a text of exactly 32 characters
        // passes and the 33rd, met at length 32, fails. Tabs and line breaks fail at any length.
        if (length == kShortTextLength || text[length] < 32) return false;
    }
    return true;
}

// Walks the pieces of the path from the node; step(node, tag) gives the next node or null.
template <typename Step>
VDescription* WalkPath(VDescription* node, const char16_t* path, const Step& step) {
    // A null path acts like an empty one and names the starting node itself.
    if (path == nullptr) return node;
    const char16_t* p = path;
    while (node != nullptr && *p != 0) {
        // Skipping separators one at a time makes leading, doubled and trailing backslashes
        // harmless: "\a\\b\" visits a, then b.
        if (*p == u'\\') {
            ++p;
            continue;
        }
        const char16_t* end = p;
        while (*end != 0 && *end != u'\\') ++end;
        // The step needs a terminated text, so the piece is copied out of the path.
        const VWideString tag = VWideString::VWideStringWithLength(p, static_cast<std::int32_t>(end - p));
        // A piece has at least one character here, so an empty copy can only mean that memory ran
        // out; the walk then ends with null.
        node = tag.IsEmpty() ? nullptr : step(node, tag.GetText());
        p = end;
    }
    return node;
}

}  // namespace

// The cast is needed because the walk shared with CreatePath takes a mutable node; this step only
// looks children up.
VDescription* VDescription::FindPath(const char16_t* path) const {
    return WalkPath(const_cast<VDescription*>(this), path,
                    [](VDescription* node, const char16_t* tag) { return node->GetChildByTag(0, tag); });
}

VDescription* VDescription::CreatePath(const char16_t* path) {
    return WalkPath(this, path,
                    [](VDescription* node, const char16_t* tag) { return node->GetOrCreateChild(0, tag); });
}

// The attribute is looked up before the child element, and SetPathString relies on this order. A
// missing path creates nothing.
void VDescription::GetPathString(VWideString& out, const char16_t* path, const char16_t* name,
                                 const char16_t* defaultText) const {
    const VDescription* node = FindPath(path);
    if (node == nullptr) {
        out.AssignText(defaultText);
    } else if (const VWideString* value = node->FindValue(name)) {
        out.Assign(*value);
    } else {
        node->GetChildText(out, name, defaultText);
    }
}

std::int32_t VDescription::GetPathInteger(const char16_t* path, const char16_t* name,
                                          std::int32_t defaultValue) const {
    VWideString text;
    GetPathString(text, path, name, nullptr);
    // A missing value arrives as an empty text, which holds no number, so the caller's default
    // comes back.
    return ReadInteger(&text, defaultValue);
}

double VDescription::GetPathReal(const char16_t* path, const char16_t* name, double defaultValue) const {
    VWideString text;
    GetPathString(text, path, name, nullptr);
    return ReadReal(&text, defaultValue);
}

std::int32_t VDescription::GetPathBinary(VStreamBuffer& queue, const char16_t* path,
                                         const char16_t* name) const {
    VWideString text;
    GetPathString(text, path, name, nullptr);
    if (text.IsEmpty()) return 0;
    const VString narrow = VString::VStringFromWideText(text.GetText(), text.GetLength());
    // The wide text was not empty, so an empty narrow text is a failed conversion and is reported
    // like invalid Base64.
    if (narrow.IsEmpty()) return 1;
    return DecodeBase64(queue, narrow.GetText());
}

bool VDescription::SetPathString(const char16_t* path, const char16_t* name, const char16_t* text) {
    VDescription* node = CreatePath(path);
    if (node == nullptr) return false;
    if (IsShortText(text)) {
        // A child element of that name gives way to the attribute, unless it has attributes of its
        // own; a single node inside it goes in any case.
        const std::int32_t index = node->FindChildIndex(0, name);
        if (index >= 0) {
            VDescription* child = node->GetChildAt(index);
            if (child->GetChildCount() <= 1) child->DeleteAllChildren();
            if (child->GetAttributeCount() == 0) node->DeleteChildAt(index);
        }
        // Even when a child element of that name stays, GetPathString returns this attribute,
        // since it looks there first.
        return node->SetString(name, text);
    }
    // A leftover attribute would hide the new text child from GetPathString, so it goes first.
    node->RemoveAttribute(name);
    // SetChildText refuses when the child's first node is an element or has children; the long
    // text then becomes an attribute after all.
    return node->SetChildText(name, text) == 0 || node->SetString(name, text);
}

bool VDescription::SetPathInteger(const char16_t* path, const char16_t* name, std::int32_t value) {
    const VWideString text = FormatInteger(value);
    // Formatted integers are always short enough for an attribute: 32769 becomes "00008001H",
    // -32769 becomes "0FFFF7FFFH". An empty text means formatting failed, and nothing is stored.
    return !text.IsEmpty() && SetPathString(path, name, text.GetText());
}

bool VDescription::SetPathReal(const char16_t* path, const char16_t* name, double value) {
    const VWideString text = VWideString::VWideStringFromReal(value, 0);
    return !text.IsEmpty() && SetPathString(path, name, text.GetText());
}

bool VDescription::SetPathBinary(const char16_t* path, const char16_t* name, const void* bytes,
                                 std::uint32_t count) {
    VString encoded;
    // The encoder answers null on success; on failure the tree has not been touched yet, not even
    // by CreatePath.
    if (EncodeBase64(encoded, bytes, count) != nullptr) return false;
    VWideString text;
    if (!text.AssignNarrowText(encoded.GetText())) return false;
    return SetPathString(path, name, text.GetText());
}
