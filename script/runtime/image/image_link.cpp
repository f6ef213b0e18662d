// Merging one image into another and binding the references recorded by name.
//
// Every recorded position is the first byte of a 4-byte slot: a position is accepted only when the
// whole slot lies inside the code, so that renumbering never touches a byte outside it.
#include <cstdint>

#include "foundation/text/narrow_string.h"
#include "foundation/text/wide_string.h"
#include "script/runtime/image/execution_image.h"
#include "script/runtime/image/image_tables.h"
#include "script/runtime/values/qs_string.h"

namespace {

constexpr const char* kInternalError = "内部エラーが発生しました。";
constexpr const char* kBadVariableSlot = "不正な変数ポインタがあります";
constexpr const char* kBadConstStringSlot = "不正な固定文字列参照があります。";
constexpr std::int64_t kLargestPosition = 0x7FFFFFFF;

// Position p of the other image's code as a position of the merged code; false when p is
// negative (it would reach into this image's own code) or the sum is no position.
bool ShiftPosition(std::uint32_t codeOffset, std::int32_t p, std::int32_t* q) {
    const std::int64_t shifted = std::int64_t{codeOffset} + p;
    if (p < 0 || shifted > kLargestPosition) return false;
    *q = static_cast<std::int32_t>(shifted);
    return true;
}

// Code addresses of the entry lists are shifted without a check, as nothing reads them here.
bool AppendShifted(VPtrArray& mine, const VPtrArray& other, std::uint32_t codeOffset) {
    for (std::int32_t i = 0; i < other.GetCount(); ++i) {
        const std::uint32_t address = codeOffset + static_cast<std::uint32_t>(GetListNumber(other, i));
        if (!AddListNumber(mine, static_cast<std::int32_t>(address))) return false;
    }
    return true;
}

VString NamedMessage(const char* before, const VWideString& name, const char* after) {
    const VString narrow = VString::VStringFromWideText(name.GetText(), name.GetLength());
    return ConcatTextAndString(before, narrow).ConcatText(after);
}

bool HoldsText(const VQSString* string, const VWideString& text) {
    return string != nullptr && string->GetText().GetLength() == text.GetLength() &&
           string->GetText().Compare(text.GetText()) == 0;
}

}  // namespace

TZKError VQSExecutionImage::Link(const VQSExecutionImage& other) {
    // Merging an image into itself would walk the tables it grows.
    if (&other == this) return kInternalError;
    // The other code goes in at the buffer's end, which is the code size whenever the view is
    // up to date.
    const std::uint32_t codeOffset = GetCodeLength();
    const std::int32_t globalOffset = declaredGlobals_.GetCount();
    const std::int32_t dataOffset = dataObjects_.GetCount();

    if (TZKError error = MergeVariables(declaredGlobals_, other.declaredGlobals_)) return error;
    if (TZKError error = MergeVariables(dataObjects_, other.dataObjects_)) return error;

    ForgetCodeTail();
    if (other.codeSize_ != 0 && codeBuffer_.Write(other.code_, other.codeSize_) != other.codeSize_) {
        return kInternalError;
    }
    UpdateCodeView();
    if (codeSize_ != GetCodeLength()) return kInternalError;

    if (!AppendShifted(initializers_, other.initializers_, codeOffset) ||
        !AppendShifted(secondaryEntries_, other.secondaryEntries_, codeOffset)) {
        return kInternalError;
    }
    if (TZKError error = MergeFunctions(other, codeOffset)) return error;
    if (TZKError error =
            RelocateReferences(resolvedGlobals_, other.resolvedGlobals_, codeOffset, globalOffset)) {
        return error;
    }
    if (TZKError error = RelocateReferences(resolvedData_, other.resolvedData_, codeOffset, dataOffset)) {
        return error;
    }
    if (TZKError error = MergeUnresolved(unresolvedGlobals_, other.unresolvedGlobals_, codeOffset))
        return error;
    if (TZKError error = MergeUnresolved(unresolvedData_, other.unresolvedData_, codeOffset)) return error;
    return MergeConstStringRefs(other, codeOffset);
}

// A repeated name is an error, so the other space's variable i becomes variable count + i here.
TZKError VQSExecutionImage::MergeVariables(VQSGlobal& mine, const VQSGlobal& other) {
    for (std::int32_t i = 0; i < other.GetCount(); ++i) {
        const VWideString* name = other.GetNames().GetTag(i);
        VQSObject* value = other.GetElements().GetAt(i);
        if (name == nullptr || value == nullptr) return "不正な大域変数を発見しました。";
        if (mine.GetNames().FindTag(name->GetText()) >= 0) {
            return ComposeError(
                NamedMessage("変数 '", *name, "' が異なるモジュールで二重に定義されています。"));
        }
        VQSObject* copy = value->Duplicate();
        if (copy == nullptr) return kInternalError;
        if (TZKError error = mine.AddVariable(name->GetText(), copy)) {
            delete copy;
            return error;
        }
    }
    return nullptr;
}

TZKError VQSExecutionImage::MergeFunctions(const VQSExecutionImage& other, std::uint32_t codeOffset) {
    for (std::int32_t i = 0; i < other.functions_.GetCount(); ++i) {
        const VQSTagEntry* entry = other.functions_.GetAt(i);
        const VWideString& name = entry->GetTag();
        if (functions_.Find(name.GetText()) != nullptr) {
            return ComposeError(
                NamedMessage("関数 '", name, "' が異なるモジュールで二重に定義されています。"));
        }
        const std::int32_t address = *static_cast<VQSAddressCell*>(entry->GetValue())->GetAddress();
        std::int32_t shifted = 0;
        if (!ShiftPosition(codeOffset, address, &shifted) ||
            static_cast<std::uint32_t>(shifted) >= codeSize_) {
            return ComposeError(NamedMessage("", name, " : 不正な関数アドレスが指定されています。"));
        }
        auto* cell = new VQSAddressCell(shifted);
        if (cell == nullptr || functions_.Add(name.GetText(), cell) == nullptr) return kInternalError;
    }
    return nullptr;
}

TZKError VQSExecutionImage::RelocateReferences(VPtrArray& mine, const VPtrArray& other,
                                               std::uint32_t codeOffset, std::int32_t numberOffset) {
    for (std::int32_t i = 0; i < other.GetCount(); ++i) {
        std::int32_t q = 0;
        if (!ShiftPosition(codeOffset, GetListNumber(other, i), &q) || !IsSlotInCode(q))
            return kBadVariableSlot;
        if (numberOffset != 0) {
            const std::uint32_t number =
                static_cast<std::uint32_t>(ReadSlot(q)) + static_cast<std::uint32_t>(numberOffset);
            WriteSlot(q, static_cast<std::int32_t>(number));
        }
        if (!AddListNumber(mine, q)) return kInternalError;
    }
    return nullptr;
}

// The names stay unresolved; only their positions move with the other code. Each name comes once,
// so the order of the walk changes nothing in this table, which sorts its names when it is read.
TZKError VQSExecutionImage::MergeUnresolved(VQSImageNameTable& mine, const VQSImageNameTable& other,
                                            std::uint32_t codeOffset) {
    for (std::int32_t i = 0; i < other.GetCount(); ++i) {
        const VQSTagEntry* entry = other.GetUnorderedAt(i);
        const char16_t* name = entry->GetTag().GetText();
        const VQSTagEntry* target = mine.Find(name);
        if (target == nullptr) {
            auto* positions = new VPtrArray;
            if (positions == nullptr || (target = mine.Add(name, positions)) == nullptr)
                return kInternalError;
        }
        if (TZKError error =
                RelocateReferences(*GetPositions(*target), *GetPositions(*entry), codeOffset, 0)) {
            return error;
        }
    }
    return nullptr;
}

// The slots keep the other image's numbers until ResolveLinks.
TZKError VQSExecutionImage::MergeConstStringRefs(const VQSExecutionImage& other, std::uint32_t codeOffset) {
    for (std::int32_t i = 0; i < other.constStringRefs_.GetCount(); ++i) {
        const VQSTagEntry* entry = other.constStringRefs_.GetAt(i);
        std::int32_t number = 0;
        VPtrArray* positions = FindOrAddConstString(entry->GetTag(), &number);
        if (positions == nullptr) return kInternalError;
        const VPtrArray& theirs = *GetPositions(*entry);
        for (std::int32_t k = 0; k < theirs.GetCount(); ++k) {
            std::int32_t q = 0;
            if (!ShiftPosition(codeOffset, GetListNumber(theirs, k), &q) || !IsSlotInCode(q)) {
                return kBadConstStringSlot;
            }
            if (!AddListNumber(*positions, q)) return kInternalError;
        }
    }
    return nullptr;
}

TZKError VQSExecutionImage::ResolveLinks() {
    if (TZKError error = BindNames(unresolvedGlobals_, declaredGlobals_, resolvedGlobals_)) return error;
    if (TZKError error = BindNames(unresolvedData_, dataObjects_, resolvedData_)) return error;
    // The entries stay: binding again writes the same numbers.
    for (std::int32_t i = 0; i < constStringRefs_.GetCount(); ++i) {
        const VQSTagEntry* entry = constStringRefs_.GetAt(i);
        const VWideString& text = entry->GetTag();
        std::int32_t number = i;
        if (!HoldsText(constStrings_.GetAt(i), text)) {
            for (std::int32_t k = 0; k < constStrings_.GetCount(); ++k) {
                if (HoldsText(constStrings_.GetAt(k), text)) {
                    number = k;
                    break;
                }
            }
        }
        const VPtrArray& positions = *GetPositions(*entry);
        for (std::int32_t k = 0; k < positions.GetCount(); ++k) {
            const std::int32_t p = GetListNumber(positions, k);
            if (!IsSlotInCode(p)) return kBadConstStringSlot;
            WriteSlot(p, number);
        }
    }
    return nullptr;
}

// An entry is bound whole or not at all: its positions are checked before any slot is written.
TZKError VQSExecutionImage::BindNames(VQSImageNameTable& unresolved, const VQSGlobal& space,
                                      VPtrArray& resolved) {
    for (std::int32_t i = unresolved.GetCount() - 1; i >= 0; --i) {
        const VQSTagEntry* entry = unresolved.GetAt(i);
        const std::int32_t number = space.GetNames().FindTag(entry->GetTag().GetText());
        if (number < 0) continue;
        const VPtrArray& positions = *GetPositions(*entry);
        for (std::int32_t k = 0; k < positions.GetCount(); ++k) {
            if (!IsSlotInCode(GetListNumber(positions, k))) return kBadVariableSlot;
        }
        for (std::int32_t k = 0; k < positions.GetCount(); ++k) {
            const std::int32_t p = GetListNumber(positions, k);
            if (!AddListNumber(resolved, p)) return kInternalError;
            WriteSlot(p, number);
        }
        unresolved.DeleteAt(i);
    }
    return nullptr;
}

std::int32_t VQSExecutionImage::GetUnresolvedCount() const {
    return unresolvedGlobals_.GetCount() + unresolvedData_.GetCount();
}

VWideString& VQSExecutionImage::GetUnresolvedName(VWideString& out, std::int32_t index) const {
    const std::int32_t globals = unresolvedGlobals_.GetCount();
    const VQSTagEntry* entry =
        index < globals ? unresolvedGlobals_.GetAt(index) : unresolvedData_.GetAt(index - globals);
    if (entry != nullptr) {
        out.Assign(entry->GetTag());
    } else {
        out.AssignText(u"");
    }
    return out;
}

void VQSExecutionImage::ClearResolvedLists() {
    resolvedGlobals_.RemoveAll();
    resolvedData_.RemoveAll();
}
