// The debug-output channel: narrow (Shift-JIS) texts, shown on standard error as UTF-8.
#pragma once

namespace platform {

void DebugOutput(const char* text);

// Tests capture the channel: while a sink is set, texts go to it instead of standard error.
using DebugOutputSink = void (*)(const char* text, void* user);
void SetDebugOutputSink(DebugOutputSink sink, void* user);

}  // namespace platform
