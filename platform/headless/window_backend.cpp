// Windows without a display: each keeps its image copy and the frame last presented from it.
#include <algorithm>
#include <mutex>
#include <string_view>
#include <unordered_map>

#include "platform/headless.h"
#include "platform/message_box.h"
#include "platform/window_messages.h"
#include "platform/window/window_backend.h"

namespace platform {

namespace {

// Two pictures are kept: image in the size the program draws, and frame in the size of the client
// area. Present updates the first and Draw carries the source part of it to the destination in the
// second.
struct HeadlessWindow {
    // There is no border or caption: the size of this rectangle is used directly as the size of
    // the client area.
    Rect rect;
    Rect restore;  // the place to go back to from full screen
    bool fullScreen = false;
    std::vector<std::uint32_t> image;  // top row first
    int imageWidth = 0, imageHeight = 0;
    std::vector<std::uint32_t> frame;  // the client area as last presented
    int frameWidth = 0, frameHeight = 0;
    Rect source, destination;  // of the last presentation
    bool textInput = false;
    Rect compositionRect;
    // Kept apart from the list, because an empty list is still a shape.
    bool shaped = false;
    std::vector<Rect> shape;
    std::uint8_t opacity = 255;
    std::vector<std::uint32_t> icon;  // top row first
    int iconWidth = 0, iconHeight = 0;
};

// Methods that touch the stored state take lock_ themselves. It is not recursive, so none of them
// may call another while holding it, and the Deliver functions and PostMessage are called after it
// is released.
class HeadlessBackend final : public WindowBackend {
public:
    HeadlessBackend() {
        modes_ = {{640, 480, 32, 60},
                  {800, 600, 32, 60},
                  {1024, 768, 32, 60},
                  {1280, 720, 32, 60},
                  {1920, 1080, 32, 60}};
        // The last mode is 1920 × 1080 and has to agree with the monitor set below.
        mode_ = modes_.back();
        monitors_ = {{Rect{0, 0, 1920, 1080}, Rect{0, 0, 1920, 1040}, true}};
    }
    const char* Name() const override { return "headless"; }

    bool CreateWindow(WindowHandle window, const Rect& rect, const std::string&) override {
        std::lock_guard<std::mutex> lock(lock_);
        // Makes the entry on first use. A handle that is already present keeps its other state and
        // only gets the new place.
        HeadlessWindow& w = windows_[window];
        w.rect = rect;
        return true;
    }
    void DestroyWindow(WindowHandle window) override {
        std::lock_guard<std::mutex> lock(lock_);
        windows_.erase(window);
        // The menu is stored apart from the window and has to go with it, or it would stay open
        // for a handle that is gone.
        menus_.erase(window);
    }
    // Visibility itself is not stored; showing and hiding count only as changes of activation. A
    // window shown without activation causes no delivery.
    void ShowWindow(WindowHandle window, bool visible, bool activate) override {
        if (visible && activate) DeliverActivation(window, true);
        if (!visible) DeliverActivation(window, false);
    }
    void SetWindowRect(WindowHandle window, const Rect& rect) override {
        std::lock_guard<std::mutex> lock(lock_);
        auto it = windows_.find(window);
        // Only stores the place: nothing is delivered, and the frame keeps its old size until the
        // next Present.
        if (it != windows_.end()) it->second.rect = rect;
    }
    void SetCaption(WindowHandle, const std::string&) override {}
    bool SetFullScreen(WindowHandle window, bool fullScreen) override {
        Rect target;
        {
            std::lock_guard<std::mutex> lock(lock_);
            auto it = windows_.find(window);
            if (it == windows_.end()) return false;
            HeadlessWindow& w = it->second;
            if (fullScreen) {
                w.restore = w.rect;
                // Full screen covers the current mode from the origin, wherever the window was and
                // whatever monitors are listed.
                target = Rect{0, 0, mode_.width, mode_.height};
            } else {
                target = w.restore;
            }
            w.fullScreen = fullScreen;
            w.rect = target;
        }
        // Delivered with the new rectangle already stored and the lock released, since handling it
        // may lead back into this backend.
        DeliverWindowRect(window, target);
        return true;
    }

    // A null region takes the shape away, while an empty one is kept as a shape.
    void SetWindowShape(WindowHandle window, const std::vector<Rect>* region) override {
        std::lock_guard<std::mutex> lock(lock_);
        auto it = windows_.find(window);
        if (it == windows_.end()) return;
        it->second.shaped = region != nullptr;
        it->second.shape = region != nullptr ? *region : std::vector<Rect>{};
    }
    bool SetWindowOpacity(WindowHandle window, std::uint8_t alpha) override {
        std::lock_guard<std::mutex> lock(lock_);
        auto it = windows_.find(window);
        if (it == windows_.end()) return false;
        it->second.opacity = alpha;
        return true;
    }
    void SetWindowIcon(WindowHandle window, const std::vector<std::uint32_t>& pixels, int width,
                       int height) override {
        std::lock_guard<std::mutex> lock(lock_);
        auto it = windows_.find(window);
        if (it == windows_.end()) return;
        it->second.icon = pixels;
        it->second.iconWidth = width;
        it->second.iconHeight = height;
    }

    // Copies the dirty part into the image and then redraws as much of the frame as it can affect.
    // The pixels begin at the dirty part's own top-left corner, not the image's, and pitch is the
    // distance in bytes between rows. The dirty rectangle must lie inside the image, as it is not
    // clipped.
    bool Present(WindowHandle window, int imageWidth, int imageHeight, const Rect& dirty,
                 const std::uint8_t* pixels, std::ptrdiff_t pitch, const Rect& source,
                 const Rect& destination) override {
        std::lock_guard<std::mutex> lock(lock_);
        auto it = windows_.find(window);
        if (it == windows_.end()) return false;
        HeadlessWindow& w = it->second;
        // Another size changes where rows begin, so the old content cannot be kept; what lies
        // outside the dirty part is 0 until it is presented.
        if (w.imageWidth != imageWidth || w.imageHeight != imageHeight) {
            w.image.assign(static_cast<std::size_t>(imageWidth) * static_cast<std::size_t>(imageHeight), 0);
            w.imageWidth = imageWidth;
            w.imageHeight = imageHeight;
        }
        for (int y = 0; y < dirty.Height(); ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(pixels + y * pitch);
            // With an image 640 wide, a dirty part at (10, 5) starts at index 5 × 640 + 10 = 3210.
            std::copy(row, row + dirty.Width(), &w.image[Index(dirty.left, dirty.top + y, imageWidth)]);
        }
        const int width = w.rect.Width(), height = w.rect.Height();
        Rect changed = dirty;
        // The dirty part alone is enough only while the window size, source and destination are as
        // before and nothing is scaled. Otherwise the whole source is shown again.
        if (w.frameWidth != width || w.frameHeight != height || !(w.source == source) ||
            !(w.destination == destination) || source.Width() != destination.Width() ||
            source.Height() != destination.Height()) {
            if (w.frameWidth != width || w.frameHeight != height) {
                // Only a new window size clears the frame. When just the destination moves, pixels
                // outside the new one remain.
                w.frame.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
                w.frameWidth = width;
                w.frameHeight = height;
            }
            // Stored before the call of Draw, which reads both from the window.
            w.source = source;
            w.destination = destination;
            changed = source;
        }
        Draw(w, changed);
        return true;
    }
    bool ReadPixels(WindowHandle window, std::vector<std::uint32_t>* pixels, int* width,
                    int* height) override {
        std::lock_guard<std::mutex> lock(lock_);
        auto it = windows_.find(window);
        if (it == windows_.end()) return false;
        const HeadlessWindow& w = it->second;
        *width = w.rect.Width();
        *height = w.rect.Height();
        // The result has the window's present size, and what the last frame does not cover stays
        // 0: after growing from 640 × 480 to 800 × 600, the 160 columns on the right and the 120
        // rows below are 0.
        pixels->assign(static_cast<std::size_t>(*width) * static_cast<std::size_t>(*height), 0);
        // A frame of an older size shows in the top-left corner of the window.
        for (int y = 0; y < std::min(*height, w.frameHeight); ++y) {
            for (int x = 0; x < std::min(*width, w.frameWidth); ++x) {
                (*pixels)[Index(x, y, *width)] = w.frame[Index(x, y, w.frameWidth)];
            }
        }
        return true;
    }

    void SetCursorVisible(bool visible) override {
        std::lock_guard<std::mutex> lock(lock_);
        cursorVisible_ = visible;
    }
    void SetSystemCursor(SystemCursor cursor) override {
        std::lock_guard<std::mutex> lock(lock_);
        // Clears the picture fields too, since a picture of 0 is what marks the system's cursor as
        // shown.
        cursor_ = headless::ShownCursor{};
        cursor_.system = cursor;
    }
    void SetPictureCursor(CursorHandle cursor, const std::vector<std::uint32_t>& pixels, int width,
                          int height, int hotX, int hotY) override {
        std::lock_guard<std::mutex> lock(lock_);
        // The old system cursor is read before the assignment replaces the record, so it is kept
        // beside the picture.
        cursor_ = {cursor, cursor_.system, pixels, width, height, {hotX, hotY}};
    }
    // The shown cursor holds its own copy of the pixels, so forgetting the handle leaves it as it
    // is.
    void ForgetCursor(CursorHandle) override {}
    void WarpCursor(const Point&) override {}
    void ClipCursor(const Rect*) override {}
    void CaptureMouse(WindowHandle) override {}

    bool SetClipboardText(const std::u16string& text) override {
        std::lock_guard<std::mutex> lock(lock_);
        clipboard_ = text;
        // Tells a clipboard holding an empty text from one that was never set.
        hasClipboard_ = true;
        return true;
    }
    bool GetClipboardText(std::u16string* text) override {
        std::lock_guard<std::mutex> lock(lock_);
        if (!hasClipboard_) return false;
        *text = clipboard_;
        return true;
    }

    // Both calls only set a flag on the window, which IsTextInputOn reads back; an unknown handle
    // is ignored.
    void StartTextInput(WindowHandle window) override { SetTextInput(window, true); }
    void StopTextInput(WindowHandle window) override { SetTextInput(window, false); }
    void SetCompositionRect(WindowHandle window, const Rect& client) override {
        std::lock_guard<std::mutex> lock(lock_);
        auto it = windows_.find(window);
        if (it != windows_.end()) it->second.compositionRect = client;
    }

    bool ShowPopupMenu(WindowHandle window, const std::vector<MenuItem>& items,
                       const Point& client) override {
        std::lock_guard<std::mutex> lock(lock_);
        // A window has one menu at most: a second one replaces the first without any message.
        menus_[window] = {items, client};
        return true;
    }
    void ClosePopupMenu(WindowHandle window) override {
        std::lock_guard<std::mutex> lock(lock_);
        menus_.erase(window);
    }
    bool GetPopupMenu(WindowHandle window, headless::RecordedPopupMenu* menu) {
        std::lock_guard<std::mutex> lock(lock_);
        const auto it = menus_.find(window);
        if (it == menus_.end()) return false;
        *menu = it->second;
        return true;
    }
    // The first item with the command decides: if it is disabled the choice fails, even if a later
    // item has the same command. A refused choice leaves the menu open.
    bool ChoosePopupMenuItem(WindowHandle window, std::uint32_t command) {
        {
            std::lock_guard<std::mutex> lock(lock_);
            const auto it = menus_.find(window);
            if (it == menus_.end()) return false;
            const auto& items = it->second.items;
            const auto item = std::find_if(items.begin(), items.end(),
                                           [command](const MenuItem& m) { return m.command == command; });
            if (item == items.end() || !item->enabled) return false;
            // The item lives inside this entry, so it has to be checked before the entry is
            // erased.
            menus_.erase(it);
        }
        // By now the menu is closed and the lock released. The result is that of the posting.
        return PostMessage(window, WM_COMMAND, command, 0);
    }

    // Records the box whether or not an answer is set. The answer is copied under the lock, so
    // that writing to standard error happens without it.
    int ShowMessageBox(const char* caption, const char* text, int buttons) override {
        int answer;
        {
            std::lock_guard<std::mutex> lock(lock_);
            boxes_.push_back({caption != nullptr ? caption : "", text != nullptr ? text : "", buttons});
            answer = answer_;
        }
        // The answer stays in force for later boxes and is not compared with the buttons shown.
        return answer != 0 ? answer : ShowMessageBoxOnStandardError(caption, text, buttons);
    }

    std::vector<DisplayMode> DisplayModes() override {
        std::lock_guard<std::mutex> lock(lock_);
        return modes_;
    }
    DisplayMode CurrentDisplayMode() override {
        std::lock_guard<std::mutex> lock(lock_);
        return mode_;
    }
    // Accepts a mode that is not in the list as well. The primary monitor keeps its corner and
    // takes the new size; other monitors stay where they are, even if they now overlap it or leave
    // a gap.
    bool ChangeDisplayMode(const DisplayMode& mode) override {
        std::lock_guard<std::mutex> lock(lock_);
        mode_ = mode;
        for (MonitorInfo& m : monitors_) {
            if (!m.primary) continue;
            m.monitor =
                Rect{m.monitor.left, m.monitor.top, m.monitor.left + mode.width, m.monitor.top + mode.height};
            // The work area becomes the whole monitor, so the strip left out at the start is gone
            // after the first change.
            m.work = m.monitor;
        }
        return true;
    }
    std::vector<MonitorInfo> Monitors() override {
        std::lock_guard<std::mutex> lock(lock_);
        return monitors_;
    }

    int JoystickCount() override {
        std::lock_guard<std::mutex> lock(lock_);
        return static_cast<int>(joysticks_.size());
    }
    bool GetJoystickState(int index, JoystickState* state) override {
        std::lock_guard<std::mutex> lock(lock_);
        // Valid indices run from 0 to the count less one; for others the caller's state is left
        // unwritten.
        if (index < 0 || index >= static_cast<int>(joysticks_.size())) return false;
        *state = joysticks_[static_cast<std::size_t>(index)];
        return true;
    }
    bool GetJoystickCaps(int index, JoystickCaps* caps) override {
        std::lock_guard<std::mutex> lock(lock_);
        if (index < 0 || index >= static_cast<int>(joysticks_.size())) return false;
        const auto at = static_cast<std::size_t>(index);
        *caps = at < joystickCaps_.size() ? joystickCaps_[at] : JoystickCaps{};
        return true;
    }

    // The test side.
    void SetDisplay(const std::vector<DisplayMode>& modes, const DisplayMode& current,
                    const std::vector<MonitorInfo>& monitors) {
        // Replaces the lists as given: windows are not moved and nothing is delivered, and the
        // current mode is not looked up among the modes.
        std::lock_guard<std::mutex> lock(lock_);
        modes_ = modes;
        mode_ = current;
        monitors_ = monitors;
    }
    void SetJoysticks(const std::vector<JoystickState>& joysticks, const std::vector<JoystickCaps>& caps) {
        {
            std::lock_guard<std::mutex> lock(lock_);
            joysticks_ = joysticks;
            joystickCaps_ = caps;
        }
        // The states are stored first, so that whoever handles a delivery reads the new ones. The
        // loop runs over the argument, which needs no lock.
        for (std::size_t i = 0; i < joysticks.size(); ++i) DeliverJoystick(static_cast<int>(i));
    }
    std::vector<headless::RecordedMessageBox> TakeMessageBoxes() {
        std::lock_guard<std::mutex> lock(lock_);
        // Moving leaves the member empty, so the next call returns only boxes shown after this
        // one.
        return std::move(boxes_);
    }
    void SetMessageBoxAnswer(int answer) {
        std::lock_guard<std::mutex> lock(lock_);
        answer_ = answer;
    }
    bool IsTextInputOn(WindowHandle window) {
        std::lock_guard<std::mutex> lock(lock_);
        auto it = windows_.find(window);
        return it != windows_.end() && it->second.textInput;
    }
    Rect CompositionRect(WindowHandle window) {
        std::lock_guard<std::mutex> lock(lock_);
        auto it = windows_.find(window);
        return it != windows_.end() ? it->second.compositionRect : Rect{};
    }
    bool IsCursorVisible() {
        std::lock_guard<std::mutex> lock(lock_);
        return cursorVisible_;
    }
    headless::ShownCursor Cursor() {
        std::lock_guard<std::mutex> lock(lock_);
        return cursor_;
    }
    bool IsFullScreen(WindowHandle window) {
        std::lock_guard<std::mutex> lock(lock_);
        auto it = windows_.find(window);
        return it != windows_.end() && it->second.fullScreen;
    }
    bool Shape(WindowHandle window, std::vector<Rect>* shape) {
        std::lock_guard<std::mutex> lock(lock_);
        auto it = windows_.find(window);
        // An unknown window and one without a shape give the same answer, and the caller's list is
        // then left alone.
        if (it == windows_.end() || !it->second.shaped) return false;
        *shape = it->second.shape;
        return true;
    }
    int Opacity(WindowHandle window) {
        std::lock_guard<std::mutex> lock(lock_);
        auto it = windows_.find(window);
        // Opacity lies between 0 and 255, so -1 cannot be mistaken for a real value.
        return it != windows_.end() ? it->second.opacity : -1;
    }
    bool Icon(WindowHandle window, std::vector<std::uint32_t>* pixels, int* width, int* height) {
        std::lock_guard<std::mutex> lock(lock_);
        auto it = windows_.find(window);
        // An icon without pixels counts as none, so setting an empty one takes the icon away.
        if (it == windows_.end() || it->second.icon.empty()) return false;
        *pixels = it->second.icon;
        *width = it->second.iconWidth;
        *height = it->second.iconHeight;
        return true;
    }

private:
    // Shows the part of the source that lies in the changed rectangle (image coordinates): each
    // target pixel takes the source pixel under its top-left corner. Unscaled, only the changed
    // part is copied; scaled, the whole destination is drawn again.
    static void Draw(HeadlessWindow& w, const Rect& changed) {
        const Rect& s = w.source;
        const Rect& d = w.destination;
        if (s.Width() == d.Width() && s.Height() == d.Height()) {
            // All limits are image coordinates; the third is where the frame's edge falls in the
            // image. With the source at 100 and the destination at -20 it is 100 + 20 = 120, so
            // the first 20 source columns, which would land left of the frame, are cut off.
            const int left = std::max({changed.left, s.left, s.left - d.left}),
                      right = std::min({changed.right, s.right, s.left + w.frameWidth - d.left});
            const int top = std::max({changed.top, s.top, s.top - d.top}),
                      bottom = std::min({changed.bottom, s.bottom, s.top + w.frameHeight - d.top});
            // The test of the columns stands in the loop so that a part lying wholly outside
            // copies nothing instead of a negative length.
            for (int y = top; y < bottom && left < right; ++y) {
                const std::uint32_t* from = &w.image[Index(left, y, w.imageWidth)];
                std::copy(from, from + (right - left),
                          &w.frame[Index(left - s.left + d.left, y - s.top + d.top, w.frameWidth)]);
            }
            return;
        }
        // Clipped to the frame only: in this branch the source has to lie inside the image.
        const int top = std::max(d.top, 0), bottom = std::min(d.bottom, w.frameHeight);
        const int left = std::max(d.left, 0), right = std::min(d.right, w.frameWidth);
        // Keeps the size of the column table from going negative. It also means the destination
        // has a width, so the division below is never by zero.
        if (left >= right) return;
        std::vector<int> columns(static_cast<std::size_t>(right - left));
        for (int x = left; x < right; ++x) {
            // Worked out once and used for all rows. Multiplying before dividing keeps the
            // precision: with 320 source columns on 640, column 101 takes 101 × 320 / 640 = 50.
            // The offset is below the destination's width, so the result stays inside the source.
            columns[static_cast<std::size_t>(x - left)] =
                s.left + static_cast<int>(static_cast<long long>(x - d.left) * s.Width() / d.Width());
        }
        for (int y = top; y < bottom; ++y) {
            // The loop runs only when the destination has rows, so its height is not zero here.
            const int sy =
                s.top + static_cast<int>(static_cast<long long>(y - d.top) * s.Height() / d.Height());
            const std::uint32_t* from = &w.image[Index(0, sy, w.imageWidth)];
            std::uint32_t* to = &w.frame[Index(0, y, w.frameWidth)];
            for (int x = left; x < right; ++x) to[x] = from[columns[static_cast<std::size_t>(x - left)]];
        }
    }
    static std::size_t Index(int x, int y, int width) {
        // Widened before multiplying, so that large pictures do not overflow an int. Neither
        // coordinate may be negative.
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
    }
    void SetTextInput(WindowHandle window, bool on) {
        std::lock_guard<std::mutex> lock(lock_);
        auto it = windows_.find(window);
        if (it != windows_.end()) it->second.textInput = on;
    }

    // Guards the members below; after construction they are read and written only while it is
    // held.
    std::mutex lock_;
    std::unordered_map<WindowHandle, HeadlessWindow> windows_;
    std::u16string clipboard_;
    bool hasClipboard_ = false;
    std::unordered_map<WindowHandle, headless::RecordedPopupMenu> menus_;
    bool cursorVisible_ = true;
    headless::ShownCursor cursor_;
    std::vector<DisplayMode> modes_;
    DisplayMode mode_;
    std::vector<MonitorInfo> monitors_;
    std::vector<JoystickState> joysticks_;
    std::vector<JoystickCaps> joystickCaps_;
    std::vector<headless::RecordedMessageBox> boxes_;
    int answer_ = 0;
};

// Gives the running backend only if it is this one. The cast rests on the name alone, so no other
// backend may call itself "headless".
HeadlessBackend* Running() {
    WindowBackend* backend = StartedWindowBackend();
    return backend != nullptr && std::string_view(backend->Name()) == "headless"
               ? static_cast<HeadlessBackend*>(backend)
               : nullptr;
}

}  // namespace

std::unique_ptr<WindowBackend> MakeHeadlessBackend() {
    return std::make_unique<HeadlessBackend>();
}

namespace headless {

bool IsActive() {
    return Running() != nullptr;
}

// Injected input goes to the shared Deliver functions and not through the backend object, which
// keeps no record of it.
void Mouse(WindowHandle window, std::uint32_t code, int x, int y) {
    if (IsActive()) DeliverMouse(window, code, Point{x, y});
}
void Wheel(WindowHandle window, int x, int y, int delta) {
    if (IsActive()) DeliverWheel(window, Point{x, y}, delta);
}
void MouseLeave(WindowHandle window) {
    if (IsActive()) DeliverMouseLeave(window);
}
void Key(WindowHandle window, std::uint32_t virtualKey, bool down) {
    if (IsActive())
        DeliverKey(window, virtualKey, ScanCodeOfKey(virtualKey), IsExtendedKey(virtualKey), down);
}
void Text(WindowHandle window, const std::u16string& text) {
    if (IsActive()) DeliverText(window, text);
}
void Composition(WindowHandle window, const std::u16string& composition) {
    if (IsActive()) DeliverComposition(window, composition);
}
void Activate(WindowHandle window, bool active) {
    if (IsActive()) DeliverActivation(window, active);
}
void Close(WindowHandle window) {
    if (IsActive()) DeliverClose(window);
}
void MoveWindowByUser(WindowHandle window, const Rect& rect) {
    HeadlessBackend* backend = Running();
    if (backend == nullptr) return;
    // Stored before it is delivered, so that code reacting to the move already finds the new size.
    // SetWindowRect alone would tell the program nothing.
    backend->SetWindowRect(window, rect);
    DeliverWindowRect(window, rect);
}

void SetDisplay(const std::vector<DisplayMode>& modes, const DisplayMode& current,
                const std::vector<MonitorInfo>& monitors) {
    if (HeadlessBackend* backend = Running()) backend->SetDisplay(modes, current, monitors);
}
void SetJoysticks(const std::vector<JoystickState>& joysticks, const std::vector<JoystickCaps>& caps) {
    if (HeadlessBackend* backend = Running()) backend->SetJoysticks(joysticks, caps);
}
std::vector<RecordedMessageBox> TakeMessageBoxes() {
    HeadlessBackend* backend = Running();
    // An empty list means either that no box was shown or that another backend runs.
    return backend != nullptr ? backend->TakeMessageBoxes() : std::vector<RecordedMessageBox>{};
}
void SetMessageBoxAnswer(int answer) {
    if (HeadlessBackend* backend = Running()) backend->SetMessageBoxAnswer(answer);
}
// The menu is written only when the result is true.
bool GetPopupMenu(WindowHandle window, RecordedPopupMenu* menu) {
    HeadlessBackend* backend = Running();
    return backend != nullptr && backend->GetPopupMenu(window, menu);
}
bool ChoosePopupMenuItem(WindowHandle window, std::uint32_t command) {
    HeadlessBackend* backend = Running();
    return backend != nullptr && backend->ChoosePopupMenuItem(window, command);
}
bool IsTextInputOn(WindowHandle window) {
    HeadlessBackend* backend = Running();
    return backend != nullptr && backend->IsTextInputOn(window);
}
Rect GetCompositionRect(WindowHandle window) {
    HeadlessBackend* backend = Running();
    return backend != nullptr ? backend->CompositionRect(window) : Rect{};
}
// False can also mean that another backend runs; in this one the cursor starts out visible.
bool IsCursorVisible() {
    HeadlessBackend* backend = Running();
    return backend != nullptr && backend->IsCursorVisible();
}
ShownCursor GetShownCursor() {
    HeadlessBackend* backend = Running();
    return backend != nullptr ? backend->Cursor() : ShownCursor{};
}
bool IsFullScreen(WindowHandle window) {
    HeadlessBackend* backend = Running();
    return backend != nullptr && backend->IsFullScreen(window);
}
bool GetShownShape(WindowHandle window, std::vector<Rect>* shape) {
    HeadlessBackend* backend = Running();
    return backend != nullptr && backend->Shape(window, shape);
}
int GetShownOpacity(WindowHandle window) {
    HeadlessBackend* backend = Running();
    return backend != nullptr ? backend->Opacity(window) : -1;
}
bool GetShownIcon(WindowHandle window, std::vector<std::uint32_t>* pixels, int* width, int* height) {
    HeadlessBackend* backend = Running();
    return backend != nullptr && backend->Icon(window, pixels, width, height);
}

}  // namespace headless

}  // namespace platform
