// A window whose procedure records every message it gets, pumped by the test's own thread.
#pragma once
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/message_queue.h"
#include "platform/window.h"
#include "platform/window_messages.h"

namespace window_test {

struct Recorder {
    std::mutex lock;
    std::vector<platform::Message> seen;
    std::intptr_t createResult = 0;

    static std::intptr_t Procedure(const platform::Message& m, void* user) {
        auto* self = static_cast<Recorder*>(user);
        std::lock_guard<std::mutex> guard(self->lock);
        self->seen.push_back(m);
        if (m.code == platform::WM_CREATE) return self->createResult;
        if (m.code == platform::WM_PAINT) platform::BeginPaint(m.target, nullptr);
        return static_cast<std::intptr_t>(m.code) * 2;
    }
    // Dispatches what waits in the calling thread's queue and hands over what was recorded.
    std::vector<platform::Message> Pump() {
        platform::Message m;
        while (platform::PeekMessage(&m, {}, true)) platform::DispatchMessage(m);
        std::lock_guard<std::mutex> guard(lock);
        return std::move(seen);
    }
};

inline std::vector<std::uint32_t> Codes(const std::vector<platform::Message>& messages) {
    std::vector<std::uint32_t> codes;
    for (const platform::Message& m : messages) codes.push_back(m.code);
    return codes;
}

// A hidden window of the given place on the screen.
inline platform::WindowHandle MakeWindow(Recorder* recorder, int x, int y, int width, int height,
                                         std::uint32_t style = 0) {
    platform::WindowDesc desc;
    desc.caption = "test";
    desc.style = style;
    desc.x = x;
    desc.y = y;
    desc.width = width;
    desc.height = height;
    return platform::CreateWindow(desc, &Recorder::Procedure, recorder);
}

}  // namespace window_test
