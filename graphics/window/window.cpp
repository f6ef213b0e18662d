/*
 * Routes each window message to the attached objects and wraps the platform's window calls around
 * one handle. StaticWindowProc turns the procedure's user value back into the object and passes
 * the message to WindowProc, which offers it to the input filter, then to the interface, and falls
 * back to DefaultProc when no interface is attached. The handle ties the parts together: it is 0
 * until creation or takeover, and a message for another handle gets the platform's default
 * handling. Attachments change under m_lock, which WindowProc also holds while filtering but gives
 * up before a message is handled.
 */
#include "graphics/window/window.h"

#include "graphics/window/window_input_filter.h"
#include "graphics/window/window_interface.h"
#include "platform/message_box.h"
#include "platform/window_messages.h"

namespace {

// Messages of a window whose object is gone.
std::intptr_t DefaultWindowProc(const platform::Message& message, void*) {
    return platform::DefWindowProc(message);
}

}  // namespace

VWindow::VWindow(VWindowInterface* windowInterface) {
    if (windowInterface != nullptr) AttachInterface(windowInterface);
}

// The previous procedure and its user value are kept as a pair, since DefaultProc must hand both
// on and the destructor must put both back. The interface is attached last, so OnAttachWindow
// already sees a window with its handle and previous procedure set.
VWindow* VWindow::VWindowFromHandle(platform::WindowHandle handle, VWindowInterface* windowInterface) {
    if (!platform::IsWindow(handle)) return nullptr;
    auto* window = new VWindow(nullptr);
    if (window == nullptr) return nullptr;
    platform::MessageProcedure previous = nullptr;
    void* previousUser = nullptr;
    if (!platform::ReplaceMessageProcedure(handle, &VWindow::StaticWindowProc, window, &previous,
                                           &previousUser)) {
        delete window;
        return nullptr;
    }
    window->m_hWnd = handle;
    window->m_pPrevProc = previous;
    window->m_pPrevUser = previousUser;
    if (windowInterface != nullptr) window->AttachInterface(windowInterface);
    return window;
}

VWindow::~VWindow() {
    {
        // The inner block ends the guard before the procedure is replaced below, and well before
        // m_lock itself is destroyed.
        platform::CriticalSectionGuard guard(m_lock);
        if (m_pInterface != nullptr) {
            VWindowInterface* old = m_pInterface;
            // Cleared before the callback, so that an interface asking GetInterface from inside
            // OnDetachWindow no longer finds itself attached.
            m_pInterface = nullptr;
            old->OnDetachWindow(this);
        }
        if (m_pInputFilter != nullptr) {
            VWindowInputFilter* old = m_pInputFilter;
            m_pInputFilter = nullptr;
            old->OnDetachWindow(this);
        }
    }
    // After a successful Destroy the handle is 0, and a window that was destroyed elsewhere fails
    // IsWindow; neither has a procedure left to replace.
    if (m_hWnd == 0 || !platform::IsWindow(m_hWnd)) return;
    // A window that outlives its object must not call into freed memory: a window taken over gets
    // its own procedure back, one made here the default procedure.
    if (m_pPrevProc != nullptr) {
        platform::ReplaceMessageProcedure(m_hWnd, m_pPrevProc, m_pPrevUser, nullptr, nullptr);
    } else {
        platform::ReplaceMessageProcedure(m_hWnd, &DefaultWindowProc, nullptr, nullptr, nullptr);
    }
}

// Null only detaches. Attaching the interface that is already attached tells it first of the
// detachment and then of the new attachment.
void VWindow::AttachInterface(VWindowInterface* windowInterface) {
    platform::CriticalSectionGuard guard(m_lock);
    if (m_pInterface != nullptr) {
        VWindowInterface* old = m_pInterface;
        m_pInterface = nullptr;
        old->OnDetachWindow(this);
    }
    m_pInterface = windowInterface;
    if (windowInterface != nullptr) windowInterface->OnAttachWindow(this);
}

void VWindow::AttachInputFilter(VWindowInputFilter* filter) {
    platform::CriticalSectionGuard guard(m_lock);
    if (m_pInputFilter != nullptr) {
        VWindowInputFilter* old = m_pInputFilter;
        m_pInputFilter = nullptr;
        old->OnDetachWindow(this);
    }
    m_pInputFilter = filter;
    if (filter != nullptr) filter->OnAttachWindow(this);
}

void VWindow::DropInputFilter(VWindowInputFilter* filter) {
    platform::CriticalSectionGuard guard(m_lock);
    // The comparison keeps a late call from an already replaced filter from removing its
    // successor. OnDetachWindow is not called, so the caller has to do its own clearing up.
    if (m_pInputFilter == filter) m_pInputFilter = nullptr;
}

std::intptr_t VWindow::StaticWindowProc(const platform::Message& message, void* user) {
    auto* window = static_cast<VWindow*>(user);
    // The creation message comes before Create has stored the handle.
    if (window != nullptr && window->m_hWnd == 0 && message.code == platform::WM_CREATE) {
        window->m_hWnd = message.target;
    }
    // Until WM_CREATE has been adopted, m_hWnd is 0 and earlier messages take the default path.
    // WM_CREATE itself passes this test, so an interface given to the constructor sees it.
    if (window == nullptr || window->m_hWnd != message.target) return platform::DefWindowProc(message);
    return window->WindowProc(message.code, message.wParam, message.lParam);
}

// The lock is entered and left by hand because it must cover the filters but not the handler: a
// handler may run for long or send further messages, and other threads must be able to reach the
// attachments meanwhile. Each return path therefore needs its own Leave.
std::intptr_t VWindow::WindowProc(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
    m_lock.Enter();
    // One record passes through both filters, so what the input filter rewrites is what the
    // interface's filter sees. Only the message and its two parameters are carried on; a changed
    // hwnd has no effect.
    MSG record{m_hWnd, message, wParam, lParam, 0, {0, 0}};
    if (m_pInputFilter != nullptr && m_pInputFilter->GetWindowInterface() == nullptr &&
        m_pInputFilter->FilterMessage(&record) != 0) {
        m_lock.Leave();
        return 0;
    }
    // Copied while locked, because m_pInterface may change once the lock is released.
    VWindowInterface* windowInterface = m_pInterface;
    if (windowInterface != nullptr) {
        if (windowInterface->FilterMessage(&record) != 0) {
            m_lock.Leave();
            return 0;
        }
        m_lock.Leave();
        return windowInterface->WindowProc(this, record.message, record.wParam, record.lParam);
    }
    m_lock.Leave();
    return DefaultProc(record.message, record.wParam, record.lParam);
}

std::intptr_t VWindow::DefaultProc(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
    const platform::Message m{m_hWnd, message, wParam, lParam, 0};
    // A window taken over keeps its original behaviour for whatever the interface does not handle.
    if (m_pPrevProc != nullptr) return m_pPrevProc(m, m_pPrevUser);
    return platform::DefWindowProc(m);
}

const char* VWindow::Create(const char* className, const char* caption, std::uint32_t style,
                            std::uint32_t exStyle, int x, int y, int width, int height) {
    platform::WindowDesc desc;
    desc.className = className;
    desc.caption = caption != nullptr ? caption : "";
    desc.style = style;
    desc.exStyle = exStyle;
    desc.x = x;
    desc.y = y;
    desc.width = width;
    desc.height = height;
    // Passing this as the user value lets StaticWindowProc find the object during creation, before
    // the handle is returned here.
    m_hWnd = platform::CreateWindow(desc, &VWindow::StaticWindowProc, this);
    return m_hWnd != 0 ? nullptr : "ウィンドウの作成に失敗しました。";
}

const char* VWindow::Destroy() {
    if (!platform::DestroyWindow(m_hWnd)) return "ウィンドウの破棄に失敗しました。";
    // Cleared only afterwards, so messages sent during the destruction still match the handle and
    // reach the interface.
    m_hWnd = 0;
    return nullptr;
}

bool VWindow::MoveWindow(int x, int y, int width, int height, bool repaint) {
    if (!platform::SetWindowPos(m_hWnd, x, y, width, height, 0)) return false;
    if (repaint) platform::InvalidateRect(m_hWnd, nullptr);
    return true;
}

int VWindow::MessageBox(const char* text, const char* caption, int buttons) {
    // The platform call takes the caption first, the reverse of this method's order.
    return platform::ShowMessageBox(caption, text, buttons);
}

bool VWindow::RegisterWindowClass(const char* className, std::uint32_t classStyle, platform::IconHandle icon,
                                  platform::SystemCursor cursor, const std::uint32_t* background) {
    platform::WindowClass windowClass;
    windowClass.name = className != nullptr ? className : "";
    windowClass.style = classStyle;
    windowClass.icon = icon;
    windowClass.cursor = cursor;
    // The flag tells no background from a background whose value is 0.
    windowClass.hasBackground = background != nullptr;
    if (background != nullptr) windowClass.background = *background;
    return platform::RegisterWindowClass(windowClass);
}

platform::IconHandle VWindow::GetIcon() const {
    platform::WindowClass windowClass;
    return platform::GetClassOfWindow(m_hWnd, &windowClass) ? windowClass.icon : 0;
}

platform::IconHandle VWindow::SetIcon(platform::IconHandle icon) {
    platform::WindowClass windowClass;
    platform::IconHandle old = 0;
    if (platform::GetClassOfWindow(m_hWnd, &windowClass)) {
        old = windowClass.icon;
        windowClass.icon = icon;
        // The class record is read, changed in one field and written back, so its other settings
        // survive. The change is made to the class, not to this window alone.
        platform::ReplaceWindowClass(windowClass);
    }
    // Sent even when the window has no class, in which case the result is 0. Both messages pass
    // through the window's procedure, so the filters and the interface can see them.
    SendMessage(platform::WM_SETICON, platform::ICON_BIG, static_cast<std::intptr_t>(icon));
    SendMessage(platform::WM_SETICON, platform::ICON_SMALL, static_cast<std::intptr_t>(icon));
    return old;
}

bool VWindow::SetWindowRgn(const std::vector<platform::Rect>* region, bool redraw) {
    if (!platform::SetWindowRegion(m_hWnd, region)) return false;
    if (redraw) platform::InvalidateRect(m_hWnd, nullptr);
    return true;
}

// The record must be kept until EndPaint, which needs both the surface and the area stored in it.
// On failure dc is left as it was.
platform::Surface* VWindow::BeginPaint(PaintRecord* paint) {
    if (!platform::BeginPaint(m_hWnd, &paint->paint)) return nullptr;
    paint->dc = platform::GetDC(m_hWnd);
    return paint->dc;
}
