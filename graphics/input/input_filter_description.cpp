// The filter's settings and key table as the XML element "filter".
#include <memory>

#include "foundation/description/description.h"
#include "foundation/format/stream_wide_string.h"
#include "foundation/core/text_compare.h"
#include "graphics/input/input_filter.h"
#include "platform/debug_output.h"

namespace {

// One table serves ReadFlags and FormatFlags, so a flag that is written can be read back. A new
// flag needs an entry here to be saved at all.
struct FlagName {
    const char16_t* name;
    std::int32_t bit;
};
// In the order they are written.
constexpr FlagName kFlagNames[] = {
    {u"joy_mouse", kInputFilterJoyMouse},     {u"stick_mouse", kInputFilterStickMouse},
    {u"stick_key", kInputFilterStickKey},     {u"transparent", kInputFilterTransparent},
    {u"context_key", kInputFilterContextKey},
};

// The position is the device code: ParseInputEvent stores the index and FormatInputEvent looks it
// up, so the order has to follow the kInputDevice constants.
constexpr const char16_t* kDeviceNames[] = {u"keyboard", u"mouse", u"joystick", u"command"};

// These defaults repeat the initial member values in the class, so an element without the
// attributes loads like a new filter.
constexpr std::int32_t kDefaultMouseBaseX = 320;
constexpr std::int32_t kDefaultMouseBaseY = 160;
constexpr std::int32_t kDefaultMouseThreshold = 16;
constexpr double kDefaultJoystickThreshold = 0.01;
// Unlike a new filter, which has no virtual sticks, a loaded one gets two when the attribute is
// absent.
constexpr std::int32_t kDefaultJoystickCount = 2;

// The same word means a different code on each side: "left" is kInputJoyLeft for a joystick and
// virtual key 37 for other devices.
struct DirectionName {
    const char16_t* name;
    std::int32_t joystickKey;
    std::int32_t virtualKey;
};
constexpr DirectionName kDirections[] = {
    {u"up", kInputJoyUp, 38},
    {u"down", kInputJoyDown, 40},
    {u"left", kInputJoyLeft, 37},
    {u"right", kInputJoyRight, 39},
};

// Unknown words are passed over, among them the "normal" that FormatFlags writes for no flags,
// which therefore reads as 0. "joy_mouse stick_key" gives 0x1 | 0x4 = 0x5.
std::int32_t ReadFlags(const VDescription& filter) {
    VWideString text;
    filter.GetString(text, u"flags", u"");
    VStreamWideString words(text);
    std::int32_t flags = 0;
    for (VWideString word = words.GetWord(); !word.IsEmpty(); word = words.GetWord()) {
        for (const FlagName& flag : kFlagNames) {
            if (CompareWideText(word.GetText(), flag.name) == 0) flags |= flag.bit;
        }
    }
    return flags;
}

// Bits without an entry in kFlagNames are left out of the text.
VWideString FormatFlags(std::int32_t flags) {
    VWideString text;
    for (const FlagName& flag : kFlagNames) {
        if (!(flags & flag.bit)) continue;
        if (!text.IsEmpty()) text.AppendChar(u' ');
        text.AppendText(flag.name);
    }
    if (text.IsEmpty()) text.AssignText(u"normal");
    return text;
}

// A new child element with the tag, appended to the parent; null when memory ran out.
VDescription* AppendElement(VDescription* parent, const char16_t* tag) {
    VDescription* child = parent->CreateDescription();
    if (child == nullptr) return nullptr;
    // The child belongs to this function until AddChild succeeds, so a failure before that has to
    // delete it here.
    if (!child->SetTag(tag) || !parent->AddChild(child)) {
        delete child;
        return nullptr;
    }
    return child;
}

}  // namespace

// The old window and table are gone even when 1 is returned, and the filter stays detached after a
// successful load: the caller has to attach it again.
int VInputFilter::LoadFilterDescription(const VDescription* node) {
    DetachWindow();
    {
        platform::CriticalSectionGuard guard(m_lock);
        ClearTable();
    }
    const VDescription* filter = node != nullptr ? node->GetChildByTag(0, u"filter") : nullptr;
    if (filter == nullptr) return 1;
    m_flags = ReadFlags(*filter);
    // Without this flag the mouse attributes are not read and the base and threshold keep their
    // earlier values.
    if (m_flags & kInputFilterJoyMouse) {
        // A threshold of 0 or less would hold the cursor's way back forever: the default stands.
        if (SetJoyMouse(filter->GetInteger(u"mouse_base_x", kDefaultMouseBaseX),
                        filter->GetInteger(u"mouse_base_y", kDefaultMouseBaseY),
                        filter->GetInteger(u"mouse_threshold", kDefaultMouseThreshold)) != 0) {
            SetJoyMouse(filter->GetInteger(u"mouse_base_x", kDefaultMouseBaseX),
                        filter->GetInteger(u"mouse_base_y", kDefaultMouseBaseY), kDefaultMouseThreshold);
        }
    }
    // DetachWindow has released the joysticks, so the fraction is only stored here and takes
    // effect at the next capture.
    SetJoystickThreshold(
        static_cast<float>(filter->GetReal(u"joystick_threshold", kDefaultJoystickThreshold)));
    SetDeviceCount(filter->GetInteger(u"joystick_count", kDefaultJoystickCount));
    std::int32_t next = 0;
    // next carries the search position from one match to the following one.
    while (const VDescription* assign = filter->GetChildByTag(next, u"key_assign", &next)) {
        const VDescription* inputNode = assign->GetChildByTag(0, u"input");
        const VDescription* outputNode = assign->GetChildByTag(0, u"output");
        // An assignment lacking either half is skipped and the rest still load.
        if (inputNode == nullptr || outputNode == nullptr) continue;
        // A key text that cannot be read still leaves its entry, with what was read before it.
        VInputEvent input, output;
        ParseInputEvent(&input, inputNode);
        ParseInputEvent(&output, outputNode);
        // Of two entries with an equal input the later one stays, because AddFilter replaces the
        // output.
        AddFilter(input, output);
    }
    return 0;
}

// The element is built on its own and joined to the node as the last step, so a failure midway
// leaves the node as it was and the unique_ptr frees the partial tree.
int VInputFilter::SaveFilterDescription(VDescription* node) {
    std::unique_ptr<VDescription> filter(node->CreateDescription());
    if (!filter || !filter->SetTag(u"filter")) return 1;
    bool stored = filter->SetString(u"flags", FormatFlags(m_flags).GetText());
    if (m_flags & kInputFilterJoyMouse) {
        stored = stored && filter->SetInteger(u"mouse_base_x", m_mouseBase[0]) &&
                 filter->SetInteger(u"mouse_base_y", m_mouseBase[1]) &&
                 filter->SetInteger(u"mouse_threshold", m_mouseThreshold);
    }
    stored = stored && filter->SetReal(u"joystick_threshold", m_joyThreshold) &&
             filter->SetInteger(u"joystick_count", GetDeviceCount());
    {
        // The lock is held for the whole walk, since keys and values are read in place and an edit
        // could delete them.
        platform::CriticalSectionGuard guard(m_lock);
        for (std::int32_t i = 0; stored && i < m_keyTable.GetCount(); ++i) {
            // Each element is made only if the one before it exists, so a non-null output proves
            // that assign and input are there too.
            VDescription* assign = AppendElement(filter.get(), u"key_assign");
            VDescription* input = assign != nullptr ? AppendElement(assign, u"input") : nullptr;
            VDescription* output = input != nullptr ? AppendElement(assign, u"output") : nullptr;
            stored = output != nullptr && FormatInputEvent(input, *m_keyTable.GetKeyAt(i)) == 0 &&
                     FormatInputEvent(output, m_keyTable.GetValueAt(i)->event) == 0;
        }
    }
    // Ownership is given up only after the node has accepted the child.
    if (!stored || !node->AddChild(filter.get())) return 1;
    filter.release();
    return 0;
}

// Accepts an empty key, a direction word, or "button:", "code:" or "ascii:" followed by a value.
// An unknown device name counts as keyboard.
int VInputFilter::ParseInputEvent(VInputEvent* event, const VDescription* element) {
    VWideString text;
    element->GetString(text, u"device", u"keyboard");
    event->device = kInputDeviceKeyboard;
    for (std::int32_t device = 0; device < 4; ++device) {
        if (CompareWideText(text.GetText(), kDeviceNames[device]) == 0) event->device = device;
    }
    event->deviceNumber = element->GetInteger(u"device_number", 0);
    event->keyCode = 0;
    element->GetString(text, u"key", u"");
    VStreamWideString key(text);
    std::int32_t kind = kTokenNone;
    const VWideString token = key.GetToken(&kind);
    // An absent key is valid and leaves the code 0, which suits commands.
    bool valid = token.IsEmpty();
    for (const DirectionName& direction : kDirections) {
        if (CompareWideText(token.GetText(), direction.name) != 0) continue;
        event->keyCode = event->device == kInputDeviceJoystick ? direction.joystickKey : direction.virtualKey;
        valid = true;
    }
    const bool button = CompareWideText(token.GetText(), u"button") == 0;
    const bool code = CompareWideText(token.GetText(), u"code") == 0;
    const bool ascii = CompareWideText(token.GetText(), u"ascii") == 0;
    // Without the colon the word alone is not a key, and the text is refused unless the device is
    // a command.
    if ((button || code || ascii) && key.ReadCharOf(u":") == u':') {
        if (ascii) {
            event->keyCode = key.ReadChar();
        } else {
            // Button numbers count from 0 after the directions, so "button:3" becomes
            // kInputJoyButton0 + 3, while "code:65" stays 65.
            event->keyCode = key.GetInteger(0) + (button ? kInputJoyButton0 : 0);
        }
        valid = true;
    }
    // A command event needs no key, so an unreadable one does not matter there.
    if (!valid && event->device != kInputDeviceCommand) {
        platform::DebugOutput("キー指定が不正です。\n");
        return 1;
    }
    element->GetString(event->command, u"command", u"");
    return 0;
}

int VInputFilter::FormatInputEvent(VDescription* element, const VInputEvent& event) {
    // Keeps the index inside kDeviceNames; any other device is written as keyboard.
    const bool known = event.device >= 0 && event.device < 4;
    if (!element->SetString(u"device", kDeviceNames[known ? event.device : kInputDeviceKeyboard]) ||
        !element->SetInteger(u"device_number", event.deviceNumber)) {
        return 1;
    }
    const char16_t* direction = nullptr;
    for (const DirectionName& d : kDirections) {
        const std::int32_t code = event.device == kInputDeviceJoystick ? d.joystickKey : d.virtualKey;
        if (event.keyCode == code) direction = d.name;
    }
    VWideString key;
    if (direction != nullptr) {
        key.AssignText(direction);
    } else if (event.device == kInputDeviceJoystick) {
        // Undoes the offset that ParseInputEvent adds, so key code 7 is written as "button:3". The
        // 4 has to stay equal to kInputJoyButton0.
        key = ConcatWideTextAndString(u"button:", VWideString::VWideStringFromInteger(event.keyCode - 4, 0));
    } else if (event.keyCode >= 'A' && event.keyCode <= 'Z') {
        key.AssignText(u"ascii:");
        key.AppendChar(static_cast<char16_t>(event.keyCode));
    } else {
        // Takes everything else, including letters with modifier bits: 0x1041 lies outside A to Z
        // and is written as "code:4161".
        key = ConcatWideTextAndString(u"code:", VWideString::VWideStringFromInteger(event.keyCode, 0));
    }
    if (!element->SetString(u"key", key.GetText())) return 1;
    // A direction ends the element: its command is not written.
    if (direction != nullptr || event.command.IsEmpty()) return 0;
    return element->SetString(u"command", event.command.GetText()) ? 0 : 1;
}
