// Script exceptions: run-time failures and throw statements caught by try blocks, across blocks
// and function boundaries, and the run's end when nothing catches them.
#include "script/runtime/values/qs_array.h"
#include "script/runtime/values/qs_stack.h"
#include "tests/script/runtime/vm_test_support.h"

namespace {

using namespace vm_test;

// A failing instruction of every kind reaches the handler as Integer 2147483648 and its message.
TEST_F(VMTest, RunTimeFailuresReachTheHandlerAsCodeAndMessage) {
    const QSAssembler::Label handler = code_.NewLabel();
    code_.Function(u"main");
    code_.Enter(u"main");
    code_.EnterTry(u"try", handler);
    code_.LoadInteger(1);
    code_.Call(kCallMember, 1, u"TestBit");  // too few arguments
    code_.Return();
    code_.Bind(handler);
    code_.Enter(u"catch", {{kInteger, u"code"}, {kString, u"text"}});
    code_.LoadName(kStack, u"code");
    code_.LoadName(kStack, u"text");
    code_.Call(kCallGlobal, 2, u"pair");
    code_.Return();
    // pair(code, text): the code when the text is right, else -1.
    code_.Function(u"pair");
    const QSAssembler::Label wrong = code_.NewLabel();
    code_.Enter(u"pair", {{kInteger, u"c"}, {kString, u"t"}});
    code_.LoadName(kStack, u"t");
    code_.LoadString(u"Integer::TestBit の呼び出し\n関数の引数の数が一致しません。");
    code_.Compare(1);
    code_.JumpIf(false, wrong);
    code_.LoadName(kStack, u"c");
    code_.Return();
    code_.Bind(wrong);
    code_.LoadInteger(-1);
    code_.Return();
    ASSERT_EQ(Run(u"main"), nullptr);
    EXPECT_EQ(IntegerOf(Result()), 2147483648LL);
}

TEST_F(VMTest, UncaughtFailureEndsTheRunWithItsOwnMessage) {
    code_.Function(u"main");
    code_.Enter(u"main");
    code_.LoadInteger(1);
    code_.Call(kCallMember, 1, u"NoSuchMember");
    code_.Return();
    EXPECT_EQ(Message(Run(u"main")), "Integer::NoSuchMember 関数が見つかりません。");
    EXPECT_EQ(context_.GetState(), VQSContext::kStopped);
}

// The handler returns a variable of the try block: it belongs to the function, so the caller gets
// a copy before the function's namespaces go.
TEST_F(VMTest, CatchKeepsTheTryBlocksVariablesAndDropsInnerBlocks) {
    const QSAssembler::Label handler = code_.NewLabel();
    code_.Function(u"main");
    code_.Enter(u"main");
    code_.EnterTry(u"try", handler);
    code_.New(kStack, kInteger, u"kept");
    code_.LoadName(kStack, u"kept");
    code_.LoadInteger(5);
    code_.Store();
    code_.Free();
    code_.Enter(u"");  // nested blocks with temporaries
    code_.LoadInteger(100);
    code_.Enter(u"");
    code_.New(kStack, kInteger, u"inner");
    code_.LoadInteger(200);
    code_.Byte(2);  // Load with storage class 5: fails
    code_.Byte(5);
    code_.Byte(1);
    code_.Return();
    code_.Bind(handler);
    code_.Enter(u"catch", {{kInteger, u"code"}});
    code_.LoadName(kStack, u"kept");
    code_.Return();
    ASSERT_EQ(Run(u"main"), nullptr);
    EXPECT_EQ(IntegerOf(Result()), 5);
    EXPECT_EQ(context_.GetStack().GetHeight(), 0);
}

// A member failing in a callee: the callee's namespaces go, the caller's call boundary is cleared,
// and the caller can go on calling and return normally afterwards.
TEST_F(VMTest, FailureInACalleeIsCaughtByTheCaller) {
    const QSAssembler::Label handler = code_.NewLabel();
    const QSAssembler::Label after = code_.NewLabel();
    code_.Function(u"main");
    code_.Enter(u"main");
    code_.New(kStack, kInteger, u"caught");
    code_.EnterTry(u"try", handler);
    code_.LoadInteger(3);
    code_.Call(kCallGlobal, 1, u"fails");
    code_.Free();
    code_.Leave();
    code_.Jump(after);
    code_.Bind(handler);
    code_.Enter(u"catch", {{kInteger, u"code"}, {kString, u"text"}});
    code_.LoadName(kStack, u"caught");
    code_.LoadName(kStack, u"code");
    code_.Store();
    code_.Free();
    code_.Leave();
    code_.Leave();
    code_.Bind(after);
    code_.LoadInteger(4);
    code_.Call(kCallGlobal, 1, u"twice");
    code_.LoadName(kStack, u"caught");
    code_.Binary(0);
    code_.Return();
    code_.Function(u"fails");
    code_.Enter(u"fails", {{kInteger, u"n"}});
    code_.Enter(u"");
    code_.LoadName(kStack, u"n");
    code_.Call(kCallMember, 1, u"NoSuchMember");
    code_.Return();
    WriteTwice(code_);
    ASSERT_EQ(Run(u"main"), nullptr);
    EXPECT_EQ(IntegerOf(Result()), 2147483648LL + 8);
    EXPECT_EQ(context_.GetStack().GetNamespaceCount(), 0);
}

TEST_F(VMTest, ThrowStatementHandsItsValuesToTheHandler) {
    const QSAssembler::Label handler = code_.NewLabel();
    code_.Function(u"main");
    code_.Enter(u"main");
    code_.EnterTry(u"try", handler);
    code_.LoadInteger(30);
    code_.LoadInteger(4);
    code_.Call(kCallGlobal, 2, u"@CATCH");
    code_.Return(kReturnThrow);
    code_.Bind(handler);
    code_.Enter(u"catch", {{kInteger, u"first"}, {kInteger, u"second"}});
    code_.LoadName(kStack, u"first");
    code_.LoadName(kStack, u"second");
    code_.Binary(1);  // in source order: 30 - 4
    code_.Return();
    ASSERT_EQ(Run(u"main"), nullptr);
    EXPECT_EQ(IntegerOf(Result()), 26);
}

TEST_F(VMTest, ThrowOutsideAnyTryBlockIsUnhandled) {
    code_.Function(u"main");
    code_.Enter(u"main");
    code_.LoadInteger(1);
    code_.Call(kCallGlobal, 1, u"@CATCH");
    code_.Return(kReturnThrow);
    EXPECT_EQ(Message(Run(u"main")), "処理されない例外が投げられました。");
}

// A thrown value reaches the handler although the unwinding deletes where it came from: what
// lay in the discarded namespaces arrives as a copy. What outlives the unwinding stays a
// reference: the handler's assignment to its Reference parameter reaches the original.
struct ThrowCase {
    const char* what;
    bool inCallee;                       // the try block calls fail(7), which throws
    void (*thrower)(QSAssembler& code);  // the code that throws: fail's body or the try block
    std::uint8_t caught;                 // the handler's parameter type
    void (*observe)(QSAssembler& code);  // null: the handler returns its parameter; else it
                                         // assigns 9 to it and returns what this loads
    std::int64_t expected;
};

// Throws the value on top of the stack.
void ThrowTop(QSAssembler& code) {
    code.Call(kCallGlobal, 1, u"@CATCH");
    code.Return(kReturnThrow);
}

void SetVariable(QSAssembler& code, const char16_t* name, std::int32_t value) {
    code.LoadName(kStack, name);
    code.LoadInteger(value);
    code.Store();
    code.Free();
}

// Declares x = value in a block of its own and throws it.
void ThrowBlockVariable(QSAssembler& code, std::int32_t value) {
    code.Enter(u"");
    code.New(kStack, kInteger, u"x");
    SetVariable(code, u"x", value);
    code.LoadName(kStack, u"x");
    ThrowTop(code);
}

const ThrowCase kThrows[] = {
    {"a parameter of the callee", true,
     [](QSAssembler& code) {
         code.LoadName(kStack, u"n");
         ThrowTop(code);
     },
     kInteger, nullptr, 7},
    {"a variable of a block in the callee", true, [](QSAssembler& code) { ThrowBlockVariable(code, 8); },
     kInteger, nullptr, 8},
    {"an element of the callee's local Array", true,
     [](QSAssembler& code) {
         PushLocalElement(code, 5);
         ThrowTop(code);
     },
     kInteger, nullptr, 5},
    {"a variable of a block inside the try block", false,
     [](QSAssembler& code) { ThrowBlockVariable(code, 4); }, kInteger, nullptr, 4},
    {"a variable of the try block itself stays a reference", false,
     [](QSAssembler& code) {
         code.New(kStack, kInteger, u"kept");
         code.LoadName(kStack, u"kept");
         ThrowTop(code);
     },
     kReference, [](QSAssembler& code) { code.LoadName(kStack, u"kept"); }, 9},
    {"an element of a global Array stays a reference", true,
     [](QSAssembler& code) {
         PushLocalElement(code, 5);
         code.Free();
         code.LoadName(kGlobal, u"g");
         code.Element(0);
         ThrowTop(code);
     },
     kReference,
     [](QSAssembler& code) {
         code.LoadName(kGlobal, u"g");
         code.Element(0);
     },
     9},
};

TEST(ThrowTest, ThrownValuesOutliveTheUnwinding) {
    for (const ThrowCase& c : kThrows) {
        CaseProgram program;
        QSAssembler& code = program.code;
        program.image.GetDeclaredGlobals().AddVariable(u"g", new VQSArray);
        StoreElement(code, kGlobal, u"g", 0, 1);
        const QSAssembler::Label handler = code.NewLabel();
        code.EnterTry(u"try", handler);
        if (c.inCallee) {
            code.LoadInteger(7);
            code.Call(kCallGlobal, 1, u"fail");
        } else {
            c.thrower(code);
        }
        code.Return();
        code.Bind(handler);
        code.Enter(u"catch", {{c.caught, u"v"}});
        if (c.observe != nullptr) {
            SetVariable(code, u"v", 9);
            c.observe(code);
        } else {
            code.LoadName(kStack, u"v");
        }
        code.Return();
        if (c.inCallee) {
            code.Function(u"fail");
            code.Enter(u"fail", {{kInteger, u"n"}});
            c.thrower(code);
        }
        program.ExpectResult(c.what, c.expected);
    }
}

TEST(ThrowTest, WithoutTryNamespaceNothingChanges) {
    VQSContext context;
    context.GetStack().PushNamespace(u"f");
    context.GetStack().Push(new VQSInteger(1));
    context.SetInstructionPointer(17);
    EXPECT_EQ(Message(context.Throw()), "処理されない例外が投げられました。");
    EXPECT_EQ(context.GetStack().GetHeight(), 1);
    EXPECT_EQ(context.GetStack().GetNamespaceCount(), 1);
    EXPECT_EQ(context.GetInstructionPointer(), 17);
}

// A handler below a native call belongs to the native code's caller: an exception of the run that
// the native code started stops there, changes nothing and goes back as the message of the call.
// Once the call is over the handler takes exceptions again.
TEST(ThrowTest, ANativeCallBoundsTheSearchForAHandler) {
    VQSContext context;
    VQSStack& stack = context.GetStack();
    stack.PushNamespace(u"main");
    stack.PushNamespace(u"try");
    stack.GetCurrentNamespace()->flags |= VQSStack::kTryNamespace;
    stack.GetCurrentNamespace()->handlerAddress = 40;
    stack.PushNamespace(u"");
    stack.GetCurrentNamespace()->flags |= VQSStack::kCallBoundary | VQSStack::kNativeCall;
    stack.PushNamespace(u"operator");
    stack.Push(new VQSInteger(1));
    context.SetInstructionPointer(17);
    EXPECT_EQ(Message(context.Throw()), "処理されない例外が投げられました。");
    EXPECT_EQ(stack.GetNamespaceCount(), 4);
    EXPECT_EQ(stack.GetHeight(), 1);
    EXPECT_EQ(context.GetInstructionPointer(), 17);
    EXPECT_NE(stack.GetNamespace(1)->flags & VQSStack::kTryNamespace, 0u);

    stack.GetNamespace(2)->flags &= ~VQSStack::kNativeCall;
    EXPECT_EQ(context.Throw(), nullptr);
    EXPECT_EQ(stack.GetNamespaceCount(), 2);
    EXPECT_EQ(stack.GetHeight(), 0);
    EXPECT_EQ(context.GetInstructionPointer(), 40);
}

}  // namespace
