// Routing of a window's messages through its window interface, attachment changes, taking over
// an existing window, and what is left when an object goes before its window.
#include "graphics/window/window.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/window/window_input_filter.h"
#include "graphics/window/window_interface.h"
#include "platform/window_messages.h"

using platform::Message;

namespace {

// The recorders below write their attach and detach notices through this pointer. It points at the
// running test's own list from SetUp to TearDown and is dereferenced unchecked, so a recorder may
// be attached or detached only while a test runs. Objects local to a test body meet this, since
// they are destroyed before TearDown.
std::vector<std::string>* g_events = nullptr;

// Records attachments and messages; filters as its settings say.
class RecordingInterface : public VWindowInterface {
public:
    explicit RecordingInterface(const char* name) : name_(name) {}
    void OnAttachWindow(VWindow* window) override {
        // The notice is logged first, then passed to the base, which keeps the window that
        // GetWindow reports.
        g_events->push_back(name_ + " attach");
        VWindowInterface::OnAttachWindow(window);
    }
    void OnDetachWindow(VWindow* window) override {
        g_events->push_back(name_ + " detach");
        VWindowInterface::OnDetachWindow(window);
    }
    std::intptr_t WindowProc(VWindow* window, std::uint32_t message, std::uintptr_t wParam,
                             std::intptr_t lParam) override {
        // Recording comes before any answer, so `seen` also holds the messages that are answered
        // here and never reach the base.
        seen.push_back(Message{window->GetHandle(), message, wParam, lParam, 0});
        // A result of -1 here makes the creation fail; the 0 set by default lets it go on.
        if (message == platform::WM_CREATE) return createResult;
        // 55 differs from the 0 that default handling gives, so the result alone tells whether
        // this interface answered.
        if (message == platform::WM_USER) return 55;
        return VWindowInterface::WindowProc(window, message, wParam, lParam);
    }
    // Returning 1 stops the message before WindowProc. Returning 0 lets it go on, with whatever
    // was changed in place in the record.
    int FilterMessage(MSG* message) override {
        if (message->message == consume) return 1;
        if (message->message == rewrite) {
            message->wParam = 7;
            message->lParam = -8;
        }
        return 0;
    }
    std::vector<Message> seen;
    // No test sends 0xFFFF, so both settings are off until a test gives them a message.
    std::uint32_t consume = 0xFFFF, rewrite = 0xFFFF;
    std::intptr_t createResult = 0;

private:
    std::string name_;
};

class WindowObject : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs on another
        // backend.
        ASSERT_TRUE(platform::UseWindowBackend("headless"));
        g_events = &events;
    }
    void TearDown() override { g_events = nullptr; }
    std::vector<std::string> events;
};

}  // namespace

TEST_F(WindowObject, TheFilterConsumesOrRewritesBeforeTheHandlerSeesTheMessage) {
    // The interface is declared before the window, so it is destroyed after it and is still there
    // when the window lets go of it.
    RecordingInterface face("a");
    VWindow window(&face);
    ASSERT_EQ(window.Create("w", 0, 0, 0, 0, 10, 10), nullptr);
    face.consume = platform::WM_USER + 1;
    face.rewrite = platform::WM_USER + 2;
    struct Case {
        std::uint32_t message;
        std::intptr_t result;
        bool seen;
        std::uintptr_t wParam;
        std::intptr_t lParam;
    };
    const Case cases[] = {
        {platform::WM_USER, 55, true, 1, 2},
        {platform::WM_USER + 1, 0, false, 0, 0},  // consumed: the handler never sees it
        {platform::WM_USER + 2, 0, true, 7, -8},  // the handler sees the rewritten record
    };
    for (const Case& c : cases) {
        // Creation and the case before leave messages behind; clearing them makes the exact count
        // below meaningful.
        face.seen.clear();
        // Each message is sent with 1 and 2. For WM_USER + 2 the filter turns them into 7 and -8,
        // WindowProc records those, and the base gives 0.
        EXPECT_EQ(window.SendMessage(c.message, 1, 2), c.result);
        ASSERT_EQ(face.seen.size(), c.seen ? 1u : 0u);
        if (c.seen) {
            EXPECT_EQ(face.seen[0].wParam, c.wParam);
            EXPECT_EQ(face.seen[0].lParam, c.lParam);
        }
    }
    // Create and Destroy return null on success and a message text on failure. The second Destroy
    // fails because the handle is already 0.
    EXPECT_EQ(window.Destroy(), nullptr);
    EXPECT_EQ(window.GetHandle(), 0u);
    EXPECT_STREQ(window.Destroy(), "ウィンドウの破棄に失敗しました。");
}

TEST_F(WindowObject, ReplacingTheInterfaceDetachesTheOldOneFirst) {
    RecordingInterface a("a"), b("b");
    VWindow window(&a);
    EXPECT_EQ(a.GetWindow(), &window);
    // Attaching b sends a its detach notice before b hears of the window; attaching null then only
    // detaches b.
    window.AttachInterface(&b);
    window.AttachInterface(nullptr);
    // The first entry comes from the window's constructor. The list is compared while the window
    // still lives, so nothing from its destructor is in it.
    EXPECT_EQ(events, (std::vector<std::string>{"a attach", "a detach", "b attach", "b detach"}));
    EXPECT_EQ(b.GetWindow(), nullptr);
    EXPECT_EQ(window.GetInterface(), nullptr);
}

TEST_F(WindowObject, ARefusedCreationGivesTheMessage) {
    RecordingInterface face("a");
    face.createResult = -1;
    VWindow window(&face);
    EXPECT_STREQ(window.Create("w", 0, 0, 0, 0, 10, 10), "ウィンドウの作成に失敗しました。");
    EXPECT_EQ(window.GetHandle(), 0u);
}

TEST_F(WindowObject, WithoutAnInterfaceTheDefaultProcedureHandlesMessages) {
    VWindow window;
    ASSERT_EQ(window.Create("w", 0, 0, 0, 0, 10, 10), nullptr);
    // The handle is copied so that the platform can still be asked about it after the close.
    const platform::WindowHandle handle = window.GetHandle();
    EXPECT_EQ(window.SendMessage(platform::WM_USER, 0, 0), 0);
    window.SendMessage(platform::WM_CLOSE, 0, 0);  // the default closes the window
    EXPECT_FALSE(platform::IsWindow(handle));
}

TEST_F(WindowObject, AnInterfaceThatGoesFirstLeavesTheWindowToTheDefault) {
    VWindow window;
    {
        // This inner block ends the interface's life while the window, declared outside it, goes
        // on.
        RecordingInterface face("a");
        window.AttachInterface(&face);
        ASSERT_EQ(window.Create("w", 0, 0, 0, 0, 10, 10), nullptr);
    }
    // The detach notice of a departing interface reaches only its base part: the derived one is
    // gone by then.
    EXPECT_EQ(events, (std::vector<std::string>{"a attach"}));
    EXPECT_EQ(window.GetInterface(), nullptr);
    // 0 instead of 55 shows that default handling answered.
    EXPECT_EQ(window.SendMessage(platform::WM_USER, 0, 0), 0);
    window.Destroy();
}

TEST_F(WindowObject, TakingOverAWindowKeepsItsProcedureForTheDefaultAndGivesItBack) {
    struct Own {
        // Stands for a window that already has its own procedure. The result is 100 plus the code,
        // which can't be mistaken for the interface's 55 or the default's 0, and `user` carries
        // the list that logs each call.
        static std::intptr_t Procedure(const Message& m, void* user) {
            static_cast<std::vector<std::uint32_t>*>(user)->push_back(m.code);
            return 100 + static_cast<std::intptr_t>(m.code);
        }
    };
    std::vector<std::uint32_t> own;
    platform::WindowDesc desc;
    desc.width = 10;
    desc.height = 10;
    const platform::WindowHandle handle = platform::CreateWindow(desc, &Own::Procedure, &own);
    ASSERT_NE(handle, 0u);
    // Drops what the procedure received during creation.
    own.clear();
    RecordingInterface face("a");
    // The caller owns the returned object. It puts itself in front of the window's procedure
    // without recreating the window.
    std::unique_ptr<VWindow> window(VWindow::VWindowFromHandle(handle, &face));
    ASSERT_NE(window, nullptr);
    // The interface answers this one itself, so it must not appear in `own`, which is checked
    // below.
    EXPECT_EQ(platform::SendMessage(handle, platform::WM_USER, 0, 0), 55);
    // What the interface leaves goes to the window's own procedure.
    EXPECT_EQ(platform::SendMessage(handle, platform::WM_USER + 5, 0, 0), 100 + platform::WM_USER + 5);
    EXPECT_EQ(own, (std::vector<std::uint32_t>{platform::WM_USER + 5}));
    // Destroying the object leaves the window alive and restores its procedure, so WM_USER now
    // gives 100 + WM_USER where it gave 55 before.
    window.reset();
    EXPECT_EQ(platform::SendMessage(handle, platform::WM_USER, 0, 0), 100 + platform::WM_USER);
    EXPECT_EQ(VWindow::VWindowFromHandle(0x7FFFFFF0, nullptr), nullptr);
    platform::DestroyWindow(handle);
}

TEST_F(WindowObject, AWindowThatOutlivesItsObjectNoLongerCallsIt) {
    platform::WindowHandle handle = 0;
    {
        RecordingInterface face("a");
        // Destroyed before `face`, in reverse order of declaration, and without a call to Destroy,
        // so the platform window stays.
        VWindow window(&face);
        ASSERT_EQ(window.Create("w", 0, 0, 0, 0, 10, 10), nullptr);
        handle = window.GetHandle();
    }
    ASSERT_TRUE(platform::IsWindow(handle));
    EXPECT_EQ(platform::SendMessage(handle, platform::WM_USER, 0, 0), 0);  // no freed object answers
    platform::DestroyWindow(handle);
}

TEST_F(WindowObject, AMessageForAnotherWindowGoesToTheDefault) {
    RecordingInterface face("a");
    VWindow window(&face);
    ASSERT_EQ(window.Create("w", 0, 0, 0, 0, 10, 10), nullptr);
    face.seen.clear();
    // The handle differs from the object's own by one, so the procedure must not hand this record
    // to the object's interface.
    const Message foreign{window.GetHandle() + 1, platform::WM_USER, 0, 0, 0};
    EXPECT_EQ(VWindow::StaticWindowProc(foreign, &window), 0);
    // Here the handle is right but no object is given; the default must answer without touching
    // the null pointer.
    EXPECT_EQ(VWindow::StaticWindowProc(Message{window.GetHandle(), platform::WM_USER, 0, 0, 0}, nullptr), 0);
    EXPECT_TRUE(face.seen.empty());
    window.Destroy();
}

namespace {

// A filter attached to the window directly; it consumes or rewrites as its settings say, and
// can claim to be fed by an interface of its own.
class RecordingFilter : public VWindowInputFilter {
public:
    explicit RecordingFilter(const char* name) : name_(name) {}
    int FilterMessage(MSG* message) override {
        // Logged before the decision, so a consumed message is listed too.
        filtered.push_back(message->message);
        if (message->message == consume) return 1;
        if (message->message == rewrite) {
            // 70 and -80 differ from the 7 and -8 of RecordingInterface, so the values show which
            // of the two filters changed the message.
            message->wParam = 70;
            message->lParam = -80;
        }
        return 0;
    }
    void OnAttachWindow(VWindow* window) override {
        g_events->push_back(name_ + " filter attach");
        window_ = window;
    }
    void OnDetachWindow(VWindow*) override {
        g_events->push_back(name_ + " filter detach");
        window_ = nullptr;
    }
    VWindow* GetWindow() override { return window_; }
    // The window asks this to learn whether an interface already passes messages to the filter;
    // null means that it must call the filter itself.
    VWindowInterface* GetWindowInterface() override { return feeder; }

    std::vector<std::uint32_t> filtered;
    std::uint32_t consume = 0xFFFF, rewrite = 0xFFFF;
    VWindowInterface* feeder = nullptr;

private:
    std::string name_;
    VWindow* window_ = nullptr;
};

}  // namespace

TEST_F(WindowObject, TheInputFilterGoesFirstAndMayConsumeOrRewrite) {
    RecordingInterface face("a");
    RecordingFilter filter("f");
    // Declared last, so it is destroyed first and can still send its detach notices to both
    // recorders.
    VWindow window(&face);
    ASSERT_EQ(window.Create("w", 0, 0, 0, 0, 10, 10), nullptr);
    window.AttachInputFilter(&filter);
    filter.consume = platform::WM_USER + 1;
    filter.rewrite = platform::WM_USER + 2;
    face.rewrite = platform::WM_USER + 3;
    struct Case {
        std::uint32_t message;
        std::intptr_t result;
        bool seen;
        std::uintptr_t wParam;
        std::intptr_t lParam;
    };
    const Case cases[] = {
        {platform::WM_USER, 55, true, 1, 2},
        {platform::WM_USER + 1, 0, false, 0, 0},    // consumed by the filter: the procedure gives 0
        {platform::WM_USER + 2, 0, true, 70, -80},  // the interface sees the filter's values
    };
    for (const Case& c : cases) {
        face.seen.clear();
        // WM_USER + 2 enters with 1 and 2, leaves the filter with 70 and -80, and passes the
        // interface's own filter unchanged because that one watches for another code.
        EXPECT_EQ(window.SendMessage(c.message, 1, 2), c.result);
        ASSERT_EQ(face.seen.size(), c.seen ? 1u : 0u);
        if (c.seen) {
            EXPECT_EQ(face.seen[0].wParam, c.wParam);
            EXPECT_EQ(face.seen[0].lParam, c.lParam);
        }
    }
    // A filter that an interface feeds is left out: it would see every message twice.
    filter.filtered.clear();
    face.seen.clear();
    // The filter still has WM_USER + 1 set to be consumed. As it now names a feeder, the window
    // skips it, and the same message that was stopped above reaches the interface once.
    filter.feeder = &face;
    window.SendMessage(platform::WM_USER + 1, 1, 2);
    EXPECT_TRUE(filter.filtered.empty());
    EXPECT_EQ(face.seen.size(), 1u);
    window.Destroy();
}

TEST_F(WindowObject, ReplacingTheFilterDetachesTheOldOneFirstAndTheWindowDetachesItLast) {
    RecordingFilter f("f"), g("g");
    {
        VWindow window;
        window.AttachInputFilter(&f);
        window.AttachInputFilter(&g);
        EXPECT_EQ(window.GetInputFilter(), &g);
        window.DropInputFilter(&f);  // not the attached one: nothing happens
        EXPECT_EQ(window.GetInputFilter(), &g);
        window.AttachInputFilter(nullptr);
        // Left attached on purpose: the last "f filter detach" in the list must come from the
        // window's destructor at the end of this block.
        window.AttachInputFilter(&f);
    }
    EXPECT_EQ(events, (std::vector<std::string>{"f filter attach", "f filter detach", "g filter attach",
                                                "g filter detach", "f filter attach", "f filter detach"}));
    VWindow window;
    window.AttachInputFilter(&g);
    window.DropInputFilter(&g);  // forgotten without a word
    EXPECT_EQ(window.GetInputFilter(), nullptr);
    // DropInputFilter sends no detach notice, and only that notice clears `window_`, so the filter
    // still names its window. Use it for a filter that can no longer be called.
    EXPECT_EQ(g.GetWindow(), &window);
}
