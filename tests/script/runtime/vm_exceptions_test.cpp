// Script exceptions: run-time failures and throw statements caught by try blocks, across blocks
// and function boundaries, and the run's end when nothing catches them.
#include "script/runtime/qs_stack.h"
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
    code_.Function(u"twice");
    code_.Enter(u"twice", {{kInteger, u"n"}});
    code_.LoadName(kStack, u"n");
    code_.LoadInteger(2);
    code_.Binary(2);
    code_.Return();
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

}  // namespace
