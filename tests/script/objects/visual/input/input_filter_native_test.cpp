// The InputFilter as a value and through its native interface: copies keep the table but not the
// binding or the queue, and a plug-in's entries reach the same filter.
#include <gtest/gtest.h>

#include <memory>

#include "platform/window.h"
#include "script/objects/visual/input/input_filter_interface.h"
#include "script/objects/visual/input/qs_input_filter.h"
#include "script/runtime/plugin/plugin_tables.h"
#include "script/runtime/values/qs_integer.h"
#include "script/runtime/vm/qs_context.h"

namespace {

// Checks what a filter passes on when it is duplicated or assigned, and that a table of functions
// obtained from it acts on the same object. The first test follows one assignment, A to "jump",
// through Duplicate and then Assign. The second mixes direct calls with calls through the table,
// and its steps build on each other: the presses queued directly are counted, then cleared,
// through the table.
VInputEvent Event(std::int32_t device, std::int32_t number, std::int32_t key, const char16_t* command = u"") {
    VInputEvent event;
    event.device = device;
    event.deviceNumber = number;
    event.keyCode = key;
    event.command.AssignText(command);
    return event;
}

TEST(InputFilterValue, CopiesTakeTheTableButNeitherQueueNorLimit) {
    VQSInputFilter filter;
    filter.AddFilter(Event(kInputDeviceKeyboard, 0, 'A'), Event(kInputDeviceCommand, 0, 0, u"jump"));
    // A limit and a waiting event give the source more state than its table, so the copy's limit
    // of 0 shows that the limit stayed behind.
    filter.FlushInputQueue(4);
    filter.AddInputEvent(Event(kInputDeviceKeyboard, 0, 9));

    std::unique_ptr<VQSObject> copy(filter.Duplicate());
    auto* duplicate = VQSInputFilterCast(copy.get());
    ASSERT_NE(duplicate, nullptr);
    VInputEvent output;
    ASSERT_TRUE(duplicate->GetFilter(Event(kInputDeviceKeyboard, 0, 'A'), &output));
    EXPECT_EQ(std::u16string(output.command.GetText()), u"jump");
    EXPECT_EQ(duplicate->GetQueueLimit(), 0);
    EXPECT_EQ(duplicate->GetAttachMode(), VQSInputFilter::kClosed);

    VQSContext context;
    VQSInputFilter assigned;
    auto* number = new VQSInteger(5);
    // Assign reports failure as a text and success as null. An object of another type is refused
    // and leaves the target's table empty.
    EXPECT_STREQ(assigned.Assign(&context, number), "InputFilter へ代入するオブジェクトが存在しません。");
    delete number;  // a refused source stays the caller's
    EXPECT_EQ(assigned.GetFilterCount(), 0);
    // release() hands the copy over, since an accepted source no longer belongs to the caller.
    ASSERT_EQ(assigned.Assign(&context, copy.release()), nullptr);
    EXPECT_TRUE(assigned.GetFilter(Event(kInputDeviceKeyboard, 0, 'A'), &output));
}

TEST(InputFilterNative, EntriesReachTheFilter) {
    VQSInputFilter filter;
    auto* table =
        static_cast<VQS_INPUT_FILTER_INTERFACE*>(filter.GetInterface(u"vqs_input_filter_interface"));
    ASSERT_NE(table, nullptr);
    // The interface name is matched without regard to case, and both spellings give the same
    // table.
    EXPECT_EQ(filter.GetInterface(u"VQS_INPUT_FILTER_INTERFACE"), table);

    // Queued events come out without their command.
    table->FlushInputQueue(table, 2);
    filter.AddInputEvent(Event(kInputDeviceJoystick, 1, 6, u"ignored"));
    // Starts at -1, a value none of the expected fields has, so a field left unwritten would show.
    VQS_INPUT_EVENT_RECORD record{-1, -1, -1};
    EXPECT_EQ(table->GetInputEvent(table, &record, 0), 0);
    EXPECT_EQ(record.device, kInputDeviceJoystick);
    EXPECT_EQ(record.deviceNumber, 1);
    EXPECT_EQ(record.keyCode, 6);
    // The single queued event is gone, so a read with no wait times out.
    EXPECT_EQ(table->GetInputEvent(table, &record, 0), kInputFilterTimeout);

    // Two presses of a virtual button, then its count cleared with every key's (key -1).
    filter.SetDeviceCount(1);
    // Key B now acts as button 0 of joystick 0.
    filter.AddFilter(Event(kInputDeviceKeyboard, 0, 'B'), Event(kInputDeviceJoystick, 0, kInputJoyButton0));
    // Press, release, press: the button ends held down, and its count is 2 because the release
    // doesn't count.
    filter.QueueInputEvent(Event(kInputDeviceKeyboard, 0, 'B'), true);
    filter.QueueInputEvent(Event(kInputDeviceKeyboard, 0, 'B'), false);
    filter.QueueInputEvent(Event(kInputDeviceKeyboard, 0, 'B'), true);
    EXPECT_EQ(table->IsJoyButtonPushing(table, kInputJoyButton0, 0), 1);
    EXPECT_EQ(table->GetJoyButtonPushed(table, kInputJoyButton0, 0), 2u);
    EXPECT_EQ(table->FlushJoyButtonPushed(table, 0, -1), 1);
    EXPECT_EQ(table->GetJoyButtonPushed(table, kInputJoyButton0, 0), 0u);
    EXPECT_EQ(table->IsJoyButtonPushing(table, kInputJoyButton0, 0), 1) << "the held bit stays";

    // Only a Window can be opened on.
    VQSInteger notWindow(3);
    // An object of the wrong type and a null table are both answered with 1, not with a crash.
    EXPECT_EQ(table->OpenFilter(table, 0, GetObjectTable(&notWindow)), 1);
    EXPECT_EQ(table->OpenFilter(table, 0, nullptr), 1);

    // Unbound, the cursor is in screen coordinates.
    ASSERT_TRUE(platform::SetCursorPos(40, 30));
    std::int32_t cursor[2] = {};
    table->GetCursorPos(table, cursor);
    platform::Point screen{};
    platform::GetCursorPos(&screen);
    EXPECT_EQ(cursor[0], screen.x);
    EXPECT_EQ(cursor[1], screen.y);

    // Through the table this empties the assignments; the filter itself is a local object and is
    // still used on the next line.
    table->DeleteInputFilter(table);
    EXPECT_EQ(filter.GetFilterCount(), 0);
}

}  // namespace
