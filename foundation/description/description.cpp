/*
 * Keeps a tree of nodes, each with a tag, contents, a list of attributes sorted by name and an
 * ordered list of children. Attribute values are stored as text, and the integer and real
 * accessors convert on each call. Writes to attributes end in StoreValue, and new children enter
 * through InsertChild, which keeps the parent link in step with the list. CopyFrom and Merge build
 * on these and first take a snapshot when source and target lie on one branch. A failure midway
 * leaves the changes made so far.
 */
#include "foundation/description/description.h"

#include <algorithm>
#include <utility>

#include "foundation/format/stream_wide_string.h"

namespace {

// A new value holding a copy of the text (null: empty), or null when memory cannot be had.
VWideString* NewValue(const char16_t* text) {
    // The caller owns the result. It may be passed to StoreValue unchecked, because that refuses
    // null.
    VWideString* value = new VWideString();
    if (value == nullptr) return nullptr;
    if (!value->AssignText(text)) {
        delete value;
        return nullptr;
    }
    return value;
}

bool TagMatches(const VDescription* node, const char16_t* tag) {
    return CompareWideTextNoCase(node->GetTag().GetText(), tag) == 0;
}

}  // namespace

VDescription::VDescription() = default;

VDescription::VDescription(const VDescription& source) : TZKObject() {
    CopyFrom(source);
}

VDescription::~VDescription() = default;

VDescription* VDescription::CreateDescription() {
    return new VDescription();
}

std::int32_t VDescription::ReportError(const char*) {
    return 0;
}

std::int32_t VDescription::ReportWarning(const char*) {
    return 0;
}

std::int32_t VDescription::ReadInteger(const VWideString* text, std::int32_t defaultValue) {
    if (text == nullptr) return defaultValue;
    VStreamWideString stream(text->GetText());
    // A negative radix means that no number was recognized, so the default is returned. Detection
    // and reading share one stream, so the radix must be asked for first.
    const std::int32_t radix = stream.GetNumberRadix();
    return radix < 0 ? defaultValue : stream.GetInteger(radix);
}

double VDescription::ReadReal(const VWideString* text, double defaultValue) {
    if (text == nullptr) return defaultValue;
    VStreamWideString stream(text->GetText());
    const std::int32_t radix = stream.GetNumberRadix();
    return radix < 0 ? defaultValue : stream.GetRealNumber(radix);
}

// Small values are written in decimal, others as the 32-bit pattern in hexadecimal with a final H.
// An empty result means failure, which SetInteger tests for.
VWideString VDescription::FormatInteger(std::int32_t value) {
    if (value >= -32768 && value <= 32768) return VWideString::VWideStringFromInteger(value, 0);
    // The reader takes a number only when it starts with a digit.
    const auto pattern = static_cast<std::uint32_t>(value);
    // With eight digits the first is a letter from 0xA0000000 up, so a 0 goes in front. For
    // example, -32769 has the pattern 0xFFFF7FFF and needs it, while 32769 does not.
    VWideString text(pattern >= 0xA0000000u ? u"0" : u"");
    if (!text.Append(VWideString::VWideStringFromHex(pattern, 8)) || !text.AppendChar(u'H'))
        return VWideString();
    return text;
}

std::int32_t VDescription::GetInteger(const char16_t* name, std::int32_t defaultValue) const {
    return ReadInteger(FindValue(name), defaultValue);
}

double VDescription::GetReal(const char16_t* name, double defaultValue) const {
    return ReadReal(FindValue(name), defaultValue);
}

void VDescription::GetString(VWideString& out, const char16_t* name, const char16_t* defaultText) const {
    const VWideString* value = FindValue(name);
    if (value != nullptr) {
        out.Assign(*value);
    } else {
        out.AssignText(defaultText);
    }
}

bool VDescription::SetInteger(const char16_t* name, std::int32_t value) {
    const VWideString text = FormatInteger(value);
    return !text.IsEmpty() && SetString(name, text.GetText());
}

bool VDescription::SetReal(const char16_t* name, double value) {
    const VWideString text = VWideString::VWideStringFromReal(value, 0);
    return !text.IsEmpty() && SetString(name, text.GetText());
}

bool VDescription::SetString(const char16_t* name, const char16_t* text) {
    return StoreValue(name, NewValue(text));
}

VWideString* VDescription::FindValue(const char16_t* name) const {
    return static_cast<VWideString*>(attributes_.FindSorted(name));
}

// Takes ownership of value in every case: it is stored, or deleted when the insertion fails.
// Callers must not touch it afterwards.
bool VDescription::StoreValue(const char16_t* name, VWideString* value) {
    if (value == nullptr) return false;
    std::int32_t index;
    // When the name is absent, FindIndex leaves the place where it belongs in index, and inserting
    // there keeps the list sorted for later searches.
    if (attributes_.FindIndex(name, &index)) {
        VDescriptionAttribute* entry = attributes_.GetAt(index);
        delete entry->value;
        entry->value = value;
        return true;
    }
    const VWideString key(name);
    // A key without data although a name was given counts as a failed copy, and the entry is not
    // inserted.
    if ((name != nullptr && key.GetData() == nullptr) || !attributes_.InsertEntry(index, key, value)) {
        delete value;
        return false;
    }
    return true;
}

// Returns -1 for an absent name and also for an entry without a value. The index holds only until
// attributes are added or removed, since the entries shift.
std::int32_t VDescription::FindAttribute(const char16_t* name) const {
    std::int32_t index;
    return attributes_.FindIndex(name, &index) && attributes_.GetValueAt(index) != nullptr ? index : -1;
}

VWideString VDescription::GetAttributeName(std::int32_t index) const {
    const VWideString* name = attributes_.GetKeyAt(index);
    return name != nullptr ? VWideString(*name) : VWideString();
}

VWideString VDescription::GetAttributeValue(std::int32_t index) const {
    const auto* value = static_cast<const VWideString*>(attributes_.GetValueAt(index));
    return value != nullptr ? VWideString(*value) : VWideString();
}

void VDescription::RemoveAttributeAt(std::int32_t index) {
    attributes_.DeleteRange(index, 1);
}

void VDescription::RemoveAttribute(const char16_t* name) {
    std::int32_t index;
    if (attributes_.FindIndex(name, &index)) RemoveAttributeAt(index);
}

void VDescription::RemoveAllAttributes() {
    attributes_.DeleteAll();
}

bool VDescription::SetTag(const char16_t* tag) {
    return tag_.AssignText(tag);
}

bool VDescription::SetContents(const char16_t* text) {
    return contents_.AssignText(text);
}

// The comment is kept whole in the contents, markers included: "hi" becomes "!--hi-->". The text
// is built aside and moved in last, so a failure leaves the old contents in place.
bool VDescription::SetComment(const char16_t* text) {
    VWideString contents(u"!--");
    if (!contents.AppendText(text) || !contents.AppendText(u"-->") || !tag_.AssignText(u"!--")) return false;
    contents_ = std::move(contents);
    return true;
}

VDescription* VDescription::GetChildByTag(std::int32_t start, const char16_t* tag, std::int32_t* next) const {
    const std::int32_t index = FindChildIndex(start, tag);
    // next lets a caller resume the search behind the match. A caller must stop at -1, because a
    // negative start counts as 0 and would begin again. The return below relies on GetAt giving
    // null for index -1.
    if (next != nullptr) *next = index < 0 ? -1 : index + 1;
    return children_.GetAt(index);
}

std::int32_t VDescription::FindChildIndex(std::int32_t start, const char16_t* tag) const {
    for (std::int32_t i = std::max(start, 0); i < children_.GetCount(); ++i) {
        if (TagMatches(children_.GetAt(i), tag)) return i;
    }
    return -1;
}

VDescription* VDescription::FindChildWithAttribute(std::int32_t start, const char16_t* attributeName,
                                                   const char16_t* value, const char16_t* tag,
                                                   std::int32_t* next) const {
    for (std::int32_t i = std::max(start, 0); i < children_.GetCount(); ++i) {
        VDescription* child = children_.GetAt(i);
        if (tag != nullptr && !TagMatches(child, tag)) continue;
        // The attribute is tested only when both its name and a value are given. A missing
        // attribute reads as empty text, so an empty value also matches children without it.
        if (attributeName != nullptr && value != nullptr) {
            VWideString text;
            child->GetString(text, attributeName, nullptr);
            if (text.Compare(value) != 0) continue;
        }
        if (next != nullptr) *next = i + 1;
        return child;
    }
    if (next != nullptr) *next = -1;
    return nullptr;
}

// The search begins at start, but a new child goes to the end of the list. It stays owned here
// until AddChild succeeds, hence the delete on failure.
VDescription* VDescription::GetOrCreateChild(std::int32_t start, const char16_t* tag) {
    if (VDescription* child = GetChildByTag(start, tag)) return child;
    VDescription* child = CreateDescription();
    if (child == nullptr) return nullptr;
    if (!child->SetTag(tag) || !AddChild(child)) {
        delete child;
        return nullptr;
    }
    return child;
}

bool VDescription::AddChild(VDescription* node) {
    return InsertChild(children_.GetCount(), node);
}

bool VDescription::InsertChild(std::int32_t index, VDescription* node) {
    // A node has one parent at most: one that is still attached must be detached before it can be
    // inserted elsewhere.
    if (node == nullptr || node->parent_ != nullptr || node == this) return false;
    // An index out of range is moved to the nearest end, so -1 inserts at the front. The parent is
    // set only after success, so a refused node remains the caller's to delete.
    if (!children_.InsertAt(std::clamp(index, 0, children_.GetCount()), node)) return false;
    node->parent_ = this;
    return true;
}

// Hands the child over to the caller, who must delete it or insert it again; clearing the parent
// is what lets InsertChild accept it. DeleteChildAt, by contrast, returns no node.
VDescription* VDescription::DetachChildAt(std::int32_t index) {
    VDescription* child = children_.GetAt(index);
    if (child == nullptr) return nullptr;
    children_.RemoveAt(index);
    child->parent_ = nullptr;
    return child;
}

void VDescription::DeleteChildAt(std::int32_t index) {
    children_.DeleteRange(index, 1);
}

void VDescription::DeleteAllChildren() {
    children_.DeleteAll();
}

void VDescription::GetChildText(VWideString& out, const char16_t* tag, const char16_t* defaultText) const {
    // A null tag means this node itself. Only the first child is looked at, so text that follows
    // another element is not found and the default is used.
    const VDescription* node = tag == nullptr ? this : GetChildByTag(0, tag);
    const VDescription* first = node != nullptr ? node->GetChildAt(0) : nullptr;
    if (first != nullptr && first->IsTextNode()) {
        out.Assign(first->contents_);
    } else {
        out.AssignText(defaultText);
    }
}

// Returns 0 for success and 1 for failure. Text goes into the first child, which is created when
// the node has none.
std::int32_t VDescription::SetChildText(const char16_t* tag, const char16_t* text) {
    VDescription* node = tag == nullptr ? this : GetOrCreateChild(0, tag);
    if (node == nullptr) return 1;
    VDescription* first = node->GetChildAt(0);
    if (first == nullptr) {
        first = node->CreateDescription();
        if (first == nullptr) return 1;
        if (!first->SetContents(text) || !node->AddChild(first)) {
            delete first;
            return 1;
        }
        return 0;
    }
    // A first child that is not text is left alone rather than replaced.
    if (!first->IsTextNode()) return 1;
    return first->SetContents(text) ? 0 : 1;
}

// True when the nodes are the same or one is an ancestor of the other; siblings give false. The
// first loop climbs from this node, the second from the other.
bool VDescription::SharesBranchWith(const VDescription& other) const {
    for (const VDescription* node = this; node != nullptr; node = node->parent_) {
        if (node == &other) return true;
    }
    for (const VDescription* node = other.parent_; node != nullptr; node = node->parent_) {
        if (node == this) return true;
    }
    return false;
}

// Lays the source's values over this node's: equal names are replaced, other attributes stay.
// CopyFrom clears the list first, Merge does not.
bool VDescription::StoreValuesOf(const VDescription& source) {
    for (std::int32_t i = 0; i < source.attributes_.GetCount(); ++i) {
        const auto* value = static_cast<const VWideString*>(source.attributes_.GetValueAt(i));
        if (value != nullptr &&
            !StoreValue(source.attributes_.GetKeyAt(i)->GetText(), NewValue(value->GetText())))
            return false;
    }
    return true;
}

// Replaces tag, contents, attributes and children, but not the parent, so the node keeps its place
// in its own tree. Returns null on failure.
VDescription* VDescription::CopyFrom(const VDescription& source) {
    if (&source == this) return this;
    if (SharesBranchWith(source)) {
        // Clearing this node would delete or change the source: copy from a snapshot.
        const VDescription snapshot(source);
        // The snapshot has no parent and shares no node with this one, so the second call takes
        // the direct way and the recursion ends.
        return CopyFrom(snapshot);
    }
    if (!tag_.Assign(source.tag_) || !contents_.Assign(source.contents_)) return nullptr;
    RemoveAllAttributes();
    DeleteAllChildren();
    if (!StoreValuesOf(source)) return nullptr;
    for (std::int32_t i = 0; i < source.children_.GetCount(); ++i) {
        VDescription* child = CreateDescription();
        if (child == nullptr) return nullptr;
        // The child is filled before it is attached, so on failure it can be deleted without
        // touching the list.
        if (child->CopyFrom(*source.children_.GetAt(i)) == nullptr || !AddChild(child)) {
            delete child;
            return nullptr;
        }
    }
    return this;
}

// Keeps this node's tag and any attributes and children the source lacks, but takes over its
// contents even when they are empty. Merging a node with itself also goes through the snapshot.
VDescription* VDescription::Merge(const VDescription& source) {
    if (SharesBranchWith(source)) {
        // Merging would walk lists that it changes: merge from a snapshot.
        const VDescription snapshot(source);
        return Merge(snapshot);
    }
    if (!contents_.Assign(source.contents_)) return nullptr;
    if (!StoreValuesOf(source)) return nullptr;
    for (std::int32_t i = 0; i < source.children_.GetCount(); ++i) {
        const VDescription* child = source.children_.GetAt(i);
        // Children are matched by tag from the start of the list, so source children with equal
        // tags fall into one target. Two children "a" with x = 1 and x = 2, merged into an empty
        // node, give one "a" with x = 2.
        VDescription* target = GetOrCreateChild(0, child->tag_.GetText());
        if (target == nullptr || target->Merge(*child) == nullptr) return nullptr;
    }
    return this;
}

// A selection sort in which comparison returns true when its first node belongs after its second.
// Equal children may change order: with tags b, b, a the first swap puts the first b behind the
// second. Returns the number of children, not of those moved.
std::int32_t VDescription::SortChildren(const char16_t* tag, const char16_t* attributeName,
                                        VDescriptionComparison comparison) {
    if (comparison == nullptr) comparison = CompareChildren;
    const std::int32_t count = children_.GetCount();
    for (std::int32_t j = 0; j < count; ++j) {
        std::int32_t choice = j;
        for (std::int32_t k = j + 1; k < count; ++k) {
            if (comparison(children_.GetAt(choice), children_.GetAt(k), tag, attributeName)) choice = k;
        }
        children_.Swap(j, choice);
    }
    return count;
}

bool VDescription::CompareChildren(const VDescription* a, const VDescription* b, const char16_t* tag,
                                   const char16_t* attributeName) {
    // Pairs with another tag are never out of order, so SortChildren leaves such children in their
    // places and sorts the matching ones among themselves.
    if (tag != nullptr && (a->tag_.Compare(tag) != 0 || b->tag_.Compare(tag) != 0)) return false;
    if (attributeName == nullptr) return a->tag_.Compare(b->tag_.GetText()) > 0;
    const VWideString* aValue = a->FindValue(attributeName);
    const VWideString* bValue = b->FindValue(attributeName);
    // A node without the attribute belongs after one that has it, so those gather at the end; two
    // without it count as equal.
    if (aValue == nullptr || bValue == nullptr) return aValue == nullptr && bValue != nullptr;
    return aValue->Compare(bValue->GetText()) > 0;
}
