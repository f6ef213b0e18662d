// What the instructions do with variables, operands and the stack, in programs written with the
// test assembler and run from native code.
#include "script/runtime/values/condition_test.h"
#include "script/runtime/values/qs_array.h"
#include "script/runtime/values/qs_global.h"
#include "script/runtime/values/qs_hash.h"
#include "script/runtime/values/qs_structure.h"
#include "tests/script/runtime/vm_test_support.h"

namespace {

using namespace vm_test;

// SetUp opens main in code_, so a test writes just its body and the functions that follow; nothing
// is assembled until Run builds the image. Tests with a table of programs give each case a
// CaseProgram of its own instead, because a failing instruction stops the context it ran in.
class InstructionTest : public VMTest {
protected:
    void SetUp() override {
        code_.Function(u"main");
        code_.Enter(u"main");
    }
    // Declares a global variable of the image before it is built.
    void DeclareGlobal(const char16_t* name, VQSObject* value) {
        image_.GetDeclaredGlobals().AddVariable(name, value);
    }
};

TEST(ConditionTest, TruthOfValues) {
    // The low 32 bits of 1 << 40 are all zero, so a truth test that narrowed the Integer to 32
    // bits would call it false.
    VQSInteger minusOne(-1), zero(0), big(std::int64_t{1} << 40);
    VQSString empty(u""), text(u"0");
    VQSArray array;
    VQSReal real(1.0);
    struct Case {
        const VQSObject* value;
        std::int32_t truth;
    };
    // A String is true when it is not empty, whatever it says, so "0" is true. Null, an Array and
    // a Real have no truth at all; that third answer, apart from false, is what makes a
    // conditional jump fail.
    const Case cases[] = {
        {nullptr, kConditionUnusable}, {&minusOne, kConditionTrue}, {&zero, kConditionFalse},
        {&big, kConditionTrue},        {&empty, kConditionFalse},   {&text, kConditionTrue},
        {&array, kConditionUnusable},  {&real, kConditionUnusable},
    };
    for (const Case& c : cases) EXPECT_EQ(TestConditionValue(c.value), c.truth);
}

TEST_F(InstructionTest, ConditionalJumpFollowsSenseAndTruth) {
    struct Case {
        bool whenTrue;
        std::int32_t condition;
        std::int64_t expected;  // 1: jumped, 0: fell through
    };
    // The jump is taken when the sense equals the truth of the condition, and a nonzero Integer is
    // true: with sense false, 0 jumps while 5 falls through.
    const Case cases[] = {{true, -1, 1}, {true, 0, 0}, {false, 0, 1}, {false, 5, 0}};
    for (const Case& c : cases) {
        CaseProgram program;
        // The label is bound after the fall-through code, which needs a Return of its own; without
        // it that path would run on into the jumped one and return 1 as well.
        const QSAssembler::Label taken = program.code.NewLabel();
        program.code.LoadInteger(c.condition);
        program.code.JumpIf(c.whenTrue, taken);
        program.code.LoadInteger(0);
        program.code.Return();
        program.code.Bind(taken);
        program.code.LoadInteger(1);
        program.code.Return();
        ASSERT_EQ(program.Run(), nullptr);
        EXPECT_EQ(IntegerOf(program.context.GetResult()), c.expected) << c.whenTrue << " " << c.condition;
    }
}

TEST_F(InstructionTest, ConditionalJumpWithoutTruthFails) {
    const QSAssembler::Label end = code_.NewLabel();
    code_.LoadEmpty(kArray);
    code_.JumpIf(true, end);
    // The label sits right behind the jump, so taken or not the program would end without an
    // error, and the message can come from the jump alone.
    code_.Bind(end);
    code_.Return(kReturnNothing);
    EXPECT_EQ(Message(Run(u"main")), "条件判定命令に判定フラグが指定されていません。");

    // An empty stack has no condition either.
    CaseProgram program;
    const QSAssembler::Label target = program.code.NewLabel();
    program.code.JumpIf(false, target);
    program.code.Bind(target);
    program.code.Return(kReturnNothing);
    EXPECT_EQ(Message(program.Run()), "条件判定命令に判定フラグが指定されていません。");
}

TEST_F(InstructionTest, StoreAssignsThroughTheVariableWidth) {
    code_.New(kStack, kObject, u"small", u"Int8");
    code_.LoadName(kStack, u"small");
    code_.LoadInteger(300);
    // Store writes the value on top through the reference below it and leaves that reference on
    // the stack, so Free has to drop it.
    code_.Store();
    code_.Free();
    code_.LoadName(kStack, u"small");
    code_.Return();
    ASSERT_EQ(Run(u"main"), nullptr);
    EXPECT_EQ(IntegerOf(Result()), 44);  // 300 kept in 8 signed bits
}

TEST_F(InstructionTest, CompoundStoreTakesTheOperationResultBack) {
    code_.New(kStack, kInteger, u"n");
    code_.LoadName(kStack, u"n");
    code_.LoadInteger(1);
    code_.Store();
    code_.Free();
    code_.LoadName(kStack, u"n");
    code_.LoadReal(1.5);
    // The operand is an operation code as in Binary, 0 being addition. Had n turned into a Real,
    // IntegerOf would give INT64_MIN; rounding halves up would give 3.
    code_.Store(0);  // n += 1.5: a Real result, assigned back to the Integer (2.5 rounds to even)
    code_.Free();
    code_.LoadName(kStack, u"n");
    code_.Return();
    ASSERT_EQ(Run(u"main"), nullptr);
    EXPECT_EQ(IntegerOf(Result()), 2);
}

TEST_F(InstructionTest, OperationsWorkOnCopiesOfVariables) {
    // r is a Reference variable bound to the global g; -r, r + 1 and g * 2 leave g alone.
    DeclareGlobal(u"g", new VQSInteger(5));
    code_.New(kStack, kReference, u"r");
    code_.LoadName(kStack, u"r");
    code_.LoadName(kGlobal, u"g");
    code_.Store();
    code_.Free();
    code_.LoadName(kStack, u"r");
    // Negating in place would turn g into -5, and the r + 1 that follows would start from there
    // instead of from 5.
    code_.Unary(1);
    code_.LoadName(kStack, u"r");
    code_.LoadInteger(1);
    code_.Binary(0);
    code_.Binary(0);  // (-5) + 6
    code_.LoadName(kGlobal, u"g");
    code_.LoadInteger(2);
    code_.Binary(2);
    code_.Binary(0);  // 1 + 10
    code_.Return();
    ASSERT_EQ(Run(u"main"), nullptr);
    EXPECT_EQ(IntegerOf(Result()), 11);
    EXPECT_EQ(IntegerOf(Global(u"g")), 5);
}

TEST_F(InstructionTest, OperandFailuresAreReported) {
    struct Case {
        void (*write)(QSAssembler& code);
        const char* message;
    };
    // Binary and Compare look for the source on top of the stack before the destination, so an
    // empty stack reports the source and a single Integer the destination. For Compare a Reference
    // without a target is no operand; Binary accepts it as the destination and then cannot copy
    // it.
    const Case cases[] = {
        {[](QSAssembler& c) { c.Binary(0); }, "演算命令にソースオペランドが指定されていません。"},
        {[](QSAssembler& c) {
             c.LoadInteger(1);
             c.Binary(0);
         },
         "演算命令にディステーネーションオペランドが指定されていません。"},
        {[](QSAssembler& c) { c.Unary(1); },
         "演算命令にディステーネーションオペランドが指定されていません。"},
        {[](QSAssembler& c) {
             c.LoadEmpty(kReference);
             c.LoadInteger(1);
             c.Binary(0);
         },
         "演算命令でオペランドの複製に失敗しました。"},
        {[](QSAssembler& c) {
             c.LoadEmpty(kReference);
             c.Compare(1);
         },
         "比較命令にソースオペランドが指定されていません。"},
        {[](QSAssembler& c) {
             c.LoadInteger(1);
             c.Compare(1);
         },
         "比較命令にディステーネーションオペランドが指定されていません。"},
        {[](QSAssembler& c) { c.Store(); }, "ストア命令にソースオペランドが見つかりません。"},
        {[](QSAssembler& c) { c.Element(0); }, "要素参照命令にオペランドが指定されていません。"},
        {[](QSAssembler& c) { c.ElementIndirect(); },
         "間接要素参照命令で指標オペランドが指定されていません。"},
        {[](QSAssembler& c) {
             c.LoadInteger(0);
             c.ElementIndirect();
         },
         "間接要素参照命令にオペランドが指定されていません。"},
        {[](QSAssembler& c) { c.Return(); }, "関数の返り値を取得できませんでした。"},
        {[](QSAssembler& c) { c.LoadName(kStack, u"missing"); },
         "変数参照：\nスタック上に変数が見つかりませんでした。"},
        {[](QSAssembler& c) { c.LoadNumber(kThis, 0); }, "this オブジェクトが見つかりません。"},
        {[](QSAssembler& c) { c.New(kGlobal, kInteger, u"x"); }, "変数作成命令の記憶クラスが不正です。"},
        {[](QSAssembler& c) { c.New(kStack, kObject, u"x", u"NoSuchType"); }, "変数の作成に失敗しました。"},
        {[](QSAssembler& c) { c.LoadObject(u"NoSuchType"); }, "即値をロードできませんでした。"},
        {[](QSAssembler& c) {
             c.Byte(4);  // Enter with an extension byte other than 0
             c.String(u"");
             c.Int32(-1);
             c.Byte(1);
         },
         "定義されていない拡張名前空間命令を実行しようとしました。"},
    };
    for (const Case& c : cases) {
        CaseProgram program;
        c.write(program.code);
        // If the instruction under test does not fail, these two end the program normally, and the
        // case shows up as the text "<null>" in place of its message.
        program.code.LoadInteger(0);
        program.code.Return();
        EXPECT_EQ(Message(program.Run()), c.message);
        EXPECT_EQ(program.context.GetState(), VQSContext::kStopped);
    }
}

TEST_F(InstructionTest, CompareGivesTruthValues) {
    code_.LoadInteger(3);
    code_.LoadInteger(4);
    code_.Compare(2);  // 3 < 4
    code_.LoadInteger(3);
    code_.LoadInteger(4);
    code_.Compare(9);  // no such comparison: false
    // True is -1 and false is 0, so the sum is -1 + 0. A true of 1 would give 1, and a failure on
    // the unknown code would come back from Run.
    code_.Binary(0);
    code_.Return();
    ASSERT_EQ(Run(u"main"), nullptr);
    EXPECT_EQ(IntegerOf(Result()), -1);
}

TEST_F(InstructionTest, EnterBindsArgumentsToParameters) {
    // f(a, b = default) returns a * 10 + b; the third argument is dropped.
    code_.LoadInteger(4);
    code_.LoadInteger(2);
    code_.LoadInteger(9);
    // Call takes the number of arguments pushed before it, in parameter order: f(4, 2, 9) gives 4
    // * 10 + 2 = 42. That result waits on the stack below the second call, where b keeps the
    // Integer default 0 and f(7) gives 70.
    code_.Call(kCallGlobal, 3, u"f");
    code_.LoadInteger(7);
    code_.Call(kCallGlobal, 1, u"f");
    code_.Binary(0);  // 42 + 70
    code_.Return();
    code_.Function(u"f");
    code_.Enter(u"f", {{kInteger, u"a"}, {kInteger, u"b"}});
    code_.LoadNumber(kStack, 0);
    code_.LoadInteger(10);
    code_.Binary(2);
    code_.LoadNumber(kStack, 1);
    code_.Binary(0);
    code_.Return();
    ASSERT_EQ(Run(u"main"), nullptr);
    EXPECT_EQ(IntegerOf(Result()), 112);
    EXPECT_EQ(context_.GetArguments()->GetCount(), 0);
}

TEST_F(InstructionTest, ParameterOfAnUnknownTypeNamesTheFunction) {
    // No argument is passed, yet Enter still has to create p, so its unknown type stops the call.
    code_.Call(kCallGlobal, 0, u"f");
    code_.Return();
    code_.Function(u"f");
    code_.Enter(u"f", {{kObject, u"p", u"NoSuchType"}});
    code_.Return(kReturnNothing);
    EXPECT_EQ(Message(Run(u"main")), "f関数の呼び出しで、引数の型が不正です。");
}

TEST_F(InstructionTest, ElementsOfContainers) {
    // a = [10, 20]; a[5] = 7 creates the element through the reference; h["k"] = 3.
    code_.New(kStack, kArray, u"a");
    code_.New(kStack, kHash, u"h");
    code_.LoadName(kStack, u"a");
    // Adding a value to an Array appends it: the empty Array plus 10 plus 20 is [10, 20], which
    // Store then assigns to a.
    code_.LoadEmpty(kArray);
    code_.LoadInteger(10);
    code_.Binary(0);
    code_.LoadInteger(20);
    code_.Binary(0);
    code_.Store();
    code_.Free();
    code_.LoadName(kStack, u"a");
    // a has two elements here, so element 5 does not exist yet; the Store below creates it and the
    // length becomes 6, which the final sum includes.
    code_.Element(5);
    code_.LoadInteger(7);
    code_.Store();
    code_.Free();
    code_.LoadName(kStack, u"h");
    code_.LoadString(u"k");
    // The index is taken from the top of the stack and the container from below it, so the
    // container must be pushed first.
    code_.ElementIndirect();
    code_.LoadInteger(3);
    code_.Store();
    code_.Free();
    // a[1] + a[5] + h["k"] + a.GetLength()
    code_.LoadName(kStack, u"a");
    code_.Element(1);
    code_.LoadName(kStack, u"a");
    code_.Element(5);
    code_.Binary(0);
    code_.LoadName(kStack, u"h");
    code_.LoadString(u"k");
    code_.ElementIndirect();
    code_.Binary(0);
    code_.LoadName(kStack, u"a");
    // The one argument counted is a itself, since a member call takes its object from the stack.
    code_.Call(kCallMember, 1, u"GetLength");
    code_.Binary(0);
    code_.Return();
    ASSERT_EQ(Run(u"main"), nullptr);
    EXPECT_EQ(IntegerOf(Result()), 20 + 7 + 3 + 6);
}

TEST_F(InstructionTest, MissingElementOfATemporaryStaysOutOfReach) {
    // [1][4] = 9: the array is a temporary, so the assignment cannot create its element.
    code_.LoadEmpty(kArray);
    code_.LoadInteger(1);
    code_.Binary(0);
    // [1] has no element 4, so this pushes a reference bound to no element. Store puts the 9 into
    // it without an error, and as no Free follows, Return hands back that same reference.
    code_.Element(4);
    code_.LoadInteger(9);
    code_.Store();
    code_.Return();
    ASSERT_EQ(Run(u"main"), nullptr);
    EXPECT_EQ(IntegerOf(Result()), 9);  // the value stayed with the reference itself
}

TEST_F(InstructionTest, ElementFailuresNameWhatWasMissing) {
    struct Case {
        void (*write)(QSAssembler& code);
        const char* messageStart;
    };
    // The message names the member when the name is a constant or comes from a String on the
    // stack. The first case has neither, so its line break follows the colon directly.
    const Case cases[] = {
        {[](QSAssembler& c) {
             c.LoadEmpty(kArray);
             c.Element(u"member");
         },
         "メンバ参照：\n"},
        {[](QSAssembler& c) {
             c.LoadEmpty(kReference);
             c.Element(3);
         },
         "参照先のないオブジェクトに対してメンバ変数を参照しようとしています。"},
        {[](QSAssembler& c) {
             c.LoadEmpty(kArray);
             c.LoadString(u"name");
             c.ElementIndirect();
         },
         "間接メンバ参照：name\nArray 型の指標は整数型でなければなりません。"},
        {[](QSAssembler& c) {
             c.LoadEmpty(kReference);
             c.SetConstantNames(true);  // only a constant name is named in the message
             c.Element(u"x");
         },
         "メンバ参照：x\n参照先のないオブジェクトに対してメンバ変数を参照しようとしています。"},
    };
    for (const Case& c : cases) {
        CaseProgram program;
        c.write(program.code);
        program.code.Return();
        const std::string message = Message(program.Run());
        EXPECT_NE(message, "<null>");
        EXPECT_EQ(message.compare(0, std::string(c.messageStart).size(), c.messageStart), 0) << message;
    }
}

TEST_F(InstructionTest, ConstantNamesReachVariablesAndMembers) {
    // The switch affects the names written after it, so it must come before LoadName and Element.
    // The first Element and Store create the member, and the second Element has to find it again
    // by its constant name.
    code_.SetConstantNames(true);
    DeclareGlobal(u"table", new VQSHash);
    code_.LoadName(kGlobal, u"table");
    code_.Element(u"key");
    code_.LoadString(u"value");
    code_.Store();
    code_.Free();
    code_.LoadName(kGlobal, u"table");
    code_.Element(u"key");
    code_.Return();
    ASSERT_EQ(Run(u"main"), nullptr);
    EXPECT_EQ(TextOf(Result()), u"value");
}

TEST_F(InstructionTest, ConstructorOfAStructureAddsMembersToThis) {
    // p = Point(): its constructor declares x and sets it; main returns p.x + 0.
    code_.New(kStack, kObject, u"p", u"Point");
    code_.LoadName(kStack, u"p");
    code_.Element(u"x");
    code_.LoadInteger(0);
    code_.Binary(0);
    code_.Return();
    WritePointConstructor(code_, 7);
    ASSERT_EQ(Run(u"main"), nullptr);
    EXPECT_EQ(IntegerOf(Result()), 7);
}

TEST_F(InstructionTest, ReturnedReferencesToLocalsBecomeCopies) {
    // f returns a reference to its own variable; the caller keeps a copy after f's slots go.
    code_.Call(kCallGlobal, 0, u"f");
    code_.LoadInteger(1);
    // By now f's variable is gone; the 41 must come from the copy, which gives 41 + 1 = 42.
    code_.Binary(0);
    code_.Return();
    code_.Function(u"f");
    code_.Enter(u"f");
    code_.New(kStack, kInteger, u"local");
    code_.LoadName(kStack, u"local");
    code_.LoadInteger(41);
    code_.Store();
    code_.Return();  // returns the reference left by Store
    ASSERT_EQ(Run(u"main"), nullptr);
    EXPECT_EQ(IntegerOf(Result()), 42);
}

}  // namespace
