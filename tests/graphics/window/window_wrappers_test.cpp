// The window's wrappers over what the platform keeps through the headless backend: classes and
// what they decide, icons, shapes, placement, the back image drawn through device contexts and
// painting, and scrolling.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/window/window.h"
#include "graphics/window/window_interface.h"
#include "platform/headless.h"
#include "platform/message_queue.h"
#include "platform/window_messages.h"
#include "message_recording.h"
#include "tests/support/message_pump.h"

using platform::Rect;

namespace {

// Pixels are 32-bit values with alpha in the top byte, followed by red, green and blue.
constexpr std::uint32_t kRed = 0xFFFF0000u, kBlue = 0xFF0000FFu;

class WindowWrappers : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(platform::UseWindowBackend("headless")); }
    // The pixel (x, y) of a back image, top-left origin.
    static std::uint32_t& At(platform::Surface* dc, int x, int y) {
        // Rows are stored bottom-up, so row y begins (Height - 1 - y) strides into the bits: with
        // height 8, y = 7 is at offset 0 and y = 0 at 7 strides. The reference can be written
        // through. Nothing checks the range, so x and y must lie inside the image.
        return reinterpret_cast<std::uint32_t*>(dc->Bits() + (dc->Height() - 1 - y) * dc->Stride())[x];
    }
    static std::vector<std::uint32_t> Shown(const VWindow& window) {
        std::vector<std::uint32_t> pixels;
        int width = 0, height = 0;
        // EXPECT, because GoogleTest's ASSERT macros need a function that returns void. A failed
        // read is reported and the function still returns. The result runs row by row from the
        // top, so pixel (x, y) is at y * width + x.
        EXPECT_TRUE(platform::ReadWindowPixels(window.GetHandle(), &pixels, &width, &height));
        return pixels;
    }
};

}  // namespace

TEST_F(WindowWrappers, AClassDecidesDoubleClicksTheCloseCommandTheCursorAndTheBackground) {
    const std::uint32_t red = kRed;
    ASSERT_TRUE(VWindow::RegisterWindowClass("plain", 0, 0, platform::SystemCursor::kHand, &red));
    // Registered with a capital and used below as "clicks": class names are compared without
    // regard to case, which is also why "PLAIN" is refused after "plain". The null background
    // gives opaque black.
    ASSERT_TRUE(VWindow::RegisterWindowClass("Clicks", platform::CS_DBLCLKS | platform::CS_NOCLOSE, 0,
                                             platform::SystemCursor::kCross, nullptr));
    EXPECT_FALSE(VWindow::RegisterWindowClass("PLAIN", 0, 0, platform::SystemCursor::kArrow, nullptr));
    VWindow stranger;
    EXPECT_STREQ(stranger.Create("nothing", "w", 0, 0, 0, 0, 8, 8), "ウィンドウの作成に失敗しました。");
    struct Case {
        const char* className;
        // Without CS_DBLCLKS the class turns a double click into a plain button press. The null
        // class name selects the default class, which accepts double clicks and can be closed.
        std::uint32_t doubleClick;  // what a double click arrives as
        bool closes;                // the close command leads to WM_CLOSE
        platform::SystemCursor cursor;
        std::uint32_t background;  // of a new back image
    };
    const Case cases[] = {
        {"plain", platform::WM_LBUTTONDOWN, true, platform::SystemCursor::kHand, kRed},
        {"clicks", platform::WM_LBUTTONDBLCLK, false, platform::SystemCursor::kCross, 0xFF000000u},
        {nullptr, platform::WM_LBUTTONDBLCLK, true, platform::SystemCursor::kArrow, 0xFF000000u},
    };
    for (const Case& c : cases) {
        MessageRecording face;
        VWindow window(&face);
        ASSERT_EQ(window.Create(c.className, "w", 0, 0, 0, 0, 8, 8), nullptr);
        // Delivers what creation left in the queue, so that after the clearing `seen` holds the
        // mouse message alone.
        PumpMessages();
        face.seen.clear();
        platform::headless::Mouse(window.GetHandle(), platform::WM_LBUTTONDBLCLK, 1, 1);
        PumpMessages();
        EXPECT_EQ(face.seen, (std::vector<std::uint32_t>{c.doubleClick}));
        face.seen.clear();
        // Default handling turns this command into WM_CLOSE unless the class has CS_NOCLOSE. Only
        // WM_CLOSE is counted, since the command itself is recorded as well.
        window.SendMessage(platform::WM_SYSCOMMAND, platform::SC_CLOSE, 0);
        EXPECT_EQ(std::count(face.seen.begin(), face.seen.end(), platform::WM_CLOSE), c.closes ? 1 : 0);
        // The cursor and back image checks need a living window, so a case whose window has closed
        // ends here.
        if (!platform::IsWindow(window.GetHandle())) continue;  // the default closed it
        // With the pointer in the client area, default handling sets the cursor of the window's
        // class.
        window.SendMessage(platform::WM_SETCURSOR, window.GetHandle(), platform::HTCLIENT);
        EXPECT_EQ(platform::GetSystemCursor(), c.cursor);
        platform::Surface* dc = window.GetDC();
        ASSERT_NE(dc, nullptr);
        // (7, 7) is the last pixel of the 8 by 8 image, so the background has to reach the far
        // corner.
        EXPECT_EQ(At(dc, 7, 7), c.background);
        window.ReleaseDC(dc);
        window.Destroy();
    }
    EXPECT_TRUE(VWindow::UnregisterWindowClass("plain"));
    // The name is gone after the first call, so the second one finds nothing to remove.
    EXPECT_FALSE(VWindow::UnregisterWindowClass("plain"));
    VWindow user;
    ASSERT_EQ(user.Create("clicks", "w", 0, 0, 0, 0, 8, 8), nullptr);
    EXPECT_FALSE(VWindow::UnregisterWindowClass("clicks"));  // a window of it exists
    user.Destroy();
    EXPECT_TRUE(VWindow::UnregisterWindowClass("clicks"));
}

TEST_F(WindowWrappers, SettingTheIconChangesTheClassAndTellsTheWindow) {
    ASSERT_TRUE(VWindow::RegisterWindowClass("iconic", 0, 0, platform::SystemCursor::kArrow, nullptr));
    const std::uint32_t picture[] = {kRed, kBlue, kBlue, kRed};
    platform::ImageView view;
    view.topRow = reinterpret_cast<const std::uint8_t*>(picture);
    // Two pixels of four bytes each make a row of 8 bytes, with the top row first.
    view.pitch = 8;
    view.width = 2;
    view.height = 2;
    const platform::IconHandle icon = platform::CreateIcon(view);
    ASSERT_NE(icon, 0u);
    MessageRecording face;
    VWindow window(&face);
    ASSERT_EQ(window.Create("iconic", "w", 0, 0, 0, 0, 8, 8), nullptr);
    EXPECT_EQ(window.GetIcon(), 0u);
    face.seen.clear();
    // SetIcon returns the icon that was there before, here 0 for none.
    EXPECT_EQ(window.SetIcon(icon), 0u);
    EXPECT_EQ(window.GetIcon(), icon);
    // One SetIcon call sends WM_SETICON twice, and no other message reaches the window.
    EXPECT_EQ(face.seen, (std::vector<std::uint32_t>{platform::WM_SETICON, platform::WM_SETICON}));
    EXPECT_EQ(platform::GetWindowIcon(window.GetHandle()), icon);
    std::vector<std::uint32_t> shown;
    int width = 0, height = 0;
    ASSERT_TRUE(platform::headless::GetShownIcon(window.GetHandle(), &shown, &width, &height));
    EXPECT_EQ(shown, (std::vector<std::uint32_t>(picture, picture + 4)));
    // Another window of the class shows the class icon from the start.
    VWindow sibling;
    ASSERT_EQ(sibling.Create("iconic", "w", 0, 0, 0, 0, 8, 8), nullptr);
    EXPECT_EQ(platform::GetWindowIcon(sibling.GetHandle()), icon);
    // Both windows go before the icon they show is destroyed, and before the class is
    // unregistered, which would fail while a window of it exists.
    sibling.Destroy();
    window.Destroy();
    platform::DestroyIcon(icon);
    VWindow::UnregisterWindowClass("iconic");
}

TEST_F(WindowWrappers, AShapeIsKeptAndShownAndGivenBack) {
    VWindow window;
    ASSERT_EQ(window.Create("w", 0, 0, 0, 0, 20, 10), nullptr);
    PumpMessages();
    // A null list only asks whether there is a shape; a new window has none.
    EXPECT_FALSE(window.GetWindowRgn(nullptr));
    // Two rectangles in a 20 by 10 window: the left half at full height and the lower half of the
    // right side.
    const std::vector<Rect> shape = {{0, 0, 10, 10}, {10, 5, 20, 10}};
    ASSERT_TRUE(window.SetWindowRgn(&shape, true));
    std::vector<Rect> kept, shown;
    ASSERT_TRUE(window.GetWindowRgn(&kept));
    EXPECT_EQ(kept, shape);
    // The window keeps its shape and the backend shows one; both are read so that neither can
    // change without the other.
    ASSERT_TRUE(platform::headless::GetShownShape(window.GetHandle(), &shown));
    EXPECT_EQ(shown, shape);
    Rect update;
    EXPECT_TRUE(window.GetUpdateRect(&update));  // redrawn as asked
    // Null removes the shape; false asks for no redraw.
    ASSERT_TRUE(window.SetWindowRgn(nullptr, false));
    EXPECT_FALSE(window.GetWindowRgn(&kept));
    EXPECT_FALSE(platform::headless::GetShownShape(window.GetHandle(), &shown));
    window.Destroy();
}

TEST_F(WindowWrappers, ThePlacementKeepsTheNormalPlaceWhileMinimized) {
    VWindow window;
    ASSERT_EQ(window.Create("w", platform::WS_VISIBLE, 0, 10, 20, 100, 100), nullptr);
    platform::WindowPlacement placement;
    ASSERT_TRUE(window.GetWindowPlacement(&placement));
    EXPECT_EQ(placement.showCommand, platform::SW_SHOWNORMAL);
    // The rectangle holds edges, not sizes: 10 + 100 = 110 on the right and 20 + 100 = 120 at the
    // bottom.
    EXPECT_EQ(placement.normal, (Rect{10, 20, 110, 120}));
    window.ShowWindow(platform::SW_MINIMIZE);
    // Moving a minimized window must leave the normal rectangle alone, or restoring it would lose
    // the old place.
    window.SetWindowPos(0, 0, 5, 5, platform::SWP_NOZORDER);  // the minimized place
    ASSERT_TRUE(window.GetWindowPlacement(&placement));
    EXPECT_EQ(placement.showCommand, platform::SW_SHOWMINIMIZED);
    EXPECT_EQ(placement.normal, (Rect{10, 20, 110, 120}));
    // One call both ends the minimized state and moves the window, as the next two checks show.
    ASSERT_TRUE(window.SetWindowPlacement({platform::SW_SHOWNORMAL, Rect{30, 40, 90, 80}}));
    Rect now;
    window.GetWindowRect(&now);
    EXPECT_EQ(now, (Rect{30, 40, 90, 80}));
    ASSERT_TRUE(window.GetWindowPlacement(&placement));
    EXPECT_EQ(placement.showCommand, platform::SW_SHOWNORMAL);
    window.ShowWindow(platform::SW_HIDE);
    ASSERT_TRUE(window.GetWindowPlacement(&placement));
    EXPECT_EQ(placement.showCommand, platform::SW_HIDE);
    window.Destroy();
}

TEST_F(WindowWrappers, PaintingDrawsOnTheBackImageAndShowsItWhenItEnds) {
    const std::uint32_t red = kRed;
    ASSERT_TRUE(VWindow::RegisterWindowClass("painted", 0, 0, platform::SystemCursor::kArrow, &red));
    VWindow window;
    ASSERT_EQ(window.Create("painted", "w", 0, 0, 0, 0, 6, 4), nullptr);
    PumpMessages();
    platform::Surface* dc = window.GetDC();
    ASSERT_NE(dc, nullptr);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 6; ++x) At(dc, x, y) = kBlue;
    }
    ASSERT_TRUE(window.ReleaseDC(dc));
    // Drawing changes only the back image; releasing the context is what shows it. 24 is 6 by 4
    // pixels.
    EXPECT_EQ(Shown(window), std::vector<std::uint32_t>(24, kBlue));
    EXPECT_FALSE(window.ReleaseDC(nullptr));
    // The area to paint starts as the background; only it is shown again.
    const Rect dirty{2, 1, 4, 3};
    window.InvalidateRect(&dirty);
    VWindow::PaintRecord paint;
    // BeginPaint hands over the area to paint, fills it with the class background and empties the
    // update area. So (2, 1) turns red while (1, 1), just outside, stays blue.
    ASSERT_NE(window.BeginPaint(&paint), nullptr);
    EXPECT_EQ(paint.paint, dirty);
    EXPECT_FALSE(window.GetUpdateRect(nullptr));
    EXPECT_EQ(At(paint.dc, 2, 1), kRed);
    EXPECT_EQ(At(paint.dc, 1, 1), kBlue);
    At(paint.dc, 3, 2) = 0xFF00FF00u;
    ASSERT_TRUE(window.EndPaint(&paint));
    const std::vector<std::uint32_t> shown = Shown(window);
    // Index 8 is pixel (2, 1), which still has the background; index 15 is (3, 2), drawn green
    // between BeginPaint and EndPaint. Index 0 lies outside the area and keeps its blue.
    EXPECT_EQ(shown[1 * 6 + 2], kRed);
    EXPECT_EQ(shown[2 * 6 + 3], 0xFF00FF00u);
    EXPECT_EQ(shown[0], kBlue);
    // A resized window keeps what its back image held.
    window.SetWindowPos(0, 0, 8, 4, platform::SWP_NOMOVE);
    // The context is fetched anew because the image is now 8 wide. Column 0 keeps its blue, and
    // column 7, which did not exist before, has the class background.
    dc = window.GetDC();
    ASSERT_EQ(dc->Width(), 8);
    EXPECT_EQ(At(dc, 0, 0), kBlue);
    EXPECT_EQ(At(dc, 7, 0), kRed);
    window.ReleaseDC(dc);
    window.Destroy();
    VWindow::UnregisterWindowClass("painted");
}

TEST_F(WindowWrappers, ScrollingMovesThePixelsAndInvalidatesTheUncoveredStrip) {
    VWindow window;
    ASSERT_EQ(window.Create("w", 0, 0, 0, 0, 6, 5), nullptr);
    PumpMessages();
    const auto fill = [&] {
        platform::Surface* dc = window.GetDC();
        for (int y = 0; y < 5; ++y) {
            // Each pixel stores its own place, so after a scroll its value tells where it came
            // from: (2, 3) holds 0x0302 below the alpha byte.
            for (int x = 0; x < 6; ++x) At(dc, x, y) = 0xFF000000u | static_cast<std::uint32_t>(y << 8 | x);
        }
        window.ReleaseDC(dc);
        // Empties the update area, so that an area found after a scroll comes from that scroll.
        platform::BeginPaint(window.GetHandle(), nullptr);
    };
    struct Case {
        int dx, dy;
        const Rect* scroll;
        Rect uncovered;
        int x, y;            // a moved pixel's new place
        std::uint32_t from;  // and the place it came from, y << 8 | x
    };
    const Rect inner{1, 1, 5, 4};
    // In the first case (2, 3) moves to (4, 3) and columns 0 and 1 are uncovered. With -3, (5, 3)
    // moves up to (5, 0) and rows 2 to 4 are uncovered. Inside `inner`, (2, 2) moves to (1, 2) and
    // only that rectangle's column 4 is uncovered. A shift of 9 exceeds the width of 6, so (0, 0)
    // keeps its pixel.
    const Case cases[] = {
        {2, 0, nullptr, {0, 0, 2, 5}, 4, 3, 0x0302},
        {0, -3, nullptr, {0, 2, 6, 5}, 5, 0, 0x0305},
        {1, 1, nullptr, {0, 0, 6, 5}, 3, 3, 0x0202},  // an L-shaped strip: its bounding rectangle
        {-1, 0, &inner, {4, 1, 5, 4}, 1, 2, 0x0202},
        {9, 0, nullptr, {0, 0, 6, 5}, 0, 0, 0x0000},  // everything uncovered, nothing moved
    };
    for (const Case& c : cases) {
        fill();
        Rect uncovered;
        // The last argument, false, means that the strip is reported through `uncovered` but not
        // invalidated, so the update area must stay empty.
        ASSERT_TRUE(window.ScrollWindowEx(c.dx, c.dy, c.scroll, nullptr, &uncovered, false));
        EXPECT_EQ(uncovered, c.uncovered) << c.dx << "," << c.dy;
        EXPECT_FALSE(window.GetUpdateRect(nullptr));
        const std::vector<std::uint32_t> shown = Shown(window);
        EXPECT_EQ(shown[static_cast<std::size_t>(c.y * 6 + c.x)], 0xFF000000u | c.from)
            << c.dx << "," << c.dy;
    }
    fill();
    // ScrollWindow invalidates what it uncovers: moving down by 2 leaves rows 0 and 1 to be
    // painted.
    ASSERT_TRUE(window.ScrollWindow(0, 2, nullptr, nullptr));
    Rect update;
    ASSERT_TRUE(window.GetUpdateRect(&update));
    EXPECT_EQ(update, (Rect{0, 0, 6, 2}));
    window.Destroy();
    // After Destroy the object's handle is 0, and scrolling without a window must report failure.
    EXPECT_FALSE(platform::ScrollWindow(window.GetHandle(), 1, 1, nullptr, nullptr, nullptr, true));
}
