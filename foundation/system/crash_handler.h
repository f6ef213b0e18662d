// The process's crash handler. Breakpoints ask whether to go on, single steps pass, a fault that
// may be transient is retried briefly; otherwise the user is told which fault happened where and
// may save a crash log (registers, code, stack and data dumps, then what the application's hook
// adds). The log may hold secrets from memory, so it is written only when the user agrees: with
// no display, only when QURELLO_CRASH_LOG names the file beforehand. Then the process ends:
// resuming at the faulting instruction would only fault again.
#pragma once
#include <cstdint>

#include "foundation/system/crash_log.h"
#include "platform/signals.h"

constexpr const char* kCrashLogVariable = "QURELLO_CRASH_LOG";

// Filter results.
constexpr std::int32_t kExceptionContinueExecution = -1;
constexpr std::int32_t kExceptionContinueSearch = 0;

// Called with the open crash log after the handler's own report.
using ExceptionLogHook = void (*)(TZKFileObject* file);
void SetExceptionLogHook(ExceptionLogHook hook);
ExceptionLogHook GetExceptionLogHook();

// The name of an exception code; an unknown code gives the last name of the table.
const char* GetExceptionName(std::uint32_t code);

// kExceptionContinueExecution to continue at the (possibly adjusted) instruction, else
// kExceptionContinueSearch: the system's default handling ends the process.
std::int32_t ExceptionReportFilter(platform::FaultContext* context);

// Makes the filter the process's handler of faults on the calling thread.
void InstallCrashHandler();
