// The object that really handles a window: it filters and handles the messages that the window
// routes to it. Derived interfaces override the handlers; these defaults hand everything on.
#pragma once
#include <cstdint>

#include "foundation/object/object.h"
#include "graphics/window/window_message_record.h"

class VWindow;

class VWindowInterface : public TZKObject {
    TZK_DECLARE_CLASS(VWindowInterface, TZKObject)
public:
    VWindowInterface() = default;
    // Still attached: under the window's lock the window's interface is told it is detached and
    // the window forgets it.
    ~VWindowInterface() override;
    VWindowInterface(const VWindowInterface&) = delete;
    VWindowInterface& operator=(const VWindowInterface&) = delete;

    virtual void OnAttachWindow(VWindow* window) { m_pWindow = window; }
    virtual void OnDetachWindow(VWindow*) { m_pWindow = nullptr; }
    virtual VWindow* GetWindow() { return m_pWindow; }
    // The window's default processing.
    virtual std::intptr_t WindowProc(VWindow* window, std::uint32_t message, std::uintptr_t wParam,
                                     std::intptr_t lParam);
    // Non-zero consumes the message; the record may be rewritten for the handler.
    virtual int FilterMessage(MSG* message) { return 0; }

private:
    VWindow* m_pWindow = nullptr;  // not owned
};
