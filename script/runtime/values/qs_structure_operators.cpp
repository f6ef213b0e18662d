// The Structure's operators: an image function "Type::@Move", "::@UnaryOperate", "::@Operate" or
// "::@Compare" overloads the operation; without one, assignment copies member by member and the
// others go to the parent.
#include "foundation/text/narrow_string.h"
#include "script/runtime/values/qs_element_array.h"
#include "script/runtime/values/qs_value_services.h"
#include "script/runtime/values/qs_integer.h"
#include "script/runtime/values/qs_string.h"
#include "script/runtime/values/qs_structure.h"

namespace {

constexpr const char* kUndefinedOperation = "構造体への定義されていない演算操作です。";

enum class Overload { kMove, kUnaryOperate, kOperate, kCompare };

const char16_t* OverloadSuffix(Overload kind) {
    switch (kind) {
        case Overload::kMove:
            return u"::@Move";
        case Overload::kUnaryOperate:
            return u"::@UnaryOperate";
        case Overload::kOperate:
            return u"::@Operate";
        case Overload::kCompare:
            break;
    }
    return u"::@Compare";
}

const char* OverloadFailure(Overload kind) {
    switch (kind) {
        case Overload::kMove:
            return "@Move オーバーロード関数がエラーを返しました。";
        case Overload::kUnaryOperate:
            return "@UnaryOperate オーバーロード関数がエラーを返しました。";
        case Overload::kOperate:
            return "@Operate オーバーロード関数がエラーを返しました。";
        case Overload::kCompare:
            break;
    }
    return "@Compare オーバーロード関数がエラーを返しました。";
}

bool AddArgument(VQSElementArray& arguments, VQSObject* argument) {
    if (argument != nullptr && arguments.Add(argument) >= 0) return true;
    delete argument;
    return false;
}

// The overload's address, or null when the image has no such function.
const std::int32_t* FindOverload(VQSValueServices* context, const VWideString& typeName, Overload kind) {
    return context != nullptr ? context->FindFunction(typeName.ConcatText(OverloadSuffix(kind)).GetText())
                              : nullptr;
}

// Runs the overload at the address re-entrantly: the return marker (the negated instruction
// pointer) makes the function's Return give control back here. The function's result decides:
// an Integer other than 0 is the fixed failure, a non-empty String its own text.
TZKError RunOverload(VQSValueServices* context, Overload kind, std::int32_t address, VQSObject* self,
                     std::int32_t code, VQSObject* operand, std::int32_t* answer) {
    VQSElementArray arguments;
    VQSObject* answerValue = nullptr;
    bool ok = AddArgument(arguments, context->NewReferenceTo(self));
    if (kind == Overload::kCompare) {
        answerValue = context->NewIntegerValue(0);
        ok = ok && answerValue != nullptr && AddArgument(arguments, context->NewReferenceTo(answerValue));
    }
    if (kind != Overload::kMove) ok = ok && AddArgument(arguments, context->NewIntegerValue(code));
    if (kind != Overload::kUnaryOperate) ok = ok && AddArgument(arguments, context->NewReferenceTo(operand));
    // A caller at position 0 could not be told from a jump to 0: its marker is -1, and the
    // position is put back after the call.
    const std::int32_t position = context->GetInstructionPointer();
    const std::int32_t state = context->GetState();
    VQSObject* marker = ok ? context->NewIntegerValue(position > 0 ? -std::int64_t{position} : -1) : nullptr;
    if (marker == nullptr) {
        delete answerValue;
        return kNoMemoryText;
    }
    if (answerValue != nullptr) context->PushObject(answerValue);
    context->PushObject(marker);
    if (TZKError error = context->CallFunction(address, &arguments)) return error;
    context->SetInstructionPointer(position);

    VQSObject* result = context->PopObject();
    VQSObject* answerObject = kind == Overload::kCompare ? context->PopObject() : nullptr;
    if (answerObject != nullptr && answerObject->GetTypeTag() == kQSTypeInteger) {
        *answer = static_cast<std::int32_t>(static_cast<VQSInteger*>(answerObject)->GetValue());
    }
    TZKError error = nullptr;
    VQSObject* value = VQSObject::GetRealObject(result);
    if (value != nullptr && value->GetTypeTag() == kQSTypeInteger) {
        if (static_cast<VQSInteger*>(value)->GetValue() != 0) error = OverloadFailure(kind);
    } else if (value != nullptr && value->GetTypeTag() == kQSTypeString) {
        const VWideString& text = static_cast<VQSString*>(value)->GetText();
        if (!text.IsEmpty())
            error = context->ComposeError(VString::VStringFromWideText(text.GetText(), text.GetLength()));
    }
    context->FreeObject(result);
    context->FreeObject(answerObject);
    if (error != nullptr) return error;
    // The caller's state again: running for an instruction, stopped for native code.
    context->SetState(state);
    if (kind == Overload::kMove || kind == Overload::kOperate) context->FreeObject(operand);
    return nullptr;
}

}  // namespace

TZKError VQSStructure::Assign(VQSValueServices* context, VQSObject* source) {
    if (const std::int32_t* address = FindOverload(context, typeName_, Overload::kMove)) {
        return RunOverload(context, Overload::kMove, *address, this, 0, source, nullptr);
    }
    VQSObject* value = GetRealObject(source);
    if (value == nullptr) return "代入元のオブジェクトが存在しません。";
    if (typeName_.Compare(value->GetTypeName()) != 0 || !value->IsKindOf("VQSStructure")) {
        return "構造体への定義されていない代入操作です。";
    }
    auto* structure = static_cast<VQSStructure*>(value);
    // A structure without members yet (a parameter's default, made without its constructor)
    // becomes a copy of the source: passing a structure by value hands the callee a copy.
    if (GetEntries().GetCount() == 0 && declarations_.GetCount() == 0) {
        if (!CopyMembers(*structure)) return "オブジェクトを生成できませんでした。";
        context->FreeObject(source);
        return nullptr;
    }
    // Members that both sides have are assigned through their own Assign; the others stay.
    const VQSTagEntryArray& members = structure->GetEntries();
    for (std::int32_t i = 0; i < members.GetCount(); ++i) {
        const VQSTagEntry* entry = members.GetAt(i);
        auto* member = entry != nullptr ? static_cast<VQSObject*>(entry->GetValue()) : nullptr;
        if (member == nullptr) continue;
        VQSObject* target = FindValue(entry->GetTag().GetText());
        if (target == nullptr) continue;
        VQSObject* reference = context->NewReferenceTo(member);
        if (reference == nullptr) return kNoMemoryText;
        if (TZKError error = target->Assign(context, reference)) {
            delete reference;
            return error;
        }
    }
    context->FreeObject(source);
    return nullptr;
}

TZKError VQSStructure::UnaryOperate(VQSValueServices* context, std::int32_t code) {
    if (const std::int32_t* address = FindOverload(context, typeName_, Overload::kUnaryOperate)) {
        return RunOverload(context, Overload::kUnaryOperate, *address, this, code, nullptr, nullptr);
    }
    return parent_ != nullptr ? parent_->UnaryOperate(context, code) : kUndefinedOperation;
}

TZKError VQSStructure::BinaryOperate(VQSValueServices* context, std::int32_t code, VQSObject* right) {
    if (const std::int32_t* address = FindOverload(context, typeName_, Overload::kOperate)) {
        return RunOverload(context, Overload::kOperate, *address, this, code, right, nullptr);
    }
    return parent_ != nullptr ? parent_->BinaryOperate(context, code, right) : kUndefinedOperation;
}

TZKError VQSStructure::Compare(VQSValueServices* context, std::int32_t* result, std::int32_t code,
                               VQSObject* right) {
    if (const std::int32_t* address = FindOverload(context, typeName_, Overload::kCompare)) {
        return RunOverload(context, Overload::kCompare, *address, this, code, right, result);
    }
    return parent_ != nullptr ? parent_->Compare(context, result, code, right)
                              : "構造体への定義されていない比較操作です。";
}
