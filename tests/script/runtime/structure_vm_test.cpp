// Structures as running scripts use them: constructors, member functions of the image, and the
// operator overloads that run re-entrantly on the calling context.
#include <memory>

#include "foundation/file/memory_file.h"
#include "script/runtime/values/qs_global.h"
#include "script/runtime/values/qs_structure.h"
#include "tests/script/runtime/vm_test_support.h"

namespace {

using namespace vm_test;
using Parameter = QSAssembler::Parameter;

// The type T has the members a and b. Each overload copies something into this.a and returns the
// global "result", which the tests set; T::get returns a; T::bad does not start with Enter. The
// type D has a T as its parent and no overloads of its own.
class StructureVMTest : public VMTest {
protected:
    void SetUp() override {
        image_.GetDeclaredGlobals().AddVariable(u"result", new VQSInteger(0));

        code_.Function(u"T::T");
        code_.Enter(u"T::T", {{kReference, u"this"}});
        code_.New(kThis, kInteger, u"a");
        code_.New(kThis, kInteger, u"b");
        code_.Return(kReturnNothing);

        code_.Function(u"D::D");
        code_.Enter(u"D::D", {{kReference, u"this"}});
        code_.New(kThis, kObject, u"parent", u"T");
        code_.New(kThis, kInteger, u"c");
        code_.Return(kReturnNothing);

        // this.a = other.b, then the result.
        const auto copyAndAnswer = [this](const char16_t* other) {
            code_.LoadName(kStack, u"this");
            code_.Element(u"a");
            code_.LoadName(kStack, other);
            code_.Element(u"b");
            code_.Store();
            code_.Free();
            code_.LoadName(kGlobal, u"result");
            code_.Return(kReturnValue);
        };
        code_.Function(u"T::@Move");
        code_.Enter(u"T::@Move", {{kReference, u"this"}, {kReference, u"source"}});
        copyAndAnswer(u"source");

        code_.Function(u"T::@Operate");
        code_.Enter(u"T::@Operate", {{kReference, u"this"}, {kInteger, u"code"}, {kReference, u"other"}});
        copyAndAnswer(u"other");

        // this.a = code.
        code_.Function(u"T::@UnaryOperate");
        code_.Enter(u"T::@UnaryOperate", {{kReference, u"this"}, {kInteger, u"code"}});
        code_.LoadName(kStack, u"this");
        code_.Element(u"a");
        code_.LoadName(kStack, u"code");
        code_.Store();
        code_.Free();
        code_.LoadName(kGlobal, u"result");
        code_.Return(kReturnValue);

        // answer = code + 100.
        code_.Function(u"T::@Compare");
        code_.Enter(
            u"T::@Compare",
            {{kReference, u"this"}, {kReference, u"answer"}, {kInteger, u"code"}, {kReference, u"other"}});
        code_.LoadName(kStack, u"answer");
        code_.LoadName(kStack, u"code");
        code_.LoadInteger(100);
        code_.Binary(kQSBinaryAdd);
        code_.Store();
        code_.Free();
        code_.LoadName(kGlobal, u"result");
        code_.Return(kReturnValue);

        code_.Function(u"T::get");
        code_.Enter(u"T::get", {{kReference, u"this"}});
        code_.LoadName(kStack, u"this");
        code_.Element(u"a");
        code_.Return(kReturnValue);

        code_.Function(u"T::bad");
        code_.Free();
        code_.Return(kReturnNothing);
    }

    // A script function: s1 and s2 of type T with s1.a = 1, s2.b = 7; then the body's value.
    void Script(const char16_t* name, void (*body)(QSAssembler&)) {
        code_.Function(name);
        code_.Enter(name);
        code_.New(kStack, kObject, u"s1", u"T");
        code_.New(kStack, kObject, u"s2", u"T");
        SetMember(u"s1", u"a", 1);
        SetMember(u"s2", u"b", 7);
        body(code_);
        code_.Return(kReturnValue);
    }
    void SetMember(const char16_t* variable, const char16_t* member, std::int32_t value) {
        code_.LoadName(kStack, variable);
        code_.Element(member);
        code_.LoadInteger(value);
        code_.Store();
        code_.Free();
    }
    void SetResult(VQSObject* value) {
        VQSGlobal& globals = image_.GetGlobalVariables();
        globals.SetElementAt(globals.GetNames().FindTag(u"result"), value);
    }
};

// Replaces the reference on top by a copy of its value.
void ValueOf(QSAssembler& code) {
    code.LoadInteger(0);
    code.Binary(kQSBinaryAdd);
}

// s1 = s2 through T::@Move; the value is s1.a.
void MoveBody(QSAssembler& code) {
    code.LoadName(kStack, u"s1");
    code.LoadName(kStack, u"s2");
    code.Store();
    code.Free();
    code.LoadName(kStack, u"s1");
    code.Element(u"a");
    ValueOf(code);
}

TEST_F(StructureVMTest, MoveOverloadJudgesTheFunctionsResult) {
    Script(u"move", MoveBody);
    ASSERT_EQ(Build(), nullptr);
    struct Case {
        VQSObject* result;
        const char* error;
    };
    const Case cases[] = {
        {new VQSInteger(0), nullptr},
        {new VQSString(u""), nullptr},
        {new VQSReal(3), nullptr},  // neither an Integer nor a String: success
        {new VQSInteger(1), "@Move オーバーロード関数がエラーを返しました。"},
        {new VQSString(u"\u5931\u6557"), "失敗"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SetResult(cases[i].result);
        const TZKError error = Call(u"move");
        if (cases[i].error == nullptr) {
            EXPECT_EQ(error, nullptr) << i << Message(error);
            EXPECT_EQ(IntegerOf(Result()), 7) << i;
        } else {
            EXPECT_EQ(Message(error), cases[i].error) << i;
        }
        context_.Reset(false);
    }
}

// Native code may assign while the context is stopped at position 0: the overload still returns
// to it, and the position and the state are as they were.
TEST_F(StructureVMTest, OverloadFromNativeCodeLeavesTheContextAsItWas) {
    ASSERT_EQ(Build(), nullptr);
    SetResult(new VQSInteger(0));
    VQSStructure target(u"T");
    target.SetMember(u"a", new VQSInteger(1));
    auto* source = new VQSStructure(u"T");
    source->SetMember(u"b", new VQSInteger(5));
    context_.SetInstructionPointer(0);
    ASSERT_EQ(target.Assign(&context_, source), nullptr);
    EXPECT_EQ(IntegerOf(target.FindValue(u"a")), 5);
    EXPECT_EQ(context_.GetInstructionPointer(), 0);
    EXPECT_EQ(context_.GetState(), VQSContext::kStopped);
    EXPECT_EQ(context_.GetStack().GetHeight(), 0);
}

// Each overload's fixed message when its function answers 1.
TEST_F(StructureVMTest, EveryOverloadReportsAnIntegerFailure) {
    Script(u"unary", [](QSAssembler& code) {
        code.LoadName(kStack, u"s1");
        code.Unary(kQSUnaryNegate);
        code.Element(u"a");
    });
    Script(u"operate", [](QSAssembler& code) {
        code.LoadName(kStack, u"s1");
        code.LoadName(kStack, u"s2");
        code.Binary(kQSBinaryAdd);
        code.Element(u"a");
    });
    Script(u"compare", [](QSAssembler& code) {
        code.LoadName(kStack, u"s1");
        code.LoadName(kStack, u"s2");
        code.Compare(kQSCompareGreater);
    });
    Script(u"move", MoveBody);
    ASSERT_EQ(Build(), nullptr);
    struct Case {
        const char16_t* script;
        std::int64_t value;  // with the result 0
        const char* failure;
    };
    const Case cases[] = {
        {u"unary", kQSUnaryNegate, "@UnaryOperate オーバーロード関数がエラーを返しました。"},
        {u"operate", 7, "@Operate オーバーロード関数がエラーを返しました。"},
        {u"compare", 100 + kQSCompareGreater, "@Compare オーバーロード関数がエラーを返しました。"},
        {u"move", 7, "@Move オーバーロード関数がエラーを返しました。"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SetResult(new VQSInteger(0));
        ASSERT_EQ(Call(cases[i].script), nullptr) << i;
        EXPECT_EQ(IntegerOf(Result()), cases[i].value) << i;
        context_.Reset(false);
        SetResult(new VQSInteger(1));
        EXPECT_EQ(Message(Call(cases[i].script)), cases[i].failure) << i;
        context_.Reset(false);
    }
}

TEST_F(StructureVMTest, DerivedTypeHandsAdditionToItsParent) {
    code_.Function(u"derived");
    code_.Enter(u"derived");
    code_.New(kStack, kObject, u"d", u"D");
    code_.New(kStack, kObject, u"s", u"T");
    SetMember(u"s", u"b", 9);
    code_.LoadName(kStack, u"d");
    code_.LoadName(kStack, u"s");
    code_.Binary(kQSBinaryAdd);
    code_.Element(u"parent");
    code_.Element(u"a");
    code_.Return(kReturnValue);
    ASSERT_EQ(Run(u"derived"), nullptr);
    EXPECT_EQ(IntegerOf(Result()), 9);
}

// A structure passed by value: the callee's parameter is a copy of the caller's object, parent
// included; what the callee changes stays in the copy. main returns peek(d) * 100 + d.c * 10 + d.a
// with d.c = 3 and d.a = 4 (a member of the parent); peek(p) returns p.c * 10 + p.a, then sets both
// to 9.
TEST_F(StructureVMTest, StructurePassedByValueArrivesAsACopy) {
    code_.Function(u"main");
    code_.Enter(u"main");
    code_.New(kStack, kObject, u"d", u"D");
    SetMember(u"d", u"c", 3);
    SetMember(u"d", u"a", 4);
    code_.LoadName(kStack, u"d");
    code_.Call(kCallGlobal, 1, u"peek");
    code_.LoadInteger(100);
    code_.Binary(kQSBinaryMultiply);
    const auto addTensAndOnes = [this](const char16_t* variable) {
        code_.LoadName(kStack, variable);
        code_.Element(u"c");
        code_.LoadInteger(10);
        code_.Binary(kQSBinaryMultiply);
        code_.Binary(kQSBinaryAdd);
        code_.LoadName(kStack, variable);
        code_.Element(u"a");
        code_.Binary(kQSBinaryAdd);
    };
    addTensAndOnes(u"d");
    code_.Return(kReturnValue);
    code_.Function(u"peek");
    code_.Enter(u"peek", {{kObject, u"p", u"D"}});
    code_.LoadInteger(0);
    addTensAndOnes(u"p");
    SetMember(u"p", u"c", 9);
    SetMember(u"p", u"a", 9);
    code_.Return(kReturnValue);
    ASSERT_EQ(Run(u"main"), nullptr);
    EXPECT_EQ(IntegerOf(Result()), 3434);
}

TEST_F(StructureVMTest, MemberFunctionsAreImageFunctions) {
    Script(u"call", [](QSAssembler& code) {
        code.LoadName(kStack, u"s1");
        code.Call(kCallMember, 1, u"get");
        ValueOf(code);
    });
    Script(u"bad", [](QSAssembler& code) {
        code.LoadName(kStack, u"s1");
        code.Call(kCallMember, 1, u"bad");
    });
    Script(u"missing", [](QSAssembler& code) {
        code.LoadName(kStack, u"s1");
        code.Call(kCallMember, 1, u"nothing");
    });
    ASSERT_EQ(Build(), nullptr);
    ASSERT_EQ(Call(u"call"), nullptr);
    EXPECT_EQ(IntegerOf(Result()), 1);
    context_.Reset(false);
    EXPECT_EQ(Message(Call(u"bad")), "T::bad の呼び出し\n不正な関数エントリです。");
    context_.Reset(false);
    EXPECT_NE(Call(u"missing"), nullptr);
}

// A bad entry is refused before the return address is pushed or the position moves.
TEST_F(StructureVMTest, BadEntryChangesNothing) {
    ASSERT_EQ(Build(), nullptr);
    std::int32_t* bad = image_.FindFunction(u"T::bad");
    ASSERT_NE(bad, nullptr);
    VQSStructure structure(u"T");
    std::int32_t number = -1;
    ASSERT_EQ(structure.GetMemberFunctionIndex(&context_, &number, u"bad"), nullptr);
    EXPECT_EQ(number, *bad);
    context_.GetStack().PushNamespace(u"caller");
    context_.SetInstructionPointer(3);
    VQSElementArray arguments;
    for (const std::int32_t address : {*bad, -1, static_cast<std::int32_t>(image_.GetCodeSize())}) {
        EXPECT_STREQ(structure.CallMemberFunction(&context_, address, &arguments),
                     "不正な関数エントリです。");
        EXPECT_EQ(context_.GetStack().GetHeight(), 0);
        EXPECT_EQ(context_.GetInstructionPointer(), 3);
        EXPECT_EQ(context_.GetStack().GetCurrentNamespace()->flags, 0u);
    }
    ASSERT_EQ(structure.GetMemberFunctionIndex(&context_, &number, u"get"), nullptr);
    ASSERT_EQ(structure.CallMemberFunction(&context_, number, &arguments), nullptr);
    EXPECT_EQ(context_.GetInstructionPointer(), number);
    EXPECT_EQ(IntegerOf(context_.GetStack().GetElements().GetFromTop(0)), 3);
    EXPECT_EQ(context_.GetStack().GetCurrentNamespace()->flags, VQSStack::kCallBoundary);
    // The parent's functions are not the derived type's.
    VQSStructure derived(u"D");
    EXPECT_STREQ(derived.GetMemberFunctionIndex(&context_, &number, u"get"),
                 "構造体の定義されていない関数を呼び出しています。");
}

// A structure saved as a value record comes back through the factory without its constructor.
TEST_F(StructureVMTest, SavedStructureReloadsWithItsParent) {
    code_.Function(u"make");
    code_.Enter(u"make");
    code_.New(kStack, kObject, u"d", u"D");
    code_.LoadName(kStack, u"d");
    code_.Element(u"parent");
    code_.Element(u"b");
    code_.LoadInteger(42);
    code_.Store();
    code_.Free();
    code_.LoadName(kStack, u"d");
    code_.Return(kReturnValue);
    ASSERT_EQ(Run(u"make"), nullptr);
    VQSObject* made = VQSObject::GetRealObject(Result());
    ASSERT_NE(made, nullptr);
    VMemoryFile file;
    file.Create(0);
    ASSERT_EQ(context_.SaveObject(&file, made), nullptr);
    file.Seek(0, kSeekBegin);
    VQSObject* loadedObject = nullptr;
    ASSERT_EQ(context_.LoadObject(&file, &loadedObject), nullptr);
    std::unique_ptr<VQSObject> loaded(loadedObject);
    auto* structure = static_cast<VQSStructure*>(loaded->DynamicCast("VQSStructure"));
    ASSERT_NE(structure, nullptr);
    EXPECT_EQ(std::u16string(structure->GetTypeName()), u"D");
    EXPECT_EQ(structure->GetDeclarations().GetCount(), 2);
    VQSObject* parent = structure->GetParent();
    ASSERT_NE(parent, nullptr);
    EXPECT_EQ(parent, structure->FindValue(u"parent"));
    EXPECT_EQ(IntegerOf(static_cast<VQSStructure*>(parent)->FindValue(u"b")), 42);
    EXPECT_EQ(structure->QueryType(u"T"), parent);
}

}  // namespace
