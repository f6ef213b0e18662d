// The engine's error result: null for success, a small code, or a pointer to a static Shift-JIS
// message that is itself the text. Codes are -1 to 6; 7 to 0xFFFF are unknown codes (no message
// ever lives that low); every other value is a message.
#pragma once
#include <cstdint>

using TZKError = const char*;

constexpr std::intptr_t kErrorCodeNotSupported = -1;
constexpr std::intptr_t kErrorCodeSuccess = 0;
constexpr std::intptr_t kErrorCodeGeneral = 1;
constexpr std::intptr_t kErrorCodeInterrupted = 2;
constexpr std::intptr_t kErrorCodeInvalidParameter = 3;
constexpr std::intptr_t kErrorCodeTimeout = 4;
constexpr std::intptr_t kErrorCodePending = 5;
constexpr std::intptr_t kErrorCodeContinuing = 6;

inline TZKError MakeErrorCode(std::intptr_t code) {
    return reinterpret_cast<TZKError>(code);
}
inline std::intptr_t GetErrorCode(TZKError error) {
    return reinterpret_cast<std::intptr_t>(error);
}
inline bool IsErrorCode(TZKError error) {
    const std::intptr_t v = GetErrorCode(error);
    return v >= -1 && v <= 0xFFFF;
}

// The text of every failure for want of memory.
inline constexpr const char* kNoMemoryText = "メモリ確保に失敗しました。";

// The message text of a result: the code's standard text, or the message itself.
const char* GetErrorMessage(TZKError error);

// Diagnostic trace at notable events; silent in this build.
void TraceMessage(const char* format, ...);

// printf-style debug output of up to 4095 characters: to the debug log file when one is open,
// else to the debug-output channel.
void DebugPrint(const char* format, ...);
// Closes the current debug log and, given a name, creates the file anew. 0 on success.
int OpenDebugLogFile(const char* fileName);
