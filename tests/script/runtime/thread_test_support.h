// Fixtures of the script-thread tests: program pieces that use Thread, ThreadEvent and
// ThreadMutex through their members, and native member calls on objects.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>

#include "script/runtime/values/qs_structure.h"
#include "tests/script/runtime/vm_test_support.h"

namespace thread_test {

using namespace vm_test;

// A global of a built-in class: attaching the image makes the object by the placeholder's name.
inline void DeclareObject(VQSExecutionImage& image, const char16_t* name, const char16_t* className) {
    image.GetDeclaredGlobals().AddVariable(name, new VQSStructure(className));
}

// Emits object.member(arguments), the object being a global; the result stays on the stack.
// Integer arguments only; a string argument comes first when given.
inline void CallOn(QSAssembler& code, const char16_t* object, const char16_t* member,
                   std::initializer_list<std::int32_t> integers = {}, const char16_t* text = nullptr) {
    code.LoadName(kGlobal, object);
    if (text != nullptr) code.LoadString(text);
    for (std::int32_t value : integers) code.LoadInteger(value);
    code.Call(kCallMember, 1 + (text != nullptr ? 1 : 0) + static_cast<std::int32_t>(integers.size()),
              member);
}

// The same as a statement: the result is dropped.
inline void CallStatement(QSAssembler& code, const char16_t* object, const char16_t* member,
                          std::initializer_list<std::int32_t> integers = {}, const char16_t* text = nullptr) {
    CallOn(code, object, member, integers, text);
    code.Free();
}

// Emits: global += value; the statement leaves nothing on the stack.
inline void AddToGlobal(QSAssembler& code, const char16_t* name, std::int32_t value) {
    code.LoadName(kGlobal, name);
    code.LoadInteger(value);
    code.Store(0);
    code.Free();
}

// Emits a loop that runs the body count times, counting in the local variable.
template <typename Body>
void Repeat(QSAssembler& code, const char16_t* counter, std::int32_t count, Body body) {
    const QSAssembler::Label loop = code.NewLabel();
    const QSAssembler::Label done = code.NewLabel();
    code.New(kStack, kInteger, counter);
    code.Bind(loop);
    code.LoadName(kStack, counter);
    code.LoadInteger(count);
    code.Compare(2);
    code.JumpIf(false, done);
    body();
    code.LoadName(kStack, counter);
    code.LoadInteger(1);
    code.Store(0);
    code.Free();
    code.Jump(loop);
    code.Bind(done);
}

// sum(n) gives 1 + 2 + ... + n.
inline void WriteSum(QSAssembler& code) {
    const QSAssembler::Label loop = code.NewLabel();
    const QSAssembler::Label done = code.NewLabel();
    code.Function(u"sum");
    code.Enter(u"sum", {{kInteger, u"n"}});
    code.New(kStack, kInteger, u"total");
    code.Bind(loop);
    code.LoadName(kStack, u"n");
    code.LoadInteger(0);
    code.Compare(4);
    code.JumpIf(false, done);
    code.LoadName(kStack, u"total");
    code.LoadName(kStack, u"n");
    code.Store(0);
    code.Free();
    code.LoadName(kStack, u"n");
    code.LoadInteger(1);
    code.Store(1);
    code.Free();
    code.Jump(loop);
    code.Bind(done);
    code.LoadName(kStack, u"total");
    code.Return();
}

// spin() counts the global "count" up for ever.
inline void WriteSpin(QSAssembler& code) {
    const QSAssembler::Label loop = code.NewLabel();
    code.Function(u"spin");
    code.Enter(u"spin");
    code.Bind(loop);
    AddToGlobal(code, u"count", 1);
    code.Jump(loop);
}

// Calls a member natively, as a member-call instruction does (element 0 is the object). The
// pushed result is handed back (null when the call fails; then the message is in *error).
inline std::unique_ptr<VQSObject> Invoke(VQSContext& context, VQSObject* object, const char16_t* member,
                                         std::initializer_list<std::int64_t> integers = {},
                                         const char16_t* text = nullptr, TZKError* error = nullptr) {
    std::int32_t number = -1;
    TZKError found = object->GetMemberFunctionIndex(&context, &number, member);
    if (found != nullptr) {
        if (error != nullptr) *error = found;
        return nullptr;
    }
    VQSElementArray arguments;
    auto* self = new VQSReference;
    self->LinkTarget(object, nullptr);
    arguments.Add(self);
    if (text != nullptr) arguments.Add(new VQSString(text));
    for (std::int64_t value : integers) arguments.Add(new VQSInteger(value));
    const TZKError called = object->CallMemberFunction(&context, number, &arguments);
    if (error != nullptr) *error = called;
    if (called != nullptr) return nullptr;
    return std::unique_ptr<VQSObject>(context.PopObject());
}

// The Integer result of a member call, INT64_MIN when there is none.
inline std::int64_t InvokeInteger(VQSContext& context, VQSObject* object, const char16_t* member,
                                  std::initializer_list<std::int64_t> integers = {},
                                  const char16_t* text = nullptr) {
    const std::unique_ptr<VQSObject> result = Invoke(context, object, member, integers, text);
    return IntegerOf(result.get());
}

// A Reference bound to nothing: what GetThreadResult gives when it has no result.
inline bool IsUnboundReference(const VQSObject* object) {
    return object != nullptr && object->GetTypeTag() == kQSTypeReference &&
           static_cast<const VQSReference*>(object)->GetTarget() == nullptr;
}

}  // namespace thread_test
