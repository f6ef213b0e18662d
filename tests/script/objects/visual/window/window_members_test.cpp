// The Window's members as the call instruction reaches them: the numbering that puts the Window's
// own members before the Sprite's, the waits of GetCommand and Lock that end when the calling
// context stops running, UpdateWindow from a thread that holds the lock, and the texts of wrong
// calls.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>

#include "graphics/gamewindow/game_window.h"
#include "platform/headless.h"
#include "platform/window.h"
#include "platform/window_messages.h"
#include "script/objects/visual/window/qs_window.h"
#include "script/runtime/values/qs_string.h"
#include "script/runtime/values/qs_structure.h"
#include "tests/script/runtime/core_test_support.h"

namespace {

using core_test::CallMember;
using core_test::IntegerValue;

// Holds one context and one Window for calls by member name. The context is set to running because
// the waits of GetCommand and Lock give up once it is not. The Window is declared after the
// context and is therefore destroyed before it.
class WindowMembers : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(platform::UseWindowBackend("headless"));
        context.SetState(VQSContext::kRunning);
    }
    // Closes the display here so that a test ended early by an ASSERT doesn't leave it open.
    void TearDown() override { window.CloseDisplayWindow(); }

    // Calls the member from another thread (the test thread holds or waits meanwhile).
    std::int64_t CallElsewhere(const char16_t* name, std::initializer_list<VQSObject*> arguments,
                               const std::function<void()>& meanwhile) {
        // A value that none of the tests expect, so a call that yields no result is noticed.
        std::int64_t result = -99;
        std::thread caller([&] {
            core_test::MemberCall call = CallMember(context, window, name, arguments);
            EXPECT_EQ(call.error, nullptr);
            result = IntegerValue(call.result.get());
            // Called on this thread before it ends: a call to Lock may have left it holding the
            // tree, and no Unlock follows here.
            VQSWindow::FreeAllThreadLockRecords();
        });
        // Runs on the test thread while the caller may be blocked. Where the call waits without
        // limit, this step has to end the wait, or the join below would not return.
        meanwhile();
        caller.join();
        return result;
    }

    VQSContext context;
    VQSWindow window;
};

TEST_F(WindowMembers, OwnMembersComeFirstAndTheSpritesFollowFrom22) {
    struct Case {
        const char16_t* name;
        std::int32_t number;
    };
    // The Window's own members take 0 to 21, the Resource's start at 22 and the Sprite's at 43.
    // Another Window member would move every number after it.
    const Case cases[] = {
        {u"CreateDisplay", 0}, {u"GetDisplaySize", 7},
        {u"IsShowCursor", 21}, {u"LoadImage", 22},  // the Resource's first member
        {u"GetInfo", 43},                           // the Sprite's own first member
    };
    for (const Case& c : cases) {
        std::int32_t number = -1;
        EXPECT_EQ(window.GetMemberFunctionIndex(&context, &number, c.name), nullptr);
        EXPECT_EQ(number, c.number) << std::u16string(c.name).size();
    }
    std::int32_t number = -1;
    // Member names are matched by case, unlike type names. An unknown name gets the Sprite's text,
    // while an invalid number gets the Window's.
    EXPECT_STREQ(window.GetMemberFunctionIndex(&context, &number, u"createdisplay"), kSpriteUnknownMember);
    EXPECT_STREQ(window.CallMemberFunction(&context, -1, nullptr),
                 "定義されていない Window 型のメンバ関数を呼び出しています。");
}

TEST_F(WindowMembers, WrongCallsGiveTheirTexts) {
    // The first argument must be a structure to receive the command; an Integer there is an error
    // text, not a return value.
    EXPECT_STREQ(CallMember(context, window, u"GetCommand", {new VQSInteger(1), new VQSInteger(0)}).error,
                 "引数に構造体が指定されていません。");
    EXPECT_STREQ(CallMember(context, window, u"ShowCursor", {}).error, "関数の引数の数が一致しません。");
    // Without a display the members answer without failing.
    EXPECT_EQ(IntegerValue(CallMember(context, window, u"GetOptionalFuncFlag").result.get()), 0);
    EXPECT_EQ(IntegerValue(CallMember(context, window, u"SetChangeDisplayModeFlag").result.get()), 1);
    EXPECT_EQ(IntegerValue(CallMember(context, window, u"Unlock").result.get()), 1);
    // The limit -1 means no limit and the context is running, so without a display the call has to
    // return at once with the timeout value. Otherwise this test would hang.
    EXPECT_EQ(IntegerValue(CallMember(context, window, u"GetCommand",
                                      {new VQSStructure(u"WndSpriteCmd"), new VQSInteger(-1)})
                               .result.get()),
              kCommandTimeout);
}

TEST_F(WindowMembers, CreateDisplayTakesTheGivenValuesAndRefusesImpossibleSizes) {
    // Calls the script member with its first four arguments and leaves out the rest. An impossible
    // size is an ordinary return value of 1.
    const auto create = [&](std::int64_t width, std::int64_t height) {
        return IntegerValue(CallMember(context, window, u"CreateDisplay",
                                       {new VQSString(u"members"), new VQSInteger(0), new VQSInteger(width),
                                        new VQSInteger(height)})
                                .result.get());
    };
    EXPECT_EQ(create(0, 100), 1);
    EXPECT_EQ(create(100, 20000), 1);
    // Both refusals came before any window was made.
    EXPECT_EQ(window.GetGameWindow(), nullptr);
    ASSERT_EQ(create(200, 100), 0);
    const auto size = CallMember(context, window, u"GetDisplaySize");
    // The structure belongs to the call's result, so the pointer is good for as long as size
    // lives.
    auto* structure = TZKDynamicCast<VQSStructure>(size.result.get(), "VQSStructure");
    ASSERT_NE(structure, nullptr);
    EXPECT_EQ(std::u16string(structure->GetTypeName()), u"Size");
    EXPECT_EQ(structure->GetInteger(u"w", 0), 200);
    EXPECT_EQ(structure->GetInteger(u"h", 0), 100);
    EXPECT_EQ(std::string(window.GetCaption().GetText()), "members");
    // A size change that no display may have is refused; the display stays as it was.
    EXPECT_EQ(
        IntegerValue(CallMember(context, window, u"ChangeDisplaySize", {new VQSInteger(0)}).result.get()), 1);
    // The view is still 200 wide, so the refused 0 was not applied in part.
    EXPECT_EQ(window.GetGameWindow()->GetViewSize().width, 200);
}

TEST_F(WindowMembers, GetCommandWithoutLimitEndsWhenTheContextStops) {
    ASSERT_EQ(window.OpenDisplay("commands", 0, 32, 32, 0, 0, 0), 0);
    window.GetWindowInterface()->EnableCommandQueue(true);
    auto* record = new VQSStructure(u"WndSpriteCmd");
    const std::int64_t stopped = CallElsewhere(u"GetCommand", {record, new VQSInteger(-1)}, [&] {
        // Gives the other thread time to enter its wait, so that the stop is meant to reach a call
        // already waiting.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        context.SetState(VQSContext::kStopped);
    });
    // A stopped context gives the same value as an expired limit, so a caller can't tell the two
    // apart by the result.
    EXPECT_EQ(stopped, kCommandTimeout);

    context.SetState(VQSContext::kRunning);
    auto* taken = new VQSStructure(u"WndSpriteCmd");
    core_test::MemberCall call = [&] {
        // The command is queued before the call, so GetCommand finds it at once. With no limit and
        // a running context, the opposite order on one thread would wait for ever.
        window.GetWindowInterface()->QueueCommand(VWideString(u"menu\\save"), 3, 4);
        return CallMember(context, window, u"GetCommand", {taken, new VQSInteger(-1)});
    }();
    EXPECT_EQ(IntegerValue(call.result.get()), 0);
}

TEST_F(WindowMembers, ShortLockTriesOnceAndEndlessLockRetriesUntilTheContextStops) {
    ASSERT_EQ(window.OpenDisplay("locks", 0, 32, 32, 0, 0, 0), 0);
    // The test thread takes the lock here and keeps it through the next two calls, so both have to
    // fail.
    ASSERT_EQ(window.LockSpriteTree(-1), 0);
    // Nothing needs to happen meanwhile: the limit of 50 runs out by itself while the lock is
    // held.
    EXPECT_EQ(CallElsewhere(u"Lock", {new VQSInteger(50)}, [] {}), kSpriteLockTimeout);
    // With -1 the call keeps trying, and it is the stopped context that ends it, with the same
    // value as a limit that ran out.
    const std::int64_t stopped = CallElsewhere(u"Lock", {new VQSInteger(-1)}, [&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(120));
        context.SetState(VQSContext::kStopped);
    });
    EXPECT_EQ(stopped, kSpriteLockTimeout);
    // Running, the endless lock waits until the holder lets go.
    context.SetState(VQSContext::kRunning);
    // Lock without an argument waits without limit, like -1.
    const std::int64_t taken = CallElsewhere(u"Lock", {}, [&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(120));
        // The unlock must come from the thread that took the lock, and CallElsewhere runs this
        // step on the test thread.
        window.UnlockSpriteTree();
    });
    EXPECT_EQ(taken, 0);
}

TEST_F(WindowMembers, UpdateWindowDoesNothingWhileTheCallerHoldsTheLock) {
    ASSERT_EQ(window.OpenDisplay("update", 0, 32, 32, 0, 0, 0), 0);
    const platform::WindowHandle handle = window.GetGameWindow()->GetHandle();
    // Finishes the paint left over from opening, so that the one asked for below is the only one
    // pending.
    window.GetGameWindow()->UpdateWindow();
    // CallMember runs on the test thread, so this thread now holds the lock.
    ASSERT_EQ(CallMember(context, window, u"Lock").error, nullptr);
    window.GetWindowInterface()->Invalidate(nullptr);
    platform::Rect pending;
    // A paint now would wait for this thread's lock on the window thread.
    EXPECT_EQ(IntegerValue(CallMember(context, window, u"UpdateWindow").result.get()), 0);
    // The member answered 0 although it painted nothing; the area that is still pending is what
    // shows the paint was skipped.
    EXPECT_TRUE(platform::GetUpdateRect(handle, &pending));
    EXPECT_EQ(IntegerValue(CallMember(context, window, u"Unlock").result.get()), 0);
    EXPECT_EQ(IntegerValue(CallMember(context, window, u"UpdateWindow").result.get()), 0);
    // Once the lock was released the same call painted, and nothing is pending any more.
    EXPECT_FALSE(platform::GetUpdateRect(handle, &pending));
}

TEST_F(WindowMembers, ShowCursorHidesTheCursorOverTheWindow) {
    ASSERT_EQ(window.OpenDisplay("cursor", 0, 32, 32, 0, 0, 0), 0);
    EXPECT_EQ(IntegerValue(CallMember(context, window, u"IsShowCursor").result.get()), 0);
    const platform::WindowHandle handle = window.GetGameWindow()->GetHandle();
    const auto setCursor = [&] {
        // The message asks the window to choose the cursor for its client area. It is sent, not
        // posted, so the choice has been made when the checks follow.
        window.GetGameWindow()->SendMessage(platform::WM_SETCURSOR, handle, platform::HTCLIENT);
    };
    setCursor();
    EXPECT_FALSE(platform::headless::IsCursorVisible());
    CallMember(context, window, u"ShowCursor", {new VQSInteger(1)});
    // The member answers -1 for shown, not the 1 that was passed in.
    EXPECT_EQ(IntegerValue(CallMember(context, window, u"IsShowCursor").result.get()), -1);
    // The window chooses its cursor when this message arrives, so the message is sent again after
    // the setting has changed.
    setCursor();
    EXPECT_TRUE(platform::headless::IsCursorVisible());
}

}  // namespace
