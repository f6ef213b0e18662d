// Calls: image functions, System functions, exports of the program, member calls, tail calls, and
// the native calls of plug-in exports with their argument conversions.
#include <string>
#include <utility>

#include "platform/module.h"
#include "script/runtime/plugin/plugin_export_call.h"
#include "script/runtime/values/qs_array.h"
#include "script/runtime/values/qs_stack.h"
#include "tests/script/runtime/vm_test_support.h"

using namespace vm_test;

// Exports of the test program, found as "vqs_" + the script's function name.
extern "C" __attribute__((visibility("default"))) TZKError vqs_TestTriple(VQSContext* context,
                                                                          VQSElementArray* arguments) {
    if (TZKError error = VQSContext::CheckArgumentCount(arguments, 1, 0)) return error;
    std::int64_t value = 0;
    if (TZKError error = VQSContext::GetArgInteger64(&value, arguments, 0, 0)) return error;
    context->PushObject(new VQSInteger(value * 3));
    return nullptr;
}

// The number of namespaces while it runs: shows which functions are still entered.
extern "C" __attribute__((visibility("default"))) TZKError vqs_TestNamespaceCount(VQSContext* context,
                                                                                  VQSElementArray*) {
    context->PushObject(new VQSInteger(context->GetStack().GetNamespaceCount()));
    return nullptr;
}

namespace {

class CallTest : public VMTest {
protected:
    void SetUp() override { code_.SetConstantNames(true); }
    // g(n) = n * 10 + the namespace count inside g.
    void WriteG() {
        code_.Function(u"g");
        code_.Enter(u"g", {{kInteger, u"n"}});
        code_.LoadName(kStack, u"n");
        code_.LoadInteger(10);
        code_.Binary(2);
        code_.Call(kCallGlobal, 0, u"TestNamespaceCount");
        code_.Binary(0);
        code_.Return();
    }
};

TEST_F(CallTest, RecursiveImageFunctions) {
    const QSAssembler::Label recurse = code_.NewLabel();
    code_.Function(u"fib");
    code_.Enter(u"fib", {{kInteger, u"n"}});
    code_.LoadNumber(kStack, 0);
    code_.LoadInteger(2);
    code_.Compare(2);
    code_.JumpIf(false, recurse);
    code_.LoadNumber(kStack, 0);
    code_.Return();
    code_.Bind(recurse);
    code_.LoadNumber(kStack, 0);
    code_.LoadInteger(1);
    code_.Binary(1);
    code_.Call(kCallGlobal, 1, u"fib");
    code_.LoadNumber(kStack, 0);
    code_.LoadInteger(2);
    code_.Binary(1);
    code_.Call(kCallGlobal, 1, u"fib");
    code_.Binary(0);
    code_.Return();
    VQSInteger n(15);
    ASSERT_EQ(Run(u"fib", {&n}), nullptr);
    EXPECT_EQ(IntegerOf(Result()), 610);
    EXPECT_EQ(context_.GetStack().GetHeight(), 0);
}

TEST_F(CallTest, GlobalNamesResolveInOrder) {
    struct Case {
        const char16_t* name;
        bool scriptDefinesIt;
        std::int64_t expected;
        const char* message;
    };
    const Case cases[] = {
        {u"GetCurrentTime", true, 123, nullptr},       // the image's function hides System's
        {u"GetSystemPerformance", false, 0, nullptr},  // System: selector 7 gives 0
        {u"TestTriple", false, 21, nullptr},           // the program's export "vqs_TestTriple"
        {u"TestTriple", true, 123, nullptr},
        {u"未定義", false, 0, "関数 '未定義' が見つかりません。"},
    };
    for (const Case& c : cases) {
        CaseProgram program;
        program.code.LoadInteger(7);
        program.code.Call(kCallGlobal, 1, c.name);
        program.code.Return();
        if (c.scriptDefinesIt) {
            program.code.Function(c.name);
            program.code.Enter(c.name, {{kInteger, u"x"}});
            program.code.LoadInteger(123);
            program.code.Return();
        }
        const TZKError error = program.Run();
        VQSContext& context = program.context;
        if (c.message != nullptr) {
            EXPECT_EQ(Message(error), c.message);
        } else {
            ASSERT_EQ(error, nullptr) << GetErrorMessage(error);
            EXPECT_EQ(IntegerOf(context.GetResult()), c.expected) << Narrow(c.name);
        }
        if (c.message == nullptr) {
            EXPECT_EQ(context.GetArguments()->GetCount(), 0);
        }
    }
}

TEST_F(CallTest, ExportFailureBecomesTheRunsMessage) {
    code_.Function(u"main");
    code_.Enter(u"main");
    code_.Call(kCallGlobal, 0, u"TestTriple");
    code_.Return();
    EXPECT_EQ(Message(Run(u"main")), "関数の引数の数が一致しません。");
}

// A call takes its arguments from the top of the calling function's own slots, the first argument
// lowest; it never reaches below them, into the return address and the frames further out.
TEST_F(CallTest, ArgumentsComeFromTheTopOfTheCallersSlots) {
    struct Case {
        std::int32_t loaded;
        std::int32_t count;
        const char* message;
        std::int64_t result;
    };
    const Case cases[] = {
        {2, 2, nullptr, 12},
        {3, 2, nullptr, 23},
        {1, 2, "関数呼出し命令で引数が取得できませんでした。", 0},
    };
    for (const Case& c : cases) {
        VQSExecutionImage image;
        VQSContext context;
        QSAssembler code(&image);
        code.SetConstantNames(true);
        code.Function(u"main");
        code.Enter(u"main");
        for (std::int32_t i = 1; i <= c.loaded; ++i) code.LoadInteger(i);
        code.Call(kCallGlobal, c.count, u"h");
        code.Return();
        code.Function(u"h");
        code.Enter(u"h", {{kInteger, u"a"}, {kInteger, u"b"}});
        code.LoadName(kStack, u"a");
        code.LoadInteger(10);
        code.Binary(2);
        code.LoadName(kStack, u"b");
        code.Binary(0);
        code.Return();
        ASSERT_EQ(code.Finish(), nullptr);
        ASSERT_EQ(context.AttachImage(&image, true), nullptr);
        VQSObjectList none;
        const TZKError error = context.CallFunction(*image.FindFunction(u"main"), &none);
        if (c.message != nullptr) {
            EXPECT_EQ(Message(error), c.message) << c.loaded;
            continue;
        }
        ASSERT_EQ(error, nullptr) << c.loaded;
        EXPECT_EQ(IntegerOf(context.GetResult()), c.result) << c.loaded;
    }
}

// Return with a tail call from the function that native code entered: there is no return address
// to hand on, so the call is an ordinary one and its result is the run's result.
TEST_F(CallTest, TailCallFromTheOutermostFunctionIsMadeAsAnOrdinaryCall) {
    code_.Function(u"main");
    code_.Enter(u"main");
    code_.LoadInteger(5);
    code_.Call(kCallGlobal, 1, u"g");
    code_.Return(kReturnTail);
    WriteG();
    ASSERT_EQ(Run(u"main"), nullptr);
    EXPECT_EQ(IntegerOf(Result()), 52);  // main and g entered
    EXPECT_EQ(context_.GetState(), VQSContext::kStopped);
}

// f passes its own variable to g in a tail call: f is left first, so g gets a copy, and g returns
// straight to main.
TEST_F(CallTest, TailCallLeavesTheCallerAndCopiesItsVariables) {
    code_.Function(u"main");
    code_.Enter(u"main");
    code_.LoadInteger(5);
    code_.Call(kCallGlobal, 1, u"f");
    code_.LoadInteger(1000);
    code_.Binary(0);
    code_.Return();
    code_.Function(u"f");
    code_.Enter(u"f", {{kInteger, u"n"}});
    code_.New(kStack, kInteger, u"x");
    code_.LoadName(kStack, u"x");
    code_.LoadName(kStack, u"n");
    code_.LoadInteger(2);
    code_.Binary(2);
    code_.Store();
    code_.Free();
    code_.LoadName(kStack, u"x");
    code_.Call(kCallGlobal, 1, u"g");
    code_.Return(kReturnTail);
    WriteG();
    ASSERT_EQ(Run(u"main"), nullptr);
    EXPECT_EQ(IntegerOf(Result()), 1000 + 100 + 2);
}

// What a function hands back from its own containers outlives its variables: the caller receives
// a copy. What leads to values that outlive the call stays a reference, through which the caller's
// assignment (f() = 9) reaches the original. Each case writes the rest of main, which returns the
// value checked, and the body of f; where f returns a reference it also keeps a local Array, so
// that its variables might own what it returns.
struct HandOverCase {
    const char* what;
    void (*main)(QSAssembler& code);  // null: return f()
    void (*f)(QSAssembler& code);     // f has one Reference parameter r
    std::int64_t expected;
};

void LocalArrayBeside(QSAssembler& code) {
    code.New(kStack, kArray, u"beside");
    StoreElement(code, kStack, u"beside", 0, 2);
}

// The rest of main: f(x) = 9 (x null: no argument); return the observed value.
void AssignThroughF(QSAssembler& code, void (*argument)(QSAssembler& code),
                    void (*observe)(QSAssembler& code)) {
    if (argument != nullptr) argument(code);
    code.Call(kCallGlobal, argument != nullptr ? 1 : 0, u"f");
    code.LoadInteger(9);
    code.Store();
    code.Free();
    observe(code);
    code.Return();
}

const HandOverCase kHandOvers[] = {
    {"an element of a local Array", nullptr,
     [](QSAssembler& code) {
         PushLocalElement(code, 5);
         code.Return();
     },
     5},
    {"a member of a local structure", nullptr,
     [](QSAssembler& code) {
         code.New(kStack, kObject, u"p", u"Point");
         code.LoadName(kStack, u"p");
         code.Element(u"x");
         code.Return();
     },
     40},
    {"an element of an Array inside a local Hash", nullptr,
     [](QSAssembler& code) {
         code.New(kStack, kHash, u"h");
         code.LoadName(kStack, u"h");
         code.Element(u"k");
         code.LoadEmpty(kArray);
         code.Store();
         code.Free();
         for (const std::int32_t step : {0, 1}) {
             code.LoadName(kStack, u"h");
             code.Element(u"k");
             code.Element(0);
             if (step == 0) {
                 code.LoadInteger(7);
                 code.Store();
                 code.Free();
             }
         }
         code.Return();
     },
     7},
    {"an element of an Array that a local reference variable owns", nullptr,
     [](QSAssembler& code) {
         code.New(kStack, kReference, u"v");
         code.LoadName(kStack, u"v");
         code.LoadEmpty(kArray);
         code.Store();
         code.Free();
         StoreElement(code, kStack, u"v", 0, 3);
         code.LoadName(kStack, u"v");
         code.Element(0);
         code.Return();
     },
     3},
    {"an element of a local Array handed to a tail call", nullptr,
     [](QSAssembler& code) {
         PushLocalElement(code, 6);
         code.Call(kCallGlobal, 1, u"twice");
         code.Return(kReturnTail);
     },
     12},
    {"an element of a global Array stays a reference",
     [](QSAssembler& code) {
         StoreElement(code, kGlobal, u"g", 0, 1);
         AssignThroughF(code, nullptr, [](QSAssembler& inner) {
             inner.LoadName(kGlobal, u"g");
             inner.Element(0);
         });
     },
     [](QSAssembler& code) {
         LocalArrayBeside(code);
         code.LoadName(kGlobal, u"g");
         code.Element(0);
         code.Return();
     },
     9},
    {"an element of the caller's Array passed by reference stays a reference",
     [](QSAssembler& code) {
         PushLocalElement(code, 1);
         code.Free();
         AssignThroughF(
             code, [](QSAssembler& inner) { inner.LoadName(kStack, u"a"); },
             [](QSAssembler& inner) {
                 inner.LoadName(kStack, u"a");
                 inner.Element(0);
             });
     },
     [](QSAssembler& code) {
         LocalArrayBeside(code);
         code.LoadName(kStack, u"r");
         code.Element(0);
         code.Return();
     },
     9},
    {"a member of the caller's structure passed by reference stays a reference",
     [](QSAssembler& code) {
         code.New(kStack, kObject, u"p", u"Point");
         AssignThroughF(
             code, [](QSAssembler& inner) { inner.LoadName(kStack, u"p"); },
             [](QSAssembler& inner) {
                 inner.LoadName(kStack, u"p");
                 inner.Element(u"x");
             });
     },
     [](QSAssembler& code) {
         LocalArrayBeside(code);
         code.LoadName(kStack, u"r");
         code.Element(u"x");
         code.Return();
     },
     9},
};

TEST(ReturnTest, ValuesOfTheFunctionsOwnContainersArriveAsCopies) {
    for (const HandOverCase& c : kHandOvers) {
        CaseProgram program;
        QSAssembler& code = program.code;
        program.image.GetDeclaredGlobals().AddVariable(u"g", new VQSArray);
        if (c.main != nullptr) {
            c.main(code);
        } else {
            code.Call(kCallGlobal, 0, u"f");
            code.Return();
        }
        code.Function(u"f");
        code.Enter(u"f", {{kReference, u"r"}});
        c.f(code);
        WritePointConstructor(code, 40);
        WriteTwice(code);
        program.ExpectResult(c.what, c.expected);
    }
}

TEST_F(CallTest, MemberCallsOnValuesAndStructures) {
    // p = Point(); p.Get(3) runs the image function "Point::Get" with p as this.
    code_.Function(u"main");
    code_.Enter(u"main");
    code_.New(kStack, kObject, u"p", u"Point");
    code_.LoadName(kStack, u"p");
    code_.LoadInteger(3);
    code_.Call(kCallMember, 2, u"Get");
    code_.LoadInteger(-4);
    code_.Call(kCallMember, 1, u"Abs");  // a native member of the Integer
    code_.Binary(0);
    code_.Return();
    WritePointConstructor(code_, 40);
    code_.Function(u"Point::Get");
    code_.Enter(u"Point::Get", {{kReference, u"this"}, {kInteger, u"add"}});
    code_.LoadName(kThis, u"x");
    code_.LoadName(kStack, u"add");
    code_.Binary(0);
    code_.Call(kCallThis, 1, u"twice");  // no member "twice": the global function
    code_.Return();
    WriteTwice(code_);
    ASSERT_EQ(Run(u"main"), nullptr);
    EXPECT_EQ(IntegerOf(Result()), 86 + 4);
}

// One member call site meets structures whose type names have the same length and differ only in
// their units: each call runs the function of its own structure's type, also after the site has
// found the other's.
TEST_F(CallTest, MemberCallSiteTellsStructuresOfEqualLengthNamesApart) {
    // KindOf(p) * 100 + KindOf(q) * 10 + KindOf(p), with Pear::Kind 1 and Plum::Kind 2.
    code_.Function(u"main");
    code_.Enter(u"main");
    code_.New(kStack, kObject, u"p", u"Pear");
    code_.New(kStack, kObject, u"q", u"Plum");
    const std::pair<const char16_t*, std::int64_t> calls[] = {{u"p", 100}, {u"q", 10}, {u"p", 1}};
    for (const auto& [name, scale] : calls) {
        code_.LoadName(kStack, name);
        code_.Call(kCallGlobal, 1, u"KindOf");
        code_.LoadInteger(scale);
        code_.Binary(2);
    }
    code_.Binary(0);
    code_.Binary(0);
    code_.Return();
    code_.Function(u"KindOf");
    code_.Enter(u"KindOf", {{kReference, u"fruit"}});
    code_.LoadName(kStack, u"fruit");
    code_.Call(kCallMember, 1, u"Kind");
    code_.Return();
    // A structure type is the one whose constructor the image has.
    const std::pair<const char16_t*, std::int64_t> kinds[] = {{u"Pear", 1}, {u"Plum", 2}};
    for (const auto& [type, kind] : kinds) {
        const std::u16string constructor = std::u16string(type) + u"::" + type;
        code_.Function(constructor.c_str());
        code_.Enter(constructor.c_str(), {{kReference, u"this"}});
        code_.Return(kReturnNothing);
        const std::u16string function = std::u16string(type) + u"::Kind";
        code_.Function(function.c_str());
        code_.Enter(function.c_str(), {{kReference, u"this"}});
        code_.LoadInteger(kind);
        code_.Return();
    }
    ASSERT_EQ(Run(u"main"), nullptr);
    EXPECT_EQ(IntegerOf(Result()), 121);
}

// Reference parameters reach the caller's variables, whether each argument is the newest
// reference to its variable or another reference to the same variable was made after it.
TEST_F(CallTest, ReferenceParametersReachTheCallersVariables) {
    // Set(a, b) does a := 7, b += 1: Set(x, x) leaves x 8, then Set(y, x) y 7 and x 9.
    code_.Function(u"main");
    code_.Enter(u"main");
    code_.New(kStack, kInteger, u"x");
    code_.New(kStack, kInteger, u"y");
    const std::pair<const char16_t*, const char16_t*> calls[] = {{u"x", u"x"}, {u"y", u"x"}};
    for (const auto& [first, second] : calls) {
        code_.LoadName(kStack, first);
        code_.LoadName(kStack, second);
        code_.Call(kCallGlobal, 2, u"Set");
        code_.Free();
    }
    code_.LoadName(kStack, u"x");
    code_.LoadInteger(10);
    code_.Binary(2);
    code_.LoadName(kStack, u"y");
    code_.Binary(0);
    code_.Return();
    code_.Function(u"Set");
    code_.Enter(u"Set", {{kReference, u"a"}, {kReference, u"b"}});
    code_.LoadName(kStack, u"a");
    code_.LoadInteger(7);
    code_.Store();
    code_.Free();
    code_.LoadName(kStack, u"b");
    code_.LoadInteger(1);
    code_.Store(0);
    code_.Free();
    code_.LoadInteger(0);
    code_.Return();
    ASSERT_EQ(Run(u"main"), nullptr);
    EXPECT_EQ(IntegerOf(Result()), 97);
}

// "this" is the innermost one the current function declares: a callee has none of its caller's, a
// block's own "this" covers the function's until the block is left.
TEST_F(CallTest, ThisFollowsTheFrameThroughCallsAndBlocks) {
    const auto addToT = [&](auto pushValue) {
        code_.LoadName(kStack, u"t");
        pushValue();
        code_.Store(0);
        code_.Free();
    };
    const auto thisX = [&] { code_.LoadName(kThis, u"x"); };
    const auto callWhich = [&] { code_.Call(kCallThis, 0, u"Which"); };
    code_.Function(u"main");
    code_.Enter(u"main");
    code_.New(kStack, kObject, u"p", u"Point");
    code_.New(kStack, kObject, u"q", u"Point");
    code_.LoadName(kStack, u"q");
    code_.Element(u"x");
    code_.LoadInteger(5);
    code_.Store();
    code_.Free();
    code_.LoadName(kStack, u"p");
    code_.LoadName(kStack, u"q");
    code_.Call(kCallMember, 2, u"Sum");
    code_.Return();
    WritePointConstructor(code_, 40);
    code_.Function(u"Point::Sum");
    code_.Enter(u"Point::Sum", {{kReference, u"this"}, {kReference, u"other"}});
    code_.New(kStack, kInteger, u"t");
    addToT([&] { code_.Call(kCallThis, 0, u"probe"); });  // + 1: probe has no this
    addToT(thisX);                                        // + 40: p's, after the callee returned
    code_.Enter(u"");
    addToT(thisX);  // + 40: the block sees p
    code_.New(kStack, kReference, u"this");
    code_.LoadName(kStack, u"this");
    code_.LoadName(kStack, u"other");
    code_.Store();
    code_.Free();
    addToT(callWhich);  // + 100: q's member
    addToT(thisX);      // + 5: the block's own this is q
    code_.Leave();
    addToT(thisX);  // + 40: p's again
    code_.LoadName(kStack, u"t");
    code_.Return();
    code_.Function(u"probe");
    code_.Enter(u"probe");
    callWhich();
    code_.Return();
    for (const auto& [name, value] : {std::pair{u"Which", 1}, std::pair{u"Point::Which", 100}}) {
        code_.Function(name);
        if (name[0] == u'P') {
            code_.Enter(name, {{kReference, u"this"}});
        } else {
            code_.Enter(name);
        }
        code_.LoadInteger(value);
        code_.Return();
    }
    ASSERT_EQ(Run(u"main"), nullptr);
    EXPECT_EQ(IntegerOf(Result()), 1 + 40 + 40 + 5 + 100 + 40);
}

TEST_F(CallTest, MemberCallWithoutObjectFails) {
    code_.Function(u"main");
    code_.Enter(u"main");
    code_.Call(kCallMember, 0, u"Abs");
    code_.Return();
    EXPECT_EQ(Message(Run(u"main")), "メンバ関数 Abs の呼び出しで、this オブジェクトが不正です。");
}

class PluginExportTest : public testing::Test {
protected:
    void SetUp() override {
        module_ = platform::LoadModule(QURELLO_TEST_MODULE);
        ASSERT_NE(module_, nullptr);
    }
    void TearDown() override {
        arguments_.DeleteAll();
        platform::FreeModule(module_);
    }
    // Calls the export with the arguments; its result as pushed.
    std::int64_t Call(const char* name) {
        void* function = platform::FindModuleSymbol(module_, name);
        EXPECT_NE(function, nullptr) << name;
        bool faulted = true;
        EXPECT_EQ(CallPluginExport(&context_, function, &arguments_, &faulted), nullptr);
        EXPECT_FALSE(faulted);
        VQSObject* result = context_.PopObject();
        const std::int64_t value = IntegerOf(result);
        delete result;
        return value;
    }
    VQSObject* ReferenceTo(VQSObject* target) {
        auto* reference = new VQSReference;
        reference->LinkTarget(target, &context_);
        return reference;
    }

    platform::ModuleHandle module_ = nullptr;
    VQSContext context_;
    VQSElementArray arguments_;
};

TEST_F(PluginExportTest, ValuesPassInOrderAndOthersPassNothing) {
    VQSString text(u"abc");
    arguments_.Add(new VQSInteger(4));
    arguments_.Add(new VQSArray);  // passes nothing
    arguments_.Add(new VQSReal(2.5));
    arguments_.Add(new VQSReference);  // leads to nothing: passes nothing
    arguments_.Add(ReferenceTo(&text));
    arguments_.Add(new VQSInteger(0x100000006LL));  // its low 32 bits
    arguments_.Add(new VQSReal(8.0));
    EXPECT_EQ(Call("qurello_test_mixed"), 4000 + 2500 + 30 + 6 + 8);
    arguments_.DeleteAll();

    arguments_.Add(new VQSInteger(-50));
    arguments_.Add(new VQSInteger(8));
    EXPECT_EQ(Call("qurello_test_add"), -42);
}

TEST_F(PluginExportTest, ReferencesPassCellsThatComeBack) {
    VQSInteger small(100, 0x800000000000007FULL);  // an Int8
    VQSReal real(1.25);
    arguments_.Add(ReferenceTo(&small));
    arguments_.Add(ReferenceTo(&real));
    EXPECT_EQ(Call("qurello_test_cells"), 1);
    EXPECT_EQ(small.GetValue(), 72);  // 200 stored through the Int8 width: the low 7 bits, positive
    EXPECT_EQ(real.GetValue(), 1.75);
}

TEST_F(PluginExportTest, StringsTakeTheBuffersTextBack) {
    VQSString variable(u"日本abc");
    arguments_.Add(ReferenceTo(&variable));
    EXPECT_EQ(Call("qurello_test_upper"), 7);  // Shift-JIS bytes
    EXPECT_EQ(variable.GetText().GetText(), std::u16string(u"日本ABC"));

    // The function may fill the whole buffer it was promised; the text ends with the buffer.
    arguments_.DeleteAll();
    auto* filled = new VQSString(u"");
    arguments_.Add(filled);
    EXPECT_EQ(Call("qurello_test_fill"), 0);
    EXPECT_EQ(filled->GetText().GetText(), std::u16string(4096, u'x'));
}

// A fault inside the function abandons the call: the String keeps its text (the mark the function
// made in its buffer does not come back) and nothing is pushed.
TEST_F(PluginExportTest, FaultLeavesTheValuesAndPushesNothing) {
    VQSString variable(u"abc");
    arguments_.Add(ReferenceTo(&variable));
    bool faulted = false;
    EXPECT_EQ(CallPluginExport(&context_, platform::FindModuleSymbol(module_, "qurello_test_fault"),
                               &arguments_, &faulted),
              nullptr);
    EXPECT_TRUE(faulted);
    EXPECT_EQ(variable.GetText().GetText(), std::u16string(u"abc"));
    EXPECT_EQ(context_.GetStack().GetHeight(), 0);
}

}  // namespace

namespace {

// main() returns pick(); the image's pick returns the value, after a padding function when one is
// asked for, so that the two images have pick at different addresses but main's call at the same
// position.
void WritePickProgram(QSAssembler& code, std::int32_t value, bool padded) {
    code.Function(u"main");
    code.Enter(u"main");
    code.Call(kCallGlobal, 0, u"pick");
    code.Return();
    if (padded) {
        code.Function(u"padding");
        code.Enter(u"padding");
        code.LoadInteger(0);
        code.Return();
    }
    code.Function(u"pick");
    code.Enter(u"pick");
    code.LoadInteger(value);
    code.Return();
}

// A call site enters the function of the image attached now, also when the context ran another
// image with the same call at the same position before, and each run enters it again.
TEST(CallSites, EnterTheFunctionOfTheAttachedImage) {
    VQSExecutionImage first;
    VQSExecutionImage second;
    QSAssembler firstCode(&first);
    QSAssembler secondCode(&second);
    WritePickProgram(firstCode, 1, false);
    WritePickProgram(secondCode, 2, true);
    ASSERT_EQ(firstCode.Finish(), nullptr);
    ASSERT_EQ(secondCode.Finish(), nullptr);
    ASSERT_NE(*first.FindFunction(u"pick"), *second.FindFunction(u"pick"));

    VQSContext context;
    for (const auto& [image, expected] : {std::pair{&first, 1}, {&second, 2}, {&first, 1}}) {
        ASSERT_EQ(context.AttachImage(image, true), nullptr);
        for (int run = 0; run < 2; ++run) {
            ASSERT_EQ(context.CallFunction(*image->FindFunction(u"main"), nullptr), nullptr);
            EXPECT_EQ(IntegerOf(context.GetResult()), expected) << run;
        }
    }
}

}  // namespace
