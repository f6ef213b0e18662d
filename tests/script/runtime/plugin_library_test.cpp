// The test plug-in library end to end: loaded by the environment, started and stopped by the
// context that attaches and releases an image, asked for objects by the factory, called natively
// as a global function, and reaching script values through the object and value tables.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "foundation/file/memory_file.h"
#include "foundation/stream/stream_buffer.h"
#include "script/runtime/environment/environment.h"
#include "tests/script/runtime/plugin_test_support.h"
#include "tests/script/runtime/vm_test_support.h"
#include "tests/support/temp_directory.h"

using namespace vm_test;

namespace {

// The tests run against a private copy of a shared library, loaded into an environment that the
// context is then given. What the library did is read back from the library itself through two
// functions it exports, and a field stays at -1 when that export is not found. Script behaviour is
// tested with hand-assembled stack code, either from a table of programs that run in an
// environment of their own or from functions built in the fixture and called by name. The order
// matters throughout: load, hand over the environment, attach or build, and do a full reset before
// the environment goes.
struct Counts {
    int attached = -1;
    int detached = -1;
    int deleted = -1;
};

class PluginLibraryTest : public VMTest {
protected:
    // A copy of the library under a name of its own, so that its counts start at zero.
    void SetUp() override {
        const std::string path = directory_.Join("counter.so");
        std::filesystem::copy_file(QURELLO_TEST_PLUGIN, path);
        const VWideString name = VWideString::VWideStringFromNarrowText(path.c_str(), -1);
        // A fatal failure here skips the test body but not TearDown, so TearDown has to cope with
        // a context that was given no environment.
        ASSERT_EQ(environment_.LoadModule(name.GetText(), nullptr), 0);
        context_.SetEnvironment(&environment_);
    }
    // The library's objects and the library itself go before the environment unloads it.
    void TearDown() override { context_.Reset(true); }
    // Looks the export up on every call, so the figures are current. The cast is unchecked: the
    // signature and the order attached, detached, deleted must match the library's. Without the
    // export the fields keep -1, which makes a comparison with 0 fail instead of passing by
    // accident.
    Counts CountsNow() {
        Counts counts;
        using Reader = void (*)(int*, int*, int*);
        auto read = reinterpret_cast<Reader>(environment_.GetModule(0)->FindFunction("test_plugin_counts"));
        if (read != nullptr) read(&counts.attached, &counts.detached, &counts.deleted);
        return counts;
    }
    // Returns the callback table the library says it was started with, or null without that
    // export. It is meant to be compared by address with the context's own table.
    VQS_CONTEXT_INTERFACE* AttachedContext() {
        using Reader = VQS_CONTEXT_INTERFACE* (*)();
        auto read = reinterpret_cast<Reader>(environment_.GetModule(0)->FindFunction("test_plugin_context"));
        return read != nullptr ? read() : nullptr;
    }

    // Declared before the environment, so it is destroyed after it: the library's file outlives
    // the environment that loaded it.
    TempDirectory directory_;
    VQSEnvironment environment_;
};

// Follows one library through two lives. The counts add up over the whole test, so each
// expectation builds on the steps before it.
TEST_F(PluginLibraryTest, AttachingAnImageStartsItReleasingStopsIt) {
    EXPECT_EQ(CountsNow().attached, 0);  // loaded without a context: waits for one
    ASSERT_EQ(context_.AttachImage(&image_, false), nullptr);
    EXPECT_EQ(CountsNow().attached, 0);  // attached without initialising: nothing starts
    // Building initialises the attached image, and that is the step which starts the library.
    ASSERT_EQ(Build(), nullptr);
    EXPECT_EQ(CountsNow().attached, 1);
    EXPECT_TRUE(environment_.GetModule(0)->IsStarted());
    EXPECT_EQ(AttachedContext(), context_.GetCallbackTable());
    ASSERT_EQ(context_.AttachImage(&image_, true), nullptr);
    EXPECT_EQ(CountsNow().attached, 1);  // started once

    // A partial reset leaves the library running. The full reset below stops it, and a second full
    // reset finds nothing to stop, so the count stays at 1.
    context_.Reset(false);
    EXPECT_EQ(CountsNow().detached, 0);
    context_.Reset(true);
    EXPECT_EQ(CountsNow().detached, 1);
    EXPECT_FALSE(environment_.GetModule(0)->IsStarted());
    context_.Reset(true);
    EXPECT_EQ(CountsNow().detached, 1);
    // A stopped library can be started again by the same context. The count goes from 1 to 2
    // because stopping does not clear it.
    ASSERT_EQ(context_.AttachImage(&image_, true), nullptr);
    EXPECT_EQ(CountsNow().attached, 2);
}

// Each case writes a main function whose result is checked; the Counter c is made first.
struct ProgramCase {
    const char* what;
    // A plain function pointer, so the lambdas in the table must not capture anything.
    void (*write)(QSAssembler& code);
    std::int64_t integer;  // expected, unless text is given
    // A non-null text selects the text comparison, and the integer beside it is then ignored.
    const char16_t* text = nullptr;
};

// The count includes the object itself, which must be pushed before the arguments: Add with one
// number is called with 2.
void CallCounter(QSAssembler& code, const char16_t* member, std::int32_t count) {
    code.Call(kCallMember, count, member);
}

// A call leaves its result on the stack, so a program that does not want it must free it before
// going on. The value on top at Return is what the test compares.
const ProgramCase kPrograms[] = {
    {"members add up with Integer arguments",
     [](QSAssembler& code) {
         code.LoadName(kStack, u"c");
         code.LoadInteger(40);
         CallCounter(code, u"Add", 2);
         code.Free();
         code.LoadName(kStack, u"c");
         // Needs more than 32 bits: 40 from the first call plus 0x100000002 gives 0x100000000 +
         // 42, so a total cut to 32 bits would show as 42.
         code.LoadInteger64(0x100000002LL);
         CallCounter(code, u"Add", 2);
         code.Return();
     },
     0x100000000LL + 42},
    {"Integer, Real and String arguments reach the library",
     [](QSAssembler& code) {
         code.LoadName(kStack, u"c");
         code.LoadInteger(7);
         code.LoadReal(2.5);
         code.LoadString(u"text");
         CallCounter(code, u"Describe", 4);
         code.Return();
     },
     0, u"7/2.50/text"},
    {"the library fills the script's Array",
     [](QSAssembler& code) {
         code.New(kStack, kArray, u"a");
         code.LoadName(kStack, u"c");
         code.LoadName(kStack, u"a");
         code.LoadInteger(3);
         CallCounter(code, u"Fill", 3);
         code.Free();
         code.LoadName(kStack, u"a");
         // Multiplying by ten keeps two findings apart in one number: element 2 holds 3 and the
         // length is 3, so 3 * 10 + 3 = 33.
         code.Element(2);
         code.LoadInteger(10);
         code.Binary(kQSBinaryMultiply);
         code.LoadName(kStack, u"a");
         code.Call(kCallMember, 1, u"GetLength");
         code.Binary(kQSBinaryAdd);
         code.Return();
     },
     33},
    {"the library takes an entry out of the script's Hash",
     [](QSAssembler& code) {
         code.New(kStack, kHash, u"h");
         code.LoadName(kStack, u"h");
         code.Element(u"k");
         code.LoadInteger(5);
         code.Store();
         code.Free();
         code.LoadName(kStack, u"c");
         code.LoadName(kStack, u"h");
         code.LoadString(u"k");
         // The entry must be both returned and removed: 5 * 10 plus a length of 0 gives 50, while
         // an entry left behind would give 51.
         CallCounter(code, u"Take", 3);
         code.LoadInteger(10);
         code.Binary(kQSBinaryMultiply);
         code.LoadName(kStack, u"h");
         code.Call(kCallMember, 1, u"GetLength");
         code.Binary(kQSBinaryAdd);
         code.Return();
     },
     50},
    {"the library writes into the script's String",
     [](QSAssembler& code) {
         code.New(kStack, kString, u"s");
         code.LoadName(kStack, u"s");
         code.LoadString(u"abc");
         code.Store();
         code.Free();
         code.LoadName(kStack, u"c");
         code.LoadName(kStack, u"s");
         CallCounter(code, u"Shout", 2);
         code.Free();
         // The call's own result has been freed, so the text returned here can come only from the
         // change made in s itself.
         code.LoadName(kStack, u"s");
         code.Return();
     },
     0, u"ABC!"},
    {"assignment and comparison are the library's",
     [](QSAssembler& code) {
         code.LoadName(kStack, u"c");
         code.LoadInteger(9);
         code.Store();
         code.Free();
         code.LoadName(kStack, u"c");
         code.LoadInteger(9);
         // A true comparison yields -1, not 1.
         code.Compare(kQSCompareEqual);
         code.Return();
     },
     -1},
    {"a global function of the library with a String it changes",
     [](QSAssembler& code) {
         code.New(kStack, kString, u"s");
         code.LoadName(kStack, u"s");
         code.LoadString(u"x");
         code.Store();
         code.Free();
         code.LoadInteger(3);
         code.LoadReal(1.5);
         code.LoadName(kStack, u"s");
         // A global function has no object in front, so the count is just the three arguments.
         code.Call(kCallGlobal, 3, u"PluginMix");
         code.Free();
         code.LoadName(kStack, u"s");
         code.Return();
     },
     0, u"x!"},
    {"a global function of the library with values passed by reference",
     [](QSAssembler& code) {
         code.New(kStack, kInteger, u"n");
         code.LoadName(kStack, u"n");
         // Above 32 bits on purpose: n has to come back doubled, as 0x600000000, with its upper
         // half intact.
         code.LoadInteger64(0x300000000LL);
         code.Store();
         code.Free();
         code.New(kStack, kReal, u"r");
         code.LoadName(kStack, u"n");
         code.LoadName(kStack, u"r");
         code.Call(kCallGlobal, 2, u"PluginCells");
         code.Free();
         code.LoadName(kStack, u"n");
         code.Return();
     },
     0x600000000LL},
    {"the library reads the running state through the table it was started with",
     [](QSAssembler& code) {
         code.Call(kCallGlobal, 0, u"PluginState");
         code.Return();
     },
     VQS_STATE_RUNNING},
};

// Every program gets an environment and a context of its own, so variables and library objects of
// one case cannot reach the next.
TEST_F(PluginLibraryTest, ProgramsUseTheLibrarysObjectsAndFunctions) {
    for (const ProgramCase& c : kPrograms) {
        VQSEnvironment environment;
        const VWideString name =
            VWideString::VWideStringFromNarrowText(environment_.GetModule(0)->GetFileName().GetText(), -1);
        ASSERT_EQ(environment.LoadModule(name.GetText(), nullptr), 0);
        CaseProgram program;
        program.context.SetEnvironment(&environment);
        // Emitted before the case's own code, so that c already exists when the case refers to it.
        program.code.New(kStack, kObject, u"c", u"Counter");
        c.write(program.code);
        const TZKError error = program.Run();
        // A run that fails ends the whole loop, while a wrong result below is recorded and the
        // remaining cases still run.
        ASSERT_EQ(error, nullptr) << c.what << ": " << Message(error);
        if (c.text != nullptr) {
            EXPECT_EQ(TextOf(program.context.GetResult()), c.text) << c.what;
        } else {
            EXPECT_EQ(IntegerOf(program.context.GetResult()), c.integer) << c.what;
        }
        // Lets go of the program's library objects while the local environment still has the
        // library loaded.
        program.context.Reset(true);
    }
}

TEST_F(PluginLibraryTest, FactoryAsksTheLibraryForNamesNothingElseKnows) {
    ASSERT_EQ(Build(), nullptr);
    // Starts at 0 so that the -1 expected below must have been written by the factory.
    std::int32_t constructor = 0;
    std::unique_ptr<VQSObject> counter(context_.CreateObject(kQSTypeObject, u"Counter", &constructor));
    ASSERT_NE(counter, nullptr);
    EXPECT_EQ(constructor, -1);
    EXPECT_EQ(std::u16string(counter->GetTypeName()), u"Counter");
    EXPECT_EQ(counter->QueryType(u"Counter"), counter.get());
    EXPECT_EQ(context_.CreateObject(kQSTypeObject, u"counter", nullptr),
              nullptr);  // the library's names are exact
    EXPECT_EQ(context_.CreateObject(kQSTypeObject, u"Unknown", nullptr), nullptr);
    // A library object goes with its holder, and the library hears of it.
    const int deleted = CountsNow().deleted;
    counter.reset();
    EXPECT_EQ(CountsNow().deleted, deleted + 1);
}

TEST_F(PluginLibraryTest, LibraryObjectsKeepTheirRecordsAndDumps) {
    ASSERT_EQ(Build(), nullptr);
    std::unique_ptr<VQSObject> counter(context_.CreateObject(kQSTypeObject, u"Counter", nullptr));
    ASSERT_NE(counter, nullptr);
    auto* value = static_cast<VQSInteger*>(context_.CreateObject(kQSTypeInteger, nullptr, nullptr));
    value->SetValue(5);
    ASSERT_EQ(counter->Assign(&context_, value), nullptr);  // the library consumed the value
    std::unique_ptr<VQSObject> copy(counter->Duplicate());
    ASSERT_NE(copy, nullptr);
    // A local object can serve as operand because Compare does not take it over, unlike Assign
    // above, which does.
    VQSInteger five(5);
    std::int32_t same = 0;
    ASSERT_EQ(copy->Compare(&context_, &same, kQSCompareEqual, &five), nullptr);
    EXPECT_EQ(same, -1);

    VMemoryFile file;
    file.Create(0);
    ASSERT_EQ(context_.SaveObject(&file, copy.get()), nullptr);
    // Saving leaves the position behind the record, so loading must start again from the
    // beginning.
    file.Seek(0, kSeekBegin);
    VQSObject* loaded = nullptr;
    ASSERT_EQ(context_.LoadObject(&file, &loaded), nullptr);
    std::unique_ptr<VQSObject> owned(loaded);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(std::u16string(loaded->GetTypeName()), u"Counter");
    // The variable still holds -1 from the first comparison, so the 0 expected next shows that
    // this call wrote its answer.
    ASSERT_EQ(loaded->Compare(&context_, &same, kQSCompareNotEqual, &five), nullptr);
    EXPECT_EQ(same, 0);

    VStreamBuffer buffer;
    EXPECT_EQ(loaded->DumpObject(&buffer, 2, &context_), 0);
    const VByteBlock bytes = buffer.GetReadBuffer();
    // The buffer's bytes are taken with their length, as nothing here promises a terminating zero.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data), bytes.length), "Counter 5 at depth 2");
}

// A fault inside the library becomes the operation's message: a script handler takes it and the
// program goes on; uncaught, it ends the run with that message. A global function of the library
// that faults is reported as one that does not exist, and its String argument keeps its text.
TEST_F(PluginLibraryTest, FaultsInTheLibraryBecomeMessages) {
    const QSAssembler::Label exportHandler = code_.NewLabel();
    code_.Function(u"export");
    code_.Enter(u"export");
    // Made outside the try block, so the handler can still read it after the fault.
    code_.New(kStack, kString, u"s");
    code_.LoadName(kStack, u"s");
    code_.LoadString(u"abc");
    code_.Store();
    code_.Free();
    code_.EnterTry(u"try", exportHandler);
    code_.LoadName(kStack, u"s");
    code_.Call(kCallGlobal, 1, u"PluginFault");
    code_.Return();
    code_.Bind(exportHandler);
    code_.Enter(u"catch", {{kInteger, u"code"}, {kString, u"text"}});
    // Joins the message and s into one result: the expected text ends in abc, which shows that the
    // failed call did not alter the argument.
    code_.LoadName(kStack, u"text");
    code_.LoadName(kStack, u"s");
    code_.Binary(kQSBinaryAdd);
    code_.Return();
    code_.Function(u"exportUncaught");
    code_.Enter(u"exportUncaught");
    code_.LoadString(u"x");
    code_.Call(kCallGlobal, 1, u"PluginFault");
    code_.Return();

    const QSAssembler::Label handler = code_.NewLabel();
    code_.Function(u"compare");
    code_.Enter(u"compare");
    code_.New(kStack, kObject, u"f", u"Faulty");
    code_.EnterTry(u"try", handler);
    code_.LoadName(kStack, u"f");
    code_.LoadInteger(1);
    code_.Compare(kQSCompareEqual);
    code_.Return();
    code_.Bind(handler);
    code_.Enter(u"catch", {{kInteger, u"code"}, {kString, u"text"}});
    code_.LoadName(kStack, u"text");
    code_.Return();
    // The same kind of fault without a handler. The message that ends the run gains a first line
    // naming the type and member called.
    code_.Function(u"call");
    code_.Enter(u"call");
    code_.New(kStack, kObject, u"f", u"Faulty");
    code_.LoadName(kStack, u"f");
    code_.Call(kCallMember, 1, u"Poke");
    code_.Return();
    ASSERT_EQ(Build(), nullptr);
    ASSERT_EQ(Message(Call(u"compare")), "<null>");
    EXPECT_EQ(Narrow(TextOf(Result()).c_str()), "比較演算子実行中にプラグインでエラーが発生しました。");
    EXPECT_EQ(Message(Call(u"call")),
              "Faulty::Poke の呼び出し\nメンバ関数呼び出し中にプラグインでエラーが発生しました。");
    // The run before ended in an error, so the context is reset before the next call. Passing
    // false keeps the library started.
    context_.Reset(false);
    ASSERT_EQ(Message(Call(u"export")), "<null>");
    EXPECT_EQ(Narrow(TextOf(Result()).c_str()), "関数 'PluginFault' が見つかりません。abc");
    context_.Reset(false);
    EXPECT_EQ(Message(Call(u"exportUncaught")), "関数 'PluginFault' が見つかりません。");
}

}  // namespace
