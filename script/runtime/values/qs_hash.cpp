/*
 * Implements a script value that maps tags to owned values in a sorted store, where an entry's
 * position doubles as its element number. Script access takes two steps: GetElementIndex turns an
 * index value into a position, making an entry for a missing tag, and GetElementAt or SetElementAt
 * then works on that position. Assign and the add operator gather duplicates apart first, so two
 * hashes share no value. Native code goes by tag instead, through FindValue and the typed
 * accessors. Inserting or deleting an entry can shift positions, so a position must be used before
 * the store changes.
 */
#include "script/runtime/values/qs_hash.h"

#include <cmath>
#include <cstdint>

#include "foundation/text/wide_string.h"
#include "script/runtime/values/qs_value_services.h"
#include "script/runtime/values/qs_integer.h"
#include "script/runtime/values/qs_number_support.h"
#include "script/runtime/values/qs_real.h"
#include "script/runtime/values/qs_string.h"

namespace {

constexpr const char* kMissingSource = "代入元オブジェクトが存在しません。";

VQSObject* ValueOf(const VQSTagEntry* entry) {
    return entry != nullptr ? static_cast<VQSObject*>(entry->GetValue()) : nullptr;
}

// Adds a duplicate of every valued entry of the source to the target at its sorted place (a tag
// already there gets the duplicate as its new value); false when memory runs out.
bool CopyEntries(VQSTagEntryArray& target, const VQSTagEntryArray& source) {
    const std::int32_t count = source.GetCount();
    for (std::int32_t i = 0; i < count; ++i) {
        const VQSTagEntry* entry = source.GetAt(i);
        VQSObject* value = ValueOf(entry);
        // Entries without a value are left out, so the copy can be shorter and its positions
        // lower: if a has no value, b ends up at 0 instead of 1.
        if (value == nullptr) continue;
        VQSObject* copy = value->Duplicate();
        if (copy == nullptr || target.InsertSorted(entry->GetTag().GetText(), copy) < 0) return false;
    }
    return true;
}

// The processor's truncating conversion to 64 bits: NaN and values outside the range give the
// "integer indefinite" value instead of undefined behaviour.
std::int64_t TruncateToInteger(double value) {
    constexpr double kLimit = 9223372036854775808.0;  // 2^63
    // 2^63 is exact as a double, whereas INT64_MAX would round up to it, hence the strict upper
    // bound. The negated test also catches NaN, for which both comparisons are false.
    if (!(value >= -kLimit && value < kLimit)) return INT64_MIN;
    return static_cast<std::int64_t>(std::trunc(value));
}

// Keeps the low 32 bits, so large values wrap: 2^32 + 5 gives 5, and the INT64_MIN returned for
// NaN gives 0.
std::int32_t Low32(std::int64_t value) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

}  // namespace

VQSHash::VQSHash() {
    SetTypeTag(kQSTypeHash);
    SetPoolable(true);
}

VQSHash::~VQSHash() {
    delete defaultElement_;
    entries_.DeleteAll();
}

const char16_t* VQSHash::GetTypeName() const {
    return u"Hash";
}

// The default element is not duplicated; the copy starts without one.
VQSObject* VQSHash::Duplicate() {
    auto* copy = new VQSHash();
    if (copy == nullptr) return nullptr;
    if (!CopyEntries(copy->entries_, entries_)) {
        delete copy;
        return nullptr;
    }
    return copy;
}

// The copies are gathered apart before this hash changes: the source may be this hash, or a
// value held inside it, which replacing or merging would otherwise delete while it is read.
void VQSHash::CopyFrom(const VQSHash& source) {
    VQSTagEntryArray copies;
    CopyEntries(copies, source.entries_);
    for (std::int32_t i = 0; i < copies.GetCount(); ++i) {
        VQSTagEntry* entry = copies.GetAt(i);
        entries_.InsertSorted(entry->GetTag().GetText(), entry->TakeValue());
    }
}

void VQSHash::RemoveAllEntries() {
    entries_.DeleteAll();
}

void VQSHash::SetDefaultElement(VQSObject* element) {
    // Setting the same element again must not delete the object that is about to be kept.
    if (element == defaultElement_) return;
    delete defaultElement_;
    defaultElement_ = element;
}

TZKError VQSHash::Assign(VQSValueServices* context, VQSObject* source) {
    VQSObject* value = GetRealObject(source);
    if (value == nullptr) return kMissingSource;
    if (value->GetTypeTag() != kQSTypeHash) return "定義されていない Hash 型への代入です。";
    VQSTagEntryArray copies;
    if (!CopyEntries(copies, static_cast<VQSHash*>(value)->entries_))
        return "オブジェクトを生成できませんでした。";
    // The copies go in behind the old entries before those are deleted, so that nothing is lost
    // when the array cannot grow.
    const std::int32_t old = entries_.GetCount();
    // With 3 old entries and 2 copies, the copies land at 3 and 4, and DeleteRange(0, 3) brings
    // them down to 0 and 1. In between the store is out of order, so no tag lookup may come
    // between the two calls.
    if (!entries_.MoveRange(copies, 0, copies.GetCount(), old)) return kNoMemoryText;
    entries_.DeleteRange(0, old);
    // The operand is freed as it was passed, not as GetRealObject resolved it, and only on
    // success; an error return leaves it unfreed.
    context->FreeObject(source);
    return nullptr;
}

TZKError VQSHash::UnaryOperate(VQSValueServices*, std::int32_t) {
    return "定義されていない Hash 型の単項演算子です。";
}

TZKError VQSHash::BinaryOperate(VQSValueServices* context, std::int32_t code, VQSObject* right) {
    VQSObject* value = GetRealObject(right);
    if (value == nullptr) return kMissingSource;
    if (value->GetTypeTag() != kQSTypeHash || code != kQSBinaryAdd)
        return "定義されていない Hash 型への演算です。";
    // Add merges in place and the right side wins: {a: 1, b: 2} + {b: 3, c: 4} leaves {a: 1, b: 3,
    // c: 4}.
    CopyFrom(*static_cast<VQSHash*>(value));
    context->FreeObject(right);
    return nullptr;
}

TZKError VQSHash::Compare(VQSValueServices*, std::int32_t*, std::int32_t, VQSObject*) {
    return "定義されていない Hash 型の比較です。";
}

TZKError VQSHash::GetElementIndex(std::int32_t* index, VQSObject* indexObject) {
    const std::int32_t type = indexObject != nullptr ? indexObject->GetTypeTag() : kQSTypeObject;
    VWideString tag;
    switch (type) {
        case kQSTypeInteger: {
            // An Integer is a position, not a tag, and makes no entry. The range is checked after
            // the cut to 32 bits, so 2^32 + 1 addresses entry 1.
            const std::int32_t number = Low32(static_cast<VQSInteger*>(indexObject)->GetValue());
            if (number < 0 || number >= entries_.GetCount()) return "Hash 型の指標が範囲外です。";
            *index = number;
            return nullptr;
        }
        case kQSTypeString:
            tag = static_cast<VQSString*>(indexObject)->GetText();
            break;
        case kQSTypeReal:
            // A Real is looked up by its text, so unlike an Integer it names a tag and can make an
            // entry.
            tag = VWideString::VWideStringFromReal(static_cast<VQSReal*>(indexObject)->GetValue(), 0);
            break;
        default:
            return "Hash 型への指標を文字列に変換できません。";
    }
    // Looking an element up by tag makes the tag, without a value.
    std::int32_t position = 0;
    if (!entries_.FindTag(tag.GetText(), &position)) {
        // The new entry moves those sorted after it: adding b to {a, c} puts b at 1 and pushes c
        // from 1 to 2.
        position = entries_.InsertSorted(tag.GetText(), nullptr);
        if (position < 0) return kNoMemoryText;
    }
    *index = position;
    return nullptr;
}

VQSObject* VQSHash::GetElementAt(std::int32_t index) {
    VQSTagEntry* entry = entries_.GetAt(index);
    if (entry == nullptr) return nullptr;
    // An entry without a value is filled on its first read with its own duplicate of the default,
    // so changing that element later leaves the prototype alone. A read can therefore end a tag's
    // empty state.
    if (entry->GetValue() == nullptr && defaultElement_ != nullptr) {
        entry->SetValue(defaultElement_->Duplicate());
    }
    return ValueOf(entry);
}

VQSObject* VQSHash::SetElementAt(std::int32_t index, VQSObject* object) {
    VQSTagEntry* entry = entries_.GetAt(index);
    if (entry == nullptr) return nullptr;
    entry->SetValue(object);
    return object;
}

// Tells the values below this hash, level by level, who holds them and at which position. The
// numbers go stale when an insertion or deletion shifts the entries. The count returned includes
// entries without a value.
std::int32_t VQSHash::LinkElements() {
    const std::int32_t count = entries_.GetCount();
    for (std::int32_t i = 0; i < count; ++i) {
        if (VQSObject* value = ValueOf(entries_.GetAt(i))) {
            value->SetContainer(this, i);
            value->LinkElements();
        }
    }
    return count;
}

void VQSHash::ReleaseReference(VQSValueServices* context) {
    for (std::int32_t i = 0; i < entries_.GetCount(); ++i) {
        if (VQSObject* value = ValueOf(entries_.GetAt(i))) value->ReleaseReference(context);
    }
    VQSObject::ReleaseReference(context);
}

// Every value is committed; the first failure is reported, as the Array does, so that a reference
// whose path leads nowhere does not pass for a loaded one.
TZKError VQSHash::CommitAllReference(VQSValueServices* context) {
    TZKError first = nullptr;
    for (std::int32_t i = 0; i < entries_.GetCount(); ++i) {
        VQSObject* value = ValueOf(entries_.GetAt(i));
        if (value == nullptr) continue;
        const TZKError error = value->CommitAllReference(context);
        if (first == nullptr) first = error;
    }
    return first;
}

// Looks without making an entry, unlike GetElementIndex, so native reads leave the length and the
// positions unchanged.
VQSObject* VQSHash::FindValue(const char16_t* tag) const {
    return static_cast<VQSObject*>(entries_.FindValue(tag));
}

std::int32_t VQSHash::GetInteger(const char16_t* tag, std::int32_t defaultValue) const {
    VQSObject* value = FindValue(tag);
    switch (value != nullptr ? value->GetTypeTag() : kQSTypeObject) {
        case kQSTypeInteger:
            return Low32(static_cast<VQSInteger*>(value)->GetValue());
        case kQSTypeReal:
            // Truncates toward zero, whereas assigning a Real to an Integer rounds: 2.7 gives 2
            // here and 3 there.
            return Low32(TruncateToInteger(static_cast<VQSReal*>(value)->GetValue()));
        case kQSTypeString:
            return Low32(ReadIntegerText(static_cast<VQSString*>(value)->GetText()));
        default:
            return defaultValue;
    }
}

double VQSHash::GetReal(const char16_t* tag, double defaultValue) const {
    VQSObject* value = FindValue(tag);
    switch (value != nullptr ? value->GetTypeTag() : kQSTypeObject) {
        case kQSTypeInteger:
            return static_cast<double>(static_cast<VQSInteger*>(value)->GetValue());
        case kQSTypeReal:
            return static_cast<VQSReal*>(value)->GetValue();
        case kQSTypeString:
            return ReadRealText(static_cast<VQSString*>(value)->GetText());
        default:
            return defaultValue;
    }
}

VWideString& VQSHash::GetString(VWideString& out, const char16_t* tag, const char16_t* defaultText) const {
    VQSObject* value = FindValue(tag);
    switch (value != nullptr ? value->GetTypeTag() : kQSTypeObject) {
        case kQSTypeInteger:
            out = VWideString::VWideStringFromInteger(Low32(static_cast<VQSInteger*>(value)->GetValue()), 0);
            break;
        case kQSTypeReal:
            out = VWideString::VWideStringFromReal(static_cast<VQSReal*>(value)->GetValue(), 0);
            break;
        case kQSTypeString:
            out.Assign(static_cast<VQSString*>(value)->GetText());
            break;
        default:
            out.AssignText(defaultText != nullptr ? defaultText : u"");
            break;
    }
    return out;
}

void VQSHash::SetInteger(const char16_t* tag, std::int32_t value) {
    VQSObject* current = FindValue(tag);
    // An Integer already under the tag is changed in place, so the object stays the same; a value
    // of another type is replaced by a new object through InsertSorted. SetReal and SetString
    // follow the same pattern.
    if (current != nullptr && current->GetTypeTag() == kQSTypeInteger) {
        static_cast<VQSInteger*>(current)->SetValue(value);
        return;
    }
    if (auto* integer = new VQSInteger(value)) entries_.InsertSorted(tag, integer);
}

void VQSHash::SetReal(const char16_t* tag, double value) {
    VQSObject* current = FindValue(tag);
    if (current != nullptr && current->GetTypeTag() == kQSTypeReal) {
        static_cast<VQSReal*>(current)->SetValue(value);
        return;
    }
    if (auto* real = new VQSReal(value)) entries_.InsertSorted(tag, real);
}

void VQSHash::SetString(const char16_t* tag, const char16_t* text) {
    VQSObject* current = FindValue(tag);
    if (current != nullptr && current->GetTypeTag() == kQSTypeString) {
        static_cast<VQSString*>(current)->GetText().AssignText(text);
        return;
    }
    if (auto* string = new VQSString(text)) entries_.InsertSorted(tag, string);
}
