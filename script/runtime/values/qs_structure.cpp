/*
 * Keeps an instance's members in a store sorted by name, with a second list for the order of
 * declaration, and lets a lookup that misses go on in the parent instance. GetElementIndex turns a
 * name or number into one flat index and GetElementAt resolves it; both split at the current
 * member count, so the store must not change between the two. The parent pointer does not own its
 * object, so the code that copies or loads members finds it again through the store. Member
 * functions are looked up in the image by a composed name and entered by address.
 */
#include "script/runtime/values/qs_structure.h"

#include <cstring>
#include <string>

#include "foundation/stream/stream_buffer.h"
#include "script/runtime/values/qs_container_dump.h"
#include "script/runtime/values/qs_value_services.h"
#include "script/runtime/values/qs_integer.h"
#include "script/runtime/values/qs_record_io.h"
#include "script/runtime/values/qs_string.h"

namespace {

constexpr const char* kUndefinedMember = "未定義のメンバ変数を参照しています。";
// Setting, copying, loading and relinking all go by this name, so it has to stay the same for them
// and for the scripts' types.
constexpr const char16_t kParentName[] = u"parent";

std::int32_t AddNumbers(std::int32_t a, std::int32_t b) {
    // The sum is formed unsigned because signed overflow is undefined; 2147483647 plus 1 wraps to
    // -2147483648.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

// The image's address of the function "Type::name". Nearly every such name is short: it is
// composed on the stack then, and only a long one goes to the heap.
const std::int32_t* FindMemberFunction(VQSValueServices* context, const VWideString& type,
                                       const char16_t* name) {
    constexpr std::size_t kShortText = 128;
    const auto typeLength = static_cast<std::size_t>(type.GetLength());
    const std::size_t nameLength = std::char_traits<char16_t>::length(name);
    // The terminator needs one more unit, so at most 127 units of text may go to the stack buffer.
    if (typeLength + 2 + nameLength >= kShortText)
        return context->FindFunction(type.ConcatText(u"::").ConcatText(name).GetText());
    char16_t text[kShortText];
    // memcpy may not be given a null pointer even for zero bytes, so an empty type name is
    // skipped.
    if (typeLength != 0) std::memcpy(text, type.GetData(), typeLength * sizeof(char16_t));
    text[typeLength] = u':';
    text[typeLength + 1] = u':';
    // The extra unit copies the terminator. For "Point" and "Move" the colons stand at 5 and 6 and
    // the name starts at 7.
    std::memcpy(text + typeLength + 2, name, (nameLength + 1) * sizeof(char16_t));
    return context->FindFunction(text);
}

}  // namespace

VQSStructure::VQSStructure() {
    SetTypeTag(kQSTypeObject);
    SetPoolable(false);
}

VQSStructure::VQSStructure(const char16_t* typeName) : typeName_(typeName) {
    SetTypeTag(kQSTypeObject);
    SetPoolable(false);
}

VQSStructure::~VQSStructure() = default;

const char16_t* VQSStructure::GetTypeName() const {
    return typeName_.GetText();
}

// The result is the instance whose type matches, which may be a parent further up and not this
// object; null means that the chain ended without a match.
VQSObject* VQSStructure::QueryType(const char16_t* name) {
    if (typeName_.Compare(name) == 0) return this;
    return parent_ != nullptr ? parent_->QueryType(name) : nullptr;
}

// Members are duplicated one by one, the parent among them, so the copy shares no member object
// that its Duplicate made anew. A copy that fails half way is deleted and null is returned.
VQSObject* VQSStructure::Duplicate() {
    auto* copy = new VQSStructure(typeName_.GetText());
    if (copy != nullptr && !copy->CopyMembers(*this)) {
        delete copy;
        return nullptr;
    }
    return copy;
}

bool VQSStructure::CopyMembers(const VQSStructure& source) {
    bool ok = true;
    const VQSTagEntryArray& members = source.GetEntries();
    for (std::int32_t i = 0; i < members.GetCount() && ok; ++i) {
        const VQSTagEntry* entry = members.GetAt(i);
        auto* value = entry != nullptr ? static_cast<VQSObject*>(entry->GetValue()) : nullptr;
        // A member without a value gets no entry in the copy, but its name is still copied below,
        // so numbering by integer stays the same.
        if (value == nullptr) continue;
        VQSObject* member = value->Duplicate();
        ok = member != nullptr && GetEntries().InsertSorted(entry->GetTag().GetText(), member) >= 0;
    }
    const VQSStrTagArray& declarations = source.declarations_;
    for (std::int32_t i = 0; i < declarations.GetCount() && ok; ++i) {
        const VWideString* name = declarations.GetTag(i);
        VWideString* nameCopy = nullptr;
        if (name != nullptr) {
            nameCopy = new VWideString(*name);
            ok = nameCopy != nullptr;
        }
        // A null name is kept as a null entry to hold its place. Testing ok first keeps a name
        // that could not be allocated from being added as such an entry.
        ok = ok && declarations_.AddTag(nameCopy) >= 0;
    }
    if (!ok) {
        RemoveAllEntries();
        declarations_.RemoveAll();
    }
    // The link must point to this structure's own parent copy, not to the source's. After the
    // clean-up above the store is empty and the link becomes null.
    parent_ = FindValue(kParentName);
    return ok;
}

void VQSStructure::UpdateParentLink() {
    // The entry owns the parent, so once it is removed the old pointer would refer to an object
    // that may be gone.
    parent_ = FindValue(kParentName);
}

TZKError VQSStructure::SetMember(const char16_t* name, VQSObject* value) {
    // The value is not deleted here on failure, as the store has taken charge of it; the caller
    // must not use or release it afterwards.
    if (GetEntries().InsertSorted(name, value) < 0) return kNoMemoryText;
    // A member set again is declared again: numbering by integer and the dump follow this list.
    VWideString* declared = nullptr;
    if (name != nullptr && (declared = new VWideString(name)) == nullptr) return kNoMemoryText;
    if (declarations_.AddTag(declared) < 0) return kNoMemoryText;
    if (CompareWideText(name, kParentName) == 0) parent_ = value;
    return nullptr;
}

// Numbers past this structure's members continue in the parent: the parent's number plus the
// member count.
TZKError VQSStructure::GetElementIndex(std::int32_t* index, VQSObject* indexObject) {
    if (indexObject == nullptr) return kUndefinedMember;
    const VQSTagEntryArray& members = GetEntries();
    // Positions in the store are split by this count, which includes the "parent" entry, while
    // script numbers are split by the declaration count below. The two must not be mixed up.
    const std::int32_t count = members.GetCount();
    if (indexObject->GetTypeTag() == kQSTypeString) {
        std::int32_t position = 0;
        // A member found without a value counts as missing, and the name is then looked for in the
        // parent.
        if (members.FindTag(static_cast<VQSString*>(indexObject)->GetText().GetText(), &position) &&
            members.GetAt(position)->GetValue() != nullptr) {
            *index = position;
            return nullptr;
        }
    } else if (indexObject->GetTypeTag() == kQSTypeInteger) {
        // The parent, which a derived type declares first, is skipped by the numbering.
        const std::int64_t n = static_cast<std::uint32_t>(static_cast<VQSInteger*>(indexObject)->GetValue());
        const std::int64_t skipped = parent_ != nullptr ? 1 : 0;
        // With "parent", "x" and "y" declared and a parent present, own is 2: number 0 is "x", 1
        // is "y", and 2 is passed to the parent as its number 0.
        const std::int64_t own = declarations_.GetCount() - skipped;
        if (n < own) {
            const VWideString* name = declarations_.GetTag(static_cast<std::int32_t>(n + skipped));
            std::int32_t position = 0;
            if (name == nullptr || !members.FindTag(name->GetText(), &position) ||
                members.GetAt(position)->GetValue() == nullptr) {
                return "指標でポイントされる構造体メンバが不正です。";
            }
            *index = position;
            return nullptr;
        }
        if (parent_ == nullptr) return "構造体メンバへの指標が不正です。";
        VQSInteger parentIndex(n - own);
        std::int32_t number = 0;
        // When the parent fails, its error is returned and *index is left unchanged.
        if (TZKError error = parent_->GetElementIndex(&number, &parentIndex)) return error;
        *index = AddNumbers(number, count);
        return nullptr;
    }
    if (parent_ == nullptr) return kUndefinedMember;
    std::int32_t number = 0;
    if (TZKError error = parent_->GetElementIndex(&number, indexObject)) return error;
    *index = AddNumbers(number, count);
    return nullptr;
}

VQSObject* VQSStructure::GetElementAt(std::int32_t index) {
    const std::int32_t count = GetEntries().GetCount();
    if (static_cast<std::uint32_t>(index) < static_cast<std::uint32_t>(count)) {
        const VQSTagEntry* entry = GetEntries().GetAt(index);
        return entry != nullptr ? static_cast<VQSObject*>(entry->GetValue()) : nullptr;
    }
    // Undoes the addition made in GetElementIndex: with 3 entries here, index 4 is the parent's
    // index 1. A parent with a parent of its own repeats the step.
    return parent_ != nullptr ? parent_->GetElementAt(AddNumbers(index, -count)) : nullptr;
}

// Storing by position does nothing and gives null; members enter through SetMember, which also
// records their declaration.
VQSObject* VQSStructure::SetElementAt(std::int32_t, VQSObject*) {
    return nullptr;
}

// Member functions are the image's functions "Type::member"; the number is the entry address.
TZKError VQSStructure::GetMemberFunctionIndex(VQSValueServices* context, std::int32_t* number,
                                              const char16_t* name) {
    // Only this instance's own type name is tried, so functions of the parent's type are not found
    // here. Without a context the function counts as undefined.
    const std::int32_t* address = context != nullptr ? FindMemberFunction(context, typeName_, name) : nullptr;
    if (address == nullptr) {
        *number = -1;
        return "構造体の定義されていない関数を呼び出しています。";
    }
    *number = *address;
    return nullptr;
}

// The call goes on in the running loop: the function's Enter takes the arguments that the Call
// instruction left.
TZKError VQSStructure::CallMemberFunction(VQSValueServices* context, std::int32_t number, VQSElementArray*) {
    return context->EnterMemberFunction(number);
}

TZKError VQSStructure::Save(TZKFileObject* file, VQSValueServices* context) {
    // The members are written first and the declaration list after them; Load reads in this same
    // order.
    if (TZKError error = VQSHash::Save(file, context)) return error;
    return declarations_.Write(file) == 0 ? nullptr : "オブジェクトの保存に失敗しました。";
}

TZKError VQSStructure::Load(TZKFileObject* file, VQSValueServices* context) {
    TZKError error = VQSHash::Load(file, context);
    if (error == nullptr && !ReadWholeNameList(file, &declarations_))
        error = "連想配列の読み込みに失敗しました。";
    // The link is renewed even after an error, because loading may already have changed the
    // entries.
    parent_ = FindValue(kParentName);
    return error;
}

// Members are listed in declaration order, by name (a member set twice is listed twice).
std::int32_t VQSStructure::DumpObject(VStreamBuffer* buffer, std::int32_t depth, VQSValueServices* context) {
    const std::int32_t count = declarations_.GetCount();
    WriteDumpCount(buffer, count);
    const VWideString unnamed;
    for (std::int32_t i = 0; i < count; ++i) {
        const VWideString* name = declarations_.GetTag(i);
        // A declared name whose member is gone still gets its line, with a null value, so the
        // lines agree with the count written first.
        VQSObject* value = name != nullptr ? FindValue(name->GetText()) : nullptr;
        if (std::int32_t result = DumpElementLine(buffer, depth, i, name != nullptr ? name : &unnamed, " : ",
                                                  value, true, context)) {
            // The first result other than 0 ends the dump and is passed to the caller.
            return result;
        }
    }
    return 0;
}
