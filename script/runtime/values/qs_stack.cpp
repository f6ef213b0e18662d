#include "script/runtime/values/qs_stack.h"

#include <algorithm>

#include "script/runtime/values/qs_assert.h"
#include "script/runtime/values/qs_integer.h"
#include "script/runtime/values/qs_string.h"
#include "script/runtime/values/qs_value_services.h"

namespace {

constexpr const char* kUndefinedFunction = "定義されていない関数の呼び出しです。";

// Whether the held name reads as the text, both up to their first NUL (as CompareWideText sees
// them): the test a spare's name passes to be reused unchanged, made without a call on every
// entered namespace and declared variable.
bool HoldsText(const VWideString& held, const char16_t* text) {
    const char16_t* units = held.GetData();
    const std::int32_t length = held.GetLength();
    for (std::int32_t i = 0;; ++i) {
        const char16_t unit = i < length ? units[i] : u'\0';
        if (unit != text[i]) return false;
        if (unit == u'\0') return true;
    }
}

// Whether the name is exactly "this", decided mostly at its first unit.
bool IsThisName(const char16_t* name) {
    return name[0] == u't' && name[1] == u'h' && name[2] == u'i' && name[3] == u's' && name[4] == u'\0';
}

}  // namespace

VQSStack::VQSStack() {
    SetPoolable(false);
}

VQSStack::~VQSStack() {
    namespaces_.DeleteAll();
}

const char16_t* VQSStack::GetTypeName() const {
    return u"Stack";
}

VQSObject* VQSStack::Duplicate() {
    return VQSArray::Duplicate();
}

TZKError VQSStack::Assign(VQSValueServices*, VQSObject*) {
    return "定義されていない代入操作です。";
}

TZKError VQSStack::UnaryOperate(VQSValueServices*, std::int32_t) {
    return "定義されていない単項演算子です。";
}

TZKError VQSStack::BinaryOperate(VQSValueServices*, std::int32_t, VQSObject*) {
    return "定義されていない演算操作です。";
}

TZKError VQSStack::Compare(VQSValueServices*, std::int32_t*, std::int32_t, VQSObject*) {
    return "定義されていない比較操作です。";
}

TZKError VQSStack::GetMemberFunctionIndex(VQSValueServices*, std::int32_t* number, const char16_t*) {
    *number = -1;
    return kUndefinedFunction;
}

TZKError VQSStack::CallMemberFunction(VQSValueServices*, std::int32_t, VQSElementArray*) {
    return kUndefinedFunction;
}

// The current function's namespaces: those above the nearest call boundary below the top, or
// all of them when there is none.
std::int32_t VQSStack::GetFrameStart() const {
    for (std::int32_t i = namespaces_.GetCount() - 2; i >= 0; --i) {
        const VNamespace* space = namespaces_.GetAt(i);
        if (space != nullptr && (space->flags & kCallBoundary) != 0) return i + 1;
    }
    return 0;
}

std::int32_t VQSStack::FindThisSlot() const {
    const std::int32_t top = namespaces_.GetCount() - 1;
    for (std::int32_t i = top; i >= 0; --i) {
        const VNamespace* space = namespaces_.GetAt(i);
        if (space == nullptr || (i < top && (space->flags & kCallBoundary) != 0)) break;
        if (space->thisEntry >= 0) return space->base + space->thisEntry;
    }
    return -1;
}

// A number counts from the first slot of the function's first namespace; a name is looked for in
// the function's namespaces, innermost first, never in a caller's.
TZKError VQSStack::GetElementIndex(std::int32_t* index, VQSObject* indexObject) {
    const std::int32_t type = indexObject != nullptr ? indexObject->GetTypeTag() : kQSTypeObject;
    if (type == kQSTypeInteger) {
        *index =
            GetNumberedSlot(static_cast<std::int32_t>(static_cast<VQSInteger*>(indexObject)->GetValue()));
        return nullptr;
    }
    if (type != kQSTypeString) return "スタックに対する不正な型の指標が指定されました。";
    const char16_t* name = static_cast<VQSString*>(indexObject)->GetText().GetText();
    const std::int32_t first = GetFrameStart();
    for (std::int32_t i = namespaces_.GetCount() - 1; i >= first; --i) {
        const VNamespace* space = namespaces_.GetAt(i);
        if (space == nullptr) return "スタックに名前空間が存在しません。";
        const std::int32_t entry = space->FindTag(name);
        if (entry >= 0) {
            *index = space->base + entry;
            return nullptr;
        }
    }
    return "スタック上に変数が見つかりませんでした。";
}

// Blocks, unnamed, take an unnamed spare as it is; a function's namespace takes a named spare,
// renamed only when it belonged to another function.
VQSStack::VNamespace* VQSStack::MakeNamespace(const char16_t* name) {
    if (name == nullptr) name = u"";
    VObjArray<VNamespace>& spares = *name != u'\0' ? spareFunctions_ : spareBlocks_;
    const std::int32_t last = spares.GetCount() - 1;
    if (last < 0) {
        auto* space = new VNamespace();
        if (space != nullptr && !space->name.AssignText(name)) {
            delete space;
            return nullptr;
        }
        return space;
    }
    VNamespace* space = spares.GetAt(last);
    spares.RemoveAt(last);
    QS_ASSERT(space->name.IsEmpty() == (*name == u'\0'));
    if (*name != u'\0' && !HoldsText(space->name, name) && !space->name.AssignText(name)) {
        delete space;
        return nullptr;
    }
    return space;
}

VWideString* VQSStack::MakeName(const char16_t* name) {
    const std::int32_t last = spareNames_.GetCount() - 1;
    if (last < 0) return new VWideString(name);
    VWideString* spare = spareNames_.GetAt(last);
    spareNames_.RemoveAt(last);
    if (!HoldsText(*spare, name) && !spare->AssignText(name)) {
        delete spare;
        return nullptr;
    }
    return spare;
}

TZKError VQSStack::PushNamespace(const char16_t* name) {
    VNamespace* space = MakeNamespace(name);
    if (space == nullptr) return kNoMemoryText;
    const std::int32_t depth = GetNextCallDepth();
    if (namespaces_.Add(space) < 0) {
        delete space;
        return kNoMemoryText;
    }
    space->base = GetHeight();
    space->callDepth = depth;
    return nullptr;
}

// References elsewhere that point into the slots are detached before any of them goes. The values
// go back to the context's pools: a function's variables are made and dropped on every call. Each
// slot leaves the stack before its value goes, and what a value's release took off the top is
// skipped, as DeleteRange does.
void VQSStack::CutTo(std::int32_t height, VQSValueServices* context) {
    VQSElementArray& slots = GetElements();
    if (height >= slots.GetCount()) return;  // a block left without values of its own
    for (std::int32_t i = slots.GetCount() - 1; i >= height; --i) {
        if (VQSObject* value = slots.GetAt(i)) value->ReleaseReference(context);
    }
    if (context == nullptr) {
        slots.DeleteRange(height, slots.GetCount() - height);
        return;
    }
    for (std::int32_t top = slots.GetCount() - 1; top >= height;
         top = std::min(top - 1, slots.GetCount() - 1)) {
        VQSObject* value = slots.GetAt(top);
        slots.RemoveAt(top);
        context->FreeObject(value);
    }
}

TZKError VQSStack::PopNamespace(VWideString* name, VQSValueServices* context) {
    constexpr const char* kNoNamespace = "解放する名前空間が存在しません。";
    const std::int32_t last = namespaces_.GetCount() - 1;
    if (last < 0) return kNoNamespace;
    VNamespace* space = namespaces_.GetAt(last);
    namespaces_.RemoveAt(last);
    if (space == nullptr) return kNoNamespace;
    CutTo(space->base, context);
    if (name != nullptr) name->Assign(space->name);
    VObjArray<VNamespace>& spares = space->name.IsEmpty() ? spareBlocks_ : spareFunctions_;
    if (spares.GetCount() >= kSpareNamespaces) {
        delete space;
        return nullptr;
    }
    if (space->GetCount() != 0) space->HandNamesTo(&spareNames_, kSpareNames);
    space->flags = 0;
    space->base = 0;
    space->variableEnd = 0;
    space->handlerAddress = 0;
    space->callDepth = 1;
    space->thisEntry = -1;
    if (spares.Add(space) < 0) delete space;
    return nullptr;
}

TZKError VQSStack::ReleaseTemporaries(VQSValueServices* context) {
    const VNamespace* space = GetCurrentNamespace();
    if (space == nullptr) return "名前空間が存在しません。";
    CutTo(space->GetTemporaryBase(), context);
    return nullptr;
}

// Name entry k always belongs to slot base + k: the temporaries pushed since the last variable
// get null names first. On failure the caller keeps the value.
TZKError VQSStack::AddVariable(const char16_t* name, VQSObject* value) {
    VNamespace* space = GetCurrentNamespace();
    if (space == nullptr) return "スタック上に名前空間が存在しません。";
    while (space->GetCount() + space->base < GetHeight()) {
        if (space->AddTag(nullptr) < 0) return kNoMemoryText;
    }
    VWideString* copy = nullptr;
    if (name != nullptr && (copy = MakeName(name)) == nullptr) return kNoMemoryText;
    if (GetElements().Add(value) < 0) {
        delete copy;
        return kNoMemoryText;
    }
    const std::int32_t entry = space->AddTag(copy);
    if (entry < 0) {
        GetElements().RemoveAt(GetHeight() - 1);
        return kNoMemoryText;
    }
    // The copy reads as the name itself.
    if (space->thisEntry < 0 && name != nullptr && IsThisName(name)) space->thisEntry = entry;
    space->variableEnd = GetHeight();
    return nullptr;
}

// Namespace by namespace from the top, as the functions would have returned: the heap finds the
// blocks of a deep stack quickly when they go back in that order (all slots first, then all
// namespaces, made clearing a stack 100,000 calls deep take seconds).
void VQSStack::RemoveAll() {
    for (std::int32_t last = namespaces_.GetCount() - 1; last >= 0; --last) {
        VNamespace* space = namespaces_.GetAt(last);
        if (space != nullptr) GetElements().DeleteRange(space->base, GetHeight() - space->base);
        namespaces_.RemoveAt(last);
        delete space;
    }
    RemoveAllElements();
}
