// The crash log: Shift-JIS text with CR LF line ends, formatted in fixed buffers, because the
// fault may have come from inside the engine heap.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/signals.h"

// Where the log goes.
class CrashLogOutput {
public:
    virtual std::uint32_t Write(const void* buffer, std::uint32_t count) = 0;

protected:
    ~CrashLogOutput() = default;
};

// The memory from base + start to base + end in lines of 16 bytes (hexadecimal, then the bytes
// as characters), the line at base itself labelled, then an empty line. Bytes that cannot be
// read show as "??".
void DumpHexLines(CrashLogOutput* file, std::uintptr_t base, const char* label, std::int64_t start,
                  std::int64_t end);

// Everything the handler writes: module, thread, code and name, registers, then the code, stack
// and data dumps.
void WriteCrashLog(CrashLogOutput* file, const platform::FaultContext& context, const char* moduleName,
                   const char* exceptionName);
