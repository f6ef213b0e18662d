/*
 * Hands debug text to an installed sink as the narrow bytes it came in, or else writes it to
 * stderr as UTF-8.
 */
#include "platform/debug_output.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/codepage.h"

namespace platform {

namespace {
std::mutex g_sinkLock;
DebugOutputSink g_sink = nullptr;
void* g_sinkUser = nullptr;
}  // namespace

void DebugOutput(const char* text) {
    if (text == nullptr) return;
    std::lock_guard<std::mutex> lock(g_sinkLock);
    if (g_sink != nullptr) {
        // The sink runs under the lock, so calls to it never overlap, and it must not call
        // DebugOutput or SetDebugOutputSink itself.
        g_sink(text, g_sinkUser);
        return;
    }
    const std::string utf8 = AnsiToUtf8(std::string_view(text, std::strlen(text)));
    std::fwrite(utf8.data(), 1, utf8.size(), stderr);
    std::fflush(stderr);
}

void SetDebugOutputSink(DebugOutputSink sink, void* user) {
    std::lock_guard<std::mutex> lock(g_sinkLock);
    g_sink = sink;
    g_sinkUser = user;
}

}  // namespace platform
