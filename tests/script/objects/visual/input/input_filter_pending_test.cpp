// An InputFilter opened on a Window whose display is closed waits there until it opens; one that
// is closed, opened elsewhere or deleted first is no longer bound by that Window.
#include <gtest/gtest.h>

#include <memory>

#include "graphics/gamewindow/game_window.h"
#include "platform/window.h"
#include "script/objects/visual/input/input_filter_interface.h"
#include "script/objects/visual/input/qs_input_filter.h"
#include "script/objects/visual/window/qs_window.h"
#include "script/runtime/plugin/plugin_tables.h"

namespace {

// Opens filters on a Window whose display is closed and checks whom that Window binds once the
// display opens. OpenOnWindow on the closed Window succeeds but leaves the filter without a
// window; the later Open call completes the binding unless the filter has left in the meantime.
// The fixture keeps two Windows, one to wait on and one to go to instead, and closes both after a
// test, even one that an assertion ended early.
class InputFilterPending : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(platform::UseWindowBackend("headless")); }
    void TearDown() override {
        waiting.CloseDisplayWindow();
        other.CloseDisplayWindow();
    }
    static std::int32_t Open(VQSWindow& window) { return window.OpenDisplay("pending", 0, 32, 32, 0, 0, 0); }

    VQSWindow waiting;
    VQSWindow other;
};

TEST_F(InputFilterPending, TheWindowBindsTheFilterWhenItsDisplayOpensInTheFiltersMode) {
    struct Case {
        std::int32_t mode;
        bool fedByInterface;
    };
    for (const Case c :
         {Case{VQSInputFilter::kAttachGameWindow, false}, Case{VQSInputFilter::kAttachInterface, true}}) {
        // A new filter for each pass, so the second mode doesn't start from the binding of the
        // first.
        VQSInputFilter filter;
        EXPECT_EQ(filter.OpenOnWindow(&waiting, &waiting, c.mode), 0);
        // The 0 above only means that the request was accepted: until the display opens there is
        // no window to bind to.
        EXPECT_EQ(filter.GetWindow(), nullptr);
        ASSERT_EQ(Open(waiting), 0);
        EXPECT_EQ(filter.GetWindow(), waiting.GetGameWindow()) << c.mode;
        EXPECT_EQ(filter.GetWindowInterface() != nullptr, c.fedByInterface) << c.mode;
        EXPECT_EQ(filter.GetAttachMode(), c.mode);
        // Closed again so that the filter of the next pass has to wait too.
        waiting.CloseDisplayWindow();
    }
}

TEST_F(InputFilterPending, AFilterThatWentElsewhereIsNotBoundByTheWindowItWaitedFor) {
    // This display is open from the start, so a filter opened on it is bound at once.
    ASSERT_EQ(Open(other), 0);
    struct Case {
        const char* what;
        // A plain function pointer is enough, as the lambdas below capture nothing and receive
        // both objects as arguments.
        void (*leave)(VQSInputFilter& filter, VQSWindow& other);
        VQSWindow* boundTo;  // null: nothing
    };
    const Case cases[] = {
        {"closed", [](VQSInputFilter& filter, VQSWindow&) { filter.CloseFilter(true); }, nullptr},
        {"opened on an open display",
         [](VQSInputFilter& filter, VQSWindow& open) {
             filter.OpenOnWindow(&open, &open, VQSInputFilter::kAttachGameWindow);
         },
         &other},
    };
    for (const Case& c : cases) {
        VQSInputFilter filter;
        filter.OpenOnWindow(&waiting, &waiting, VQSInputFilter::kAttachGameWindow);
        // Leaves while the request is still waiting; opening the display afterwards must not
        // revive it.
        c.leave(filter, other);
        ASSERT_EQ(Open(waiting), 0);
        EXPECT_EQ(filter.GetWindow(), c.boundTo != nullptr ? c.boundTo->GetGameWindow() : nullptr) << c.what;
        // The Window's side is checked as well, since it could still hold the filter although the
        // filter names another window or none.
        EXPECT_NE(waiting.GetGameWindow()->GetInputFilter(), &filter) << c.what;
        waiting.CloseDisplayWindow();
    }

    // A filter deleted while it waits is forgotten by the Window.
    auto gone = std::make_unique<VQSInputFilter>();
    gone->OpenOnWindow(&waiting, &waiting, VQSInputFilter::kAttachInterface);
    // Destroys the filter before the display opens. If the Window kept its pointer, the Open below
    // would use a dead object.
    gone.reset();
    ASSERT_EQ(Open(waiting), 0);
    EXPECT_EQ(waiting.GetGameWindow()->GetInputFilter(), nullptr);
}

TEST_F(InputFilterPending, APlugInOpensTheFilterOnAWindowThroughItsTable) {
    VQSInputFilter filter;
    auto* table =
        static_cast<VQS_INPUT_FILTER_INTERFACE*>(filter.GetInterface(u"VQS_INPUT_FILTER_INTERFACE"));
    ASSERT_NE(table, nullptr);
    // Mode 1 has the interface feed the filter, which is why its window interface is expected to
    // be set once the display opens.
    EXPECT_EQ(table->OpenFilter(table, 1, GetObjectTable(&waiting)), 0);  // deferred
    ASSERT_EQ(Open(waiting), 0);
    EXPECT_EQ(filter.GetWindow(), waiting.GetGameWindow());
    EXPECT_NE(filter.GetWindowInterface(), nullptr);
    // Closing through the table undoes both the binding and the mode.
    EXPECT_EQ(table->CloseFilter(table), 0);
    EXPECT_EQ(filter.GetWindow(), nullptr);
    EXPECT_EQ(filter.GetAttachMode(), VQSInputFilter::kClosed);
}

}  // namespace
