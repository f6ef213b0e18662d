// The record of one message as the window's filters see and may rewrite it.
#pragma once
#include <cstdint>

#include "platform/window.h"

struct MSG {
    platform::WindowHandle hwnd;
    std::uint32_t message;
    std::uintptr_t wParam;
    std::intptr_t lParam;
    std::uint32_t time;  // 0: the router does not fill it
    platform::Point pt;  // {0, 0}, likewise
};
