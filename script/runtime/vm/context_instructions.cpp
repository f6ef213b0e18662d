// The fifteen instruction handlers and the operand readers they share. Every operand is read
// through a reader that checks the code size, so a cut-off instruction fails instead of reading
// past the code.
#include <bit>
#include <climits>
#include <cstring>
#include <string_view>

#include "script/runtime/values/condition_test.h"
#include "script/runtime/image/execution_image.h"
#include "script/runtime/image/qs_instructions.h"
#include "script/runtime/vm/qs_context.h"
#include "script/runtime/values/qs_integer.h"
#include "script/runtime/values/qs_real.h"
#include "script/runtime/values/qs_reference.h"
#include "script/runtime/values/qs_structure.h"
#include "script/runtime/vm/slot_exit.h"

namespace {

constexpr const char* kBadInstructionPointer = "命令ポインタが不正です。";

// A value an instruction needed could not be allocated.
TZKError OutOfMemory() {
    return kNoMemoryText;
}

VString Narrow(const char16_t* text) {
    return VString::VStringFromWideText(text, -1);
}

// A failed look-up by name: the label and the name (when known) on the first line, the reason on
// the next.
TZKError ComposeLookupError(VQSContext* context, const char* label, const char16_t* name, TZKError reason) {
    VString text(label);
    if (name != nullptr) text.Append(Narrow(name));
    text.AppendText("\n");
    text.AppendText(GetErrorMessage(reason));
    return context->ComposeError(text);
}

// A number made for the call, of exactly the parameter's type and width, that nothing points at:
// bound as the parameter itself it leaves the variable that assigning it to a new one would make.
bool BindsAsParameter(std::uint8_t type, VQSObject* argument) {
    if (argument == nullptr || argument->GetTypeTag() != type || !argument->IsPoolable() ||
        argument->GetFirstReferrer() != nullptr || argument->GetOperationResult() != nullptr) {
        return false;
    }
    return type == kQSTypeReal ||
           (type == kQSTypeInteger && static_cast<VQSInteger*>(argument)->GetMask() == VQSInteger::kFullMask);
}

std::int32_t Displace(std::int32_t position, std::int32_t displacement) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(position) +
                                     static_cast<std::uint32_t>(displacement));
}

}  // namespace

const char16_t* VQSContext::StringOperand::GetText() const {
    if (!isConstant) return length <= kShortLength ? shortText : text.GetText();
    return constant != nullptr ? constant->GetText().GetText() : u"";
}

bool VQSContext::StringOperand::MoveTextTo(VWideString* target) {
    if (length == 0 || length > kShortLength) {
        *target = std::move(text);
        return true;
    }
    char16_t* units = target->ReserveBuffer(static_cast<std::uint32_t>(length));
    if (units == nullptr) return false;
    std::memcpy(units, shortText, static_cast<std::size_t>(length) * sizeof(char16_t));
    target->FixLength(length);
    return true;
}

// The readers are used by this file alone and kept inline in the handlers.
inline const std::uint8_t* VQSContext::TakeCode(std::uint32_t count) {
    const std::uint32_t size = image_->GetCodeSize();
    const auto ip = static_cast<std::uint32_t>(instructionPointer_);
    if (ip > size || size - ip < count) return nullptr;
    instructionPointer_ = static_cast<std::int32_t>(ip + count);
    return image_->GetCode() + ip;
}

inline bool VQSContext::ReadCodeByte(std::uint8_t* value) {
    const std::uint8_t* bytes = TakeCode(1);
    if (bytes == nullptr) return false;
    *value = *bytes;
    return true;
}

inline bool VQSContext::ReadCodeInt32(std::int32_t* value) {
    const std::uint8_t* bytes = TakeCode(4);
    if (bytes == nullptr) return false;
    *value = static_cast<std::int32_t>(std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 |
                                       std::uint32_t{bytes[2]} << 16 | std::uint32_t{bytes[3]} << 24);
    return true;
}

bool VQSContext::ReadCodeInt64(std::int64_t* value) {
    const std::uint8_t* bytes = TakeCode(8);
    if (bytes == nullptr) return false;
    std::uint64_t bits = 0;
    for (int i = 7; i >= 0; --i) bits = bits << 8 | bytes[i];
    *value = static_cast<std::int64_t>(bits);
    return true;
}

bool VQSContext::ReadCodeDouble(double* value) {
    std::int64_t bits = 0;
    if (!ReadCodeInt64(&bits)) return false;
    *value = std::bit_cast<double>(bits);
    return true;
}

bool VQSContext::ReadStringOperand(StringOperand* operand) {
    std::int32_t length = 0;
    if (!ReadCodeInt32(&length)) return false;
    if (length == INT32_MIN) {
        std::int32_t number = 0;
        if (!ReadCodeInt32(&number)) return false;
        operand->isConstant = true;
        operand->constant = image_->GetConstString(number);
        return true;
    }
    operand->isConstant = false;
    operand->constant = nullptr;
    if (length < 0 || length > INT32_MAX / 2) return false;
    const std::uint8_t* bytes = TakeCode(2 * static_cast<std::uint32_t>(length));
    if (bytes == nullptr) return false;
    operand->length = length;
    const bool isShort = length <= StringOperand::kShortLength;
    char16_t* units =
        isShort ? operand->shortText : operand->text.ReserveBuffer(static_cast<std::uint32_t>(length));
    if (units == nullptr) return false;
    for (std::int32_t i = 0; i < length; ++i) {
        units[i] = static_cast<char16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    }
    if (isShort) {
        units[length] = 0;
    } else {
        operand->text.FixLength(length);
    }
    return true;
}

inline std::int32_t VQSContext::PeekOpcode(std::uint32_t offset) const {
    const std::uint64_t position = std::uint64_t{static_cast<std::uint32_t>(instructionPointer_)} + offset;
    return position < image_->GetCodeSize() ? image_->GetCode()[position] : -1;
}

VQSObject* VQSContext::NewOperandString(StringOperand* operand) {
    if (operand->isConstant) return NewStringValue(operand->GetText());
    auto* string = static_cast<VQSString*>(AllocateObject(kQSTypeString));
    if (string != nullptr && !operand->MoveTextTo(&string->GetText())) {
        FreeObject(string);
        return nullptr;
    }
    return string;
}

TZKError VQSContext::PushValue(VQSObject* value) {
    if (value == nullptr) return OutOfMemory();
    VHeldValue held = Hold(value);
    const TZKError error = stack_.Push(value);
    if (error == nullptr) held.release();
    return error;
}

TZKError VQSContext::PushOperationResult(VQSObject* operand) {
    if (VQSObject* result = operand->TakeOperationResult()) {
        FreeObject(operand);
        operand = result;
    }
    return PushValue(operand);
}

TZKError VQSContext::PushReturnAddress() {
    return PushValue(NewIntegerValue(instructionPointer_));
}

TZKError VQSContext::EnterConstructor(VQSObject* object, std::int32_t constructor) {
    if (TZKError error = PushReturnAddress()) return error;
    instructionPointer_ = constructor;
    MarkCallBoundary();
    DeleteArguments();
    GetArguments()->Add(NewReferenceTo(object));
    return nullptr;
}

TZKError VQSContext::ComposeCallError(VQSObject* target, const char16_t* name, TZKError message) {
    VQSObject* real = VQSObject::GetRealObject(target);
    VString text = Narrow((real != nullptr ? real : target)->GetTypeName());
    // A text cut short for want of memory would hide the reason: that want is the message then.
    const bool whole = !text.IsEmpty() && text.AppendText("::") && text.Append(Narrow(name)) &&
                       text.AppendText(" の呼び出し\n") && text.AppendText(GetErrorMessage(message));
    return whole ? ComposeError(text) : kNoMemoryText;
}

// One switch over the opcodes: every handler is a direct call the compiler may inline.
TZKError VQSContext::Execute(std::uint8_t opcode) {
    switch (opcode) {
        case kOpNew:
            return ExecuteNew();
        case kOpFree:
            return ExecuteFree();
        case kOpLoad:
            return ExecuteLoad();
        case kOpStore:
            return ExecuteStore();
        case kOpEnter:
            return ExecuteEnter();
        case kOpLeave:
            return ExecuteLeave();
        case kOpJump:
            return ExecuteJump();
        case kOpConditionalJump:
            return ExecuteConditionalJump();
        case kOpCall:
            return ExecuteCall();
        case kOpReturn:
            return ExecuteReturn();
        case kOpElement:
            return ExecuteElement();
        case kOpElementIndirect:
            return ExecuteElementIndirect();
        case kOpBinaryOperate:
            return ExecuteBinaryOperate();
        case kOpUnaryOperate:
            return ExecuteUnaryOperate();
        case kOpCompare:
        default:  // Step lets no byte past the last opcode through
            return ExecuteCompare();
    }
}

TZKError VQSContext::ExecuteNew() {
    std::uint8_t storage = 0;
    std::uint8_t type = 0;
    StringOperand className;
    StringOperand name;
    if (!ReadCodeByte(&storage) || !ReadCodeByte(&type) ||
        (type == kQSTypeObject && !ReadStringOperand(&className)) || !ReadStringOperand(&name)) {
        return kBadInstructionPointer;
    }
    std::int32_t constructor = -1;
    VQSObject* object =
        CreateObject(type, type == kQSTypeObject ? className.GetText() : nullptr, &constructor);
    if (object == nullptr) {
        return type == kQSTypeObject ? "変数の作成に失敗しました。"
                                     : "変数の作成に失敗しました。\nメモリ確保に失敗しました。";
    }
    if (object->GetTypeTag() == kQSTypeReference) static_cast<VQSReference*>(object)->SetVariable(true);
    VHeldValue held = Hold(object);
    if (storage == kQSStorageStack) {
        if (TZKError error = stack_.AddVariable(name.GetText(), object)) return error;
    } else if (storage == kQSStorageThis) {
        VQSObject* self = GetThisObject();
        auto* structure =
            self != nullptr ? static_cast<VQSStructure*>(self->DynamicCast("VQSStructure")) : nullptr;
        if (structure == nullptr) return "this オブジェクトが見つかりません。";
        // The structure owns the member from here on, also when it reports a failure.
        held.release();
        if (TZKError error = structure->SetMember(name.GetText(), object)) return error;
    } else {
        return "変数作成命令の記憶クラスが不正です。";
    }
    held.release();
    return constructor != -1 ? EnterConstructor(object, constructor) : nullptr;
}

TZKError VQSContext::ExecuteFree() {
    FreeObject(stack_.Pop());
    return nullptr;
}

TZKError VQSContext::ExecuteLoad() {
    std::uint8_t storage = 0;
    std::uint8_t kind = 0;
    if (!ReadCodeByte(&storage) || !ReadCodeByte(&kind)) return kBadInstructionPointer;
    return storage == kQSStorageImmediate ? LoadImmediate(kind) : LoadVariable(storage, kind);
}

TZKError VQSContext::LoadImmediate(std::uint8_t kind) {
    VQSObject* object = nullptr;
    std::int32_t constructor = -1;
    switch (kind) {
        case kLoadObject: {
            StringOperand name;
            if (!ReadStringOperand(&name)) return kBadInstructionPointer;
            object = CreateObject(kQSTypeObject, name.GetText(), &constructor);
            break;
        }
        case kLoadReference:
        case kLoadArray:
        case kLoadHash:
            static_assert(std::int32_t{kLoadReference} == kQSTypeReference &&
                          std::int32_t{kLoadArray} == kQSTypeArray && std::int32_t{kLoadHash} == kQSTypeHash);
            object = AllocateObject(kind);
            break;
        case kLoadInteger: {
            std::int32_t value = 0;
            if (!ReadCodeInt32(&value)) return kBadInstructionPointer;
            object = NewIntegerValue(value);
            break;
        }
        case kLoadReal: {
            double value = 0;
            if (!ReadCodeDouble(&value)) return kBadInstructionPointer;
            object = NewRealValue(value);
            break;
        }
        case kLoadString: {
            StringOperand text;
            if (!ReadStringOperand(&text)) return kBadInstructionPointer;
            object = NewOperandString(&text);
            break;
        }
        case kLoadInteger64: {
            std::int64_t value = 0;
            if (!ReadCodeInt64(&value)) return kBadInstructionPointer;
            object = NewIntegerValue(value);
            break;
        }
        default:
            return "不正な型情報です。";
    }
    // Only a class object can be missing for another reason than memory.
    if (object == nullptr) {
        return kind == kQSTypeObject ? "即値をロードできませんでした。"
                                     : "即値をロードできませんでした。\nメモリ確保に失敗しました。";
    }
    if (TZKError error = PushValue(object)) return error;
    return constructor != -1 ? EnterConstructor(object, constructor) : nullptr;
}

TZKError VQSContext::LoadVariable(std::uint8_t storage, std::uint8_t kind) {
    VQSObject* space = nullptr;
    switch (storage) {
        case kQSStorageStack:
            space = &stack_;
            break;
        case kQSStorageThis:
            space = GetThisObject();
            if (space == nullptr) return "this オブジェクトが見つかりません。";
            break;
        case kQSStorageGlobal:
            space = &image_->GetGlobalVariables();
            break;
        case kQSStorageData:
            space = &image_->GetDataObjects();
            break;
        case 5:
            return "不正な要素参照です。";
        default:
            return "不正な記憶クラスです。";
    }
    VQSObject* value = space;
    if (kind == kLoadSlot) {
        std::int32_t index = 0;
        if (!ReadCodeInt32(&index)) return kBadInstructionPointer;
        if (space == &stack_) {
            // The commonest load: the stack's numbered slot, without an index value or dispatch.
            value = stack_.VQSStack::GetElementAt(stack_.GetNumberedSlot(index));
        } else {
            indexValue_.SetValue(index);
            std::int32_t number = 0;
            if (TZKError error = space->GetElementIndex(&number, &indexValue_)) return error;
            value = space->GetElementAt(number);
        }
    } else if (kind == kLoadName) {
        StringOperand name;
        if (!ReadStringOperand(&name)) return kBadInstructionPointer;
        VQSObject* indexValue = name.constant;
        if (name.isConstant) {
            if (indexValue == nullptr) return "不正な固定文字列による変数参照です";
        } else {
            indexValue = NewOperandString(&name);
            if (indexValue == nullptr) return OutOfMemory();
        }
        std::int32_t number = 0;
        TZKError error = space->GetElementIndex(&number, indexValue);
        if (!name.isConstant) FreeObject(indexValue);
        if (error != nullptr)
            return ComposeLookupError(this, "変数参照：", name.isConstant ? name.GetText() : nullptr, error);
        value = space->GetElementAt(number);
    } else if (kind != kLoadSpace) {
        return "不正な要素参照です。";
    }
    if (value == nullptr) return "変数が見つかりません。";
    // A value about to be the left operand of an operation is copied now rather than there.
    return PushValue(PeekOpcode(0) == kOpBinaryOperate ? DuplicateValue(value) : NewReferenceTo(value));
}

TZKError VQSContext::ExecuteStore() {
    std::uint8_t code = 0;
    if (!ReadCodeByte(&code)) return kBadInstructionPointer;
    VQSObject* source = stack_.Pop();
    if (source == nullptr) return "ストア命令にソースオペランドが見つかりません。";
    VHeldValue heldSource = Hold(source);
    VQSObject* destination = stack_.GetElements().GetFromTop(0);
    if (destination == nullptr) return "ストア命令にデスティネーションオペランドが見つかりません。";
    // Assign and BinaryOperate consume the source when they succeed.
    if (code == kQSStoreAssign) {
        const TZKError error = destination->Assign(this, source);
        if (error == nullptr) heldSource.release();
        return error;
    }
    if (TZKError error = destination->BinaryOperate(this, code, source)) return error;
    heldSource.release();
    VQSObject* result = destination->TakeOperationResult();
    if (result == nullptr) return nullptr;
    VHeldValue heldResult = Hold(result);
    const TZKError error = destination->Assign(this, result);
    if (error == nullptr) heldResult.release();
    return error;
}

TZKError VQSContext::ExecuteEnter() {
    StringOperand name;
    std::int32_t count = 0;
    if (!ReadStringOperand(&name) || !ReadCodeInt32(&count)) return kBadInstructionPointer;
    const char16_t* spaceName = name.GetText();
    // Only a function's entry goes deeper; its blocks stay at its depth.
    if (stack_.GetNextCallDepth() > GetCallDepthLimit()) return ComposeCallDepthError(spaceName);
    if (TZKError error = stack_.PushNamespace(spaceName)) return error;
    VQSStack::VNamespace* space = stack_.GetCurrentNamespace();
    if (count == kEnterTry) {
        std::uint8_t extension = 0;
        if (!ReadCodeByte(&extension)) return kBadInstructionPointer;
        if (extension != kEnterTryExtension)
            return "定義されていない拡張名前空間命令を実行しようとしました。";
        std::int32_t displacement = 0;
        if (!ReadCodeInt32(&displacement)) return kBadInstructionPointer;
        space->handlerAddress = Displace(instructionPointer_, displacement);
        space->flags |= VQSStack::kTryNamespace;
        return nullptr;
    }
    VQSElementArray& arguments = *GetArguments();
    for (std::int32_t i = 0; i < count; ++i) {
        std::uint8_t type = 0;
        StringOperand className;
        StringOperand parameter;
        if (!ReadCodeByte(&type) || (type == kQSTypeObject && !ReadStringOperand(&className)) ||
            !ReadStringOperand(&parameter)) {
            return kBadInstructionPointer;
        }
        if (BindsAsParameter(type, arguments.GetAt(0))) {
            VHeldValue argument = Hold(arguments.GetAt(0));
            arguments.RemoveAt(0);
            if (TZKError error = stack_.AddVariable(parameter.GetText(), argument.get())) return error;
            argument.release();
            continue;
        }
        std::int32_t constructor = -1;
        VQSObject* variable =
            CreateObject(type, type == kQSTypeObject ? className.GetText() : nullptr, &constructor);
        if (variable == nullptr) {
            VString text = Narrow(spaceName);
            text.AppendText("関数の呼び出しで、引数の型が不正です。");
            return ComposeError(text);
        }
        VHeldValue heldVariable = Hold(variable);
        VQSObject* argument = arguments.GetAt(0);
        if (arguments.GetCount() > 0) arguments.RemoveAt(0);
        if (argument != nullptr) {
            VHeldValue heldArgument = Hold(argument);
            // A "this" passed by value becomes the variable itself.
            if (i == 0 && variable->GetTypeTag() == kQSTypeReference &&
                argument->GetTypeTag() != kQSTypeReference &&
                std::u16string_view(parameter.GetText()) == u"this") {
                heldVariable = std::move(heldArgument);
                variable = argument;
            } else if (TZKError error = variable->Assign(this, argument)) {
                return error;
            } else {
                heldArgument.release();
            }
        }
        if (TZKError error = stack_.AddVariable(parameter.GetText(), variable)) return error;
        heldVariable.release();
    }
    if (*spaceName != u'\0') ReleaseArguments();
    return nullptr;
}

TZKError VQSContext::ExecuteLeave() {
    return stack_.PopNamespace(nullptr, this);
}

TZKError VQSContext::ExecuteJump() {
    std::int32_t displacement = 0;
    if (!ReadCodeInt32(&displacement)) return kBadInstructionPointer;
    instructionPointer_ = Displace(instructionPointer_, displacement);
    return nullptr;
}

TZKError VQSContext::ExecuteConditionalJump() {
    std::uint8_t sense = 0;
    std::int32_t displacement = 0;
    if (!ReadCodeByte(&sense) || !ReadCodeInt32(&displacement)) return kBadInstructionPointer;
    VHeldValue condition = Hold(stack_.Pop());
    const std::int32_t truth = TestConditionValue(VQSObject::GetRealObject(condition.get()));
    if (truth == kConditionUnusable) return "条件判定命令に判定フラグが指定されていません。";
    if ((sense != 0) == (truth == kConditionTrue))
        instructionPointer_ = Displace(instructionPointer_, displacement);
    return nullptr;
}

TZKError VQSContext::ExecuteCall() {
    const std::int32_t site = instructionPointer_ - 1;
    std::uint8_t type = 0;
    std::int32_t count = 0;
    StringOperand name;
    if (!ReadCodeByte(&type) || !ReadCodeInt32(&count) || !ReadStringOperand(&name))
        return kBadInstructionPointer;
    const std::int32_t returnMode = PeekOpcode(0) == kOpReturn ? PeekOpcode(1) : -1;
    bool tailCall = returnMode == kReturnLeaving;
    if (tailCall) {
        // A function that native code entered has no return address to hand on, and a negative one
        // returns into native code: such a call is made as an ordinary one, and the Return that
        // follows it hands the result back.
        const VQSObject* address = FindReturnAddress();
        tailCall = address != nullptr && !(address->GetTypeTag() == kQSTypeInteger &&
                                           static_cast<const VQSInteger*>(address)->GetValue() < 0);
    }

    ReleaseArguments();
    VQSElementArray& arguments = *GetArguments();
    for (std::int32_t i = 0; i < count; ++i) {
        VQSObject* value = stack_.Pop();
        if (value == nullptr) return "関数呼出し命令で引数が取得できませんでした。";
        arguments.InsertAt(0, value);
    }

    if (tailCall) {
        // The caller's variables go away before the callee runs: what it receives of them are
        // copies.
        VQSSlotExit exit(this, GetFrameSlotStart());
        exit.KeepAll(&arguments);
        LeaveFunctionNamespaces();
        exit.SettleAll(&arguments);
        const VHeldValue address = Hold(stack_.Pop());
        if (address == nullptr || address->GetTypeTag() != kQSTypeInteger)
            return "関数の復帰アドレスが不正です。";
        instructionPointer_ = static_cast<std::int32_t>(static_cast<VQSInteger*>(address.get())->GetValue());
    }
    if (returnMode == kReturnThrow) return Throw();

    VQSObject* target = nullptr;
    if (type == kCallMember) {
        target = arguments.GetAt(0);
    } else if (type == kCallThisMember) {
        target = GetThisObject();
    }
    if (target == nullptr) {
        if (type != kCallMember) return CallGlobalFunctionAt(site, name.GetText());
        VString text("メンバ関数 ");
        text.Append(Narrow(name.GetText()));
        text.AppendText(" の呼び出しで、this オブジェクトが不正です。");
        return ComposeError(text);
    }
    if (type != kCallMember) arguments.InsertAt(0, NewReferenceTo(target));

    std::int32_t number = -1;
    if (FindMemberFunctionAt(site, target, name.GetText(), &number) == nullptr) {
        const std::int32_t before = instructionPointer_;
        TZKError message = target->CallMemberFunction(this, number, &arguments);
        if (message != nullptr) message = ComposeCallError(target, name.GetText(), message);
        // A script member function entered its code and takes the arguments there.
        if (instructionPointer_ == before) ReleaseArguments();
        return message;
    }
    if (type == kCallMember) {
        VQSObject* real = VQSObject::GetRealObject(target);
        VString text = Narrow(real != nullptr ? real->GetTypeName() : u"<unknow>");
        text.AppendText("::");
        text.Append(Narrow(name.GetText()));
        text.AppendText(" 関数が見つかりません。");
        return ComposeError(text);
    }
    FreeObject(arguments.GetAt(0));
    arguments.RemoveAt(0);
    return CallGlobalFunctionAt(site, name.GetText());
}

TZKError VQSContext::ExecuteReturn() {
    std::uint8_t mode = 0;
    if (!ReadCodeByte(&mode)) return kBadInstructionPointer;
    VQSObject* value = nullptr;
    // The function's variables go away below: what leads into them is handed on as a copy.
    VQSSlotExit exit(this, GetFrameSlotStart());
    if (mode != kReturnNoValue) {
        value = stack_.Pop();
        if (value == nullptr) return "関数の返り値を取得できませんでした。";
        if (value->GetTypeTag() == kQSTypeReference &&
            static_cast<VQSReference*>(value)->GetTarget() == nullptr) {
            FreeObject(value);
            value = AllocateObject(kQSTypeReference);
        } else {
            value = exit.Keep(value);
        }
        if (value == nullptr) return OutOfMemory();
    }
    LeaveFunctionNamespaces();
    value = exit.Settle(value);
    const VHeldValue address = Hold(stack_.Pop());
    if (address == nullptr) {
        SetResult(value);
        SetState(kStopped);
        return nullptr;
    }
    if (address->GetTypeTag() != kQSTypeInteger) {
        FreeObject(value);
        return "関数の復帰アドレスが不正です。";
    }
    const std::int64_t position = static_cast<VQSInteger*>(address.get())->GetValue();
    const auto low = static_cast<std::uint32_t>(position);
    if (position < 0) {
        // Native code entered this function: it continues at the position, and the run ends.
        instructionPointer_ = static_cast<std::int32_t>(0u - low);
        SetState(kStopped);
    } else {
        instructionPointer_ = static_cast<std::int32_t>(low);
    }
    return value != nullptr ? PushValue(value) : nullptr;
}

TZKError VQSContext::PushElement(VHeldValue container, std::int32_t number, const char16_t* name,
                                 bool indirect) {
    VQSObject* element = container->GetElementAt(number);
    VQSObject* result = nullptr;
    if (element != nullptr) {
        result = container->GetTypeTag() == kQSTypeReference ? NewReferenceTo(element) : element->Duplicate();
    } else {
        VQSObject* real = VQSObject::GetRealObject(container.get());
        if (real == nullptr) {
            VString text = Narrow(container->GetTypeName());
            if (indirect) {
                text.AppendText(" 型オブジェクトに指定された要素が見つかりませんでした。");
            } else {
                text.AppendText(" 型オブジェクトの要素 ");
                text.Append(name != nullptr ? Narrow(name) : VString::VStringFromInteger(number, 0));
                text.AppendText(" が見つかりませんでした。");
            }
            return ComposeError(text);
        }
        // A reference standing for the missing element, so that an assignment creates it. A
        // temporary container goes away below, so its missing element stays out of reach.
        result = AllocateObject(kQSTypeReference);
        if (result != nullptr && container->GetTypeTag() == kQSTypeReference) {
            static_cast<VQSReference*>(result)->LinkElementPosition(real, number);
        }
    }
    container.reset();
    return PushValue(result);
}

TZKError VQSContext::ExecuteElement() {
    std::uint8_t kind = 0;
    std::int32_t index = 0;
    StringOperand name;
    if (!ReadCodeByte(&kind) || (kind == kLoadSlot && !ReadCodeInt32(&index)) ||
        (kind == kLoadName && !ReadStringOperand(&name))) {
        return kBadInstructionPointer;
    }
    VHeldValue container = Hold(stack_.Pop());
    if (container == nullptr) return "要素参照命令にオペランドが指定されていません。";
    std::int32_t number = 0;
    TZKError error = nullptr;
    if (kind == kLoadSlot) {
        indexValue_.SetValue(index);
        error = container->GetElementIndex(&number, &indexValue_);
    } else if (kind == kLoadName) {
        VQSObject* indexValue = name.constant;
        if (name.isConstant && indexValue == nullptr) {
            error = "メンバの指定が不正な固定文字列です。";
        } else {
            VHeldValue made = Hold(name.isConstant ? nullptr : NewOperandString(&name));
            if (!name.isConstant) indexValue = made.get();
            error = indexValue != nullptr ? container->GetElementIndex(&number, indexValue) : OutOfMemory();
            if (error != nullptr)
                error = ComposeLookupError(this, "メンバ参照：", name.isConstant ? name.GetText() : nullptr,
                                           error);
        }
    } else {
        error = "不正な型による要素参照です。";
    }
    if (error != nullptr) return error;
    return PushElement(std::move(container), number, name.isConstant ? name.GetText() : nullptr, false);
}

TZKError VQSContext::ExecuteElementIndirect() {
    VHeldValue index = Hold(stack_.Pop());
    VQSObject* realIndex = VQSObject::GetRealObject(index.get());
    if (realIndex == nullptr) return "間接要素参照命令で指標オペランドが指定されていません。";
    VHeldValue container = Hold(stack_.Pop());
    if (container == nullptr) return "間接要素参照命令にオペランドが指定されていません。";
    std::int32_t number = 0;
    if (TZKError error = container->GetElementIndex(&number, realIndex)) {
        if (realIndex->GetTypeTag() == kQSTypeString) {
            error = ComposeLookupError(this, "間接メンバ参照：",
                                       static_cast<VQSString*>(realIndex)->GetText().GetText(), error);
        }
        return error;
    }
    index.reset();
    return PushElement(std::move(container), number, nullptr, true);
}

TZKError VQSContext::ExecuteBinaryOperate() {
    std::uint8_t code = 0;
    if (!ReadCodeByte(&code)) return kBadInstructionPointer;
    VHeldValue right = Hold(stack_.Pop());
    if (right == nullptr) return "演算命令にソースオペランドが指定されていません。";
    VHeldValue left = Hold(stack_.Pop());
    if (left == nullptr) return "演算命令にディステーネーションオペランドが指定されていません。";
    if (left->GetTypeTag() == kQSTypeReference) {
        VQSObject* real = VQSObject::GetRealObject(left.get());
        if (real == nullptr) return "演算命令でオペランドの複製に失敗しました。";
        // A copy of a value that exists fails only for want of memory.
        left = Hold(DuplicateValue(real));
        if (left == nullptr) return "演算命令でオペランドの複製に失敗しました。\nメモリ確保に失敗しました。";
    }
    // The operation consumes the right operand when it succeeds.
    if (TZKError error = left->BinaryOperate(this, code, right.get())) return error;
    right.release();
    return PushOperationResult(left.release());
}

TZKError VQSContext::ExecuteUnaryOperate() {
    std::uint8_t code = 0;
    if (!ReadCodeByte(&code)) return kBadInstructionPointer;
    VHeldValue operand = Hold(stack_.Pop());
    if (operand == nullptr) return "演算命令にディステーネーションオペランドが指定されていません。";
    if (operand->GetTypeTag() == kQSTypeReference) {
        // The copy is taken of the value finally referred to: a copy of a reference variable would
        // still reach the variable's value, which the operation would then change.
        VQSObject* real = VQSObject::GetRealObject(operand.get());
        operand = Hold(real != nullptr ? DuplicateValue(real) : operand->Duplicate());
        if (operand == nullptr) return "演算命令でオペランドの複製に失敗しました。";
    }
    if (TZKError error = operand->UnaryOperate(this, code)) return error;
    return PushOperationResult(operand.release());
}

TZKError VQSContext::ExecuteCompare() {
    std::uint8_t code = 0;
    if (!ReadCodeByte(&code)) return kBadInstructionPointer;
    VHeldValue right = Hold(stack_.Pop());
    VQSObject* realRight = VQSObject::GetRealObject(right.get());
    if (realRight == nullptr) return "比較命令にソースオペランドが指定されていません。";
    VHeldValue left = Hold(stack_.Pop());
    if (left == nullptr) return "比較命令にディステーネーションオペランドが指定されていません。";
    std::int32_t result = 0;
    const TZKError error = left->Compare(this, &result, code, realRight);
    left.reset();
    right.reset();
    return error != nullptr ? error : PushValue(NewIntegerValue(result));
}
