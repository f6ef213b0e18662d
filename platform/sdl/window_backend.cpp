// Windows through SDL2. One UI thread owns SDL: it makes the windows, renderers and textures,
// runs the event pump and turns events into the engine's window messages, and performs the
// requests of the other threads, which wait for it.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/sdl/sdl_library.h"
#include "platform/codepage.h"
#include "platform/message_box.h"
#include "platform/sdl/key_map.h"
#include "platform/sdl/popup_menu.h"
#include "platform/sync.h"
#include "platform/thread.h"
#include "platform/window/window_backend.h"
#include "platform/window_messages.h"

namespace platform {

namespace {

// What the UI thread keeps for one window. The SDL pointers are plain ones without a destructor
// behind them, so erasing an entry from windows_ frees just the menu picture; DestroyWindow has to
// give the rest back to SDL first.
struct SdlWindow {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;  // streaming, the size of the last presented picture
    int textureWidth = 0, textureHeight = 0;
    // Both rectangles are kept from the last Present, so that Render can draw the same picture
    // again for an exposure, a menu or a read-back without asking the engine for it.
    SDL_Rect source{0, 0, 0, 0};
    SDL_Rect destination{0, 0, 0, 0};
    bool fullScreen = false;
    // The popup menu shown over the picture, with its texture and the row under the mouse.
    std::unique_ptr<PopupMenuPicture> menu;
    // Set whenever menu is set: ShowPopupMenu drops the menu again if it gets no texture, and
    // CloseMenu clears both. Render relies on this and tests the menu alone.
    SDL_Texture* menuTexture = nullptr;
    int menuHighlight = -1;
};

// A request of another thread, run on the UI thread.
struct Request {
    // A copy of the caller's function, whose captures still refer to the caller's stack. They stay
    // valid because Call does not return before done is set.
    std::function<void()> work;
    Event done{true, false};
};

// Pixels of the popup menus' text.
constexpr int kMenuFontSize = 12;

// Turns edges into a corner and a size: left 10, top 20, right 110, bottom 70 becomes x 10, y 20,
// w 100, h 50.
SDL_Rect ToSdl(const Rect& r) {
    return SDL_Rect{r.left, r.top, r.Width(), r.Height()};
}

// Each public method that touches a window or a device wraps its SDL calls in a function and hands
// it to Call, which returns once the UI thread has run it; this is why results can be written
// straight into the caller's locals. In the other direction Run takes SDL's events and Translate
// turns them into Deliver calls. The maps and lists at the end need no lock because both paths end
// on the UI thread. ShowMessageBox is the exception and calls SDL on the thread it is called from.
class SdlBackend final : public WindowBackend {
public:
    ~SdlBackend() override = default;
    const char* Name() const override { return "sdl"; }

    // Starts the UI thread; false when SDL cannot show windows here.
    bool Start() {
        thread_.reset(Thread::Start(&SdlBackend::UiThread, this, 0));
        if (!thread_) return false;
        started_.Wait(kInfinite);
        // On failure the caller destroys this object, which the UI thread may still be using on
        // its way out of Run. Waiting for its end keeps the members alive until then.
        if (!running_) thread_->Ended()->Wait(kInfinite);
        return running_;
    }

    bool CreateWindow(WindowHandle window, const Rect& rect, const std::string& caption) override {
        bool made = false;
        Call([&] {
            SdlWindow w;
            // The window starts hidden and appears with ShowWindow. An empty rectangle is raised
            // to one pixel each way, so 0 by 0 becomes 1 by 1.
            w.window = Sdl().SDL_CreateWindow(caption.c_str(), rect.left, rect.top, std::max(rect.Width(), 1),
                                              std::max(rect.Height(), 1), SDL_WINDOW_HIDDEN);
            if (w.window == nullptr) return;
            // Flags of 0 let SDL choose a driver. If none works, the software renderer is asked
            // for by name, and without that either the window is given up, since nothing could be
            // drawn in it.
            w.renderer = Sdl().SDL_CreateRenderer(w.window, -1, 0);
            if (w.renderer == nullptr)
                w.renderer = Sdl().SDL_CreateRenderer(w.window, -1, SDL_RENDERER_SOFTWARE);
            if (w.renderer == nullptr) {
                Sdl().SDL_DestroyWindow(w.window);
                return;
            }
            // Events name a window by SDL's id, the engine by its handle. Both maps are filled in
            // the same request and emptied in the same request, so a handle found in ids_ also has
            // its entry in windows_.
            ids_[Sdl().SDL_GetWindowID(w.window)] = window;
            windows_[window] = std::move(w);
            made = true;
        });
        return made;
    }
    void DestroyWindow(WindowHandle window) override {
        Call([&] {
            SdlWindow* w = Find(window);
            if (w == nullptr) return;
            // The id has to be asked for while the SDL window still exists. After that the order
            // runs from the dependent to its owner: textures before their renderer, the renderer
            // before its window.
            ids_.erase(Sdl().SDL_GetWindowID(w->window));
            if (w->texture != nullptr) Sdl().SDL_DestroyTexture(w->texture);
            if (w->menuTexture != nullptr) Sdl().SDL_DestroyTexture(w->menuTexture);
            Sdl().SDL_DestroyRenderer(w->renderer);
            Sdl().SDL_DestroyWindow(w->window);
            windows_.erase(window);
        });
    }
    void ShowWindow(WindowHandle window, bool visible, bool activate) override {
        Call([&] {
            SdlWindow* w = Find(window);
            if (w == nullptr) return;
            if (!visible) {
                Sdl().SDL_HideWindow(w->window);
                return;
            }
            Sdl().SDL_ShowWindow(w->window);
            // Raising also asks for the input focus, so it is left out when the caller wants the
            // window shown without activating it.
            if (activate) Sdl().SDL_RaiseWindow(w->window);
        });
    }
    void SetWindowRect(WindowHandle window, const Rect& rect) override {
        Call([&] {
            SdlWindow* w = Find(window);
            if (w == nullptr) return;
            Sdl().SDL_SetWindowPosition(w->window, rect.left, rect.top);
            // SDL answers a changed position or size with window events, which come back to the
            // engine through TranslateWindowEvent as the rectangle the window really got.
            Sdl().SDL_SetWindowSize(w->window, std::max(rect.Width(), 1), std::max(rect.Height(), 1));
        });
    }
    void SetCaption(WindowHandle window, const std::string& caption) override {
        Call([&] {
            if (SdlWindow* w = Find(window)) Sdl().SDL_SetWindowTitle(w->window, caption.c_str());
        });
    }
    // Full screen in the chosen display mode, or over the desktop in its own mode when none is
    // chosen (or the chosen one cannot be set: the picture is then scaled to the desktop).
    bool SetFullScreen(WindowHandle window, bool fullScreen) override {
        bool done = false;
        Call([&] {
            SdlWindow* w = Find(window);
            if (w == nullptr) return;
            // ApplyFullScreen reads the wish from this field, so it is set first. If SDL refuses,
            // it is cleared again and a later ChangeDisplayMode treats the window as an ordinary
            // one.
            w->fullScreen = fullScreen;
            done = ApplyFullScreen(*w);
            if (!done) w->fullScreen = false;
        });
        return done;
    }

    // SDL shapes only windows that it made shaped from the start; these show their whole rectangle.
    void SetWindowShape(WindowHandle, const std::vector<Rect>*) override {}
    bool SetWindowOpacity(WindowHandle window, std::uint8_t alpha) override {
        bool done = false;
        Call([&] {
            SdlWindow* w = Find(window);
            // SDL takes opacity from 0 to 1: 255 gives 1.0 and 128 about 0.5. A window that is not
            // found counts as a failure, and the test before && keeps its null pointer from being
            // used.
            done = w != nullptr && Sdl().SDL_SetWindowOpacity(w->window, alpha / 255.0f) == 0;
        });
        return done;
    }
    void SetWindowIcon(WindowHandle window, const std::vector<std::uint32_t>& pixels, int width,
                       int height) override {
        Call([&] {
            SdlWindow* w = Find(window);
            if (w == nullptr || pixels.empty()) return;
            // The surface borrows the caller's pixels and does not copy them; the cast is there
            // because SDL's parameter is not const. The vector must hold width times height
            // values, with rows of width * 4 bytes: 128 for an icon 32 wide. Freeing the surface
            // leaves the pixels to their owner.
            SDL_Surface* icon =
                Sdl().SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(pixels.data()), width,
                                                         height, 32, width * 4, SDL_PIXELFORMAT_ARGB8888);
            if (icon == nullptr) return;
            Sdl().SDL_SetWindowIcon(w->window, icon);
            Sdl().SDL_FreeSurface(icon);
        });
    }

    // Copies the changed part of the picture into the window's texture, then draws and shows the
    // whole. pixels points at the first pixel of dirty, not of the picture, and pitch is the
    // signed distance in bytes from one row to the next. With dirty from 10,20 to 110,70, fifty
    // rows of 400 bytes are copied. An empty dirty copies nothing but still shows the picture with
    // the new source and destination.
    bool Present(WindowHandle window, int imageWidth, int imageHeight, const Rect& dirty,
                 const std::uint8_t* pixels, std::ptrdiff_t pitch, const Rect& source,
                 const Rect& destination) override {
        bool done = false;
        Call([&] {
            SdlWindow* w = Find(window);
            if (w == nullptr) return;
            // A texture cannot change its size, so a picture of another size gets a new one. If
            // that fails the pointer is left null, and the next call tries again whatever the
            // remembered size says.
            if (w->texture == nullptr || w->textureWidth != imageWidth || w->textureHeight != imageHeight) {
                if (w->texture != nullptr) Sdl().SDL_DestroyTexture(w->texture);
                w->texture = Sdl().SDL_CreateTexture(w->renderer, SDL_PIXELFORMAT_ARGB8888,
                                                     SDL_TEXTUREACCESS_STREAMING, imageWidth, imageHeight);
                if (w->texture == nullptr) return;
                w->textureWidth = imageWidth;
                w->textureHeight = imageHeight;
            }
            if (!dirty.IsEmpty()) {
                const SDL_Rect area = ToSdl(dirty);
                void* bits = nullptr;
                int texturePitch = 0;
                // Locking gives the address of the area's own corner, so the rows below are
                // counted from 0 and not from dirty.top. texturePitch is chosen by SDL and may be
                // more than the row's bytes, which is why the rows are copied one by one.
                if (Sdl().SDL_LockTexture(w->texture, &area, &bits, &texturePitch) != 0) return;
                for (int y = 0; y < dirty.Height(); ++y) {
                    std::memcpy(
                        static_cast<std::uint8_t*>(bits) + static_cast<std::ptrdiff_t>(y) * texturePitch,
                        pixels + y * pitch, static_cast<std::size_t>(dirty.Width()) * 4);
                }
                Sdl().SDL_UnlockTexture(w->texture);
            }
            w->source = ToSdl(source);
            w->destination = ToSdl(destination);
            done = Render(*w);
            Sdl().SDL_RenderPresent(w->renderer);
        });
        return done;
    }
    // Gives what the window shows, an open menu included, as width times height ARGB values. The
    // size is that of the renderer's output, not of the picture last presented.
    bool ReadPixels(WindowHandle window, std::vector<std::uint32_t>* pixels, int* width,
                    int* height) override {
        bool done = false;
        Call([&] {
            SdlWindow* w = Find(window);
            // The picture is drawn again because a renderer's back buffer is not kept after
            // presenting. For the same reason the read comes before SDL_RenderPresent below.
            if (w == nullptr || !Render(*w)) return;
            Sdl().SDL_GetRendererOutputSize(w->renderer, width, height);
            pixels->assign(static_cast<std::size_t>(*width) * static_cast<std::size_t>(*height), 0);
            done = Sdl().SDL_RenderReadPixels(w->renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels->data(),
                                              *width * 4) == 0;
            Sdl().SDL_RenderPresent(w->renderer);
        });
        return done;
    }

    void SetCursorVisible(bool visible) override {
        Call([&] { Sdl().SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE); });
    }
    void SetSystemCursor(SystemCursor cursor) override {
        // Indexed by the value of SystemCursor, so the order here has to follow that enumeration.
        // The nine entries match the nine slots of cursors_.
        static constexpr SDL_SystemCursor kCursors[] = {
            SDL_SYSTEM_CURSOR_ARROW,     SDL_SYSTEM_CURSOR_IBEAM,  SDL_SYSTEM_CURSOR_WAIT,
            SDL_SYSTEM_CURSOR_CROSSHAIR, SDL_SYSTEM_CURSOR_HAND,   SDL_SYSTEM_CURSOR_SIZEALL,
            SDL_SYSTEM_CURSOR_SIZENS,    SDL_SYSTEM_CURSOR_SIZEWE, SDL_SYSTEM_CURSOR_NO};
        Call([&] {
            const auto index = static_cast<std::size_t>(cursor);
            // Made at the first use and kept for later ones. A cursor that could not be made
            // leaves its slot null: the present cursor stays, and the next call tries again.
            if (cursors_[index] == nullptr) cursors_[index] = Sdl().SDL_CreateSystemCursor(kCursors[index]);
            if (cursors_[index] != nullptr) Sdl().SDL_SetCursor(cursors_[index]);
        });
    }
    // SDL keeps its own copy of the picture: each cursor is made once, at its first showing.
    void SetPictureCursor(CursorHandle cursor, const std::vector<std::uint32_t>& pixels, int width,
                          int height, int hotX, int hotY) override {
        Call([&] {
            // A reference to the slot in the map, which is created as null for a new handle. If
            // making the cursor fails the null stays there, so the next call tries again and
            // ForgetCursor has to allow for it.
            SDL_Cursor*& made = pictureCursors_[cursor];
            if (made == nullptr) {
                SDL_Surface* picture =
                    Sdl().SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(pixels.data()), width,
                                                             height, 32, width * 4, SDL_PIXELFORMAT_ARGB8888);
                if (picture == nullptr) return;
                made = Sdl().SDL_CreateColorCursor(picture, hotX, hotY);
                Sdl().SDL_FreeSurface(picture);
            }
            if (made != nullptr) Sdl().SDL_SetCursor(made);
        });
    }
    void ForgetCursor(CursorHandle cursor) override {
        Call([&] {
            const auto it = pictureCursors_.find(cursor);
            if (it == pictureCursors_.end()) return;
            if (it->second != nullptr) Sdl().SDL_FreeCursor(it->second);
            pictureCursors_.erase(it);
        });
    }
    void WarpCursor(const Point& screen) override {
        Call([&] { Sdl().SDL_WarpMouseGlobal(screen.x, screen.y); });
    }
    // Null frees the mouse. A rectangle is given to each window, since SDL keeps the limit per
    // window and in that window's coordinates.
    void ClipCursor(const Rect* screen) override {
        const bool clip = screen != nullptr;
        const Rect area = clip ? *screen : Rect{};
        Call([&] {
            for (auto& entry : windows_) {
                if (!clip) {
                    Sdl().SDL_SetWindowMouseRect(entry.second.window, nullptr);
                    continue;
                }
                int x = 0, y = 0;
                Sdl().SDL_GetWindowPosition(entry.second.window, &x, &y);
                // From screen to window coordinates: with the window at 100,50 a clip from 150,80
                // to 350,280 becomes x 50, y 30, 200 by 200.
                const SDL_Rect local{area.left - x, area.top - y, area.Width(), area.Height()};
                Sdl().SDL_SetWindowMouseRect(entry.second.window, &local);
            }
        });
    }
    void CaptureMouse(WindowHandle window) override {
        // SDL's capture is switched on or off and takes no window, so the handle matters only by
        // being zero or not.
        Call([&] { Sdl().SDL_CaptureMouse(window != 0 ? SDL_TRUE : SDL_FALSE); });
    }

    bool SetClipboardText(const std::u16string& text) override {
        bool done = false;
        const std::string utf8 = WideToUtf8(text);
        Call([&] { done = Sdl().SDL_SetClipboardText(utf8.c_str()) == 0; });
        return done;
    }
    bool GetClipboardText(std::u16string* text) override {
        bool done = false;
        Call([&] {
            // SDL hands over a string that the caller must free with SDL_free. An empty clipboard
            // comes as an empty string and not as null, so it gives true with an empty text.
            char* utf8 = Sdl().SDL_GetClipboardText();
            if (utf8 == nullptr) return;
            *text = Utf8ToWide(utf8);
            Sdl().SDL_free(utf8);
            done = true;
        });
        return done;
    }

    void StartTextInput(WindowHandle) override {
        Call([] { Sdl().SDL_StartTextInput(); });
    }
    void StopTextInput(WindowHandle) override {
        Call([] { Sdl().SDL_StopTextInput(); });
    }
    void SetCompositionRect(WindowHandle, const Rect& client) override {
        SDL_Rect area = ToSdl(client);
        Call([&] { Sdl().SDL_SetTextInputRect(&area); });
    }

    // Boxes run on the calling thread: the UI thread goes on pumping meanwhile.
    bool ShowPopupMenu(WindowHandle window, const std::vector<MenuItem>& items,
                       const Point& client) override {
        // Tells whether the menu was put up, not what was chosen. The call returns while the menu
        // is open; TranslateForMenu follows the mouse from then on and posts the choice as
        // WM_COMMAND.
        bool shown = false;
        Call([&] {
            SdlWindow* w = Find(window);
            if (w == nullptr) return;
            if (!menuFontTried_) {
                // Set before the attempt, so the font is looked for once. If it cannot be opened,
                // this menu and later ones are built with a null font.
                menuFontTried_ = true;
                FontRequest request;
                request.height = -kMenuFontSize;
                menuFont_ = OpenFont(request);
            }
            int width = 0, height = 0;
            Sdl().SDL_GetWindowSize(w->window, &width, &height);
            // A menu that is already open is replaced. Without this its texture would be lost when
            // menuTexture is overwritten.
            CloseMenu(*w);
            w->menu = std::make_unique<PopupMenuPicture>(items, client, width, height, menuFont_.get());
            const Rect& bounds = w->menu->Bounds();
            // Exactly as large as the menu's bounds, because ShowMenu copies whole rows of that
            // width and height into it.
            w->menuTexture =
                Sdl().SDL_CreateTexture(w->renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                        bounds.Width(), bounds.Height());
            if (w->menuTexture == nullptr) {
                w->menu.reset();
                return;
            }
            w->menuHighlight = -1;
            ShowMenu(*w);
            shown = true;
        });
        return shown;
    }
    void ClosePopupMenu(WindowHandle window) override {
        Call([&] {
            SdlWindow* w = Find(window);
            if (w == nullptr || w->menu == nullptr) return;
            CloseMenu(*w);
            // The picture is drawn from the kept texture, which wipes the menu from the window
            // without the engine having to paint. No command is posted.
            if (Render(*w)) Sdl().SDL_RenderPresent(w->renderer);
        });
    }

    int ShowMessageBox(const char* caption, const char* text, int buttons) override {
        // One button answers both Return and Escape. The sets of more than one button below give
        // Return to the first and Escape to the last.
        const std::vector<SDL_MessageBoxButtonData> ok = {
            {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, kIdOk, "OK"}};
        std::vector<SDL_MessageBoxButtonData> data;
        switch (buttons) {
            case kMessageBoxOkCancel:
                data = {{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, kIdOk, "OK"},
                        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, kIdCancel, "キャンセル"}};
                break;
            case kMessageBoxYesNo:
                data = {{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, kIdYes, "はい"},
                        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, kIdNo, "いいえ"}};
                break;
            case kMessageBoxYesNoCancel:
                data = {{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, kIdYes, "はい"},
                        {0, kIdNo, "いいえ"},
                        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, kIdCancel, "キャンセル"}};
                break;
            default:
                // A value of buttons that is not listed gets the single OK button.
                data = ok;
        }
        // The button texts above are Shift-JIS at run time; SDL takes UTF-8.
        std::vector<std::string> labels;
        for (auto& b : data) labels.push_back(AnsiToUtf8(b.text));
        // Done in a second loop because labels may move its strings while it grows, which would
        // leave pointers taken earlier hanging. labels, title and message have to live until
        // SDL_ShowMessageBox returns.
        for (std::size_t i = 0; i < data.size(); ++i) data[i].text = labels[i].c_str();
        const std::string title = AnsiToUtf8(caption != nullptr ? caption : "");
        const std::string message = AnsiToUtf8(text != nullptr ? text : "");
        const SDL_MessageBoxData box{
            SDL_MESSAGEBOX_INFORMATION,    nullptr,     title.c_str(), message.c_str(),
            static_cast<int>(data.size()), data.data(), nullptr};
        int answer = 0;
        // An answer of 0 or below is handled like an error of SDL: the question is put again on
        // standard error, with the texts as the caller gave them and not in UTF-8.
        if (Sdl().SDL_ShowMessageBox(&box, &answer) != 0 || answer <= 0) {
            return ShowMessageBoxOnStandardError(caption, text, buttons);
        }
        return answer;
    }

    std::vector<DisplayMode> DisplayModes() override {
        std::vector<DisplayMode> modes;
        Call([&] {
            // The modes of the first display. A negative count, SDL's sign of an error, skips the
            // loop and gives an empty list.
            const int count = Sdl().SDL_GetNumDisplayModes(0);
            for (int i = 0; i < count; ++i) {
                SDL_DisplayMode m;
                if (Sdl().SDL_GetDisplayMode(0, i, &m) != 0) continue;
                const DisplayMode mode{m.w, m.h, static_cast<int>(SDL_BITSPERPIXEL(m.format)),
                                       m.refresh_rate};
                // SDL can list one size several times with pixel formats that differ in their
                // channels alone. Reduced to bits per pixel these become equal, and the first is
                // kept.
                if (std::find(modes.begin(), modes.end(), mode) == modes.end()) modes.push_back(mode);
            }
        });
        return modes;
    }
    DisplayMode CurrentDisplayMode() override {
        DisplayMode mode;
        Call([&] {
            // While a mode is chosen it is reported as the current one, even if the display
            // refused it and shows the scaled desktop instead. A width of 0 means that none is
            // chosen.
            if (logical_.width != 0) {
                mode = logical_;
                return;
            }
            SDL_DisplayMode m;
            if (Sdl().SDL_GetDesktopDisplayMode(0, &m) == 0) {
                mode = DisplayMode{m.w, m.h, static_cast<int>(SDL_BITSPERPIXEL(m.format)), m.refresh_rate};
            }
        });
        return mode;
    }
    // The mode is the one that full-screen windows show; the desktop's own mode is no choice.
    bool ChangeDisplayMode(const DisplayMode& mode) override {
        Call([&] {
            SDL_DisplayMode desktop;
            // Only width and height are compared. On a desktop of 1920 by 1080, asking for that
            // size clears the choice whatever its depth or refresh rate, while 800 by 600 is kept
            // as the chosen mode.
            const bool isDesktop = Sdl().SDL_GetDesktopDisplayMode(0, &desktop) == 0 &&
                                   desktop.w == mode.width && desktop.h == mode.height;
            logical_ = isDesktop ? DisplayMode{0, 0, 0, 0} : mode;
            // Windows already in full screen change over at once; for the others this just
            // confirms that they are not. A refusal by SDL is not reported to the caller.
            for (auto& entry : windows_) ApplyFullScreen(entry.second);
        });
        return true;
    }
    std::vector<MonitorInfo> Monitors() override {
        std::vector<MonitorInfo> monitors;
        Call([&] {
            const int count = Sdl().SDL_GetNumVideoDisplays();
            for (int i = 0; i < count; ++i) {
                SDL_Rect bounds, usable;
                if (Sdl().SDL_GetDisplayBounds(i, &bounds) != 0) continue;
                // Without usable bounds the whole display counts as usable. Both are then turned
                // from position and size into edges: x 1920 and w 1280 give left 1920, right 3200.
                if (Sdl().SDL_GetDisplayUsableBounds(i, &usable) != 0) usable = bounds;
                monitors.push_back(
                    MonitorInfo{Rect{bounds.x, bounds.y, bounds.x + bounds.w, bounds.y + bounds.h},
                                Rect{usable.x, usable.y, usable.x + usable.w, usable.y + usable.h}, i == 0});
            }
        });
        return monitors;
    }

    int JoystickCount() override {
        int count = 0;
        Call([&] { count = static_cast<int>(joysticks_.size()); });
        return count;
    }
    bool GetJoystickState(int index, JoystickState* state) override {
        bool done = false;
        Call([&] {
            // The index is the place in joysticks_, which closes up when a device is removed, so
            // the number of a later joystick goes down by one.
            if (index < 0 || index >= static_cast<int>(joysticks_.size())) return;
            SDL_Joystick* j = joysticks_[static_cast<std::size_t>(index)];
            std::uint32_t* axes[] = {&state->x, &state->y, &state->z, &state->r, &state->u, &state->v};
            const int axisCount = Sdl().SDL_JoystickNumAxes(j);
            // SDL's axes run from -32768 to 32767 and are moved up to 0 to 65535, the range that
            // GetJoystickCaps reports: a stick at rest gives 32768, fully left 0. An axis the
            // device lacks reads 32767, about the middle.
            for (int a = 0; a < 6; ++a) {
                *axes[a] = a < axisCount ? static_cast<std::uint32_t>(Sdl().SDL_JoystickGetAxis(j, a) + 32768)
                                         : 32767;
            }
            state->buttons = 0;
            // Button b becomes bit b, so buttons 0 and 3 together give 9. The limit of 32 is the
            // width of the mask; shifting further would be undefined.
            for (int b = 0; b < std::min(Sdl().SDL_JoystickNumButtons(j), 32); ++b) {
                if (Sdl().SDL_JoystickGetButton(j, b)) state->buttons |= 1u << b;
            }
            // Stands for a centred or absent hat and remains when nothing in the table matches.
            // Otherwise the value is the angle clockwise from up in hundredths of a degree: right
            // is 9000, left 27000. Only the first hat is read.
            state->pov = 0xFFFF;
            if (Sdl().SDL_JoystickNumHats(j) > 0) {
                static constexpr struct {
                    Uint8 hat;
                    std::uint32_t pov;
                } kHats[] = {{SDL_HAT_UP, 0},       {SDL_HAT_RIGHTUP, 4500},
                             {SDL_HAT_RIGHT, 9000}, {SDL_HAT_RIGHTDOWN, 13500},
                             {SDL_HAT_DOWN, 18000}, {SDL_HAT_LEFTDOWN, 22500},
                             {SDL_HAT_LEFT, 27000}, {SDL_HAT_LEFTUP, 31500}};
                const Uint8 hat = Sdl().SDL_JoystickGetHat(j, 0);
                for (const auto& h : kHats) {
                    if (h.hat == hat) state->pov = h.pov;
                }
            }
            done = true;
        });
        return done;
    }

    bool GetJoystickCaps(int index, JoystickCaps* caps) override {
        bool done = false;
        Call([&] {
            if (index < 0 || index >= static_cast<int>(joysticks_.size())) return;
            SDL_Joystick* j = joysticks_[static_cast<std::size_t>(index)];
            *caps = JoystickCaps{std::min(Sdl().SDL_JoystickNumAxes(j), 6),
                                 std::min(Sdl().SDL_JoystickNumButtons(j), 32), 0, 65535};
            done = true;
        });
        return done;
    }

private:
    // Thread::Start takes a plain function and a pointer, so this one is static and gets the
    // object back from its argument.
    static std::uint32_t UiThread(void* argument) {
        static_cast<SdlBackend*>(argument)->Run();
        return 0;
    }

    void Run() {
        uiThread_ = CurrentThreadId();
        // Set before any texture exists, since SDL looks at this hint when it makes one. Enlarged
        // pictures keep hard pixel edges. The next hint lets the click that brings a window to the
        // front reach it as a click too.
        Sdl().SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
        Sdl().SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
        // SDL wants events pumped by the thread that initialised video, so this happens here and
        // not in Start. On failure running_ is still false when Start is woken.
        if (Sdl().SDL_Init(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK) != 0) {
            started_.Set();
            return;
        }
        // This number, the thread's id above and running_ are all written before started_ is set.
        // Start waits for that, so later calls from other threads find them ready without a lock.
        requestEvent_ = Sdl().SDL_RegisterEvents(1);
        running_ = true;
        started_.Set();
        SDL_Event e;
        while (Sdl().SDL_WaitEvent(&e)) {
            // The program's own event carries no data; it wakes SDL_WaitEvent so that the queued
            // requests are run between two ordinary events.
            if (e.type == requestEvent_) {
                RunRequests();
            } else {
                Translate(e);
            }
        }
    }

    // Runs the work on the UI thread and waits for it; on the UI thread itself at once.
    void Call(const std::function<void()>& work) {
        // The UI thread must not queue work for itself: it would wait for a request that only it
        // can run. This also lets work that is already running call other methods of the backend.
        if (CurrentThreadId() == uiThread_) {
            work();
            return;
        }
        auto request = std::make_shared<Request>();
        request->work = work;
        {
            std::lock_guard<std::mutex> lock(requestsLock_);
            // Queued before the wake-up is pushed, so that the UI thread finds the request when
            // the event arrives.
            requests_.push_back(request);
        }
        SDL_Event wake{};
        wake.type = requestEvent_;
        Sdl().SDL_PushEvent(&wake);
        request->done.Wait(kInfinite);
    }

    // Empties the queue, so one wake-up may serve the requests of several threads. The events
    // belonging to those then find the queue empty and do nothing.
    void RunRequests() {
        for (;;) {
            std::shared_ptr<Request> request;
            {
                std::lock_guard<std::mutex> lock(requestsLock_);
                if (requests_.empty()) return;
                request = requests_.front();
                requests_.pop_front();
            }
            // Run without the lock, so other threads can go on queueing. The local shared pointer
            // keeps the request alive until Set has returned, although the waiting caller may have
            // let go of its own by then.
            request->work();
            request->done.Set();
        }
    }

    SdlWindow* Find(WindowHandle window) {
        auto it = windows_.find(window);
        return it == windows_.end() ? nullptr : &it->second;
    }
    WindowHandle HandleOf(Uint32 windowId) const {
        // An unknown id gives 0, which stands for no window. This happens with events still queued
        // for a window that has been destroyed.
        auto it = ids_.find(windowId);
        return it == ids_.end() ? 0 : it->second;
    }

    // Puts the window in or out of full screen as it asks; false when SDL refuses.
    bool ApplyFullScreen(SdlWindow& w) {
        // Removes the scaling that an earlier call may have left, so that a window back on the
        // desktop or in a real mode is drawn pixel for pixel.
        Sdl().SDL_RenderSetLogicalSize(w.renderer, 0, 0);
        if (!w.fullScreen) return Sdl().SDL_SetWindowFullscreen(w.window, 0) == 0;
        if (logical_.width != 0) {
            // The first 0 is the pixel format, which is left to SDL; the depth of the chosen mode
            // is not used.
            const SDL_DisplayMode mode{0, logical_.width, logical_.height, logical_.refreshRate, nullptr};
            if (Sdl().SDL_SetWindowDisplayMode(w.window, &mode) == 0 &&
                Sdl().SDL_SetWindowFullscreen(w.window, SDL_WINDOW_FULLSCREEN) == 0) {
                return true;
            }
            // The desktop scaled to the chosen size stands in for a mode the display refuses.
            Sdl().SDL_RenderSetLogicalSize(w.renderer, logical_.width, logical_.height);
        }
        return Sdl().SDL_SetWindowFullscreen(w.window, SDL_WINDOW_FULLSCREEN_DESKTOP) == 0;
    }

    // Draws the window's picture from its texture, and the open menu over it; false when it has
    // none.
    static bool Render(SdlWindow& w) {
        Sdl().SDL_SetRenderDrawColor(w.renderer, 0, 0, 0, 255);
        // The destination need not cover the whole window, and the old back buffer cannot be
        // relied on, so everything starts black. A window that has had no picture yet stays black
        // and still counts as drawn.
        Sdl().SDL_RenderClear(w.renderer);
        if (w.texture != nullptr &&
            Sdl().SDL_RenderCopy(w.renderer, w.texture, &w.source, &w.destination) != 0)
            return false;
        if (w.menu != nullptr) {
            const SDL_Rect at = ToSdl(w.menu->Bounds());
            return Sdl().SDL_RenderCopy(w.renderer, w.menuTexture, nullptr, &at) == 0;
        }
        return true;
    }

    // Paints the menu with its highlight into its texture and shows the window.
    static void ShowMenu(SdlWindow& w) {
        // Needs an open menu with its texture. The rows come without gaps and are counted in
        // pixels, while the texture is counted in bytes: at a width of 120, row 2 begins at pixel
        // 240 of the source and at byte 2 * pitch of the texture.
        const std::vector<std::uint32_t>& pixels = w.menu->Paint(w.menuHighlight);
        const int width = w.menu->Bounds().Width();
        void* bits = nullptr;
        int pitch = 0;
        if (Sdl().SDL_LockTexture(w.menuTexture, nullptr, &bits, &pitch) == 0) {
            for (int y = 0; y < w.menu->Bounds().Height(); ++y)
                std::memcpy(static_cast<std::uint8_t*>(bits) + static_cast<std::ptrdiff_t>(y) * pitch,
                            pixels.data() + static_cast<std::ptrdiff_t>(y) * width,
                            static_cast<std::size_t>(width) * 4);
            Sdl().SDL_UnlockTexture(w.menuTexture);
        }
        // Reached even if the texture could not be locked; the menu then appears as it was last
        // painted.
        if (Render(w)) Sdl().SDL_RenderPresent(w.renderer);
    }

    // May be called with no menu open. It does not redraw, so the callers render the window
    // afterwards to take the menu off the screen.
    static void CloseMenu(SdlWindow& w) {
        if (w.menuTexture != nullptr) Sdl().SDL_DestroyTexture(w.menuTexture);
        w.menuTexture = nullptr;
        w.menu.reset();
    }

    // While a window shows a menu, its mouse and key events belong to the menu: a move lights the
    // row under the mouse, a release on an enabled row chooses it, a press elsewhere or Escape
    // closes the menu. True when the event was the menu's.
    bool TranslateForMenu(const SDL_Event& e) {
        Uint32 id = 0;
        Point point;
        switch (e.type) {
            case SDL_MOUSEMOTION:
                id = e.motion.windowID;
                point = {e.motion.x, e.motion.y};
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                id = e.button.windowID;
                point = {e.button.x, e.button.y};
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                id = e.key.windowID;
                break;
            // Other events, the wheel and text input among them, go on to the window even while
            // its menu is open.
            default:
                return false;
        }
        const WindowHandle window = HandleOf(id);
        SdlWindow* w = Find(window);
        if (w == nullptr || w->menu == nullptr) return false;
        // Negative outside the rows. For key events the point was never filled in, but the row is
        // then not used either.
        const int row = w->menu->ItemAt(point);
        if (e.type == SDL_MOUSEMOTION) {
            // Painting again only when the row changes saves an upload for each small move within
            // one row.
            if (row != w->menuHighlight) {
                w->menuHighlight = row;
                ShowMenu(*w);
            }
        } else if (e.type == SDL_MOUSEBUTTONUP && row >= 0 && w->menu->Item(row).enabled) {
            // Read before the menu is closed, because the item belongs to the picture that
            // CloseMenu destroys.
            const std::uint32_t command = w->menu->Item(row).command;
            CloseMenu(*w);
            if (Render(*w)) Sdl().SDL_RenderPresent(w->renderer);
            PostMessage(window, WM_COMMAND, command, 0);
        } else if ((e.type == SDL_MOUSEBUTTONDOWN && row < 0) ||
                   (e.type == SDL_KEYDOWN && e.key.keysym.scancode == SDL_SCANCODE_ESCAPE)) {
            CloseMenu(*w);
            if (Render(*w)) Sdl().SDL_RenderPresent(w->renderer);
        }
        // Events that changed nothing, such as a release on a disabled row or a key other than
        // Escape, are swallowed too.
        return true;
    }

    void Translate(const SDL_Event& e) {
        if (TranslateForMenu(e)) return;
        switch (e.type) {
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                // Taken from the scancode, the place of the key on the keyboard, and not from the
                // character it has in the current layout. Typed characters come separately as
                // SDL_TEXTINPUT.
                const std::uint32_t key = VirtualKeyOfScancode(e.key.keysym.scancode);
                // Windows marks right Ctrl, right Alt and the keypad's Enter as extended. They are
                // recognised by scancode here, so they count whatever IsExtendedKey says about
                // their virtual key.
                const bool extended = IsExtendedKey(key) || e.key.keysym.scancode == SDL_SCANCODE_RCTRL ||
                                      e.key.keysym.scancode == SDL_SCANCODE_RALT ||
                                      e.key.keysym.scancode == SDL_SCANCODE_KP_ENTER;
                DeliverKey(HandleOf(e.key.windowID), key, ScanCodeOfKey(key), extended,
                           e.type == SDL_KEYDOWN);
                break;
            }
            case SDL_TEXTINPUT:
                DeliverText(HandleOf(e.text.windowID), Utf8ToWide(e.text.text));
                break;
            case SDL_TEXTEDITING:
                DeliverComposition(HandleOf(e.edit.windowID), Utf8ToWide(e.edit.text));
                break;
            case SDL_MOUSEMOTION:
                // Remembered for the wheel, which is delivered at the last position seen in a move
                // or a click.
                mouse_ = Point{e.motion.x, e.motion.y};
                DeliverMouse(HandleOf(e.motion.windowID), WM_MOUSEMOVE, mouse_);
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                const bool down = e.type == SDL_MOUSEBUTTONDOWN;
                // The second press replaces the ordinary one, as in Windows. Three quick presses
                // give down, double click, down, because SDL counts the third as 3; each release
                // is a plain up.
                const bool twice = down && e.button.clicks == 2;
                std::uint32_t code = 0;
                switch (e.button.button) {
                    case SDL_BUTTON_LEFT:
                        code = twice ? WM_LBUTTONDBLCLK : down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
                        break;
                    case SDL_BUTTON_RIGHT:
                        code = twice ? WM_RBUTTONDBLCLK : down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
                        break;
                    case SDL_BUTTON_MIDDLE:
                        code = twice ? WM_MBUTTONDBLCLK : down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
                        break;
                    default:
                        return;
                }
                mouse_ = Point{e.button.x, e.button.y};
                DeliverMouse(HandleOf(e.button.windowID), code, mouse_);
                break;
            }
            case SDL_MOUSEWHEEL: {
                // A flipped wheel reports its steps with the opposite sign, which is turned back
                // here. Two steps then give 2 * WHEEL_DELTA, and purely sideways scrolling gives 0
                // and is dropped.
                const int steps = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
                if (steps != 0) DeliverWheel(HandleOf(e.wheel.windowID), mouse_, steps * WHEEL_DELTA);
                break;
            }
            case SDL_WINDOWEVENT:
                TranslateWindowEvent(e.window);
                break;
            case SDL_JOYAXISMOTION:
                DeliverJoystick(JoystickIndex(e.jaxis.which));
                break;
            case SDL_JOYHATMOTION:
                DeliverJoystick(JoystickIndex(e.jhat.which));
                break;
            case SDL_JOYBUTTONDOWN:
            case SDL_JOYBUTTONUP:
                DeliverJoystick(JoystickIndex(e.jbutton.which));
                break;
            case SDL_JOYDEVICEADDED:
                // SDL also sends this for devices present at initialisation, so the list fills
                // without a search at the start. which is a device index here, but an instance id
                // in the removal below and in the input events.
                if (SDL_Joystick* j = Sdl().SDL_JoystickOpen(e.jdevice.which)) joysticks_.push_back(j);
                break;
            case SDL_JOYDEVICEREMOVED:
                for (auto it = joysticks_.begin(); it != joysticks_.end(); ++it) {
                    if (Sdl().SDL_JoystickInstanceID(*it) == e.jdevice.which) {
                        Sdl().SDL_JoystickClose(*it);
                        joysticks_.erase(it);
                        // The erase has made the iterator invalid, so the loop must not go on.
                        break;
                    }
                }
                break;
            default:
                break;
        }
    }

    // The index under which the engine knows the joystick of that instance, -1 for none.
    int JoystickIndex(SDL_JoystickID instance) const {
        for (std::size_t i = 0; i < joysticks_.size(); ++i) {
            if (Sdl().SDL_JoystickInstanceID(joysticks_[i]) == instance) return static_cast<int>(i);
        }
        return -1;
    }

    void TranslateWindowEvent(const SDL_WindowEvent& e) {
        const WindowHandle window = HandleOf(e.windowID);
        // Late events for a window already destroyed end here. Past this test Find cannot give
        // null, so the cases below use its result directly.
        if (window == 0) return;
        switch (e.event) {
            case SDL_WINDOWEVENT_FOCUS_GAINED:
                DeliverActivation(window, true);
                break;
            case SDL_WINDOWEVENT_FOCUS_LOST:
                DeliverActivation(window, false);
                break;
            case SDL_WINDOWEVENT_CLOSE:
                DeliverClose(window);
                break;
            case SDL_WINDOWEVENT_LEAVE:
                DeliverMouseLeave(window);
                break;
            case SDL_WINDOWEVENT_MOVED:
            // This event comes for sizes set by the program as well as by the user. Either event
            // sends the full rectangle, asked for anew: at 100,50 with 640 by 480 it is 100,50 to
            // 740,530.
            case SDL_WINDOWEVENT_SIZE_CHANGED: {
                SdlWindow* w = Find(window);
                int x = 0, y = 0, width = 0, height = 0;
                Sdl().SDL_GetWindowPosition(w->window, &x, &y);
                Sdl().SDL_GetWindowSize(w->window, &width, &height);
                DeliverWindowRect(window, Rect{x, y, x + width, y + height});
                break;
            }
            case SDL_WINDOWEVENT_EXPOSED: {
                // The last picture goes back at once; the window is asked to paint anew as well.
                SdlWindow* w = Find(window);
                if (Render(*w)) Sdl().SDL_RenderPresent(w->renderer);
                DeliverExposure(window);
                break;
            }
            default:
                break;
        }
    }

    std::unique_ptr<Thread> thread_;
    Event started_{true, false};
    bool running_ = false;
    ThreadId uiThread_ = 0;
    Uint32 requestEvent_ = 0;
    // Guards requests_ and nothing else; it is not held while a request runs.
    std::mutex requestsLock_;
    std::deque<std::shared_ptr<Request>> requests_;
    // Only the UI thread touches what follows.
    std::unordered_map<WindowHandle, SdlWindow> windows_;
    std::unordered_map<Uint32, WindowHandle> ids_;
    SDL_Cursor* cursors_[9] = {};
    std::unordered_map<CursorHandle, SDL_Cursor*> pictureCursors_;
    std::vector<SDL_Joystick*> joysticks_;
    Point mouse_;
    DisplayMode logical_{0, 0, 0, 0};  // the chosen mode while it is not the desktop's
    std::unique_ptr<Font> menuFont_;
    bool menuFontTried_ = false;
};

}  // namespace

// Null means that windows cannot be had this way. The cheap test comes first: with neither a
// DISPLAY nor a WAYLAND_DISPLAY that is set and not empty, SDL is not even loaded. The library has
// to be loaded before Start, because the UI thread calls Sdl() from its first steps on.
std::unique_ptr<WindowBackend> MakeSdlBackend() {
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((display == nullptr || *display == '\0') && (wayland == nullptr || *wayland == '\0')) return nullptr;
    if (LoadSdlLibrary() == nullptr) return nullptr;
    auto backend = std::make_unique<SdlBackend>();
    if (!backend->Start()) return nullptr;
    return backend;
}

}  // namespace platform
