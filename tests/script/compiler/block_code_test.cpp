// The code of the block and loop statements, byte for byte: jump operands and their fixups, the
// lazily opened frames of If branches and loops, the For loop in its counter and array forms, and
// the frames that Break and Continue leave.
#include <gtest/gtest.h>

#include "tests/script/compiler/statement_test_support.h"

namespace {

using namespace statement_test;

// Store and Compare each take an operator byte of their own, so the equal values of kMultiply and
// kLess do not clash.
constexpr std::uint8_t kMultiply = 2;
constexpr std::uint8_t kLess = 2;
constexpr std::uint8_t kGreaterEqual = 5;

// The counter form's start: the loop frame, the counter and its start value.
void ForStart(QSAssembler& a, std::int32_t start) {
    // The frame is left open, and the paths out of the loop have to close it. In the callers the
    // parameter a holds slot 0, so the counter gets slot 1.
    a.Enter(u"");
    a.New(kStack, kIntegerType, u"i");
    a.LoadInteger(start);
    a.Store(kAssign);
}

TEST(BlockCode, IfFamily) {
    // Each case gives a name, a function header, the statements and the assembler calls for the
    // code they must compile to.
    const Case cases[] = {
        {"one-line If with Then and Else parts", u"Function f(Integer a)", u"If a Then a := 1 Else a := 2",
         [](QSAssembler& a) {
             // Labels are created before they are bound because the jumps to them come first,
             // which is what exercises the operand fixups.
             const Label otherwise = a.NewLabel();
             const Label end = a.NewLabel();
             a.LoadNumber(kStack, 0);
             a.JumpIf(false, otherwise);
             a.LoadNumber(kStack, 0);
             a.LoadInteger(1);
             a.Store(kAssign);
             // An assignment statement discards its result with Free, whereas an initialised
             // declaration, as in the frame cases below, ends with the Store.
             a.Free();
             a.Jump(end);
             a.Bind(otherwise);
             a.LoadNumber(kStack, 0);
             a.LoadInteger(2);
             a.Store(kAssign);
             a.Free();
             a.Bind(end);
         }},
        {"one-line If with a Then part only", u"Function f(Integer a)", u"if a then a := 1",
         [](QSAssembler& a) {
             const Label end = a.NewLabel();
             // Without an Else part there is nothing to jump over, so the Then part runs straight
             // on to the end.
             a.LoadNumber(kStack, 0);
             a.JumpIf(false, end);
             a.LoadNumber(kStack, 0);
             a.LoadInteger(1);
             a.Store(kAssign);
             a.Free();
             a.Bind(end);
         }},
        {"branches open their frame at their first local and leave it at their end", u"Function f(Integer a)",
         u"If a\n"
         u"Integer x := 1\n"
         u"Integer x2\n"
         u"ElseIf a == 2\n"
         u"Else\n"
         u"Integer y\n"
         u"EndIf",
         [](QSAssembler& a) {
             const Label second = a.NewLabel();
             const Label third = a.NewLabel();
             const Label end = a.NewLabel();
             a.LoadNumber(kStack, 0);
             a.JumpIf(false, second);
             // The Enter comes with the first local only; x2 joins the same frame, and one Leave
             // closes it before the jump to the end.
             a.Enter(u"");
             a.New(kStack, kIntegerType, u"x");
             a.LoadInteger64(1);
             a.Store(kAssign);
             a.New(kStack, kIntegerType, u"x2");
             a.Leave();
             a.Jump(end);
             a.Bind(second);
             a.LoadNumber(kStack, 0);
             a.LoadInteger(2);
             a.Compare(kEqual);
             a.JumpIf(false, third);
             // A branch without locals has neither Enter nor Leave, but it still needs its Jump,
             // or it would run on into the Else part.
             a.Jump(end);
             a.Bind(third);
             a.Enter(u"");
             a.New(kStack, kIntegerType, u"y");
             a.Leave();
             a.Bind(end);
         }},
        {"a branch's locals are not seen by the next condition", u"Function f(Integer a)",
         u"If a\n"
         u"Integer a\n"
         u"ElseIf a\n"
         u"EndIf",
         [](QSAssembler& a) {
             const Label second = a.NewLabel();
             const Label end = a.NewLabel();
             a.LoadNumber(kStack, 0);
             a.JumpIf(false, second);
             a.Enter(u"");
             // The new a takes slot 1 and hides the parameter in slot 0 until the Leave.
             a.New(kStack, kIntegerType, u"a");
             a.Leave();
             a.Jump(end);
             a.Bind(second);
             a.LoadNumber(kStack, 0);  // the parameter, not the branch's local in slot 1
             a.JumpIf(false, end);
             a.Bind(end);
         }},
    };
    ExpectCode(cases);
}

TEST(BlockCode, BeginAndEnd) {
    const Case cases[] = {
        {"a named and an unnamed namespace", u"Function f()",
         u"Begin \"sc\" + \"ope\"\n"
         u"Integer z\n"
         u"End\n"
         u"begin\n"
         u"end",
         [](QSAssembler& a) {
             // The two literals are joined at compile time, so the frame carries the finished
             // name.
             a.Enter(u"scope");
             a.New(kStack, kIntegerType, u"z");
             a.Leave();
             // Begin opens its frame even when the block is empty, unlike an If branch, which
             // waits for a local.
             a.Enter(u"");
             a.Leave();
         }},
    };
    ExpectCode(cases);
}

TEST(BlockCode, WhileAndRepeat) {
    const Case cases[] = {
        {"While with a local, a conditional Break and a Continue", u"Function f(Integer a)",
         u"While a < 3\n"
         u"Integer t\n"
         u"Break If a == 1\n"
         u"Continue\n"
         u"EndWhile",
         [](QSAssembler& a) {
             const Label top = a.NewLabel();
             const Label end = a.NewLabel();
             const Label stay = a.NewLabel();
             // The top is bound before the condition, so both Continue and the end of the body
             // test it again.
             a.Bind(top);
             a.LoadNumber(kStack, 0);
             a.LoadInteger(3);
             a.Compare(kLess);
             a.JumpIf(false, end);
             a.Enter(u"");
             a.New(kStack, kIntegerType, u"t");
             a.LoadNumber(kStack, 0);
             a.LoadInteger(1);
             a.Compare(kEqual);
             a.JumpIf(false, stay);  // over the Leave and the Jump
             a.Leave();
             a.Jump(end);
             a.Bind(stay);
             // The Leave on the Break path ran only when that path was taken. Here the body's
             // frame is still open, so Continue has to leave it too.
             a.Leave();
             a.Jump(top);
             // The body's end gets its own Leave and Jump, even right after an unconditional
             // Continue.
             a.Leave();
             a.Jump(top);
             a.Bind(end);
         }},
        {"Continue in Repeat goes to the body's first statement, not to the test", u"Function f(Integer a)",
         u"Repeat\n"
         u"a := a + 1\n"
         u"Continue If a < 2\n"
         u"Until a > 5",
         [](QSAssembler& a) {
             const Label top = a.NewLabel();
             const Label stay = a.NewLabel();
             a.Bind(top);
             // The first load is the target of the Store, the second the operand of the addition.
             a.LoadNumber(kStack, 0);
             a.LoadNumber(kStack, 0);
             a.LoadInteger(1);
             a.Binary(kAdd);
             a.Store(kAssign);
             a.Free();
             a.LoadNumber(kStack, 0);
             a.LoadInteger(2);
             a.Compare(kLess);
             a.JumpIf(false, stay);
             // The body has no locals, so Continue needs no Leave before it jumps.
             a.Jump(top);
             a.Bind(stay);
             a.LoadNumber(kStack, 0);
             a.LoadInteger(5);
             a.Compare(kGreater);
             // Until repeats while its condition is false, so the loop ends by falling through and
             // no end label is needed.
             a.JumpIf(false, top);
         }},
        {"Until leaves the body's frame before its test", u"Function f(Integer a)",
         u"Repeat\n"
         u"Integer r\n"
         u"Break\n"
         u"Until a",
         [](QSAssembler& a) {
             const Label top = a.NewLabel();
             const Label end = a.NewLabel();
             a.Bind(top);
             a.Enter(u"");
             a.New(kStack, kIntegerType, u"r");
             a.Leave();
             a.Jump(end);
             // If the frame were still open at the jump back, each pass would enter another one
             // inside it.
             a.Leave();
             a.LoadNumber(kStack, 0);
             a.JumpIf(false, top);
             a.Bind(end);
         }},
    };
    ExpectCode(cases);
}

TEST(BlockCode, ForCounterForms) {
    const Case cases[] = {
        {"To with the default step tests after the update", u"Function f(Integer a)",
         u"For i := 1 To 3\n"
         u"Next",
         [](QSAssembler& a) { EndCountingLoop(a, BeginCountingLoop(a, 1, 1, 3)); }},
        {"To with a Step runs the body first and ends on equality", u"Function f(Integer a)",
         u"For i := 0 To 4 Step 2\n"
         u"Next",
         [](QSAssembler& a) {
             const Label body = a.NewLabel();
             const Label test = a.NewLabel();
             const Label exit = a.NewLabel();
             ForStart(a, 0);
             // The first pass skips the test. With i = 0, 2, 4 the body runs three times: the test
             // compares before the increment, so 4 is reached and run before equality ends the
             // loop.
             a.Jump(body);
             a.Bind(test);
             a.LoadNumber(kStack, 1);
             a.LoadInteger(4);
             a.Compare(kEqual);
             // Passing false means the loop goes on while the comparison fails; the While form
             // below passes true.
             ExitUnless(a, false, exit);
             Increment(a, 1, 2);
             a.Bind(body);
             // A For pass has its own frame even with an empty body.
             a.Enter(u"");
             a.Leave();
             a.Jump(test);
             a.Bind(exit);
         }},
        {"While with a By update stays while the condition holds", u"Function f(Integer a)",
         u"for i := 1 while i < 100 by i *= 2\n"
         u"next",
         [](QSAssembler& a) {
             const Label test = a.NewLabel();
             const Label update = a.NewLabel();
             const Label exit = a.NewLabel();
             ForStart(a, 1);
             // Starting at the test skips the update, so a condition that is false at once runs no
             // pass. Here i takes 1, 2, 4 and so on to 64, and 128 ends the loop after seven
             // passes.
             a.Jump(test);
             a.Bind(update);
             a.LoadNumber(kStack, 1);
             a.LoadInteger(2);
             // The compound operator travels in the Store itself, so i is loaded just once.
             a.Store(kMultiply);
             a.Free();
             a.Bind(test);
             a.LoadNumber(kStack, 1);
             a.LoadInteger(100);
             a.Compare(kLess);
             ExitUnless(a, true, exit);
             a.Enter(u"");
             a.Leave();
             a.Jump(update);
             a.Bind(exit);
         }},
        {"For alone loops until a Break, which leaves both frames", u"Function f()",
         u"For\n"
         u"Break\n"
         u"Continue\n"
         u"Next",
         [](QSAssembler& a) {
             const Label top = a.NewLabel();
             const Label exit = a.NewLabel();
             a.Enter(u"");
             // The top lies after the loop frame's Enter, so going round opens only a new pass
             // frame.
             a.Bind(top);
             a.Enter(u"");
             // Break closes the pass and the loop frame before it jumps, so nothing is left to
             // close at the exit label.
             a.Leave();
             a.Leave();
             a.Jump(exit);
             // Continue closes the pass frame alone, because the loop frame must survive into the
             // next pass.
             a.Leave();
             a.Jump(top);
             a.Leave();
             a.Jump(top);
             a.Bind(exit);
         }},
        {"Break and Continue from a branch with locals", u"Function f(Integer a)",
         u"For i := 1 To 2\n"
         u"If i\n"
         u"Integer y\n"
         u"Break\n"
         u"Continue\n"
         u"EndIf\n"
         u"Next",
         [](QSAssembler& a) {
             const CountingLoop loop = BeginCountingLoop(a, 1, 1, 2);
             const Label endIf = a.NewLabel();
             a.LoadNumber(kStack, 1);
             a.JumpIf(false, endIf);
             a.Enter(u"");
             a.New(kStack, kIntegerType, u"y");
             a.Leave();  // Break: the branch, the pass and the loop frame
             a.Leave();
             a.Leave();
             a.Jump(loop.exit);
             a.Leave();  // Continue: the branch and the pass
             a.Leave();
             a.Jump(loop.update);
             // This Leave belongs to the branch's normal end. The Leaves before it sit on paths
             // that jump away, so they do not count here.
             a.Leave();
             a.Bind(endIf);
             EndCountingLoop(a, loop);
         }},
    };
    ExpectCode(cases);
}

// The reference of each pass: x designates element k of list.
void BindElement(QSAssembler& a) {
    a.New(kStack, 1, u"x");
    // Slot 0 is the list and slot 1 the index; both must be loaded, in this order, before
    // ElementIndirect.
    a.LoadNumber(kStack, 0);
    a.LoadNumber(kStack, 1);
    a.ElementIndirect();
    a.Store(kAssign);
}

TEST(BlockCode, ForArrayForm) {
    const Case cases[] = {
        {"the index walks the array and the reference designates its element", u"Function f(Array list)",
         u"For x | list[k]\n"
         u"Next",
         [](QSAssembler& a) {
             // The null start stands for a missing From, and the callback emits the test that ends
             // the loop.
             const CountingLoop loop = BeginCountingLoop(a, u"k", 1, nullptr, [&] {
                 a.LoadNumber(kStack, 1);
                 a.LoadNumber(kStack, 0);
                 // The setting is switched on for the method name only and reset at once, so names
                 // emitted later are not affected.
                 a.SetConstantNames(true);
                 a.Call(2, 1, u"GetLength");
                 a.SetConstantNames(false);
                 // Ending on greater or equal keeps the index below the length: with three
                 // elements, 2 is the last index used.
                 a.Compare(kGreaterEqual);
             });
             BindElement(a);
             EndCountingLoop(a, loop);
         }},
        {"From gives the start and To the last index", u"Function f(Array list)",
         u"For x | list[k] From 1 To 2\n"
         u"Next",
         [](QSAssembler& a) {
             // The helper takes the start by pointer, so the value needs a variable to live in.
             const std::int32_t start = 1;
             const CountingLoop loop = BeginCountingLoop(a, u"k", 1, &start, [&] {
                 a.LoadNumber(kStack, 1);
                 a.LoadInteger(2);
                 // To names the last index itself, so the test is strictly greater: 1 and 2 are
                 // visited, and 3 > 2 ends the loop.
                 a.Compare(kGreater);
             });
             BindElement(a);
             EndCountingLoop(a, loop);
         }},
    };
    ExpectCode(cases);
}

}  // namespace
