// The System functions: the global functions that every script can call without declaring them
// (processor features and glyph smoothing, a running clock, the local time, the memory status,
// plug-in libraries and archives, sleeping, ending the program). They are found by name in the
// System member-name table; a function's number is its name's position there.
#pragma once
#include <cstdint>

#include "foundation/core/error.h"

class VQSContext;
class VQSElementArray;

class VQSSystem {
public:
    VQSSystem() = delete;

    // Runs function number with the arguments (they start at element 0); it pushes one result
    // on the context's stack. Null or a message.
    static TZKError Call(VQSContext* context, std::int32_t number, VQSElementArray* arguments);

    // The process-wide glyph smoothing switch (selector 1), initially on; text rendering reads it.
    static bool IsGlyphSmoothing();

private:
    static TZKError GetSystemPerformance(VQSContext* context, VQSElementArray* arguments);
    static TZKError SetSystemPerformance(VQSContext* context, VQSElementArray* arguments);
    static TZKError GetCurrentTime(VQSContext* context, VQSElementArray* arguments);
    static TZKError GetLocalTime(VQSContext* context, VQSElementArray* arguments);
    static TZKError GetMemoryStatus(VQSContext* context, VQSElementArray* arguments);
    static TZKError AddModule(VQSContext* context, VQSElementArray* arguments);
    static TZKError OpenToAddArchiveFile(VQSContext* context, VQSElementArray* arguments);
    static TZKError Sleep(VQSContext* context, VQSElementArray* arguments);
    static TZKError Exit(VQSContext* context, VQSElementArray* arguments);
};
