// The window sprite interface through the headless backend: time advance steps and caps on a
// virtual clock, full IDs of queued notifications and the command event, stretched mapping of
// input and invalidation, tab order from keys, the tree lock counted on the window thread and its
// time-out elsewhere, work marshalled through the closure queue, the window's shape, and a composed
// scene painted incrementally into the window and kept as a golden hash.
#include "sprite/window/window_sprite_interface.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "graphics/window/window.h"
#include "platform/clock.h"
#include "platform/headless.h"
#include "platform/message_queue.h"
#include "platform/thread.h"
#include "platform/virtual_keys.h"
#include "platform/window_messages.h"
#include "tests/sprite/composed_scene.h"
#include "tests/sprite/sprite_support.h"
#include "tests/support/message_pump.h"

namespace {

// Records the time advances that reach it.
class Clocked : public VSprite {
public:
    // Right and bottom are inclusive, so -1 makes the rectangle empty and the sprite covers no
    // pixels.
    void GetRect(ImageRect* rect) const override { *rect = ImageRect{0, 0, -1, -1}; }
    void Draw(VRenderContext*) override {}
    std::int32_t AdvanceTime(std::int32_t milliseconds) override {
        steps.push_back(milliseconds);
        return 0;
    }
    std::vector<std::int32_t> steps;
};

// A 20 × 20 opaque control that records moves and notifies on a press.
class Button : public VSpriteInterface {
public:
    Button(std::int32_t x, std::int32_t y) {
        CreateImage(kImageFormatRGB, 20, 20, 32, 0);
        SetPosition(x, y);
        SetVisible(true);
        // The Tab key stops at controls with this attribute, which the tab order test relies on.
        SetAttributeFlags(GetAttributeFlags() | kAttributeTabStop);
    }
    void OnMouseMove(std::uint32_t keys, std::int32_t x, std::int32_t y) override { moves.push_back({x, y}); }
    // The base class passes the press to child controls first. If one takes it, this button stays
    // silent, so a press on a button inside another queues one notification and not two.
    bool OnLButtonDown(std::uint32_t keys, std::int32_t x, std::int32_t y) override {
        if (VSpriteInterface::OnLButtonDown(keys, x, y)) return true;
        Notify(this, 7, 9);
        return true;
    }
    std::vector<ImagePoint> moves;
};

class WindowTree : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(platform::UseWindowBackend("headless"));
        platform::UseVirtualClock(1000);
    }
    // The messages left by the window's destruction are run here, so that they don't reach the
    // next test, and the real clock returns for tests that don't ask for a virtual one.
    void TearDown() override {
        if (window.GetHandle() != 0) window.Destroy();
        PumpMessages();
        platform::UseRealClock();
    }
    // The tree has its image and is visible before the window is created, so the first pump can
    // paint it. Create returns null on success. A failed assertion here leaves Open but not the
    // calling test, which would run on without a window.
    void Open(std::int32_t width, std::int32_t height) {
        tree.CreateImage(kImageFormatRGB, width, height, 32, 0);
        tree.SetVisible(true);
        window.AttachInterface(&tree);
        ASSERT_EQ(window.Create("sprites", 0, 0, 0, 0, width, height), nullptr);
        platform::ShowWindow(window.GetHandle(), 1);
        PumpMessages();
    }
    // Declared before the window and therefore destroyed after it, so the tree outlives the window
    // it is attached to.
    VWindowSpriteInterface tree;
    VWindow window;
};

}  // namespace

TEST_F(WindowTree, TimeAdvancesOnlyPastTenMillisecondsAndAtMostTenSeconds) {
    Open(64, 64);
    auto* clocked = new Clocked;
    tree.AddSprite(0, clocked);
    // Drops whatever adding the sprite may have recorded, so that the list holds the four ticks
    // below and nothing else.
    clocked->steps.clear();
    // Time too short to pass on is lost, not saved up: if it were kept, the third tick would hand
    // over 25 instead of 15. The second gap also shows that a total of exactly 10 would not be
    // past the limit.
    const std::uint32_t gaps[] = {5, 5, 15, 60000};
    for (const std::uint32_t gap : gaps) {
        platform::AdvanceVirtualClock(gap);
        // Sent rather than posted, so the tick is handled before the clock moves again and each
        // gap is measured alone.
        window.SendMessage(platform::WM_TIMER, kSpriteTimerId, 0);
    }
    // 5 then 5 more: the first tick takes 5 (nothing), the second 5 (nothing).
    EXPECT_EQ(clocked->steps, (std::vector<std::int32_t>{15, 10000}));
}

TEST_F(WindowTree, NotificationsAreQueuedWithTheirFullIdOrDroppedWithTheQueueOff) {
    Open(100, 100);
    auto* frame = new Button(0, 0);
    auto* ok = new Button(0, 0);
    frame->AddControl(VWideString(u"ok"), ok);
    tree.AddControl(VWideString(u"dlg"), frame);
    // The command queue is still off, so this notification is dropped and the request below times
    // out at once.
    ok->OnLButtonDown(0, 0, 0);
    VWndSpriteCmd command;
    EXPECT_EQ(tree.GetCommand(&command, 0, true), kCommandTimeout);
    tree.EnableCommandQueue(true);
    // The point lies in both buttons. The press goes in through the frame to the inner one, whose
    // ID is then joined to its parent's.
    platform::headless::Mouse(window.GetHandle(), platform::WM_LBUTTONDOWN, 5, 5);
    PumpMessages();
    ASSERT_EQ(tree.GetCommand(&command, 0, true), 0);
    EXPECT_EQ(command.strFullID.Compare(u"dlg\\ok"), 0);
    EXPECT_EQ(command.strID.Compare(u"ok"), 0);
    EXPECT_EQ(command.nNotification, 7);
    EXPECT_EQ(command.nParameter, 9);
    // Taking the only command resets the event.
    EXPECT_EQ(tree.GetCommand(&command, 0, true), kCommandTimeout);
    // A slash separates the parts of an ID as a backslash does: the last part, "b", becomes the
    // short ID.
    tree.QueueCommand(VWideString(u"a/b"), 1, 2);
    std::unique_ptr<VWndSpriteCmd> peeked;
    ASSERT_EQ(tree.PeekCommand(&peeked, 0, false), 0);
    EXPECT_EQ(peeked->strID.Compare(u"b"), 0);
    // Peeking leaves the command in the queue, so it has to be flushed before the queue reads as
    // empty.
    tree.FlushCommandQueue(true);
    EXPECT_EQ(tree.PeekCommand(&peeked, 0, false), kCommandTimeout);
}

TEST_F(WindowTree, AStretchedBufferMapsMovesAndInvalidations) {
    Open(640, 480);
    // The smaller image replaces the one made by Open, so the 640 × 480 display rectangle shows it
    // at twice its size. Client point (100, 50) becomes (50, 25), inside the button's 40 … 59 by
    // 20 … 39.
    tree.CreateImage(kImageFormatRGB, 320, 240, 32, 0);
    auto* button = new Button(40, 20);
    tree.AddControl(VWideString(u"b"), button);
    const ImagePoint at{0, 0};
    const ImageSize size{640, 480};
    tree.SetDisplayRect(&at, &size);
    // Paints what the new display rectangle invalidated, which would otherwise be part of the
    // update rectangle read below.
    PumpMessages();
    platform::headless::Mouse(window.GetHandle(), platform::WM_MOUSEMOVE, 100, 50);
    PumpMessages();
    ASSERT_EQ(button->moves.size(), 1u);
    EXPECT_EQ(button->moves[0].x, 50);  // in the tree's coordinates, the button's parent
    EXPECT_EQ(button->moves[0].y, 25);
    ImageRect dirty{10, 10, 19, 19};
    tree.Invalidate(&dirty);
    platform::Rect update;
    ASSERT_TRUE(window.GetUpdateRect(&update));
    // The inclusive 10 … 19 doubles to 20 up to but not including 40, and one more pixel is added
    // on each side for the stretching: 19 to 41.
    EXPECT_EQ(update, (platform::Rect{19, 19, 41, 41}));
    EXPECT_EQ(tree.ClientToBuffer({100, 50}).x, 50);
    EXPECT_EQ(tree.BufferToClient({50, 25}).y, 50);
}

TEST_F(WindowTree, TabMovesTheFocusForwardAndShiftTabBackwards) {
    Open(100, 100);
    auto* a = new Button(0, 0);
    auto* b = new Button(30, 0);
    auto* c = new Button(60, 0);
    tree.AddControl(VWideString(u"a"), a);
    tree.AddControl(VWideString(u"b"), b);
    tree.AddControl(VWideString(u"c"), c);
    const platform::WindowHandle h = window.GetHandle();
    // Nothing has the focus at first, so the first Tab goes to "a" and the second to "b".
    platform::headless::Key(h, platform::VK_TAB, true);
    platform::headless::Key(h, platform::VK_TAB, false);
    platform::headless::Key(h, platform::VK_TAB, true);
    platform::headless::Key(h, platform::VK_TAB, false);
    PumpMessages();
    EXPECT_EQ(tree.GetFocus(), b);
    platform::headless::Key(h, platform::VK_SHIFT, true);
    platform::headless::Key(h, platform::VK_TAB, true);
    // Shift must still be down when the Tab press is handled, so the queue is run before either
    // key is released.
    PumpMessages();
    platform::headless::Key(h, platform::VK_TAB, false);
    platform::headless::Key(h, platform::VK_SHIFT, false);
    PumpMessages();
    EXPECT_EQ(tree.GetFocus(), a);
}

TEST_F(WindowTree, TheLockIsCountedOnTheWindowThreadAndTimesOutElsewhere) {
    Open(32, 32);
    // The window thread is this one: two levels, suspended together.
    EXPECT_EQ(tree.Lock(platform::kInfinite), 0);
    EXPECT_EQ(tree.Lock(platform::kInfinite), 0);
    EXPECT_EQ(tree.GetLockCount(), 2);
    std::int32_t other = -1;
    // This thread waits in join and cannot give up the lock meanwhile, so the other thread's 20
    // milliseconds are certain to run out.
    std::thread([&] { other = tree.Lock(20); }).join();
    EXPECT_EQ(other, kSpriteLockTimeout);
    // Gives up both levels at once but remembers them. The other thread can then take the lock and
    // must release it again, or the Lock that resumes the levels would wait forever.
    tree.SuspendLock();
    std::thread([&] {
        other = tree.Lock(1000);
        tree.Unlock();
    }).join();
    EXPECT_EQ(other, 0);
    std::thread([&] { other = tree.Unlock(); }).join();
    EXPECT_EQ(other, kSpriteLockNotHeld);
    EXPECT_EQ(tree.Lock(platform::kInfinite), 0);  // resumes both levels first
    // The two resumed levels and the new one, each of which needs its own Unlock. One more finds
    // nothing held and reports that without taking the count below zero.
    EXPECT_EQ(tree.GetLockCount(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(tree.Unlock(), 0);
    EXPECT_EQ(tree.GetLockCount(), 0);
    EXPECT_EQ(tree.Unlock(), kSpriteLockNotHeld);
}

TEST_F(WindowTree, WorkFromAnotherThreadRunsOnTheWindowThreadThroughTheQueue) {
    Open(32, 32);
    const platform::ThreadId windowThread = platform::CurrentThreadId();
    std::atomic<bool> done{false};
    std::intptr_t result = 0;
    std::int32_t status = -1;
    // The caller sleeps until the window thread has run the closure, so the loop below must keep
    // pumping; joining straight away would leave both threads waiting for each other.
    std::thread caller([&] {
        status = tree.RunOnWindowThread(
            [&] { return static_cast<std::intptr_t>(platform::CurrentThreadId() == windowThread ? 42 : 1); },
            &result, false);
        done = true;
    });
    while (!done) {
        PumpMessages();
        std::this_thread::yield();
    }
    // After the join the plain variables written by the other thread can be read; only the flag
    // polled in the loop has to be atomic.
    caller.join();
    EXPECT_EQ(status, 0);
    EXPECT_EQ(result, 42);
    // A forged message naming no queued work runs nothing.
    EXPECT_EQ(window.SendMessage(kRunOnWindowMessage, 12345, 0), 0);
    VWindowSpriteInterface detached;
    // The return value is the status and not the closure's result, which goes through the pointer,
    // null here. Without a window there is no thread to run on, so the status is 1.
    EXPECT_EQ(detached.RunOnWindowThread([] { return std::intptr_t{1}; }, nullptr, false), 1);
}

TEST_F(WindowTree, TheWindowTakesTheShapeOfTheVisiblePixels) {
    Open(32, 32);
    ImageBuffer* image = FilledImage(kImageFormatAlphaRGB, 4, 3, 0);
    // Rows 0 and 1: columns 1-2 opaque; row 2: column 0 only.
    for (int y = 0; y < 2; ++y)
        for (int x = 1; x < 3; ++x) ImageSetPixel(image, x, y, 0xFF000000);
    // Partly transparent, but at 0x90 above the threshold of 0x80, so the pixel belongs to the
    // shape.
    ImageSetPixel(image, 0, 2, 0x90000000);
    // Right and bottom are exclusive here. Rows with the same run of columns merge, so rows 0 and
    // 1 give one rectangle and the differing row 2 another.
    EXPECT_EQ(CreateRegionFromImage(image, 0x80), (std::vector<platform::Rect>{{1, 0, 3, 2}, {0, 2, 1, 3}}));
    EXPECT_TRUE(tree.SetWindowShape(image, 0x80));
    std::vector<platform::Rect> shown;
    ASSERT_TRUE(platform::headless::GetShownShape(window.GetHandle(), &shown));
    EXPECT_EQ(shown.size(), 2u);
    ImageRelease(image);
    // A key-colour image: the record's last word names the transparent palette index.
    ImageBuffer* keyed =
        ImageCreateBuffer(kImageFormatRGB | kImageFormatPalette | kImageFormatKeyColour, 3, 2, 8, 0);
    ASSERT_NE(keyed, nullptr);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) ImageSetPixel(keyed, x, y, x == 1 ? 2 : 5);
    keyed->flags = 5;
    // Columns 0 and 2 hold the transparent index 5, which leaves column 1 over both rows. The
    // alpha threshold has no part in this, and an image with neither key nor alpha, as below,
    // gives its full rectangle.
    EXPECT_EQ(CreateRegionFromImage(keyed, 0x80), (std::vector<platform::Rect>{{1, 0, 2, 2}}));
    ImageRelease(keyed);
    ImageBuffer* opaque = FilledImage(kImageFormatRGB, 5, 6, 0);
    EXPECT_EQ(CreateRegionFromImage(opaque, 0x80), (std::vector<platform::Rect>{{0, 0, 5, 6}}));
    ImageRelease(opaque);
}

TEST_F(WindowTree, ALayeredWindowBlendsAsAWholeByOneConstantAlpha) {
    VWindowSpriteInterface detached;
    EXPECT_EQ(detached.EnableLayeredWindow(true), 1);
    Open(32, 32);
    const platform::WindowHandle handle = window.GetHandle();
    EXPECT_EQ(tree.SetLayeredTransparency(0), 1);  // not layered yet
    tree.CreateImage(kImageFormatAlphaRGB, 32, 32, 32, 0);
    // The refusal must leave the window as it was, at full opacity. The tree then gets an image
    // without alpha, with which layering succeeds.
    EXPECT_EQ(tree.EnableLayeredWindow(true), 1);  // per-pixel alpha cannot be shown
    EXPECT_EQ(platform::headless::GetShownOpacity(handle), 255);

    tree.CreateImage(kImageFormatRGB, 32, 32, 32, 0);
    ASSERT_EQ(tree.EnableLayeredWindow(true), 0);
    EXPECT_NE(window.GetExStyle() & platform::WS_EX_LAYERED, 0u);
    EXPECT_EQ(platform::headless::GetShownOpacity(handle), 255);
    // Up to 127 the alpha is 255 less the transparency, and from 128 on it is 256 less it, so 127
    // and 128 both give 128 and 256 gives exactly 0. A transparency of -1 also makes the window
    // invisible.
    const struct {
        std::int32_t transparency;
        int alpha;
    } cases[] = {{0, 255}, {127, 128}, {128, 128}, {255, 1}, {256, 0}, {-1, 0}, {64, 191}};
    for (const auto& c : cases) {
        EXPECT_EQ(tree.SetLayeredTransparency(c.transparency), 0);
        EXPECT_EQ(platform::headless::GetShownOpacity(handle), c.alpha) << c.transparency;
    }
    EXPECT_EQ(tree.EnableLayeredWindow(false), 0);
    EXPECT_EQ(window.GetExStyle() & platform::WS_EX_LAYERED, 0u);
    // Leaving layered mode brings back full opacity, although the last transparency set gave 191.
    EXPECT_EQ(platform::headless::GetShownOpacity(handle), 255);
    EXPECT_EQ(tree.UpdateLayeredWindow(), 1);
}

TEST_F(WindowTree, AComposedSceneIsPaintedIncrementallyIntoTheWindow) {
    ASSERT_EQ(window.Create("scene", 0, 0, 0, 0, ComposedScene::kWidth, ComposedScene::kHeight), nullptr);
    window.AttachInterface(&tree);
    ComposedScene scene(&tree);
    platform::ShowWindow(window.GetHandle(), 1);
    PumpMessages();
    // Hashes what the window shows, not the tree's buffer, so a region that was composed but never
    // presented changes the result. The check inside is non-fatal because a fatal one cannot be
    // used in a function that returns a value.
    const auto windowHash = [this] {
        std::vector<std::uint32_t> pixels;
        int w = 0, h = 0;
        EXPECT_TRUE(platform::ReadWindowPixels(window.GetHandle(), &pixels, &w, &h));
        std::uint64_t hash = 14695981039346656037u;
        for (const std::uint32_t p : pixels) hash = (hash ^ (p & 0xFFFFFF)) * 1099511628211u;
        return hash;
    };
    constexpr std::uint64_t kGolden = 12279969830789259611u;
    const std::uint64_t first = windowHash();
    EXPECT_EQ(first, kGolden);
    // Each move dirties the place a sprite leaves and the one it enters. The later loop over the
    // fresh scene must use the same indices and offsets, or the two pictures cannot match.
    for (const int i : {3, 10, 27}) {
        ImagePoint p;
        scene.Sprite(i)->GetPosition(&p);
        scene.Sprite(i)->SetPosition(p.x + 37, p.y - 21);
    }
    platform::Rect update;
    ASSERT_TRUE(window.GetUpdateRect(&update));
    // The pending update has to be smaller than the window; otherwise the comparison below would
    // pass with a full repaint and say nothing about incremental painting.
    EXPECT_LT(update.Width() * update.Height(), ComposedScene::kWidth * ComposedScene::kHeight);
    PumpMessages();
    // The window shows what a full composition of the moved scene gives.
    VSpriteServer full;
    // The same scene on a server without a window, composed in one go by Refresh after the moves,
    // so it cannot carry leftovers of the earlier positions.
    ComposedScene fresh(&full);
    for (const int i : {3, 10, 27}) {
        ImagePoint p;
        fresh.Sprite(i)->GetPosition(&p);
        fresh.Sprite(i)->SetPosition(p.x + 37, p.y - 21);
    }
    full.Refresh();
    EXPECT_EQ(scene.Hash(), fresh.Hash());
    // Uses the mask, row order and constants of windowHash, so the two values are equal exactly
    // when each pixel folds in alike.
    std::uint64_t expected = 14695981039346656037u;
    for (std::int32_t y = 0; y < ComposedScene::kHeight; ++y)
        for (std::int32_t x = 0; x < ComposedScene::kWidth; ++x)
            expected = (expected ^ (ImageGetPixel(full.GetImage(), x, y) & 0xFFFFFF)) * 1099511628211u;
    EXPECT_EQ(windowHash(), expected);
}

TEST_F(WindowTree, AScriptThreadStepsWithTheWindowsTicks) {
    Open(32, 32);
    // No tick comes: the wait runs out.
    EXPECT_EQ(tree.SyncTimePaint(10), kSpriteLockTimeout);
    // AsyncTimePaint follows SyncTimePaint after a time-out too, as it does after a successful
    // wait in the thread below.
    tree.AsyncTimePaint();
    // -1 means that the script has not finished. The loop below turns while the value is negative,
    // so the thread stores its result last, after AsyncTimePaint, and ticks keep coming until
    // then.
    std::atomic<std::int32_t> status{-1};
    std::thread script([&] {
        const std::int32_t woke = tree.SyncTimePaint(60000);
        // Changes made here come before the tick that woke the thread goes on.
        tree.Lock(platform::kInfinite);
        tree.Unlock();
        tree.AsyncTimePaint();
        status = woke;
    });
    while (status < 0) {
        // 20 milliseconds is past the 10 below which a tick advances nothing. Ticks are repeated
        // because the first ones may come before the thread has begun to wait.
        platform::AdvanceVirtualClock(20);
        window.SendMessage(platform::WM_TIMER, kSpriteTimerId, 0);
        std::this_thread::yield();
    }
    script.join();
    EXPECT_EQ(status, 0);
}
