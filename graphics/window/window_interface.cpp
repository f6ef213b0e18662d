/*
 * Ends an interface's tie to its window on destruction and gives messages that a derived interface
 * leaves alone to the window's DefaultProc.
 */
#include "graphics/window/window_interface.h"

#include "graphics/window/window.h"

VWindowInterface::~VWindowInterface() {
    VWindow* window = m_pWindow;
    if (window == nullptr) return;
    platform::CriticalSectionGuard guard(window->GetLock());
    // The derived part is already destroyed here, so for this object the call runs
    // VWindowInterface's own OnDetachWindow, not an override.
    if (window->m_pInterface != nullptr) window->m_pInterface->OnDetachWindow(window);
    window->m_pInterface = nullptr;
}

std::intptr_t VWindowInterface::WindowProc(VWindow* window, std::uint32_t message, std::uintptr_t wParam,
                                           std::intptr_t lParam) {
    return window->DefaultProc(message, wParam, lParam);
}
