/*
 * Turns results into text and writes diagnostics. The log file handle is shared, so DebugPrint and
 * OpenDebugLogFile both hold g_logLock while they use it.
 */
#include "foundation/core/error.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "platform/codepage.h"
#include "platform/debug_output.h"

const char* GetErrorMessage(TZKError error) {
    switch (GetErrorCode(error)) {
        case kErrorCodeNotSupported:
            return "未対応の機能を利用しようとしました。";
        case kErrorCodeSuccess:
            return "関数は成功しました。";
        case kErrorCodeGeneral:
            return "一般的なエラーが発生しました。";
        case kErrorCodeInterrupted:
            return "処理が中断されました。";
        case kErrorCodeInvalidParameter:
            return "不正なパラメータが指定されました。";
        case kErrorCodeTimeout:
            return "関数はタイムアウトしました。";
        case kErrorCodePending:
            return "処理がペンディング状態です。";
        case kErrorCodeContinuing:
            return "処理は継続中です。";
        default:
            break;
    }
    // A value outside the code range is itself the message and goes back unchanged; a code such as
    // 9 gets the text for unknown codes.
    return IsErrorCode(error) ? "未知のエラーコードです。" : error;
}

void TraceMessage(const char*, ...) {}

namespace {
std::mutex g_logLock;
std::FILE* g_log = nullptr;
}  // namespace

void DebugPrint(const char* format, ...) {
    char text[4096];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // The text is formatted before the lock is taken, so threads wait for the output alone.
    std::lock_guard<std::mutex> lock(g_logLock);
    if (g_log != nullptr) {
        std::fputs(text, g_log);
        // Flushed each time so that the text has left the program's buffer should it crash next.
        std::fflush(g_log);
    } else {
        platform::DebugOutput(text);
    }
}

int OpenDebugLogFile(const char* fileName) {
    std::lock_guard<std::mutex> lock(g_logLock);
    // The old log is closed even if the new one cannot be opened; DebugPrint then falls back to
    // the debug output.
    if (g_log != nullptr) {
        std::fclose(g_log);
        g_log = nullptr;
    }
    if (fileName == nullptr) return 0;
    g_log = std::fopen(platform::AnsiToUtf8(fileName).c_str(), "wb");
    return g_log != nullptr ? 0 : 1;
}
