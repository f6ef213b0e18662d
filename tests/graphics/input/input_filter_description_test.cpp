// The "filter" element: flags and settings, the key texts in both directions, and a table saved,
// written as XML, read back and loaded again unchanged.
#include <string>

#include <gtest/gtest.h>

#include "foundation/description/description.h"
#include "foundation/file/memory_file.h"
#include "foundation/stream/stream_buffer.h"
#include "graphics/input/input_filter.h"
#include "tests/graphics/input/input_filter_test.h"
#include "tests/support/debug_capture.h"

using namespace input_test;

namespace {

// The tree of an XML text (ASCII).
std::unique_ptr<VDescription> Parse(const std::string& xml) {
    // The returned node stands above the text's top element, which is its child 0. The filter
    // cases therefore hand the root element to LoadFilterDescription, which looks for "filter"
    // below the node it is given.
    auto tree = std::make_unique<VDescription>();
    VStreamBuffer queue(xml.data(), static_cast<std::uint32_t>(xml.size()));
    EXPECT_EQ(tree->ReadDescription(queue, kDescriptionModeEntities, 0), nullptr) << xml;
    return tree;
}

std::string Write(const VDescription& node) {
    VMemoryFile file;
    EXPECT_EQ(file.Create(0), 0);
    EXPECT_EQ(node.WriteDescription(&file, 0, kDescriptionModeEntities, 0), nullptr);
    return std::string(reinterpret_cast<const char*>(file.GetBuffer()), file.GetLength());
}

std::string Attribute(const VDescription& node, const char16_t* name) {
    VWideString value;
    // The default tells a missing attribute from an empty one. The narrowing below keeps one byte
    // of each character, which is enough for the ASCII texts compared here.
    node.GetString(value, name, u"(none)");
    std::string text;
    for (std::int32_t i = 0; i < value.GetLength(); ++i) text += static_cast<char>(value.CharAt(i));
    return text;
}

// The saved "filter" element of a filter.
std::unique_ptr<VDescription> Saved(VInputFilter& filter) {
    // The caller owns the tree. The "filter" element is its child 0 and goes with it, so the
    // result has to be kept while that child is in use.
    auto root = std::make_unique<VDescription>();
    EXPECT_EQ(filter.SaveFilterDescription(root.get()), 0);
    return root;
}

}  // namespace

TEST(InputFilterDescription, FlagWordsAreExactAndBringTheMouseSettings) {
    struct Case {
        const char* attributes;
        std::int32_t flags;
        const char* savedFlags;
        const char* threshold;  // mouse_threshold as saved
    };
    // joy_mouse is 1, which leaves 0x100 for transparent in the first row. Words must match in
    // case, so the second row yields stick_key's 4 alone, and without joy_mouse its threshold is
    // not saved. The row starting with context_key shows that saving puts the words in an order of
    // its own.
    const Case cases[] = {
        {"flags=\"joy_mouse transparent\" mouse_threshold=\"8\"", 0x101, "joy_mouse transparent", "8"},
        {"flags=\"Joy_Mouse  stick_key unknown\" mouse_threshold=\"8\"", 0x4, "stick_key", "(none)"},
        {"flags=\"normal\"", 0, "normal", "(none)"},
        {"", 0, "normal", "(none)"},
        {"flags=\"context_key stick_mouse joy_mouse\"", 0x203, "joy_mouse stick_mouse context_key", "16"},
        // A threshold of 0 or less is refused: the default stands.
        {"flags=\"joy_mouse\" mouse_threshold=\"0\"", 0x1, "joy_mouse", "16"},
        {"flags=\"joy_mouse\" mouse_threshold=\"-3\"", 0x1, "joy_mouse", "16"},
    };
    for (const Case& c : cases) {
        // A new filter for each case, so that a refused threshold leaves the default 16 and not an
        // earlier case's value.
        VInputFilter filter;
        const auto tree = Parse(std::string("<root><filter ") + c.attributes + "/></root>");
        ASSERT_EQ(filter.LoadFilterDescription(tree->GetChildAt(0)), 0) << c.attributes;
        EXPECT_EQ(filter.GetFlags(), c.flags) << c.attributes;
        const auto saved = Saved(filter);
        const VDescription* element = saved->GetChildAt(0);
        EXPECT_EQ(Attribute(*element, u"flags"), c.savedFlags) << c.attributes;
        EXPECT_EQ(Attribute(*element, u"mouse_threshold"), c.threshold) << c.attributes;
    }
}

TEST(InputFilterDescription, CountsAreCappedAndAMissingElementLeavesTheFilterEmpty) {
    struct Case {
        const char* count;
        std::int32_t rows;
    };
    // The count is brought into the range 0 to kInputFilterMaxSticks: −4 becomes 0 and 99999 the
    // maximum.
    for (const Case& c : {Case{"5", 5}, Case{"0", 0}, Case{"-4", 0}, Case{"99999", kInputFilterMaxSticks}}) {
        VInputFilter filter;
        const auto tree = Parse(std::string("<root><filter joystick_count=\"") + c.count + "\"/></root>");
        ASSERT_EQ(filter.LoadFilterDescription(tree->GetChildAt(0)), 0);
        EXPECT_EQ(filter.GetDeviceCount(), c.rows) << c.count;
    }
    VInputFilter filter;
    // One pair is put in beforehand, to show that loading empties the table even when it returns
    // 1.
    filter.AddFilter(Key('A'), Key('B'));
    const auto tree = Parse("<root><other/></root>");
    EXPECT_EQ(filter.LoadFilterDescription(tree->GetChildAt(0)), 1);
    EXPECT_EQ(filter.GetFilterCount(), 0);
}

TEST(InputFilterDescription, KeyTextsReadAsThePartsOfTheirDevice) {
    struct Case {
        const char* attributes;
        int result;
        const char* event;  // as Describe gives it
        bool traced;
    };
    // Events read as device/number/key with the command appended. Joystick buttons start at 4,
    // after the directions, so button 3 is 4 + 3 = 7. A bad key name ends the reading: the device
    // is kept, the code stays 0 and the command is not taken over. The command device accepts a
    // name like "wheel" and keeps code 0.
    const Case cases[] = {
        {"device=\"joystick\" key=\"button:3\"", 0, "2/0/7", false},
        {"device=\"joystick\" device_number=\"1\" key=\"button : 3\"", 0, "2/1/7", false},
        {"device=\"keyboard\" key=\"code:13\"", 0, "0/0/13", false},
        {"device=\"keyboard\" key=\"ascii:a\"", 0, "0/0/97", false},
        {"device=\"keyboard\" key=\"ascii:\"", 0, "0/0/0", false},
        {"device=\"joystick\" key=\"up\"", 0, "2/0/0", false},
        {"device=\"mouse\" key=\"down\"", 0, "1/0/40", false},
        {"device=\"keyboard\" key=\"left\" command=\"x\"", 0, "0/0/37x", false},
        {"device=\"pad\" key=\"right\"", 0, "0/0/39", false},  // unknown devices are keyboards
        {"device=\"keyboard\" key=\"Up\"", 1, "0/0/0", true},  // names are exact
        {"device=\"mouse\" key=\"wheel\" command=\"lost\"", 1, "1/0/0", true},
        {"device=\"command\" key=\"wheel\" command=\"menu\"", 0, "3/0/0menu", false},
        {"device=\"command\" command=\"menu\"", 0, "3/0/0menu", false},
    };
    for (const Case& c : cases) {
        const auto tree = Parse(std::string("<input ") + c.attributes + "/>");
        VInputEvent event;
        // Made anew for each case, so its text holds this case's output alone; an accepted key
        // must trace nothing.
        DebugCapture trace;
        EXPECT_EQ(VInputFilter::ParseInputEvent(&event, tree->GetChildAt(0)), c.result) << c.attributes;
        EXPECT_EQ(Describe(event), c.event) << c.attributes;
        EXPECT_EQ(trace.Text(), c.traced ? "キー指定が不正です。\n" : "") << c.attributes;
    }
}

TEST(InputFilterDescription, EventsFormatAsTheirKeyTexts) {
    struct Case {
        VInputEvent event;
        const char* device;
        const char* key;
        const char* command;
    };
    // Not the exact reverse of reading: "ascii:a" reads as 97, but 97 is written as "code:97",
    // which names the same number. Joystick code 4 becomes button 4 − 4 = 0.
    const Case cases[] = {
        {Key(65), "keyboard", "ascii:A", "(none)"},
        {Key(97), "keyboard", "code:97", "(none)"},
        {Key(38), "keyboard", "up", "(none)"},
        {Stick(1, 4), "joystick", "button:0", "(none)"},
        {Stick(0, 1), "joystick", "down", "(none)"},
        {Event(kInputDeviceMouse, 0, 40), "mouse", "down", "(none)"},
        {Event(kInputDeviceCommand, 0, 0, u"go"), "command", "code:0", "go"},
        // A direction ends the element: the command is lost.
        {Event(kInputDeviceCommand, 0, 38, u"go"), "command", "up", "(none)"},
    };
    for (const Case& c : cases) {
        VDescription element;
        ASSERT_EQ(VInputFilter::FormatInputEvent(&element, c.event), 0);
        EXPECT_EQ(Attribute(element, u"device"), c.device) << Describe(c.event);
        EXPECT_EQ(Attribute(element, u"key"), c.key) << Describe(c.event);
        EXPECT_EQ(Attribute(element, u"command"), c.command) << Describe(c.event);
    }
}

TEST(InputFilterDescription, ATableSurvivesSavingWritingReadingAndLoading) {
    VInputFilter original;
    // kInputFilterJoyMouse is not among these; SetJoyMouse below brings it, which is why the
    // loaded filter is expected to have three flags.
    original.SetFlags(kInputFilterStickKey | kInputFilterContextKey);
    ASSERT_EQ(original.SetJoyMouse(100, 90, 12), 0);
    original.SetJoystickThreshold(0.25f);
    original.SetDeviceCount(3);
    original.AddFilter(Key('A'), Stick(0, kInputJoyLeft));
    // Shares its low byte 0x41 with the 'A' of the pair above, so the lookup after loading shows
    // that the two keys stay separate entries.
    original.AddFilter(Key(0x1041), Stick(2, 9));
    original.AddFilter(Event(kInputDeviceMouse, 0, kInputWheelTowardsUser),
                       Event(kInputDeviceCommand, 0, 0, u"next"));
    original.AddFilter(Stick(1, 35), Key(13));
    const std::string xml = Write(*Saved(original));

    VInputFilter loaded;
    const auto tree = Parse(xml);
    ASSERT_EQ(loaded.LoadFilterDescription(tree.get()), 0);
    EXPECT_EQ(loaded.GetFlags(), kInputFilterJoyMouse | kInputFilterStickKey | kInputFilterContextKey);
    EXPECT_EQ(loaded.GetDeviceCount(), 3);
    EXPECT_EQ(loaded.GetJoystickThreshold(), 0.25f);
    EXPECT_EQ(loaded.GetFilterCount(), 4);
    VInputEvent out;
    ASSERT_TRUE(loaded.GetFilter(Key(0x1041), &out));
    EXPECT_EQ(Describe(out), "2/2/9");
    ASSERT_TRUE(loaded.GetFilter(Event(kInputDeviceMouse, 0, kInputWheelTowardsUser), &out));
    EXPECT_EQ(Describe(out), "3/0/0next");
    // Comparing the texts also covers what the checks above leave out, such as the mouse threshold
    // and the two pairs that were not looked up.
    EXPECT_EQ(Write(*Saved(loaded)), xml);
}
