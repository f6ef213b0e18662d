// Fixtures of the virtual-machine tests: an image written with the test assembler, a context that
// runs it, and readers for results, variables and messages.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/text/wide_string.h"
#include "script/runtime/image/execution_image.h"
#include "script/runtime/vm/qs_context.h"
#include "script/runtime/values/qs_integer.h"
#include "script/runtime/values/qs_real.h"
#include "script/runtime/values/qs_reference.h"
#include "script/runtime/values/qs_string.h"
#include "tests/support/qs_assembler.h"

namespace vm_test {

// Storage classes, type codes and call types as the instructions carry them.
constexpr std::uint8_t kImmediate = 0;
constexpr std::uint8_t kStack = 1;
constexpr std::uint8_t kThis = 2;
constexpr std::uint8_t kGlobal = 3;
constexpr std::uint8_t kData = 4;
constexpr std::uint8_t kObject = 0;
constexpr std::uint8_t kReference = 1;
constexpr std::uint8_t kArray = 2;
constexpr std::uint8_t kHash = 3;
constexpr std::uint8_t kInteger = 4;
constexpr std::uint8_t kReal = 5;
constexpr std::uint8_t kString = 6;
constexpr std::uint8_t kCallGlobal = 0;
constexpr std::uint8_t kCallMember = 2;
constexpr std::uint8_t kCallThis = 5;
constexpr std::uint8_t kReturnValue = 0;
constexpr std::uint8_t kReturnNothing = 1;
constexpr std::uint8_t kReturnTail = 2;
constexpr std::uint8_t kReturnThrow = 3;

constexpr const char* kBadPointer = "命令ポインタが不正です。";

inline std::int64_t IntegerOf(const VQSObject* object) {
    const VQSObject* value = VQSObject::GetRealObject(const_cast<VQSObject*>(object));
    return value != nullptr && value->GetTypeTag() == kQSTypeInteger
               ? static_cast<const VQSInteger*>(value)->GetValue()
               : INT64_MIN;
}

inline double RealOf(const VQSObject* object) {
    const VQSObject* value = VQSObject::GetRealObject(const_cast<VQSObject*>(object));
    return value != nullptr && value->GetTypeTag() == kQSTypeReal
               ? static_cast<const VQSReal*>(value)->GetValue()
               : -1e300;
}

inline std::u16string TextOf(const VQSObject* object) {
    const VQSObject* value = VQSObject::GetRealObject(const_cast<VQSObject*>(object));
    if (value == nullptr || value->GetTypeTag() != kQSTypeString) return u"<no string>";
    return static_cast<const VQSString*>(value)->GetText().GetText();
}

inline std::string Message(TZKError error) {
    return error != nullptr ? GetErrorMessage(error) : std::string("<null>");
}

// The Shift-JIS bytes of UTF-16 text, to compare with messages.
inline std::string Narrow(const char16_t* text) {
    return VString::VStringFromWideText(text, -1).GetText();
}

// twice(n) returns n * 2.
inline void WriteTwice(QSAssembler& code) {
    code.Function(u"twice");
    code.Enter(u"twice", {{kInteger, u"n"}});
    code.LoadName(kStack, u"n");
    code.LoadInteger(2);
    code.Binary(2);
    code.Return();
}

// name[index] = value, where name is a variable of the storage class.
inline void StoreElement(QSAssembler& code, std::uint8_t storage, const char16_t* name, std::int32_t index,
                         std::int32_t value) {
    code.LoadName(storage, name);
    code.Element(index);
    code.LoadInteger(value);
    code.Store();
    code.Free();
}

// Declares the Array variable a with a[0] = value and pushes a reference to a[0].
inline void PushLocalElement(QSAssembler& code, std::int32_t value) {
    code.New(kStack, kArray, u"a");
    StoreElement(code, kStack, u"a", 0, value);
    code.LoadName(kStack, u"a");
    code.Element(0);
}

// The constructor of the structure type Point gives its object the member x.
inline void WritePointConstructor(QSAssembler& code, std::int32_t x) {
    code.Function(u"Point::Point");
    code.Enter(u"Point::Point", {{kReference, u"this"}});
    code.New(kThis, kInteger, u"x");
    code.LoadName(kThis, u"x");
    code.LoadInteger(x);
    code.Store();
    code.Free();
    code.Return(kReturnNothing);
}

// An image and a context of its own for one case of a table; "main" is entered at position 0.
struct CaseProgram {
    CaseProgram() : code(&image) {
        code.Function(u"main");
        code.Enter(u"main");
    }
    // Writes the code, attaches the image and calls "main".
    TZKError Run() {
        if (TZKError error = code.Finish()) return error;
        context.AttachImage(&image, true);
        return context.CallFunction(0, nullptr);
    }

    // Runs the program and checks that it returned the Integer and left the stack empty.
    void ExpectResult(const char* what, std::int64_t expected) {
        const TZKError error = Run();
        ASSERT_EQ(error, nullptr) << what << ": " << (error != nullptr ? GetErrorMessage(error) : "");
        EXPECT_EQ(IntegerOf(context.GetResult()), expected) << what;
        EXPECT_EQ(context.GetStack().GetHeight(), 0) << what;
    }

    VQSExecutionImage image;
    VQSContext context;
    QSAssembler code;
};

class VMTest : public testing::Test {
protected:
    // Writes the code, attaches the image with initialisation; null or the attach's message.
    TZKError Build() {
        if (TZKError error = code_.Finish()) return error;
        return context_.AttachImage(&image_, true);
    }
    // Calls the function by name from native code, with the given arguments (not owned).
    TZKError Call(const char16_t* name, const std::vector<VQSObject*>& arguments = {}) {
        const std::int32_t* entry = image_.FindFunction(name);
        if (entry == nullptr) return "no such function in the image";
        VQSObjectList list;
        for (VQSObject* argument : arguments) list.Add(argument);
        return context_.CallFunction(*entry, &list);
    }
    // Builds, then calls the function; the error is returned and the result kept.
    TZKError Run(const char16_t* name, const std::vector<VQSObject*>& arguments = {}) {
        if (TZKError error = Build()) return error;
        return Call(name, arguments);
    }
    VQSObject* Result() { return context_.GetResult(); }
    VQSObject* Global(const char16_t* name) { return image_.FindVariable(name); }

    VQSExecutionImage image_;
    VQSContext context_;
    QSAssembler code_{&image_};
};

}  // namespace vm_test
