// The code of Return, Goto, Label, Try, Catch, EndTry and Throw, byte for byte: return modes,
// the frames a Goto leaves, the entry of a public label, and the try and catch frames.
#include <gtest/gtest.h>

#include "tests/script/compiler/statement_test_support.h"

namespace {

using namespace statement_test;

// What EndFunc appends: the return of the Integer 0.
void FallThrough(QSAssembler& a) {
    // Used only by rows whose source ends with EndFunc. The other rows stop at their last
    // statement, so no closing return is expected there.
    a.LoadInteger(0);
    a.Return(0);
}

// A row holds a label, the function's header, its body and the expected code. The function's own
// Enter is not part of the compared code, which begins with the first statement.
TEST(JumpCode, Return) {
    const Case cases[] = {
        {"without a value it returns the Integer 0", u"Function f(Integer a)", u"Return",
         [](QSAssembler& a) {
             a.LoadInteger(0);
             a.Return(0);
         }},
        {"with a value", u"Function f(Integer a)", u"Return a + 1",
         [](QSAssembler& a) {
             // The parameter a is stack slot 0; locals take the slots after the parameters.
             a.LoadNumber(kStack, 0);
             a.LoadInteger(1);
             a.Binary(kAdd);
             a.Return(0);
         }},
        {"LEAVE in any case makes the closing call a tail call", u"Function f(Integer a)",
         u"return leave f(a)",
         [](QSAssembler& a) {
             a.LoadNumber(kStack, 0);
             // Constant names are switched on just for the call, so that f is written as a
             // constant string, and off again before the rest.
             a.SetConstantNames(true);
             a.Call(5, 1, u"f");
             a.SetConstantNames(false);
             a.Return(2);
         }},
        {"LEAVE alone returns the Integer 0 in that mode", u"Function f()", u"Return LEAVE",
         [](QSAssembler& a) {
             // The mode stays 2 although there is no call to make a tail call of.
             a.LoadInteger(0);
             a.Return(2);
         }},
    };
    ExpectCode(cases);
}

// Before it jumps, a Goto emits one Leave for each frame that is open at the Goto but not at the
// label's position. The rows count these for a jump out of a loop, a jump within the label's own
// frame and a jump from a branch below it.
TEST(JumpCode, GotoLeavesTheFramesUpToItsScope) {
    const Case cases[] = {
        {"from a branch in a For, then after a label", u"Function f(Integer a)",
         u"For i := 1 To 2\n"
         u"If i\n"
         u"Integer y\n"
         u"Goto out\n"
         u"EndIf\n"
         u"Next\n"
         u"Label out\n"
         u"Goto out\n"
         u"If a\n"
         u"Integer z\n"
         u"Goto out\n"
         u"EndIf\n"
         u"EndFunc",
         [](QSAssembler& a) {
             const Label endIf = a.NewLabel();
             const Label out = a.NewLabel();
             const Label endIf2 = a.NewLabel();
             const CountingLoop loop = BeginCountingLoop(a, 1, 1, 2);
             // The loop variable i is slot 1, because a holds slot 0.
             a.LoadNumber(kStack, 1);
             a.JumpIf(false, endIf);
             a.Enter(u"");
             a.New(kStack, kIntegerType, u"y");
             a.Leave();  // the branch, the pass and the loop frame; none for the function
             a.Leave();
             a.Leave();
             a.Jump(out);
             // The branch still ends with its usual Leave, though the jump has gone before it. The
             // Leaves of a Goto do not close the block for the code that follows.
             a.Leave();
             a.Bind(endIf);
             EndCountingLoop(a, loop);
             // The label is bound ahead of its Enter, so each arrival opens the label's frame
             // anew. That is why a Goto from inside this frame must leave it first, or the frames
             // would pile up.
             a.Bind(out);
             a.Enter(u"");
             a.Leave();  // the label's own frame
             a.Jump(out);
             a.LoadNumber(kStack, 0);
             a.JumpIf(false, endIf2);
             a.Enter(u"");
             a.New(kStack, kIntegerType, u"z");
             a.Leave();  // the branch and the label's frame
             a.Leave();
             a.Jump(out);
             a.Leave();
             a.Bind(endIf2);
             // The return follows with the label's frame still open; no Leave is emitted for it.
             FallThrough(a);
         }},
        {"a jump back to a label before it", u"Function f()",
         u"Label again\n"
         u"Goto again\n"
         u"Label Private next\n"
         u"EndFunc",
         [](QSAssembler& a) {
             const Label again = a.NewLabel();
             a.Bind(again);
             a.Enter(u"");
             a.Leave();
             a.Jump(again);
             // A new label closes the frame of the one before, so label frames follow each other
             // and do not nest. Being Private, next gets no entry of its own.
             a.Leave();  // the previous label's frame
             a.Enter(u"");
             FallThrough(a);
         }},
    };
    ExpectCode(cases);
}

TEST(JumpCode, APublicLabelIsAnEntryWithTheFunctionsParametersAndLocals) {
    // Passed in so that the function table can still be searched once the body is compiled.
    expression_test::Workbench bench;
    const statement_test::Emitted emitted = CompileBody(u"Function f(Integer a, String b)",
                                                        u"Integer n := 5\n"
                                                        u"Real r := 0.5\n"
                                                        u"String s := \"x\"\n"
                                                        u"Array list\n"
                                                        u"Label Public here\n"
                                                        u"Return n",
                                                        &bench);
    EXPECT_EQ(emitted.error, "");

    // Set while Assemble runs the lambda below, and therefore read only afterwards.
    std::int32_t entryOffset = -1;
    const std::string expected = Assemble([&](QSAssembler& a) {
        const Label skip = a.NewLabel();
        // The declarations are needed twice, once in the normal flow and once behind the entry, so
        // that a call to the label finds the same locals in the same slots.
        auto locals = [&] {
            a.New(kStack, kIntegerType, u"n");
            a.LoadInteger64(5);
            a.Store(kAssign);
            a.New(kStack, 5, u"r");
            a.LoadReal(0.5);
            a.Store(kAssign);
            a.New(kStack, 6, u"s");
            a.LoadString(u"x");
            a.Store(kAssign);
            a.New(kStack, 2, u"list");
        };
        locals();
        // The normal flow already has its frame and locals, so it jumps over the entry.
        a.Jump(skip);
        entryOffset = static_cast<std::int32_t>(a.GetPosition());
        // The entry is named label@function and repeats the function's parameters.
        a.Enter(u"here@f", {{kIntegerType, u"a"}, {6, u"b"}});
        locals();
        // Both paths meet here with the same slots filled, and the label's own frame is opened for
        // both.
        a.Bind(skip);
        a.Enter(u"");
        // n is slot 2, after the parameters a and b.
        a.LoadNumber(kStack, 2);
        a.Return(0);
    });
    EXPECT_EQ(emitted.code, expected);

    // The body starts after the function's own Enter, which the entry follows in the table.
    const std::int32_t* function = bench.GetTarget().FindFunction(u"f");
    const std::int32_t* entry = bench.GetTarget().FindFunction(u"here@f");
    ASSERT_NE(function, nullptr);
    ASSERT_NE(entry, nullptr);
    const std::string header = Assemble([](QSAssembler& a) {
        a.Enter(u"f", {{kIntegerType, u"a"}, {6, u"b"}});
    });
    // The code is text with two digits for each byte and a separator between them, so three bytes
    // take 8 characters and (8 + 1) / 3 gives 3.
    const auto headerSize = static_cast<std::int32_t>((header.size() + 1) / 3);
    // The entry's offset counts from the start of the body, so the size of the function's Enter
    // has to be added.
    EXPECT_EQ(*entry - *function, headerSize + entryOffset);
}

TEST(JumpCode, TryCatchAndThrow) {
    const Case cases[] = {
        {"the handler follows the protected code and both frames are left at the end", u"Function f()",
         u"Try\n"
         u"Throw(1, \"x\")\n"
         u"Catch(Integer code, String text)\n"
         u"EndTry\n"
         u"Throw()",
         [](QSAssembler& a) {
             const Label handler = a.NewLabel();
             const Label end = a.NewLabel();
             a.EnterTry(u"@TRY", handler);
             a.LoadInteger(1);
             a.LoadString(u"x");
             // Throw becomes a call of @CATCH with its arguments and a return in mode 3.
             a.Call(0, 2, u"@CATCH");
             a.Return(3);
             // Ends the protected code by skipping the handler. It is emitted even after a Throw.
             a.Jump(end);
             a.Bind(handler);
             a.Enter(u"@CATCH", {{kIntegerType, u"code"}, {6, u"text"}});
             a.Leave();
             // The end lies between the two Leaves: the handler has closed its own frame by then,
             // and the protected code never opened one, so both paths have just the try frame left
             // to leave.
             a.Bind(end);
             a.Leave();
             // A Throw outside any Try compiles the same way, here with 0 arguments.
             a.Call(0, 0, u"@CATCH");
             a.Return(3);
         }},
        {"a Catch without parameters still receives a frame", u"Function f()",
         u"Try\n"
         u"Integer inside\n"
         u"Catch()\n"
         u"Integer handled\n"
         u"EndTry",
         [](QSAssembler& a) {
             const Label handler = a.NewLabel();
             const Label end = a.NewLabel();
             a.EnterTry(u"@TRY", handler);
             a.New(kStack, kIntegerType, u"inside");
             a.Jump(end);
             a.Bind(handler);
             // The frame is needed even without parameters, as it holds the handler's own locals
             // such as handled.
             a.Enter(u"@CATCH");
             a.New(kStack, kIntegerType, u"handled");
             a.Leave();
             a.Bind(end);
             a.Leave();
         }},
    };
    ExpectCode(cases);
}

// The code emitted before the error stays in place, which shows how far Catch gets before it looks
// for its list.
TEST(JumpCode, ACatchWithoutItsListFailsAfterTheJumpOverTheHandler) {
    const Emitted emitted = CompileBody(u"Function f()", u"Try\nCatch");
    EXPECT_EQ(emitted.error, "Catch 文に引数リストが指定されていません。");
    EXPECT_EQ(emitted.code, Assemble([](QSAssembler& a) {
                  const Label handler = a.NewLabel();
                  a.EnterTry(u"@TRY", handler);
                  // Written as raw bytes because the jump's target is still the 0 put there at
                  // first; a label would have to be bound.
                  a.Byte(6);  // the Jump over the handler, whose end never came
                  a.Int32(0);
                  // The handler's address is already filled in, since Catch binds it right after
                  // the jump.
                  a.Bind(handler);
              }));
}

}  // namespace
