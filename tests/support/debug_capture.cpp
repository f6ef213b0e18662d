/*
 * Installs a static function as the debug-output sink with this object as its user pointer; the
 * lock lets Text copy while another thread's output is being appended.
 */
#include "tests/support/debug_capture.h"

#include "platform/debug_output.h"

DebugCapture::DebugCapture() {
    platform::SetDebugOutputSink(&DebugCapture::Sink, this);
}

DebugCapture::~DebugCapture() {
    platform::SetDebugOutputSink(nullptr, nullptr);
}

std::string DebugCapture::Text() const {
    std::lock_guard<std::mutex> lock(lock_);
    return text_;
}

void DebugCapture::Sink(const char* text, void* user) {
    auto* self = static_cast<DebugCapture*>(user);
    std::lock_guard<std::mutex> lock(self->lock_);
    self->text_ += text;
}
