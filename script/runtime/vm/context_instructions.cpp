// The fifteen instruction handlers. They run decoded instructions, whose operands were read and
// checked once, when the instruction first ran.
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

constexpr const char* kImmediateWithoutMemory = "即値をロードできませんでした。\nメモリ確保に失敗しました。";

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

// Moves the call's arguments from the stack's top into the empty argument array, the first argument
// first; false when the current namespace does not hold that many values. They move in one piece
// when it does; otherwise they are taken one by one, the last first, up to the first slot that
// cannot give one.
bool TakeCallArguments(VQSContext* context, std::int32_t count) {
    VQSElementArray& arguments = *context->GetArguments();
    VQSStack& stack = context->GetStack();
    QS_ASSERT(arguments.GetCount() == 0);
    VQSElementArray& slots = stack.GetElements();
    const VQSStack::VNamespace* space = stack.GetCurrentNamespace();
    const std::int32_t first = stack.GetHeight() - count;
    if (count >= 0 && first >= (space != nullptr ? space->base : 0)) {
        std::int32_t moved = 0;
        while (moved < count && slots.GetAt(first + moved) != nullptr &&
               arguments.Add(slots.GetAt(first + moved)) >= 0) {
            ++moved;
        }
        if (moved == count) {
            // Off the top one at a time: the inline removal of the last slot.
            for (std::int32_t left = count; left > 0; --left) slots.RemoveAt(slots.GetCount() - 1);
            return true;
        }
        arguments.RemoveAt(0, moved);
    }
    for (std::int32_t i = 0; i < count; ++i) {
        VQSObject* value = stack.Pop();
        if (value == nullptr) return false;
        if (!arguments.InsertAt(0, value)) {
            context->FreeObject(value);
            return false;
        }
    }
    return true;
}

}  // namespace

VQSObject* VQSContext::NewOperandString(const VQSDecodedText& text) {
    if (text.isConstant) return NewStringValue(text.GetText());
    auto* string = static_cast<VQSString*>(AllocateObject(kQSTypeString));
    const VWideString& units = text.inlineText->GetText();
    if (string != nullptr && units.GetData() != nullptr && !string->GetText().Assign(units)) {
        FreeObject(string);
        return nullptr;
    }
    return string;
}

// Forced inline: nearly every instruction pushes, and a call costs more than the push.
[[gnu::always_inline]] inline TZKError VQSContext::PushValue(VQSObject* value) {
    if (value == nullptr) return OutOfMemory();
    const TZKError error = stack_.Push(value);
    if (error != nullptr) FreeObject(value);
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

TZKError VQSContext::ExecuteNew(const VQSDecodedInstruction& instruction) {
    const std::uint8_t storage = instruction.first;
    const std::uint8_t type = instruction.second;
    const char16_t* name = instruction.name.GetText();
    std::int32_t constructor = -1;
    VQSObject* object =
        CreateObject(type, type == kQSTypeObject ? instruction.className.GetText() : nullptr, &constructor);
    if (object == nullptr) {
        return type == kQSTypeObject ? "変数の作成に失敗しました。"
                                     : "変数の作成に失敗しました。\nメモリ確保に失敗しました。";
    }
    if (object->GetTypeTag() == kQSTypeReference) static_cast<VQSReference*>(object)->SetVariable(true);
    VHeldValue held = Hold(object);
    if (storage == kQSStorageStack) {
        if (TZKError error = stack_.AddVariable(name, object)) return error;
        NoteDeclaredThis(*stack_.GetCurrentNamespace(), stack_.GetNamespaceCount() - 1);
    } else if (storage == kQSStorageThis) {
        VQSObject* self = GetThisObject();
        auto* structure =
            self != nullptr ? static_cast<VQSStructure*>(self->DynamicCast("VQSStructure")) : nullptr;
        if (structure == nullptr) return "this オブジェクトが見つかりません。";
        // The structure owns the member from here on, also when it reports a failure.
        held.release();
        if (TZKError error = structure->SetMember(name, object)) return error;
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

TZKError VQSContext::ExecuteLoad(const VQSDecodedInstruction& instruction) {
    return instruction.first == kQSStorageImmediate ? LoadImmediate(instruction) : LoadVariable(instruction);
}

// The stack's numbered slot, without an index value or a look at the space.
TZKError VQSContext::ExecuteLoadSlot(const VQSDecodedInstruction& instruction) {
    const auto slot =
        static_cast<std::uint32_t>(GetFrameSlotStart()) + static_cast<std::uint32_t>(instruction.number);
    return PushVariable(stack_.GetElements().GetAt(static_cast<std::int32_t>(slot)), instruction);
}

TZKError VQSContext::ExecuteLoadInteger(const VQSDecodedInstruction& instruction) {
    VQSObject* integer = NewIntegerValue(instruction.integer);
    return integer != nullptr ? PushValue(integer) : kImmediateWithoutMemory;
}

TZKError VQSContext::LoadImmediate(const VQSDecodedInstruction& instruction) {
    const std::uint8_t kind = instruction.second;
    VQSObject* object = nullptr;
    std::int32_t constructor = -1;
    switch (kind) {
        case kLoadObject:
            object = CreateObject(kQSTypeObject, instruction.name.GetText(), &constructor);
            break;
        case kLoadReference:
        case kLoadArray:
        case kLoadHash:
            static_assert(std::int32_t{kLoadReference} == kQSTypeReference &&
                          std::int32_t{kLoadArray} == kQSTypeArray && std::int32_t{kLoadHash} == kQSTypeHash);
            object = AllocateObject(kind);
            break;
        case kLoadReal:
            object = NewRealValue(instruction.real);
            break;
        case kLoadString:
        default:  // decoding lets no other kind through, and dispatches Integers elsewhere
            object = NewOperandString(instruction.name);
            break;
    }
    // Only a class object can be missing for another reason than memory.
    if (object == nullptr) {
        return kind == kQSTypeObject ? "即値をロードできませんでした。" : kImmediateWithoutMemory;
    }
    if (TZKError error = PushValue(object)) return error;
    return constructor != -1 ? EnterConstructor(object, constructor) : nullptr;
}

TZKError VQSContext::LoadVariable(const VQSDecodedInstruction& instruction) {
    const std::uint8_t kind = instruction.second;
    VQSObject* space = nullptr;
    switch (instruction.first) {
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
        default:  // decoding lets no other class through
            space = &image_->GetDataObjects();
            break;
    }
    VQSObject* value = space;
    if (kind == kLoadSlot) {
        indexValue_.SetValue(instruction.number);
        std::int32_t number = 0;
        if (TZKError error = space->GetElementIndex(&number, &indexValue_)) return error;
        value = space->GetElementAt(number);
    } else if (kind == kLoadName) {
        const VQSDecodedText& name = instruction.name;
        if (name.string == nullptr) return "不正な固定文字列による変数参照です";
        std::int32_t number = 0;
        if (TZKError error = space->GetElementIndex(&number, name.string))
            return ComposeLookupError(this, "変数参照：", name.isConstant ? name.GetText() : nullptr, error);
        value = space->GetElementAt(number);
    }
    return PushVariable(value, instruction);
}

TZKError VQSContext::PushVariable(VQSObject* variable, const VQSDecodedInstruction& load) {
    if (variable == nullptr) return "変数が見つかりません。";
    // A value about to be the left operand of an operation is copied now rather than there.
    return PushValue(load.feedsOperation ? DuplicateValue(variable) : NewReferenceTo(variable));
}

TZKError VQSContext::ExecuteStore(const VQSDecodedInstruction& instruction) {
    const std::uint8_t code = instruction.first;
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

TZKError VQSContext::ExecuteEnter(const VQSDecodedInstruction& instruction) {
    const char16_t* spaceName = instruction.name.GetText();
    // Only a function's entry goes deeper; its blocks stay at its depth.
    if (stack_.GetNextCallDepth() > GetCallDepthLimit()) return ComposeCallDepthError(spaceName);
    const std::int32_t count = stack_.GetNamespaceCount();
    const VQSStack::VNamespace* caller = stack_.GetCurrentNamespace();
    // A namespace entered from one that made a call begins the callee's frame; any other stays in
    // the current frame.
    const bool call = caller != nullptr && (caller->flags & VQSStack::kCallBoundary) != 0;
    if (TZKError error = stack_.PushNamespace(spaceName)) return error;
    if (frame_.count == count && count > 0) {
        if (call) {
            PushCallerFrame();
            frame_.anchor = count;
            frame_.slot = stack_.GetCurrentNamespace()->base;
            frame_.thisSlot = -1;
        }
        frame_.count = count + 1;
    } else {
        ForgetFrameStart();
        if (call) PushCallerFrame();
    }
    if (instruction.number == kEnterTry) {
        VQSStack::VNamespace* space = stack_.GetCurrentNamespace();
        space->handlerAddress = instruction.target;
        space->flags |= VQSStack::kTryNamespace;
        return nullptr;
    }
    VQSElementArray& arguments = *GetArguments();
    bool first = true;
    for (const VQSDecodedParameter& parameter : instruction.parameters) {
        const bool isFirst = first;
        first = false;
        const std::uint8_t type = parameter.type;
        const char16_t* parameterName = parameter.name.GetText();
        if (BindsAsParameter(type, arguments.GetAt(0))) {
            VHeldValue argument = Hold(arguments.GetAt(0));
            arguments.RemoveAt(0);
            if (TZKError error = stack_.AddVariable(parameterName, argument.get())) return error;
            argument.release();
            continue;
        }
        std::int32_t constructor = -1;
        VQSObject* variable =
            CreateObject(type, type == kQSTypeObject ? parameter.className.GetText() : nullptr, &constructor);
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
            if (isFirst && variable->GetTypeTag() == kQSTypeReference &&
                argument->GetTypeTag() != kQSTypeReference && std::u16string_view(parameterName) == u"this") {
                heldVariable = std::move(heldArgument);
                variable = argument;
            } else if (TZKError error = variable->Assign(this, argument)) {
                return error;
            } else {
                heldArgument.release();
            }
        }
        if (TZKError error = stack_.AddVariable(parameterName, variable)) return error;
        heldVariable.release();
    }
    // A parameter named "this" is the member function's object. A failure above is thrown, which
    // forgets the frame.
    if (!instruction.parameters.empty()) NoteDeclaredThis(*stack_.GetCurrentNamespace(), count);
    if (*spaceName != u'\0') ReleaseArguments();
    return nullptr;
}

TZKError VQSContext::ExecuteLeave() {
    const std::int32_t count = stack_.GetNamespaceCount();
    const TZKError error = stack_.PopNamespace(nullptr, this);
    // The frame stays when a namespace above its first one goes, unless that namespace declared
    // the "this" that covered any further out.
    if (error == nullptr && frame_.count == count && frame_.anchor < count - 1) {
        frame_.count = count - 1;
    } else {
        ForgetFrameStart();
    }
    return error;
}

TZKError VQSContext::ExecuteJump(const VQSDecodedInstruction& instruction) {
    instructionPointer_ = instruction.target;
    return nullptr;
}

TZKError VQSContext::ExecuteConditionalJump(const VQSDecodedInstruction& instruction) {
    VHeldValue condition = Hold(stack_.Pop());
    const std::int32_t truth = TestConditionValue(VQSObject::GetRealObject(condition.get()));
    if (truth == kConditionUnusable) return "条件判定命令に判定フラグが指定されていません。";
    if ((instruction.first != 0) == (truth == kConditionTrue)) instructionPointer_ = instruction.target;
    return nullptr;
}

TZKError VQSContext::ExecuteCall(VQSDecodedInstruction& instruction) {
    const std::uint8_t type = instruction.first;
    const std::int32_t count = instruction.number;
    const char16_t* name = instruction.name.GetText();
    const std::int32_t returnMode = instruction.returnMode;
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
    if (!TakeCallArguments(this, count)) return "関数呼出し命令で引数が取得できませんでした。";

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
        if (type != kCallMember) return CallGlobalFunctionAt(instruction);
        VString text("メンバ関数 ");
        text.Append(Narrow(name));
        text.AppendText(" の呼び出しで、this オブジェクトが不正です。");
        return ComposeError(text);
    }
    if (type != kCallMember) arguments.InsertAt(0, NewReferenceTo(target));

    std::int32_t number = -1;
    if (FindMemberFunctionAt(instruction, target, &number) == nullptr) {
        const std::int32_t before = instructionPointer_;
        TZKError message = target->CallMemberFunction(this, number, &arguments);
        if (message != nullptr) message = ComposeCallError(target, name, message);
        // A script member function entered its code and takes the arguments there.
        if (instructionPointer_ == before) ReleaseArguments();
        return message;
    }
    if (type == kCallMember) {
        VQSObject* real = VQSObject::GetRealObject(target);
        VString text = Narrow(real != nullptr ? real->GetTypeName() : u"<unknow>");
        text.AppendText("::");
        text.Append(Narrow(name));
        text.AppendText(" 関数が見つかりません。");
        return ComposeError(text);
    }
    FreeObject(arguments.GetAt(0));
    arguments.RemoveAt(0);
    return CallGlobalFunctionAt(instruction);
}

TZKError VQSContext::ExecuteReturn(const VQSDecodedInstruction& instruction) {
    const std::uint8_t mode = instruction.first;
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

TZKError VQSContext::ExecuteElement(const VQSDecodedInstruction& instruction) {
    const std::uint8_t kind = instruction.first;
    const VQSDecodedText& name = instruction.name;
    VHeldValue container = Hold(stack_.Pop());
    if (container == nullptr) return "要素参照命令にオペランドが指定されていません。";
    std::int32_t number = 0;
    TZKError error = nullptr;
    if (kind == kLoadSlot) {
        indexValue_.SetValue(instruction.number);
        error = container->GetElementIndex(&number, &indexValue_);
    } else if (kind == kLoadName) {
        if (name.string == nullptr) {
            error = "メンバの指定が不正な固定文字列です。";
        } else if ((error = container->GetElementIndex(&number, name.string)) != nullptr) {
            error =
                ComposeLookupError(this, "メンバ参照：", name.isConstant ? name.GetText() : nullptr, error);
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

TZKError VQSContext::ExecuteBinaryOperate(const VQSDecodedInstruction& instruction) {
    const std::uint8_t code = instruction.first;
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

TZKError VQSContext::ExecuteUnaryOperate(const VQSDecodedInstruction& instruction) {
    const std::uint8_t code = instruction.first;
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

TZKError VQSContext::ExecuteCompare(const VQSDecodedInstruction& instruction) {
    const std::uint8_t code = instruction.first;
    VHeldValue right = Hold(stack_.Pop());
    VQSObject* realRight = VQSObject::GetRealObject(right.get());
    if (realRight == nullptr) return "比較命令にソースオペランドが指定されていません。";
    VHeldValue left = Hold(stack_.Pop());
    if (left == nullptr) return "比較命令にディステーネーションオペランドが指定されていません。";
    std::int32_t result = 0;
    const TZKError error = left->Compare(this, &result, code, realRight);
    left.reset();
    if (error != nullptr) return error;
    // A right operand that is a temporary Integer nothing points at becomes the result, as the
    // pools would hand it out again at once.
    VQSObject* operand = right.get();
    if (operand->GetTypeTag() == kQSTypeInteger && operand->IsPoolable() &&
        operand->GetFirstReferrer() == nullptr && operand->GetOperationResult() == nullptr) {
        auto* integer = static_cast<VQSInteger*>(operand);
        integer->SetContainer(nullptr, 0);
        integer->SetMask(VQSInteger::kFullMask);
        integer->SetValue(result);
        return PushValue(right.release());
    }
    right.reset();
    return PushValue(NewIntegerValue(result));
}
