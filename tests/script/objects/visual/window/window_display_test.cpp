// The script Window's display on the headless window backend: opening, closing and reopening with
// the window list and its main window, the main window's lock as every sprite takes it, sizes that
// are refused, the close box, the stretched view after a size change, a composed frame, the save
// record that reopens the display, and the native interface through the test plug-in.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "foundation/file/memory_file.h"
#include "foundation/stream/stream_buffer.h"
#include "graphics/gamewindow/game_window.h"
#include "graphics/input/input_filter.h"
#include "platform/headless.h"
#include "platform/sync.h"
#include "platform/window.h"
#include "script/objects/visual/sprite/sprite_lock.h"
#include "script/objects/visual/window/qs_window.h"
#include "script/runtime/environment/environment.h"
#include "script/runtime/plugin/plugin_tables.h"
#include "script/runtime/values/qs_string.h"
#include "script/runtime/vm/qs_context.h"
#include "sprite/base/image_sprite.h"
#include "tests/sprite/window_picture.h"
#include "tests/support/temp_directory.h"

namespace {

// Runs each test on the headless backend and expects an empty window list afterwards. TearDown
// runs once the test's local Windows are gone, so a display left in the list by one test is
// reported there and not in the next test.
class WindowDisplay : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(platform::UseWindowBackend("headless")); }
    void TearDown() override { EXPECT_EQ(VQSWindow::GetWindowCount(), 0); }

    // Gives 0 when the display is open and 1 when the size is refused.
    static std::int32_t Open(VQSWindow& window, std::int32_t width, std::int32_t height) {
        return window.OpenDisplay("window test", 0, width, height, 0, 0, 0);
    }
    // A Window without a game window gives the handle 0, so this may be called before opening and
    // after closing.
    static platform::WindowHandle Handle(const VQSWindow& window) {
        return window.GetGameWindow() != nullptr ? window.GetGameWindow()->GetHandle() : 0;
    }
    // The frame the window shows once its pending paint has run on its thread.
    static WindowPicture Paint(VQSWindow& window) {
        // The paint has to be finished before the picture is read, or the picture would show the
        // frame before it.
        window.GetGameWindow()->UpdateWindow();
        WindowPicture picture;
        // EXPECT is used because gtest's ASSERT macros return without a value and so don't compile
        // in a function that returns one.
        EXPECT_TRUE(picture.Read(Handle(window)));
        return picture;
    }
};

TEST_F(WindowDisplay, OpensClosesAndReopensInTheOrderOfTheList) {
    VQSWindow first;
    VQSWindow second;
    // Both Windows exist here but neither has a display. A Window joins the list by opening, and
    // the main window is the one at the front.
    EXPECT_EQ(VQSWindow::GetMainWindow(), nullptr);
    ASSERT_EQ(Open(first, 320, 240), 0);
    // The handle is kept aside because the game window that knows it is gone after the close, when
    // the handle is needed to show that the platform window went too.
    const platform::WindowHandle handle = Handle(first);
    EXPECT_TRUE(platform::IsWindow(handle));
    EXPECT_NE(platform::GetTargetThread(handle), platform::CurrentThreadId());  // its own thread
    ASSERT_EQ(Open(second, 160, 120), 0);
    EXPECT_EQ(VQSWindow::GetWindowCount(), 2);
    EXPECT_EQ(VQSWindow::GetMainWindow(), &first);

    // Closing the front window makes the next in the list the main window. The closed one drops
    // its game window, its interface and its size.
    EXPECT_EQ(first.CloseDisplayWindow(), 0);
    EXPECT_FALSE(platform::IsWindow(handle));
    EXPECT_EQ(first.GetGameWindow(), nullptr);
    EXPECT_EQ(first.GetWindowInterface(), nullptr);
    EXPECT_EQ(first.GetDisplayWidth(), 0);
    EXPECT_EQ(VQSWindow::GetMainWindow(), &second);
    EXPECT_EQ(first.CloseDisplayWindow(), 0);  // closing twice is nothing

    // Reopened, the first joins behind the second.
    ASSERT_EQ(Open(first, 200, 100), 0);
    EXPECT_TRUE(platform::IsWindow(Handle(first)));
    EXPECT_EQ(VQSWindow::GetMainWindow(), &second);
    EXPECT_EQ(Paint(first).width, 200);
    // With the second gone, the reopened first is at the front again.
    second.CloseDisplayWindow();
    EXPECT_EQ(VQSWindow::GetMainWindow(), &first);
    first.CloseDisplayWindow();
}

TEST_F(WindowDisplay, SizesThatNoDisplayMayHaveAreRefusedAndChangeNothing) {
    VQSWindow window;
    ASSERT_EQ(Open(window, 320, 240), 0);
    // Comparing this handle after each refusal shows that the same window is still there, not a
    // new one of the same size.
    const platform::WindowHandle handle = Handle(window);
    struct Size {
        std::int32_t width, height;
    };
    // Each side is checked by itself: zero, negative and 16385 are refused. The pair -640 by -480
    // has a positive area, so a test on the product alone would let it pass.
    const Size refused[] = {{0, 240}, {320, 0}, {-1, 240}, {16385, 240}, {320, 16385}, {-640, -480}};
    for (const Size& size : refused) {
        // Opening on a Window that is already open replaces its display, so the size has to be
        // judged before the old display is given up.
        EXPECT_EQ(Open(window, size.width, size.height), 1) << size.width << "x" << size.height;
        EXPECT_EQ(window.ResizeDisplay(size.width, size.height, 0, 0), 1) << size.width << "x" << size.height;
        EXPECT_EQ(Handle(window), handle);
        EXPECT_EQ(window.GetDisplayWidth(), 320);
        EXPECT_EQ(window.GetDisplayHeight(), 240);
    }
    // The smallest side is a display.
    EXPECT_EQ(Open(window, 1, 1), 0);
    // The width shows that the second opening took effect without a close in between.
    EXPECT_EQ(Paint(window).width, 1);
    window.CloseDisplayWindow();
    VQSWindow closed;
    EXPECT_EQ(closed.ResizeDisplay(640, 480, 0, 0), 1);  // no display to resize
}

TEST_F(WindowDisplay, TheMainWindowsLockIsWhatSpritesTakeAndItOutlivesAClose) {
    // With no display open there is no main window whose lock could be taken, and the call says so
    // instead of waiting.
    EXPECT_EQ(LockMainSpriteTree(0), kNoSpriteWindow);
    VQSWindow window;
    ASSERT_EQ(Open(window, 64, 64), 0);
    {
        // The scope names no Window; it takes the main window's lock, which the next line confirms
        // on this Window.
        VQSSpriteLockScope scope;
        EXPECT_TRUE(window.IsLockedByCallingThread());
        std::int32_t other = -1;
        // The attempt comes from another thread because the lock belongs to the thread that took
        // it. Joining at once makes it safe to read the result on the next line.
        std::thread([&] { other = window.LockSpriteTree(20); }).join();
        EXPECT_EQ(other, kSpriteLockTimeout);
    }
    EXPECT_FALSE(window.IsLockedByCallingThread());

    // A thread inside a sprite operation while the display closes: the close waits for it to
    // leave the tree, and the tree stays until that thread lets go of it.
    std::atomic<bool> inside{false};
    // Keeps the user thread inside its lock scope until the test lets it go.
    platform::Event leave(true, false);
    std::thread user([&] {
        VQSSpriteLockScope scope;
        // Set after the scope has been entered, so the loop below ends with the lock already held
        // by this thread.
        inside = true;
        leave.Wait(platform::kInfinite);
    });
    while (!inside) std::this_thread::yield();
    // The close needs a thread of its own. On the test thread it would wait for the user thread,
    // which in turn waits for the event that the test thread sets on the next line.
    std::thread closer([&] { window.CloseDisplayWindow(); });
    leave.Set();
    user.join();
    closer.join();
    // Both threads have been joined, so the close is complete and nothing else is touching the
    // Window.
    EXPECT_EQ(window.GetWindowInterface(), nullptr);
    EXPECT_EQ(LockMainSpriteTree(0), kNoSpriteWindow);
}

TEST_F(WindowDisplay, TheCloseBoxQueuesTheExitCommandAndTheWindowStays) {
    VQSWindow window;
    ASSERT_EQ(Open(window, 64, 64), 0);
    window.GetGameWindow()->SetOptionalFuncFlag(kGameWindowCloseBox);
    // The queue is switched on before the close box is used, so that the command has somewhere to
    // arrive.
    window.GetWindowInterface()->EnableCommandQueue(true);
    const platform::WindowHandle handle = Handle(window);
    platform::headless::Close(handle);
    VWndSpriteCmd command;
    // The command comes from the window's own thread, so the call waits up to 5000 for it instead
    // of expecting it to be there already.
    ASSERT_EQ(window.GetWindowInterface()->GetCommand(&command, 5000, true), 0);
    EXPECT_EQ(std::u16string(command.strID.GetText()), u"ID_APP_EXIT");
    EXPECT_EQ(command.nNotification, 0);
    EXPECT_EQ(command.nParameter, 0);
    // The close box reports a wish to exit and nothing more. The window remains open and in the
    // list until CloseDisplayWindow is called.
    EXPECT_TRUE(platform::IsWindow(handle));
    EXPECT_EQ(VQSWindow::GetMainWindow(), &window);
    window.CloseDisplayWindow();
}

TEST_F(WindowDisplay, ALargerViewKeepsTheDisplaySizeAndStretchesTheImage) {
    VQSWindow window;
    ASSERT_EQ(Open(window, 640, 480), 0);
    EXPECT_FALSE(window.GetWindowInterface()->IsStretched());
    // Both sides grow by the same factor, 1024 / 640 = 768 / 480 = 1.6. The view takes the new
    // size while the display and its image stay at 640 by 480.
    ASSERT_EQ(window.ResizeDisplay(1024, 768, 0, 0), 0);
    EXPECT_EQ(window.GetDisplayWidth(), 640);
    EXPECT_EQ(window.GetDisplayHeight(), 480);
    EXPECT_EQ(window.GetImage()->width, 640);
    EXPECT_TRUE(window.GetWindowInterface()->IsStretched());
    // A buffer point lands in the view scaled by 1.6.
    EXPECT_EQ(window.GetWindowInterface()->BufferToClient({100, 100}).x, 160);
    // Paint runs what is pending, so the view is marked for painting first. The picture then has
    // the view's size and not the image's.
    window.GetWindowInterface()->Invalidate(nullptr);
    const WindowPicture picture = Paint(window);
    EXPECT_EQ(picture.width, 1024);
    EXPECT_EQ(picture.height, 768);
    window.CloseDisplayWindow();
}

TEST_F(WindowDisplay, TheDisplayModeFlagChangesAlsoInFullScreenAndTheLevelStays) {
    VQSWindow window;
    // Both setters answer 1 without a display, since there is no game window to pass the setting
    // to.
    EXPECT_EQ(window.SetDisplayModeChangeable(false), 1);  // no window
    EXPECT_EQ(window.SetCooperationLevel(kGameWindowFullScreen), 1);
    ASSERT_EQ(Open(window, 640, 480), 0);
    // A newly opened display starts with mode changes allowed, so the call below really changes
    // something.
    EXPECT_TRUE(window.GetGameWindow()->GetChangeDisplayModeFlag());
    ASSERT_EQ(window.SetCooperationLevel(kGameWindowFullScreen), 0);
    EXPECT_TRUE(platform::headless::IsFullScreen(Handle(window)));
    // Clearing the flag while in full screen must succeed without leaving full screen, so the
    // level and the backend's own state are both checked afterwards.
    EXPECT_EQ(window.SetDisplayModeChangeable(false), 0);
    EXPECT_FALSE(window.GetGameWindow()->GetChangeDisplayModeFlag());
    EXPECT_EQ(window.GetGameWindow()->GetCooperationLevel(), kGameWindowFullScreen);
    EXPECT_TRUE(platform::headless::IsFullScreen(Handle(window)));
    // Scaled into the desktop's mode, the display is stretched into the screen.
    EXPECT_TRUE(window.GetWindowInterface()->IsStretched());
    // Level 0 brings back the ordinary window, where view and image have the same size again and
    // nothing is stretched.
    ASSERT_EQ(window.SetCooperationLevel(0), 0);
    EXPECT_FALSE(platform::headless::IsFullScreen(Handle(window)));
    EXPECT_FALSE(window.GetWindowInterface()->IsStretched());
    window.CloseDisplayWindow();
}

// A red 16 × 8 block at (10, 5) on the Window's black background.
TEST_F(WindowDisplay, AChildSpriteIsComposedIntoTheShownFrame) {
    VQSWindow window;
    ASSERT_EQ(Open(window, 48, 32), 0);
    {
        // The tree is changed under the main window's lock, and the scope ends before Paint.
        // Painting happens on the window's thread and needs that lock, so holding it across Paint
        // would leave both threads waiting.
        VQSSpriteLockScope scope;
        auto* block = new VImageSprite;
        block->CreateImage(kImageFormatRGB, 16, 8, 32, 0);
        // The fill colour is opaque red with alpha in the top byte. The picture's pixels are
        // compared without alpha, as 0xFF0000.
        ImageFill(block->GetImage(), 0xFFFF0000u);
        block->SetPosition(10, 5);
        block->SetVisible(true);
        window.AddSprite(0, block);
    }
    const WindowPicture picture = Paint(window);
    ASSERT_EQ(picture.width, 48);
    ASSERT_EQ(picture.height, 32);
    std::int32_t red = 0;
    for (std::int32_t y = 0; y < 32; ++y) {
        for (std::int32_t x = 0; x < 48; ++x) {
            // The right and bottom edges are exclusive: 10 + 16 = 26 and 5 + 8 = 13.
            const bool inside = x >= 10 && x < 26 && y >= 5 && y < 13;
            EXPECT_EQ(picture.At(x, y), inside ? 0xFF0000u : 0u) << x << "," << y;
            red += inside ? 1 : 0;
        }
    }
    // The count is of expected positions, not of red pixels. Reaching 128 shows that the whole
    // block lies within the 48 by 32 frame and was compared.
    EXPECT_EQ(red, 16 * 8);
    // Pinned once the pixels above were checked.
    EXPECT_EQ(picture.Hash(), 0xaa2ed6f486319b25u);
    window.CloseDisplayWindow();
}

TEST_F(WindowDisplay, ASavedOpenDisplayReopensWithItsSizeAfterLoading) {
    VQSContext context;
    VMemoryFile file;
    file.Create(0);
    {
        VQSWindow saved;
        ASSERT_EQ(saved.OpenDisplay("saved", 0, 800, 600, 0, 0, 0), 0);
        // A newly opened display has its cursor hidden, so the value is changed to show that it
        // comes from the record.
        saved.SetCursorShown(true);
        // Saving comes before closing because a closed Window has lost its display size, and the
        // record has to describe an open display.
        ASSERT_EQ(saved.Save(&file, &context), nullptr);
        saved.CloseDisplayWindow();
    }
    file.Seek(0, kSeekBegin);
    VQSWindow loaded;
    // Load takes in the record without opening anything. The display is opened by
    // CommitAllReference, which therefore has to follow.
    ASSERT_EQ(loaded.Load(&file, &context), nullptr);
    EXPECT_EQ(loaded.GetGameWindow(), nullptr);  // open again only once references are committed
    ASSERT_EQ(loaded.CommitAllReference(&context), nullptr);
    // An ASSERT, because Paint below goes through this pointer.
    ASSERT_NE(loaded.GetGameWindow(), nullptr);
    EXPECT_EQ(loaded.GetDisplayWidth(), 800);
    EXPECT_EQ(loaded.GetDisplayHeight(), 600);
    EXPECT_TRUE(loaded.IsCursorShown());
    EXPECT_EQ(std::string(loaded.GetCaption().GetText()), "saved");
    EXPECT_EQ(Paint(loaded).width, 800);
    loaded.CloseDisplayWindow();
}

TEST_F(WindowDisplay, ADamagedRecordIsRefusedBeforeAnythingIsMade) {
    VQSContext context;
    VMemoryFile good;
    good.Create(0);
    VQSWindow source;
    // The source has no display, yet its record still has the size and caption fields that the
    // cases below damage.
    ASSERT_EQ(source.Save(&good, &context), nullptr);
    // The Window's own part is the last 28 bytes, seven fields of 4 bytes, and the Sprite's part
    // lies before it. The cases use offset 0 for the caption's length, 8 for the width and 12 for
    // the height. A field added to the record changes the 7.
    const std::uint32_t spriteBytes = good.GetLength() - 4 * 7;
    std::string bytes(good.GetLength(), '\0');
    good.Seek(0, kSeekBegin);
    good.Read(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    // Overwrites one field, lowest byte first, in a copy, so each case starts from the good
    // record. The width 16385 is 0x4001 and is stored as 01 40 00 00.
    const auto withField = [&](std::uint32_t offset, std::uint32_t value) {
        std::string damaged = bytes;
        for (int i = 0; i < 4; ++i) damaged[offset + i] = static_cast<char>(value >> (8 * i));
        return damaged;
    };
    struct Case {
        const char* name;
        std::string record;
    };
    // The caption claims about 2 GB, far more than the record holds; the height 0xFFFFFFFF is -1
    // as a signed value; the last record ends in the middle of its final field.
    const Case cases[] = {
        {"a caption longer than the record", withField(spriteBytes, 0x7FFFFFF0u)},
        {"a width beyond any display", withField(spriteBytes + 8, 16385)},
        {"a negative height", withField(spriteBytes + 12, 0xFFFFFFFFu)},
        {"a record cut short", bytes.substr(0, bytes.size() - 2)},
    };
    for (const Case& c : cases) {
        VMemoryFile file;
        file.Create(0);
        file.Write(c.record.data(), static_cast<std::uint32_t>(c.record.size()));
        file.Seek(0, kSeekBegin);
        VQSWindow loaded;
        EXPECT_NE(loaded.Load(&file, &context), nullptr) << c.name;
        // Committing after a refused Load succeeds and opens nothing, so the damaged record has
        // left no request to open a display behind.
        EXPECT_EQ(loaded.CommitAllReference(&context), nullptr) << c.name;
        EXPECT_EQ(loaded.GetGameWindow(), nullptr) << c.name;
    }
}

TEST_F(WindowDisplay, APendingInputFilterIsBoundWhenTheDisplayOpensAndForgottenByAClose) {
    VQSWindow window;
    VInputFilter toWindow;
    // Mode 1 binds the filter to the game window alone, so its interface stays null. Mode 2, used
    // further down, binds it through the window interface, and the filter then knows both.
    window.SetPendingInputFilter(&toWindow, 1);
    ASSERT_EQ(Open(window, 32, 32), 0);
    EXPECT_EQ(toWindow.GetWindow(), window.GetGameWindow());
    EXPECT_EQ(toWindow.GetWindowInterface(), nullptr);
    window.CloseDisplayWindow();
    EXPECT_EQ(toWindow.GetWindow(), nullptr);  // the game window went

    VInputFilter throughTree;
    window.SetPendingInputFilter(&throughTree, 2);
    ASSERT_EQ(Open(window, 32, 32), 0);
    EXPECT_EQ(throughTree.GetWindowInterface(), window.GetWindowInterface());
    EXPECT_EQ(throughTree.GetWindow(), window.GetGameWindow());

    // Pending on an open display, the filter is forgotten when that display closes.
    window.SetPendingInputFilter(&toWindow, 1);
    window.CloseDisplayWindow();
    // Had the pending filter survived the close, this opening would have bound it and the next
    // line would find a window.
    ASSERT_EQ(Open(window, 32, 32), 0);
    EXPECT_EQ(toWindow.GetWindow(), nullptr);
    window.CloseDisplayWindow();
}

TEST_F(WindowDisplay, ADisplayOnAnInterfaceHasATreeButNoWindowOrThread) {
    VQSWindow window;
    VInputFilter filter;
    window.SetPendingInputFilter(&filter, 1);
    // This builds the sprite tree and its image without a platform window. The Window still joins
    // the list and can be the main window.
    ASSERT_EQ(window.OpenDisplayOnInterface(kImageFormatRGB, 40, 30, 32), 0);
    EXPECT_EQ(window.GetGameWindow(), nullptr);
    ASSERT_NE(window.GetWindowInterface(), nullptr);
    EXPECT_EQ(window.GetWindowInterface()->GetImage(), window.GetImage());
    EXPECT_EQ(window.GetImage()->width, 40);
    EXPECT_EQ(VQSWindow::GetMainWindow(), &window);
    EXPECT_EQ(filter.GetWindow(), nullptr);  // nothing to bind to
    std::intptr_t result = 7;
    // The 1 is the refusal, not the lambda's value, which would arrive through result. With no
    // window thread, the work is refused and not run on the caller's thread.
    EXPECT_EQ(window.CallOnWindowThread([](void*) -> std::intptr_t { return 1; }, nullptr, &result, false),
              1);
    // As with a windowed display, a refused size leaves the present image in place, 40 wide.
    EXPECT_EQ(window.OpenDisplayOnInterface(kImageFormatRGB, 0, 30, 32), 1);
    EXPECT_EQ(window.GetImage()->width, 40);
    window.CloseDisplayWindow();
}

TEST_F(WindowDisplay, WorkCalledOnTheWindowThreadRunsThereSentOrPosted) {
    VQSWindow window;
    // Returns the id of the thread it runs on, so the result itself tells where the work was done.
    const auto threadOf = [](void*) -> std::intptr_t { return platform::CurrentThreadId(); };
    std::intptr_t result = -1;
    EXPECT_EQ(window.CallOnWindowThread(threadOf, nullptr, &result, false), 1);  // closed
    ASSERT_EQ(Open(window, 32, 32), 0);
    const platform::ThreadId windowThread = platform::GetTargetThread(Handle(window));
    EXPECT_EQ(window.CallOnWindowThread(nullptr, nullptr, &result, false), 1);
    // With false as the last argument the call waits for the work and hands back its value.
    ASSERT_EQ(window.CallOnWindowThread(threadOf, nullptr, &result, false), 0);
    EXPECT_EQ(result, static_cast<std::intptr_t>(windowThread));
    platform::Event ran(true, false);
    // With true the call doesn't wait: the result is set to 0, and the lambda's 5 goes nowhere.
    ASSERT_EQ(window.CallOnWindowThread(
                  [](void* event) -> std::intptr_t {
                      static_cast<platform::Event*>(event)->Set();
                      return 5;
                  },
                  &ran, &result, true),
              0);
    EXPECT_EQ(result, 0);  // posted: no result
    // Waiting shows that the posted work did run. It also keeps the event alive on this stack
    // until the window's thread has used it.
    EXPECT_EQ(ran.Wait(5000), 0);
    window.CloseDisplayWindow();
}

TEST_F(WindowDisplay, AWindowAnswersAsWindowAndSpriteAndDumpsItsSize) {
    VQSContext context;
    VQSWindow window;
    EXPECT_EQ(std::u16string(window.GetTypeName()), u"Window");
    // A type name is matched in any case and also by the base types' names, each giving this same
    // object.
    for (const char16_t* name : {u"Window", u"WINDOW", u"Sprite", u"resource"})
        EXPECT_EQ(window.QueryType(name), &window) << std::u16string(name).size();
    EXPECT_EQ(window.QueryType(u"File"), nullptr);
    EXPECT_NE(window.GetInterface(u"VQS_WINDOW_INTERFACE"), nullptr);
    // Asking twice gives the same pointer, so the interface isn't built anew for each request.
    EXPECT_EQ(window.GetInterface(u"VQS_WINDOW_INTERFACE"), window.GetInterface(u"VQS_WINDOW_INTERFACE"));
    // Unlike the type names above, the window interface's name must match in case.
    EXPECT_EQ(window.GetInterface(u"vqs_window_interface"), nullptr);
    EXPECT_NE(window.GetInterface(u"vqs_sprite_interface"), nullptr);
    VStreamBuffer closed;
    // Dumping a closed Window succeeds but writes nothing, so an empty text is not an error.
    EXPECT_EQ(window.DumpObject(&closed, 0, &context), 0);
    EXPECT_EQ(closed.GetLength(), 0u);
    ASSERT_EQ(Open(window, 64, 48), 0);
    VStreamBuffer open;
    EXPECT_EQ(window.DumpObject(&open, 0, &context), 0);
    std::string text(open.GetLength(), '\0');
    open.Read(text.data(), static_cast<std::uint32_t>(text.size()));
    EXPECT_EQ(text, "64x48");
    // A duplicate is a new Window with nothing of the display.
    std::unique_ptr<VQSObject> copy(window.Duplicate());
    // Points into the object that copy owns, so it is not deleted separately.
    auto* other = VQSWindowCast(copy.get());
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->GetGameWindow(), nullptr);
    EXPECT_EQ(other->GetDisplayWidth(), 0);
    window.CloseDisplayWindow();
}

TEST_F(WindowDisplay, ThePluginReachesTheWindowThroughItsNativeInterface) {
    TempDirectory directory;
    const std::string path = directory.Join("window_plugin.so");
    std::filesystem::copy_file(QURELLO_TEST_PLUGIN, path);
    VQSEnvironment environment;
    ASSERT_EQ(
        environment.LoadModule(VWideString::VWideStringFromNarrowText(path.c_str(), -1).GetText(), nullptr),
        0);
    using Check = std::int32_t (*)(VQS_OBJECT*);
    // FindFunction's result carries no signature, so Check has to agree with the function's
    // declaration in the plug-in; the compiler can't verify it.
    auto check =
        reinterpret_cast<Check>(environment.GetModule(0)->FindFunction("test_plugin_window_commands"));
    ASSERT_NE(check, nullptr);
    VQSWindow window;
    // The plug-in gets the object's table, not the C++ object, and works through that.
    EXPECT_EQ(check(GetObjectTable(&window)), -2);  // closed: no command to take
    ASSERT_EQ(Open(window, 120, 90), 0);
    EXPECT_EQ(check(GetObjectTable(&window)), 120090709);
    window.CloseDisplayWindow();
}

}  // namespace
