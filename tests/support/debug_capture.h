// Captures the debug-output channel for the lifetime of the object.
#pragma once
#include <mutex>
#include <string>

class DebugCapture {
public:
    DebugCapture();
    ~DebugCapture();
    std::string Text() const;  // everything captured so far, as narrow (Shift-JIS) bytes

private:
    static void Sink(const char* text, void* user);
    mutable std::mutex lock_;
    std::string text_;
};
