#include "foundation/system/crash_handler.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/system/library.h"
#include "platform/message_box.h"
#include "platform/save_file_dialog.h"

namespace {

// Answers every box with the given button and keeps what each box showed.
struct Answer {
    int button;
    int boxes = 0;
    std::string text;  // the last box's
    std::vector<std::string> texts;
    std::vector<int> buttons;
    static int Respond(const char*, const char* text, int buttons, void* user) {
        auto* self = static_cast<Answer*>(user);
        ++self->boxes;
        self->text = text;
        self->texts.push_back(text);
        self->buttons.push_back(buttons);
        return self->button;
    }
};

struct Responder {
    explicit Responder(Answer* a) { platform::SetMessageBoxResponder(&Answer::Respond, a); }
    ~Responder() { platform::SetMessageBoxResponder(nullptr, nullptr); }
};

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The same in a death test's child, which runs the test again from its start.
std::string TemporaryPath(const char* name) {
    return testing::TempDir() + "qurello_" + name + ".log";
}

void AppendHookText(TZKFileObject* file) {
    file->Write("HOOK\r\n", 6);
}

// Standard error carries UTF-8, while narrow literals are Shift-JIS: patterns over it are written
// as u8 literals.
std::string Utf8(const char8_t* text) {
    return reinterpret_cast<const char*>(text);
}

// AddressSanitizer keeps invalid memory accesses to itself and reports them its own way.
bool SanitizerOwnsAccessFaults() {
#if defined(__SANITIZE_ADDRESS__)
    return true;
#else
    return false;
#endif
}

}  // namespace

TEST(ExceptionNames, TableLookupAndUnknownCodes) {
    struct Case {
        std::uint32_t code;
        const char* name;
    };
    const Case cases[] = {
        {0xC0000005, "ページアクセス例外"}, {0xC0000094, "ゼロ除算例外"},
        {0x80000001, "保護ページ例外"},     {0xC00000FD, "スタックオーバーフロー例外"},
        {0x12345678, "無効例外"},           {0xFFFFFFFF, "無効例外"},
    };
    for (const Case& c : cases) EXPECT_STREQ(GetExceptionName(c.code), c.name) << std::hex << c.code;
}

TEST(ExceptionReportFilter, SingleStepsPassWithTheTrapFlagCleared) {
    platform::FaultContext c{};
    c.code = platform::kFaultSingleStep;
    c.rflags = 0x346;
    EXPECT_EQ(ExceptionReportFilter(&c), kExceptionContinueExecution);
    EXPECT_EQ(c.rflags, 0x246u);
}

TEST(ExceptionReportFilter, BreakpointAsksAndStepsOverItsInstruction) {
    static const unsigned char code[] = {0xCC, 0x90};
    struct Case {
        int button;
        std::uintptr_t at;
        std::int32_t result;
        std::uintptr_t rip;
    };
    const auto int3 = reinterpret_cast<std::uintptr_t>(&code[0]);
    const auto nop = reinterpret_cast<std::uintptr_t>(&code[1]);
    const Case cases[] = {
        {platform::kIdYes, int3, kExceptionContinueExecution, int3 + 1},
        {platform::kIdYes, nop, kExceptionContinueExecution, nop},  // not a breakpoint instruction
        {platform::kIdNo, int3, kExceptionContinueSearch, int3},
    };
    for (const Case& c : cases) {
        Answer answer{c.button};
        Responder responder(&answer);
        platform::FaultContext context{};
        context.code = platform::kFaultBreakpoint;
        context.rip = c.at;
        EXPECT_EQ(ExceptionReportFilter(&context), c.result);
        EXPECT_EQ(context.rip, c.rip);
        EXPECT_EQ(answer.boxes, 1);
        EXPECT_NE(answer.text.find("ブレークポイント例外が "), std::string::npos);
    }
}

TEST(ExceptionReportFilter, AFaultIsRetriedNineTimesThenReported) {
    Answer answer{platform::kIdNo};
    Responder responder(&answer);
    platform::FaultContext c{};
    c.code = platform::kFaultAccessViolation;
    c.rip = 0x401000;
    c.thread = 77;
    for (int i = 0; i < 9; ++i) ASSERT_EQ(ExceptionReportFilter(&c), kExceptionContinueExecution) << i;
    EXPECT_EQ(answer.boxes, 0);
    EXPECT_EQ(ExceptionReportFilter(&c), kExceptionContinueSearch);  // the tenth: reported, no log
    EXPECT_EQ(answer.boxes, 1);
    EXPECT_NE(answer.text.find("ページアクセス例外"), std::string::npos);
    EXPECT_NE(answer.text.find("CS:RIP = 0000:0000000000401000"), std::string::npos);
    // The same place in another thread is a new fault; a fault elsewhere is too.
    EXPECT_EQ(ExceptionReportFilter(&c), kExceptionContinueExecution);
    c.thread = 78;
    EXPECT_EQ(ExceptionReportFilter(&c), kExceptionContinueExecution);
    c.rip += 4;
    EXPECT_EQ(ExceptionReportFilter(&c), kExceptionContinueExecution);
    EXPECT_EQ(answer.boxes, 1);
}

// The report offers saving the log or not, and says that the program ends either way: nothing
// in it may promise to go on at the fault.
TEST(ExceptionReportFilter, TheReportOffersOnlyWaysToEnd) {
    Answer answer{platform::kIdNo};
    Responder responder(&answer);
    platform::FaultContext c{};
    c.code = platform::kFaultIllegalInstruction;
    c.rip = 0x600000;
    c.thread = 91;
    for (int i = 0; i < 9; ++i) ASSERT_EQ(ExceptionReportFilter(&c), kExceptionContinueExecution) << i;
    EXPECT_EQ(ExceptionReportFilter(&c), kExceptionContinueSearch);
    ASSERT_EQ(answer.boxes, 1);
    EXPECT_EQ(answer.buttons[0], platform::kMessageBoxYesNo);
    const std::string expected =
        "▼ プログラム実行中に以下の例外エラーが発生しました。\n    無効命令例外\n    CS:RIP = "
        "0000:0000000000600000\n\n詳細をログファイルに保存しますか？\n\n※このログファイルをプログラム開発者"
        "に送ると何らかの修正情報が得られるかもしれません。\n\n≫ログを保存して終了する場合には「はい」を、\n≫"
        "ログを保存せずに終了する場合には「いいえ」を選択してください。";
    EXPECT_EQ(answer.texts[0], expected);
}

TEST(ExceptionReportFilter, TheLogIsWrittenOnlyToAFileTheUserChose) {
    const std::string path = TemporaryPath("chosen");
    std::remove(path.c_str());
    static std::string chosen;
    chosen = path;
    platform::SetSaveFileChooser(
        [](const platform::SaveFileRequest& r, void*) {
            EXPECT_STREQ(r.filterName, "error log file (*.log)");
            return chosen;
        },
        nullptr);
    platform::FaultContext c{};
    c.code = platform::kFaultIntegerDivideByZero;
    c.rip = 0x500000;
    // A saved log is followed by a box that says so and that the program ends; either way the
    // system's default handling ends it.
    struct Case {
        int button;
        bool written;
        int boxes;
    };
    for (const Case& k : {Case{platform::kIdNo, false, 1}, Case{platform::kIdYes, true, 2}}) {
        Answer answer{k.button};
        Responder responder(&answer);
        c.rip += 16;  // a new fault each time: retried once, then reported
        ASSERT_EQ(ExceptionReportFilter(&c), kExceptionContinueExecution);
        for (int i = 0; i < 8; ++i) ExceptionReportFilter(&c);
        EXPECT_EQ(ExceptionReportFilter(&c), kExceptionContinueSearch);
        EXPECT_EQ(ReadFile(path).find("例外エラーの種類：ゼロ除算例外") != std::string::npos, k.written);
        ASSERT_EQ(answer.boxes, k.boxes);
        if (k.written) {
            EXPECT_EQ(answer.texts[1], "ログファイルを保存しました。\nプログラムを終了します。");
            EXPECT_EQ(answer.buttons[1], platform::kMessageBoxOk);
        }
    }
    platform::SetSaveFileChooser(nullptr, nullptr);
    std::remove(path.c_str());
}

// A real fault in a child process: the log named beforehand is written, the application's hook
// adds to it, and the process ends by the signal.
TEST(CrashHandlerDeathTest, NullDereferenceWritesTheLogNamedBeforehand) {
    if (SanitizerOwnsAccessFaults()) GTEST_SKIP() << "AddressSanitizer handles invalid accesses itself";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string path = TemporaryPath("crash");
    std::remove(path.c_str());
    EXPECT_EXIT(
        {
            setenv(kCrashLogVariable, path.c_str(), 1);
            zrmInitializeLibrary();
            SetExceptionLogHook(&AppendHookText);
            volatile int* nothing = nullptr;
            *nothing = 1;
        },
        testing::KilledBySignal(SIGSEGV),
        Utf8(u8"CS:RIP = 0033:(.|\n)*ログファイルを保存しました。\nプログラムを終了します。"));
    const std::string log = ReadFile(path);
    std::remove(path.c_str());
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.rfind("モジュール：", 0), 0u);
    EXPECT_NE(log.find("test_foundation\r\n例外エラーがスレッド "), std::string::npos);
    EXPECT_NE(log.find("例外エラーコード：C0000005H\r\n例外エラーの種類：ページアクセス例外\r\n"),
              std::string::npos);
    EXPECT_NE(log.find("\r\nCS:RIP  = 0033:"), std::string::npos);
    EXPECT_NE(log.find("\r\nRAX = "), std::string::npos);
    EXPECT_NE(log.find("\r\nコードダンプ；\r\n"), std::string::npos);
    EXPECT_NE(log.find("        RIP+0000H : "), std::string::npos);
    EXPECT_NE(log.find("\r\nスタックダンプ；\r\n        RSP+0000H : "), std::string::npos);
    EXPECT_NE(log.find("\r\nデータダンプ；\r\n"), std::string::npos);
    EXPECT_EQ(log.substr(log.size() - 10), "\r\n\r\nHOOK\r\n");
}

TEST(CrashHandlerDeathTest, WithoutConsentNoLogAndTheProcessEndsByTheFault) {
    if (SanitizerOwnsAccessFaults()) GTEST_SKIP() << "AddressSanitizer handles invalid accesses itself";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // No display and nothing named beforehand: the box goes to standard error, its negative
    // answer, No, saves nothing, and the fault ends the process.
    EXPECT_EXIT(
        {
            unsetenv(kCrashLogVariable);
            zrmInitializeLibrary();
            volatile int* nothing = nullptr;
            *nothing = 1;
        },
        testing::KilledBySignal(SIGSEGV),
        Utf8(u8"CS:RIP = 0033:(.|\n)*ログを保存せずに終了する場合には「いいえ」を選択"));
}

TEST(CrashHandlerDeathTest, BreakpointAnsweredYesGoesOnAndNoEndsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (int button : {platform::kIdYes, platform::kIdNo}) {
        auto run = [button] {
            static Answer answer{0};
            answer.button = button;
            platform::SetMessageBoxResponder(&Answer::Respond, &answer);
            zrmInitializeLibrary();
            asm volatile("int3");
            std::fprintf(stderr, "went on\n");
            std::_Exit(7);
        };
        if (button == platform::kIdYes) {
            EXPECT_EXIT(run(), testing::ExitedWithCode(7), "went on");
        } else {
            EXPECT_EXIT(run(), testing::KilledBySignal(SIGTRAP), "");
        }
    }
}
