// A window interface that records the messages reaching it, and the wParam of each activation.
#pragma once
#include <cstdint>
#include <vector>

#include "graphics/window/window_interface.h"
#include "platform/window_messages.h"

class MessageRecording : public VWindowInterface {
public:
    std::intptr_t WindowProc(VWindow* window, std::uint32_t message, std::uintptr_t wParam,
                             std::intptr_t lParam) override {
        seen.push_back(message);
        if (message == platform::WM_ACTIVATE) activations.push_back(wParam);
        return VWindowInterface::WindowProc(window, message, wParam, lParam);
    }
    std::vector<std::uint32_t> seen;
    std::vector<std::uintptr_t> activations;
};
