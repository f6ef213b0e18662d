// Window classes and icons.
#include <algorithm>
#include <unordered_map>

#include "platform/window/window_backend.h"
#include "platform/window/window_state.h"

namespace platform {

namespace {

// A registered icon's own 32-bit copy of its picture, filled by CopyPicture, so the caller's image
// need not outlive CreateIcon.
struct Icon {
    std::vector<std::uint32_t> pixels;  // top row first
    int width = 0, height = 0;
};

// Under the window lock, as the states are.
std::vector<WindowClass>& Classes() {
    // Allocated once and never deleted, so the table outlasts the destructors of static objects
    // and a thread still running at exit can use it.
    static auto* classes = new std::vector<WindowClass>;
    return *classes;
}
std::unordered_map<IconHandle, Icon>& Icons() {
    static auto* icons = new std::unordered_map<IconHandle, Icon>;
    return *icons;
}
// Starts at 1 because 0 is the answer for no icon; changed only under the window lock.
IconHandle g_nextIcon = 1;

// Folds ASCII letters only, independent of the locale; other bytes must match exactly. Passing
// both end iterators makes lengths count: "Edit" equals "EDIT" but not "Edit2".
bool SameName(const std::string& a, const std::string& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        const auto fold = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
        return fold(x) == fold(y);
    });
}

}  // namespace

namespace detail {

// Converts the picture row by row to tightly packed 32-bit pixels. On false the outputs are
// untouched.
bool CopyPicture(const ImageView& picture, std::vector<std::uint32_t>* pixels, int* width, int* height) {
    if (picture.topRow == nullptr || picture.width <= 0 || picture.height <= 0 ||
        !IsPixelDepth(static_cast<std::uint32_t>(picture.bitsPerPixel))) {
        return false;
    }
    *width = picture.width;
    *height = picture.height;
    pixels->resize(static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height));
    for (int y = 0; y < picture.height; ++y) {
        // The source steps by pitch, the destination by width: with a width of 16, row 2 lands at
        // index 32.
        RowTo32(picture, picture.topRow + static_cast<std::ptrdiff_t>(y) * picture.pitch, 0, picture.width,
                &(*pixels)[static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width)]);
    }
    return true;
}

// The caller must hold the window lock for as long as it uses the result: it points into the
// vector, where registering a class can reallocate and unregistering one shifts the entries.
WindowClass* FindWindowClass(const std::string& name) {
    for (WindowClass& c : Classes()) {
        if (SameName(c.name, name)) return &c;
    }
    return nullptr;
}

// Looked up by name on each call, so a window sees what ReplaceWindowClass changed.
WindowClass* ClassOf(const WindowState& state) {
    return state.className.empty() ? nullptr : FindWindowClass(state.className);
}

// Returns the previous handle; 0 means either an unknown window or no earlier icon. An unknown
// icon handle is still stored, but the backend gets empty pixels, which show none.
IconHandle SetWindowIconOf(WindowHandle window, IconHandle icon) {
    IconHandle old = 0;
    std::vector<std::uint32_t> pixels;
    int width = 0, height = 0;
    {
        std::lock_guard<std::mutex> lock(g_windowLock);
        WindowState* state = FindWindowState(window);
        if (state == nullptr) return 0;
        old = state->icon;
        state->icon = icon;
        auto it = Icons().find(icon);
        if (it != Icons().end()) {
            pixels = it->second.pixels;
            width = it->second.width;
            height = it->second.height;
        }
    }
    // Works from the copies made above because the lock must be released first: the backend may
    // deliver messages from inside the call.
    ActiveWindowBackend()->SetWindowIcon(window, pixels, width, height);
    return old;
}

}  // namespace detail

bool RegisterWindowClass(const WindowClass& windowClass) {
    std::lock_guard<std::mutex> lock(detail::g_windowLock);
    if (windowClass.name.empty() || detail::FindWindowClass(windowClass.name) != nullptr) return false;
    Classes().push_back(windowClass);
    return true;
}

bool UnregisterWindowClass(const char* name) {
    if (name == nullptr) return false;
    std::lock_guard<std::mutex> lock(detail::g_windowLock);
    // A class stays while any window names it; otherwise ClassOf would find nothing for that
    // window.
    for (const auto& entry : detail::WindowStates()) {
        if (SameName(entry.second.className, name)) return false;
    }
    auto& classes = Classes();
    const auto it = std::find_if(classes.begin(), classes.end(),
                                 [&](const WindowClass& c) { return SameName(c.name, name); });
    if (it == classes.end()) return false;
    classes.erase(it);
    return true;
}

bool GetWindowClass(const char* name, WindowClass* windowClass) {
    if (name == nullptr || windowClass == nullptr) return false;
    std::lock_guard<std::mutex> lock(detail::g_windowLock);
    const WindowClass* found = detail::FindWindowClass(name);
    if (found == nullptr) return false;
    *windowClass = *found;
    return true;
}

bool ReplaceWindowClass(const WindowClass& windowClass) {
    std::lock_guard<std::mutex> lock(detail::g_windowLock);
    WindowClass* found = detail::FindWindowClass(windowClass.name);
    if (found == nullptr) return false;
    // The lookup ignores case, so the registered spelling is saved before the assignment
    // overwrites it: replacing "Edit" with a class called "EDIT" leaves the name "Edit".
    const std::string name = found->name;
    *found = windowClass;
    found->name = name;
    return true;
}

bool GetClassOfWindow(WindowHandle window, WindowClass* windowClass) {
    std::lock_guard<std::mutex> lock(detail::g_windowLock);
    const detail::WindowState* state = detail::FindWindowState(window);
    const WindowClass* found = state != nullptr ? detail::ClassOf(*state) : nullptr;
    if (found == nullptr || windowClass == nullptr) return false;
    *windowClass = *found;
    return true;
}

IconHandle CreateIcon(const ImageView& picture) {
    Icon icon;
    // The conversion touches only the local icon, so it runs before the lock is taken.
    if (!detail::CopyPicture(picture, &icon.pixels, &icon.width, &icon.height)) return 0;
    std::lock_guard<std::mutex> lock(detail::g_windowLock);
    const IconHandle handle = g_nextIcon++;
    Icons()[handle] = std::move(icon);
    return handle;
}

// Window states that hold this handle are not changed and the backend is not called; later lookups
// of the handle simply find no pixels.
bool DestroyIcon(IconHandle icon) {
    std::lock_guard<std::mutex> lock(detail::g_windowLock);
    return Icons().erase(icon) != 0;
}

bool GetIconPixels(IconHandle icon, std::vector<std::uint32_t>* pixels, int* width, int* height) {
    std::lock_guard<std::mutex> lock(detail::g_windowLock);
    auto it = Icons().find(icon);
    if (it == Icons().end()) return false;
    *pixels = it->second.pixels;
    *width = it->second.width;
    *height = it->second.height;
    return true;
}

IconHandle GetWindowIcon(WindowHandle window) {
    std::lock_guard<std::mutex> lock(detail::g_windowLock);
    const detail::WindowState* state = detail::FindWindowState(window);
    return state != nullptr ? state->icon : 0;
}

}  // namespace platform
