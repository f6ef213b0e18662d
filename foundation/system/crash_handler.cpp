/*
 * Sorts each processor fault into one of three outcomes: resume at once, pause and resume, or
 * report and leave the rest to the system's default handling. InstallCrashHandler first fills the
 * fixed text buffers, then registers OnFault, which hands the fault to ExceptionReportFilter and
 * translates its answer. The filter settles single steps and breakpoints itself; other faults pass
 * through ShouldRetry and, once that refuses, reach Report, which asks for a log path and writes
 * the log. The retry record and the hook are atomics shared by the threads that fault.
 */
#include "foundation/system/crash_handler.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "foundation/file/raw_file.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/debug_output.h"
#include "platform/message_box.h"
#include "platform/save_file_dialog.h"

namespace {

struct ExceptionName {
    std::uint32_t code;
    const char* name;
};
// GetExceptionName falls back to the final row, so the 0xFFFFFFFF entry must stay last; new codes
// go above it.
constexpr ExceptionName kExceptionNames[] = {
    {0xC0000005, "ページアクセス例外"},
    {0x80000002, "アライメント例外"},
    {0xC000008C, "配列境界例外"},
    {0xC000008D, "FPU デノーマルオペランド例外"},
    {0xC000008E, "FPU ゼロ除算例外"},
    {0xC000008F, "FPU 精度例外"},
    {0xC0000090, "FPU 不正オペランド例外"},
    {0xC0000091, "FPU オーバーフロー例外"},
    {0xC0000092, "FPU スタックチェック例外"},
    {0xC0000093, "FPU アンダーフロー例外"},
    {0xC0000094, "ゼロ除算例外"},
    {0xC0000095, "オーバーフロー例外"},
    {0xC0000096, "特権命令例外"},
    {0xC0000006, "ページ例外"},
    {0xC000001D, "無効命令例外"},
    {0xC00000FD, "スタックオーバーフロー例外"},
    {0xC0000026, "不正ディスポジション例外"},
    {0x80000001, "保護ページ例外"},
    {0xFFFFFFFF, "無効例外"},
};

constexpr const char* kCaption = "◆　例外エラー情報　◆";
constexpr const char* kLogSaved = "ログファイルを保存しました。\nプログラムを終了します。";
// Bit 8 of RFLAGS: while it is set, the processor traps after every instruction.
constexpr std::uint64_t kTrapFlag = 0x100;
// The one-byte INT3 opcode.
constexpr std::uint8_t kBreakpointInstruction = 0xCC;
constexpr int kRetries = 8;
constexpr std::uint32_t kRetryPause = 10;

std::atomic<ExceptionLogHook> g_hook{nullptr};
// The filter's nesting depth and the last fault it saw, with its repeat count.
std::atomic<int> g_depth{0};
std::atomic<std::uint64_t> g_lastAddress{0};
std::atomic<std::uint32_t> g_lastCode{0};
std::atomic<platform::ThreadId> g_lastThread{0};
std::atomic<int> g_repeats{0};
// Taken by the first report; another faulting thread waits for the process to end.
std::atomic_flag g_reporting = ATOMIC_FLAG_INIT;

// Known before any fault, so that the handler needs no conversion for them.
std::mutex g_installLock;
char g_moduleName[4096];
char g_presetLog[4096];

// Cuts the text to 4095 bytes and always terminates it: 5000 bytes keep their first 4095, and an
// empty string leaves to[0] at zero, which the readers of these buffers take as "not set".
void CopyText(char (&to)[4096], const std::string& text) {
    const std::size_t n = text.size() < sizeof to - 1 ? text.size() : sizeof to - 1;
    std::memcpy(to, text.data(), n);
    to[n] = '\0';
}

// Appends hexadecimal digits.
char* AppendHex(char* out, std::uint64_t value, int digits) {
    // The highest digit comes first, with leading zeros: 0x1F in 4 digits gives "001F", and bits
    // above the asked digits are dropped. The text is not terminated; callers do that after their
    // last append.
    for (int i = digits - 1; i >= 0; --i) *out++ = "0123456789ABCDEF"[(value >> (4 * i)) & 15];
    return out;
}

// Returns the new end so that calls chain. The room is not checked, so the caller's buffer must
// hold everything appended plus the terminator.
char* AppendText(char* out, const char* text) {
    const std::size_t n = std::strlen(text);
    std::memcpy(out, text, n);
    return out + n;
}

// True when the fault should be retried: a new fault once, the same one up to eight more times in
// a row. A fault inside the filter itself is never retried.
bool ShouldRetry(const platform::FaultContext& c) {
    bool retry = false;
    if (g_depth.fetch_add(1) == 0) {
        // Address, code and thread must all match. A different fault in between overwrites the
        // record and starts the count again.
        if (g_lastAddress.load() == c.rip && g_lastCode.load() == c.code && g_lastThread.load() == c.thread) {
            if (g_repeats.load() < kRetries) {
                g_repeats.fetch_add(1);
                retry = true;
            } else {
                // The tenth identical fault in a row arrives here, after one first retry and eight
                // repeats. Clearing the count gives a later fault at the same place eight retries
                // again.
                g_repeats.store(0);
            }
        } else {
            g_lastAddress.store(c.rip);
            g_lastCode.store(c.code);
            g_lastThread.store(c.thread);
            g_repeats.store(0);
            retry = true;
        }
    }
    g_depth.fetch_sub(1);
    return retry;
}

std::int32_t OnBreakpoint(platform::FaultContext* c) {
    char text[256];
    char* p = AppendText(text, "ブレークポイント例外が ");
    p = AppendHex(p, c->rip, 16);
    p = AppendText(p, "H で発生しました。\n処理を続行しますか？");
    *p = '\0';
    // Only an explicit yes resumes; with any other result the system's default handling follows.
    if (platform::ShowMessageBox(kCaption, text, platform::kMessageBoxYesNo) != platform::kIdYes) {
        return kExceptionContinueSearch;
    }
    // Resuming on a breakpoint instruction would trap again at once, so the address moves past it
    // by its single byte. When the address already lies behind the instruction, or the byte cannot
    // be read, it stays as it is.
    std::uint8_t instruction = 0;
    if (platform::ReadMemorySafely(&instruction, c->rip, 1) == 1 && instruction == kBreakpointInstruction)
        c->rip += 1;
    return kExceptionContinueExecution;
}

// The narrow path of the log the user agreed to, or empty.
std::string AskForLog(const platform::FaultContext& c, const char* name) {
    char text[2048];
    char* p = AppendText(text, "▼ プログラム実行中に以下の例外エラーが発生しました。\n    ");
    p = AppendText(p, name);
    p = AppendText(p, "\n    CS:RIP = ");
    p = AppendHex(p, c.cs, 4);
    p = AppendText(p, ":");
    p = AppendHex(p, c.rip, 16);
    if (g_presetLog[0] != '\0') {
        // Agreed beforehand: no question.
        p = AppendText(p, "\n");
        *p = '\0';
        // The fault still leaves a trace in the debug output, since no box is shown on this path.
        platform::DebugOutput(text);
        return g_presetLog;
    }
    // Either answer ends the program: going on at the faulting instruction would fault again.
    p = AppendText(
        p,
        "\n\n詳細をログファイルに保存しますか？\n\n※このログファイルをプログラム開発者に送ると何らか"
        "の修正情報が得られるかもしれません。\n\n≫ログを保存して終了する場合には「はい」を、\n≫ログを"
        "保存せずに終了する場合には「いいえ」を選択してください。");
    *p = '\0';
    if (platform::ShowMessageBox(kCaption, text, platform::kMessageBoxYesNo) != platform::kIdYes)
        return std::string();
    const platform::SaveFileRequest request{"error log file (*.log)", "*.log", "ログファイル保存", "log",
                                            kCrashLogVariable};
    return platform::ChooseSaveFileName(request);
}

// Tells the user and writes the log when agreed.
void WriteReport(const platform::FaultContext& c) {
    const char* name = GetExceptionName(c.code);
    const std::string path = AskForLog(c, name);
    if (path.empty()) return;
    VRawFile file;
    // Open gives 0 on success. If the file cannot be created, the report ends without the closing
    // message, which would otherwise claim a saved log.
    if (file.Open(path.c_str(), kFileCreate | kFileWrite) != 0) return;
    WriteCrashLog(&file, c, g_moduleName, name);
    // The hook is loaded once into a local, so a change by another thread cannot turn it null
    // between the test and the call. It runs while the file is still open, after the handler's own
    // text is written.
    if (ExceptionLogHook hook = g_hook.load()) hook(&file);
    file.Close();
    // A log named beforehand was agreed without a box, so its end needs none either.
    if (g_presetLog[0] != '\0') {
        platform::DebugOutput(kLogSaved);
        platform::DebugOutput("\n");
    } else {
        platform::ShowMessageBox(kCaption, kLogSaved, platform::kMessageBoxOk);
    }
}

// The answer is the same whether the log was saved, declined or could not be opened: default
// handling follows.
std::int32_t Report(const platform::FaultContext& c) {
    while (g_reporting.test_and_set()) platform::Sleep(kRetryPause);
    WriteReport(c);
    g_reporting.clear();
    return kExceptionContinueSearch;
}

// Adapts the filter's integer answer to the platform's enumeration; anything but
// kExceptionContinueExecution means the default action.
platform::FaultAction OnFault(platform::FaultContext* context) {
    return ExceptionReportFilter(context) == kExceptionContinueExecution ? platform::FaultAction::kContinue
                                                                         : platform::FaultAction::kDefault;
}

}  // namespace

void SetExceptionLogHook(ExceptionLogHook hook) {
    g_hook.store(hook);
}

ExceptionLogHook GetExceptionLogHook() {
    return g_hook.load();
}

const char* GetExceptionName(std::uint32_t code) {
    for (const ExceptionName& e : kExceptionNames) {
        if (e.code == code) return e.name;
    }
    return kExceptionNames[std::size(kExceptionNames) - 1].name;
}

// May change the context it is given: the trap flag for a single step, the instruction address for
// a breakpoint. Both cases return before ShouldRetry, so they leave the record of the last fault
// alone.
std::int32_t ExceptionReportFilter(platform::FaultContext* context) {
    switch (context->code) {
        case platform::kFaultSingleStep:
            // With the flag left set, the next instruction would trap again.
            context->rflags &= ~kTrapFlag;
            return kExceptionContinueExecution;
        case platform::kFaultBreakpoint:
            return OnBreakpoint(context);
        default:
            break;
    }
    if (ShouldRetry(*context)) {
        // The pause gives a passing cause time to clear before the same instruction runs again.
        platform::Sleep(kRetryPause);
        return kExceptionContinueExecution;
    }
    return Report(*context);
}

void InstallCrashHandler() {
    {
        std::lock_guard<std::mutex> lock(g_installLock);
        // zrmInitializeTask calls this for each thread that gets its first task reference, so the
        // module name is converted just once, while the preset log name is looked up afresh on
        // each call.
        if (g_moduleName[0] == '\0')
            CopyText(g_moduleName, platform::Utf8ToAnsi(platform::ProgramFileName()));
        CopyText(g_presetLog, platform::PresetSaveFileName(kCrashLogVariable));
    }
    // Comes after the buffers are filled, so that a fault right after registration finds the names
    // ready.
    platform::InstallFaultHandler(&OnFault);
}
