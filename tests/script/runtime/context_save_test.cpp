// Saved context files: a run saved part way and loaded into a fresh context on the same image
// ends as the uninterrupted run does, child threads included; files that lack a record, are cut
// off or are damaged fail with a message.
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "foundation/file/memory_file.h"
#include "foundation/file/qpx_file.h"
#include "script/runtime/values/qs_array.h"
#include "script/runtime/threads/script_thread.h"
#include "tests/script/runtime/thread_test_support.h"
#include "tests/support/debug_capture.h"

using namespace thread_test;

namespace {

// A program and where its main function starts.
struct Program {
    VQSExecutionImage image;
    std::int32_t entry = 0;
    std::uint32_t savePoint = 0;  // where a program with a child thread is saved
};

// main: r is a Reference to the global acc; for i below 20, acc += twice(i) through r and i is
// appended to the global list; the result is acc * 1000 + the list's length.
void WriteAccumulation(Program& program) {
    VQSExecutionImage& image = program.image;
    image.GetDeclaredGlobals().AddVariable(u"acc", new VQSInteger(0));
    image.GetDeclaredGlobals().AddVariable(u"list", new VQSArray);
    QSAssembler code(&image);
    WriteTwice(code);
    program.entry = static_cast<std::int32_t>(code.GetPosition());
    code.Function(u"main");
    code.Enter(u"main");
    code.New(kStack, kReference, u"r");
    code.LoadName(kStack, u"r");
    code.LoadName(kGlobal, u"acc");
    code.Store();
    code.Free();
    Repeat(code, u"i", 20, [&] {
        code.LoadName(kStack, u"r");
        code.LoadName(kStack, u"i");
        code.Call(kCallGlobal, 1, u"twice");
        code.Store(0);
        code.Free();
        code.LoadName(kGlobal, u"list");
        code.LoadName(kStack, u"i");
        code.Store(0);
        code.Free();
    });
    code.LoadName(kGlobal, u"acc");
    code.LoadInteger(1000);
    code.Binary(2);
    code.LoadName(kGlobal, u"list");
    code.Call(kCallMember, 1, u"GetLength");
    code.Binary(0);
    code.Return();
    ASSERT_EQ(code.Finish(), nullptr);
}

// weigh(n) gives 3n + 1, worked out in a block with a local of its own; main begins with
// weigh(10) and adds weigh(i) for i below 5 in a block per pass (66): a function's stack stands
// as deep in main's pass block as in the first weigh. Every variable is loaded by its slot number.
void WriteFrames(Program& program) {
    QSAssembler code(&program.image);
    code.Function(u"weigh");
    code.Enter(u"weigh", {{kInteger, u"n"}});
    code.Enter(u"");
    code.New(kStack, kInteger, u"k");
    code.LoadNumber(kStack, 1);
    code.LoadNumber(kStack, 0);
    code.LoadInteger(3);
    code.Binary(kQSBinaryMultiply);
    code.Store();
    code.Free();
    code.LoadNumber(kStack, 1);
    code.LoadInteger(1);
    code.Binary(kQSBinaryAdd);
    code.Return();
    program.entry = static_cast<std::int32_t>(code.GetPosition());
    const QSAssembler::Label loop = code.NewLabel();
    const QSAssembler::Label done = code.NewLabel();
    code.Function(u"main");
    code.Enter(u"main");
    code.New(kStack, kInteger, u"s");
    code.LoadNumber(kStack, 0);
    code.LoadInteger(10);
    code.Call(kCallGlobal, 1, u"weigh");
    code.Store();
    code.Free();
    code.New(kStack, kInteger, u"i");
    code.Bind(loop);
    code.LoadInteger(5);
    code.LoadNumber(kStack, 1);
    code.Compare(kQSCompareGreater);
    code.JumpIf(false, done);
    code.Enter(u"");
    code.New(kStack, kInteger, u"t");
    code.LoadNumber(kStack, 2);
    code.LoadNumber(kStack, 1);
    code.Call(kCallGlobal, 1, u"weigh");
    code.Store();
    code.Free();
    code.LoadNumber(kStack, 0);
    code.LoadNumber(kStack, 2);
    code.Store(kQSBinaryAdd);
    code.Free();
    code.Leave();
    code.LoadNumber(kStack, 1);
    code.LoadInteger(1);
    code.Store(kQSBinaryAdd);
    code.Free();
    code.Jump(loop);
    code.Bind(done);
    code.LoadNumber(kStack, 0);
    code.Return();
    ASSERT_EQ(code.Finish(), nullptr);
}

// main starts the child, which waits for the gate (again after each interruption) and then
// gives sum(100) + 1; main opens the gate and gives the child's result. The save point lies
// between the start and the opening.
void WriteChildProgram(Program& program) {
    VQSExecutionImage& image = program.image;
    DeclareObject(image, u"gate", u"ThreadEvent");
    DeclareObject(image, u"worker", u"Thread");
    QSAssembler code(&image);
    WriteSum(code);
    const QSAssembler::Label wait = code.NewLabel();
    code.Function(u"child");
    code.Enter(u"child");
    code.Bind(wait);
    CallOn(code, u"gate", u"Wait");
    code.LoadInteger(0);
    code.Compare(1);
    code.JumpIf(false, wait);
    code.LoadInteger(100);
    code.Call(kCallGlobal, 1, u"sum");
    code.LoadInteger(1);
    code.Binary(0);
    code.Return();
    program.entry = static_cast<std::int32_t>(code.GetPosition());
    code.Function(u"main");
    code.Enter(u"main");
    CallStatement(code, u"gate", u"Create");
    CallStatement(code, u"worker", u"BeginThread", {}, u"child");
    program.savePoint = code.GetPosition();
    CallStatement(code, u"gate", u"Set");
    CallOn(code, u"worker", u"GetThreadResult");
    code.Return();
    ASSERT_EQ(code.Finish(), nullptr);
}

// Enters main the way a call from native code does, without running it.
void EnterMain(VQSContext& context, const Program& program) {
    context.SetInstructionPointer(program.entry);
    context.SetState(VQSContext::kRunning);
}

std::int64_t RunWhole(void (*write)(Program&)) {
    Program program;
    write(program);
    VQSContext context;
    EXPECT_EQ(context.AttachImage(&program.image, true), nullptr);
    EXPECT_EQ(context.CallFunction(program.entry, nullptr), nullptr);
    return IntegerOf(context.GetResult());
}

// Loads the file into a new context on the image and runs it on to its end.
std::int64_t LoadAndFinish(Program& program, VMemoryFile& file) {
    VQSContext context;
    EXPECT_EQ(context.AttachImage(&program.image, false), nullptr);
    file.Seek(0, kSeekBegin);
    const TZKError error = context.LoadContext(&file);
    EXPECT_EQ(error, nullptr) << Message(error);
    EXPECT_EQ(context.GetState(), VQSContext::kRunning);
    EXPECT_EQ(context.Run(VQSContext::kRunning), nullptr);
    return IntegerOf(context.GetResult());
}

// A container with the records of the file that are named, in the order named.
void CopyRecords(VMemoryFile& source, std::initializer_list<const char*> tags, VMemoryFile* target) {
    ASSERT_EQ(target->Create(0), 0);
    QPXFileHeader header;
    QPXFile::SetFileHeader(&header, kQPXFileIdDescribed, "Qurello Script Context");
    QPXFile written;
    ASSERT_EQ(written.Open(target, &header), 0);
    for (const char* tag : tags) {
        source.Seek(0, kSeekBegin);
        QPXFile read;
        ASSERT_EQ(read.Open(&source, nullptr), 0);
        ASSERT_EQ(read.DescendRecord(tag), 0) << tag;
        std::vector<std::uint8_t> bytes(read.GetLength());
        ASSERT_EQ(read.Read(bytes.data(), static_cast<std::uint32_t>(bytes.size())), bytes.size());
        ASSERT_EQ(written.DescendRecord(tag), 0);
        ASSERT_EQ(written.Write(bytes.data(), static_cast<std::uint32_t>(bytes.size())), bytes.size());
        ASSERT_EQ(written.AscendRecord(), 0);
    }
    ASSERT_EQ(written.Close(), 0);
}

// Steps main the given number of instructions and saves.
void SaveAfterSteps(Program& program, std::int32_t steps, VMemoryFile* file) {
    VQSContext context;
    ASSERT_EQ(context.AttachImage(&program.image, true), nullptr);
    EnterMain(context, program);
    for (std::int32_t i = 0; i < steps; ++i) {
        ASSERT_EQ(context.Step(), nullptr);
        ASSERT_EQ(context.GetState(), VQSContext::kRunning) << i;
    }
    ASSERT_EQ(file->Create(0), 0);
    ASSERT_EQ(context.SaveContext(file), nullptr);
}

// Runs main of a program with a child thread in the context up to the save point and saves.
void SaveAtSavePoint(Program& program, VQSContext& context, VMemoryFile* file) {
    ASSERT_EQ(context.AttachImage(&program.image, true), nullptr);
    EnterMain(context, program);
    while (static_cast<std::uint32_t>(context.GetInstructionPointer()) != program.savePoint)
        ASSERT_EQ(context.Step(), nullptr);
    ASSERT_EQ(file->Create(0), 0);
    ASSERT_EQ(context.SaveContext(file), nullptr);
}

TEST(ContextSave, ARunSavedAtAnyStepEndsAsTheUninterruptedRun) {
    const std::int64_t expected = RunWhole(&WriteAccumulation);
    ASSERT_EQ(expected, 380020);
    std::int32_t total = 0;
    {
        Program program;
        WriteAccumulation(program);
        VQSContext context;
        ASSERT_EQ(context.AttachImage(&program.image, true), nullptr);
        EnterMain(context, program);
        while (context.GetState() == VQSContext::kRunning) {
            ASSERT_EQ(context.Step(), nullptr);
            ++total;
        }
    }
    for (std::int32_t steps = 1; steps < total; steps += 11) {
        Program program;
        WriteAccumulation(program);
        VMemoryFile file;
        SaveAfterSteps(program, steps, &file);
        EXPECT_EQ(LoadAndFinish(program, file), expected) << steps;
    }
}

// A context part way through the run that loads a file saved elsewhere in the same run goes on
// from the saved point: its slot loads find the loaded frames, also where its stack stood as
// deep before the load but its current function began at another namespace.
TEST(ContextSave, ALoadIntoAContextPartWayThroughGoesOnFromTheSavedPoint) {
    const std::int64_t expected = RunWhole(&WriteFrames);
    ASSERT_EQ(expected, 66);
    Program program;
    WriteFrames(program);
    std::int32_t total = 0;
    {
        VQSContext context;
        ASSERT_EQ(context.AttachImage(&program.image, true), nullptr);
        EnterMain(context, program);
        for (; context.GetState() == VQSContext::kRunning; ++total) ASSERT_EQ(context.Step(), nullptr);
    }
    for (std::int32_t saveAt = 1; saveAt < total; saveAt += 7) {
        VMemoryFile file;
        SaveAfterSteps(program, saveAt, &file);
        for (std::int32_t loadAt = 1; loadAt < total; loadAt += 5) {
            VQSContext context;
            ASSERT_EQ(context.AttachImage(&program.image, true), nullptr);
            EnterMain(context, program);
            for (std::int32_t i = 0; i < loadAt; ++i) ASSERT_EQ(context.Step(), nullptr);
            file.Seek(0, kSeekBegin);
            ASSERT_EQ(context.LoadContext(&file), nullptr);
            while (context.GetState() == VQSContext::kRunning) ASSERT_EQ(context.Step(), nullptr);
            EXPECT_EQ(IntegerOf(context.GetResult()), expected) << saveAt << " " << loadAt;
        }
    }
}

// The child runs on while main is saved; the saved child begins again where it was, in the
// context that loads the file, and finishes its work there.
TEST(ContextSave, AChildThreadRunningWhenSavedRunsAgainAfterTheLoad) {
    const std::int64_t expected = RunWhole(&WriteChildProgram);
    ASSERT_EQ(expected, 5051);
    Program program;
    WriteChildProgram(program);
    VMemoryFile file;
    {
        VQSContext context;
        SaveAtSavePoint(program, context, &file);
        // Saving leaves the run as it was: it goes on to the same end.
        EXPECT_EQ(context.Run(VQSContext::kRunning), nullptr);
        EXPECT_EQ(IntegerOf(context.GetResult()), expected);
    }
    EXPECT_EQ(LoadAndFinish(program, file), expected);
    // Once more, now with the saving context and its child gone before the load.
    Program again;
    WriteChildProgram(again);
    VMemoryFile second;
    {
        VQSContext context;
        SaveAtSavePoint(again, context, &second);
    }
    EXPECT_EQ(LoadAndFinish(again, second), expected);
}

TEST(ContextSave, FailuresAreReportedWithTheirMessages) {
    Program program;
    WriteAccumulation(program);
    VMemoryFile saved;
    SaveAfterSteps(program, 40, &saved);
    const std::int64_t savedAcc = IntegerOf(program.image.FindVariable(u"acc"));

    VQSContext bare;
    VMemoryFile scratch;
    ASSERT_EQ(scratch.Create(0), 0);
    EXPECT_EQ(Message(bare.SaveContext(&scratch)), "実行イメージが設定されていません。");

    VQSContext context;
    ASSERT_EQ(context.AttachImage(&program.image, false), nullptr);
    VMemoryFile view;
    ASSERT_EQ(view.Open(saved.GetBuffer(), saved.GetLength()), 0);
    EXPECT_EQ(Message(context.SaveContext(&view)), "ファイルヘッダを書き込めませんでした。");

    struct Case {
        std::initializer_list<const char*> records;  // empty: no container at all
        const char* message;
    };
    const Case cases[] = {
        {{}, "ファイルヘッダを読み込めませんでした。"},
        {{"global  ", "stack   ", "argument"}, "コンテキストの読み込みに失敗しました。"},
        {{"context ", "stack   ", "argument"}, "大域変数の読み込みに失敗しました。"},
        {{"context ", "global  ", "argument"}, "スタックの読み込みに失敗しました。"},
        {{"context ", "global  ", "stack   "}, "引数の読み込みに失敗しました。"},
        {{"context ", "global  ", "stack   ", "argument"}, nullptr},
    };
    for (const Case& c : cases) {
        VMemoryFile file;
        if (c.records.size() == 0) {
            ASSERT_EQ(file.Create(0), 0);
            file.Write("not a container", 15);
        } else {
            CopyRecords(saved, c.records, &file);
        }
        // Whatever runs meanwhile changes the globals; a load puts back those it reads.
        if (VQSObject* acc = program.image.FindVariable(u"acc")) static_cast<VQSInteger*>(acc)->SetValue(-1);
        file.Seek(0, kSeekBegin);
        EXPECT_EQ(Message(context.LoadContext(&file)), c.message != nullptr ? c.message : "<null>");
        if (c.message != nullptr && std::strcmp(c.message, "スタックの読み込みに失敗しました。") == 0) {
            EXPECT_EQ(IntegerOf(program.image.FindVariable(u"acc")), savedAcc);  // loaded before the failure
        }
    }
}

// Every cut-off file fails with a message, and damaged files either load or fail with one; none
// crashes. The program has a child thread, so thread records are damaged too.
TEST(ContextSave, CutOffAndDamagedFilesFailCleanly) {
    Program program;
    WriteChildProgram(program);
    VMemoryFile saved;
    {
        VQSContext context;
        SaveAtSavePoint(program, context, &saved);
    }
    const std::vector<std::uint8_t> original(saved.GetBuffer(), saved.GetBuffer() + saved.GetLength());
    for (std::size_t length = 0; length < original.size(); ++length) {
        VQSContext context;
        ASSERT_EQ(context.AttachImage(&program.image, false), nullptr);
        VMemoryFile file;
        ASSERT_EQ(file.Open(original.data(), static_cast<std::uint32_t>(length)), 0);
        EXPECT_NE(context.LoadContext(&file), nullptr) << length;
    }
    // Restarted threads of damaged files may fail; their reports stay out of the test's output.
    const DebugCapture quiet;
    std::mt19937 random(2024);
    constexpr int kMutations = 3000;
    for (int round = 0; round < kMutations; ++round) {
        std::vector<std::uint8_t> bytes = original;
        const int changes = 1 + static_cast<int>(random() % 8);
        for (int i = 0; i < changes; ++i) {
            const std::size_t at = random() % bytes.size();
            switch (random() % 4) {
                case 0:
                    bytes[at] ^= static_cast<std::uint8_t>(1u << (random() % 8));
                    break;
                case 1:
                    bytes[at] = static_cast<std::uint8_t>(random());
                    break;
                case 2:
                    bytes[at] = (random() % 2) != 0 ? 0xFF : 0x7F;
                    break;
                default:
                    bytes.resize(at + 1);
                    break;
            }
        }
        VQSContext context;
        ASSERT_EQ(context.AttachImage(&program.image, false), nullptr);
        VMemoryFile file;
        ASSERT_EQ(file.Open(bytes.data(), static_cast<std::uint32_t>(bytes.size())), 0);
        const TZKError error = context.LoadContext(&file);
        if (error != nullptr) {
            EXPECT_FALSE(Message(error).empty());
        }
    }
}

}  // namespace
