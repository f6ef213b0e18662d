// The crash log: Shift-JIS text with CR LF line ends, formatted in fixed buffers, because the
// fault may have come from inside the engine heap.
#pragma once
#include <cstddef>
#include <cstdint>

#include "foundation/stream/file_object.h"
#include "platform/signals.h"

// The memory from base + start to base + end in lines of 16 bytes (hexadecimal, then the bytes
// as characters), the line at base itself labelled, then an empty line. Bytes that cannot be
// read show as "??".
void DumpHexLines(TZKFileObject* file, std::uintptr_t base, const char* label, std::int64_t start,
                  std::int64_t end);

// Everything the handler writes: module, thread, code and name, registers, then the code, stack
// and data dumps.
void WriteCrashLog(TZKFileObject* file, const platform::FaultContext& context, const char* moduleName,
                   const char* exceptionName);
