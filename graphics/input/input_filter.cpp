/*
 * Keeps a filter attached to one window, maps input events through a sorted key table, and stores
 * the results for other threads to collect. An event enters through QueueInputEvent, which looks
 * it up with MapEvent, queues an assigned press, updates the virtual sticks, and then posts a key
 * message or passes on a command. The table, the queue and the sticks share m_lock, and MapEvent,
 * StickWord and ClearTable rely on the caller holding it. Nothing is queued until FlushInputQueue
 * has set a positive limit, and sticks exist only after SetDeviceCount.
 */
#include "graphics/input/input_filter.h"

#include <cassert>
#include <cstring>

#include "foundation/object/global_record.h"
#include "graphics/input/input_window_interface.h"
#include "graphics/window/window.h"
#include "platform/message_queue.h"
#include "platform/window_messages.h"

// The message number comes from registering a name at run time, so it cannot clash with the fixed
// window messages that FilterMessage handles.
VInputFilter::VInputFilter() : m_beginMessage(platform::RegisterMessage("VInputFilter_BeginFilter")) {}

VInputFilter::~VInputFilter() {
    DetachWindow();
}

// m_pWindow is not set here: OnAttachWindow sets it. Null and the current window are answered with
// 0, like a real attachment.
int VInputFilter::AttachWindow(VWindow* window) {
    if (window == nullptr || window == m_pWindow) return 0;
    window->AttachInputFilter(this);
    return 0;
}

int VInputFilter::AttachWindowInterface(VInputWindowInterface* windowInterface) {
    VWindow* window = windowInterface != nullptr ? windowInterface->GetWindow() : nullptr;
    if (window == nullptr || window == m_pWindow) return 0;
    // Must be stored before AttachWindow, which knows nothing of the interface. Commands go to
    // this pointer in QueueInputEvent.
    m_pWindowInterface = windowInterface;
    windowInterface->AttachInputFilter(this);
    return AttachWindow(window);
}

// Both pointers are null afterwards and the capture bits are 0, so a second call, such as the
// destructor's after DeleteInputFilter, finds nothing left to do.
int VInputFilter::DetachWindow() {
    if (m_pWindowInterface != nullptr) m_pWindowInterface->AttachInputFilter(nullptr);
    if (m_pWindow != nullptr) m_pWindow->DropInputFilter(this);
    ReleaseJoysticks();
    m_pWindow = nullptr;
    m_pWindowInterface = nullptr;
    return 0;
}

void VInputFilter::OnAttachWindow(VWindow* window) {
    m_pWindow = window;
    // A window whose handle does not exist yet is only remembered here; FilterMessage then calls
    // BeginFilter when WM_CREATE arrives.
    if (window != nullptr && platform::IsWindow(window->GetHandle())) BeginFilter();
}

void VInputFilter::OnDetachWindow(VWindow*) {
    ReleaseJoysticks();
    m_pWindow = nullptr;
    m_pWindowInterface = nullptr;
}

VWindowInterface* VInputFilter::GetWindowInterface() {
    return m_pWindowInterface;
}

int VInputFilter::BeginFilter() {
    const platform::WindowHandle handle = m_pWindow != nullptr ? m_pWindow->GetHandle() : 0;
    if (handle == 0 || !platform::IsWindow(handle)) return 1;
    // ReadShiftState depends on the calling thread's key state, so the work has to run on the
    // window's own thread. The posted message brings FilterMessage back here on that thread; the 0
    // then means asked for, not done.
    if (platform::GetTargetThread(handle) != platform::CurrentThreadId()) {
        platform::PostMessage(handle, m_beginMessage, 0, 0);
        return 0;
    }
    {
        // The queue and its event change together under the lock, so that a waiting thread does
        // not wake for presses that are already gone.
        platform::CriticalSectionGuard guard(m_lock);
        m_queue.DeleteAll();
        m_inputEvent.Reset();
    }
    CaptureJoysticks();
    if (m_flags & kInputFilterJoyMouse) PutCursorOnBase();
    m_shiftState = ReadShiftState();
    return 0;
}

int VInputFilter::EndFilter() {
    ReleaseJoysticks();
    return 0;
}

void VInputFilter::CaptureJoysticks() {
    // A capture that is already held is kept as it is, so calling BeginFilter again neither clears
    // the positions nor adds a second joystick.
    if (m_joyCapture != 0 || platform::GetJoystickCount() == 0) return;
    const platform::WindowHandle handle = m_pWindow->GetHandle();
    for (int j = 0; j < 2; ++j) {
        if (platform::GetJoystickCaps(j, &m_joyCaps[j]) && platform::CaptureJoystick(handle, j)) {
            // Bit j stands for joystick j: with only joystick 1 captured the mask is 2.
            m_joyCapture |= 1u << j;
        }
    }
    if (m_joyCapture == 0) return;
    // Starting from all keys up makes the first PollJoysticks report whatever is held at that
    // moment as new presses.
    std::memset(m_joyPosition, 0, sizeof(m_joyPosition));
    std::memset(m_joyState, 0, sizeof(m_joyState));
    ApplyJoystickThreshold();
}

void VInputFilter::ReleaseJoysticks() {
    for (int j = 0; j < 2; ++j) {
        if (m_joyCapture & (1u << j)) platform::ReleaseJoystick(j);
    }
    m_joyCapture = 0;
}

void VInputFilter::ApplyJoystickThreshold() {
    for (int j = 0; j < 2; ++j) {
        if (!(m_joyCapture & (1u << j))) continue;
        // m_joyThreshold is a fraction of half the axis range, hence the 0.5. With a range of 0 to
        // 65535 and 0.01, the result is 327.
        const float range = static_cast<float>(m_joyCaps[j].maximum - m_joyCaps[j].minimum);
        platform::SetJoystickThreshold(j, static_cast<std::uint32_t>(range * m_joyThreshold * 0.5f));
    }
}

// The key table.

int VInputFilter::AddFilter(const VInputEvent& input, const VInputEvent& output) {
    // The copy is made before the lock is taken, as it touches only the arguments. Once
    // InsertSorted succeeds the record belongs to the table; until then each failing path has to
    // delete it.
    auto* copy = NewGlobalRecord<VKeyAssignOutput>();
    if (copy == nullptr || !VInputEventOrder::Copy(copy->event, output)) {
        DeleteGlobalRecord(copy);
        return 1;
    }
    platform::CriticalSectionGuard guard(m_lock);
    if (m_keyTable.InsertSorted(input, copy) < 0) {
        DeleteGlobalRecord(copy);
        return 1;
    }
    // Remembered chain ends point into table records. Each edit changes the generation, so
    // MapEvent looks them up again instead of following a pointer to a replaced or deleted record.
    ++m_tableGeneration;
    return 0;
}

// Answers 0 whether or not the input had an assignment; the generation moves only when something
// was deleted.
int VInputFilter::RemoveFilter(const VInputEvent& input) {
    platform::CriticalSectionGuard guard(m_lock);
    std::int32_t index;
    if (m_keyTable.FindIndex(input, &index)) {
        m_keyTable.DeleteRange(index, 1);
        ++m_tableGeneration;
    }
    return 0;
}

void VInputFilter::ClearTable() {
    assert(m_lock.GetHoldDepth() > 0);
    m_keyTable.DeleteAll();
    ++m_tableGeneration;
}

// Gives the direct output, not the end of the chain: with A to B and B to C, asking for A yields
// B, while MapEvent yields C.
bool VInputFilter::GetFilter(const VInputEvent& input, VInputEvent* output) {
    platform::CriticalSectionGuard guard(m_lock);
    const VKeyAssignOutput* found = m_keyTable.FindSorted(input);
    return found != nullptr && VInputEventOrder::Copy(*output, found->event);
}

int VInputFilter::EnumFilterInputs(VInputEventArray* inputs, const VInputEvent& output) {
    inputs->DeleteAll();
    platform::CriticalSectionGuard guard(m_lock);
    // The table is sorted by input, so finding an output takes a full scan. Only direct outputs
    // are compared. The caller gets copies, which stay valid once the lock is released; after a
    // failure the array holds the matches found so far.
    for (std::int32_t i = 0; i < m_keyTable.GetCount(); ++i) {
        if (VInputEventOrder::Compare(m_keyTable.GetValueAt(i)->event, output) != 0) continue;
        auto* copy = NewGlobalRecord<VInputEvent>();
        if (copy == nullptr || !VInputEventOrder::Copy(*copy, *m_keyTable.GetKeyAt(i)) ||
            inputs->Add(copy) < 0) {
            DeleteGlobalRecord(copy);
            return 1;
        }
    }
    return 0;
}

void VInputFilter::DeleteInputFilter() {
    DetachWindow();
    platform::CriticalSectionGuard guard(m_lock);
    ClearTable();
}

std::int32_t VInputFilter::GetFilterCount() {
    platform::CriticalSectionGuard guard(m_lock);
    return m_keyTable.GetCount();
}

// Follows assignments until an output has none of its own. With A to B and B to C, looking up A
// starts at B, steps to C, finds nothing for C and remembers C as the end. The returned pointer
// lies inside the table, so the caller must copy it before releasing the lock.
const VInputEvent* VInputFilter::MapEvent(const VInputEvent& input, bool* ended) {
    VKeyAssignOutput* first = m_keyTable.FindSorted(input);
    *ended = true;
    if (first == nullptr) return nullptr;
    if (first->chainGeneration != m_tableGeneration) {
        const VInputEvent* mapped = &first->event;
        bool within = true;
        for (int step = 0;; ++step) {
            const VKeyAssignOutput* next = m_keyTable.FindSorted(*mapped);
            if (next == nullptr) break;
            // Stops a cycle such as A to A, which would loop forever. After 16 further links the
            // output reached so far is kept, with ended false.
            if (step == kInputFilterChainLimit) {
                within = false;
                break;
            }
            mapped = &next->event;
        }
        first->chainEnd = mapped;
        first->chainEnded = within;
        first->chainGeneration = m_tableGeneration;
    }
    *ended = first->chainEnded;
    return first->chainEnd;
}

bool VInputFilter::QueueInputEvent(const VInputEvent& event, bool pressed) {
    VInputEvent mapped;
    bool ended = true;
    bool assigned = false;
    {
        platform::CriticalSectionGuard guard(m_lock);
        const VInputEvent* output = MapEvent(event, &ended);
        assigned = output != nullptr;
        // The mapped event is copied under the lock because output points into the table. An event
        // without an assignment goes on unchanged, so it can still move a virtual stick.
        if (!VInputEventOrder::Copy(mapped, assigned ? *output : event)) return assigned;
        // Only assigned presses are queued: the queue holds what the table asked for.
        if (assigned && pressed) AppendToQueue(mapped);
        if (mapped.device == kInputDeviceJoystick) {
            // A press adds one to the count in the lower 31 bits and sets the top bit; a release
            // clears only the top bit. From 0x00000002 a press gives 0x80000003 and the release
            // 0x00000003. The inner mask keeps a full count from spilling into the held bit: it
            // wraps to 0.
            if (std::uint32_t* word = StickWord(mapped.keyCode, mapped.deviceNumber)) {
                *word = pressed
                            ? (((*word & ~kInputStickPressed) + 1) & ~kInputStickPressed) | kInputStickPressed
                            : *word & ~kInputStickPressed;
            }
        }
    }
    // The end of a finished chain has no assignment, whereas a key out of a cycle could be mapped
    // and posted again without end, hence the check of ended. Posting happens after the lock is
    // released.
    if (assigned && ended && mapped.device == kInputDeviceKeyboard && (m_flags & kInputFilterStickKey) &&
        m_pWindow != nullptr) {
        m_pWindow->PostMessage(pressed ? platform::WM_KEYDOWN : platform::WM_KEYUP,
                               static_cast<std::uint32_t>(mapped.keyCode), 0);
    }
    // Commands run on the press only, so one press and release give one command.
    if (mapped.device == kInputDeviceCommand && pressed && m_pWindowInterface != nullptr) {
        m_pWindowInterface->QueueCommand(mapped.command, 0, 0);
    }
    return assigned;
}

// The queue.

void VInputFilter::AppendToQueue(const VInputEvent& event) {
    // Both callers hold the lock. A full queue drops its oldest event for the new one: with a
    // limit of 3 and 3 waiting, the first goes and the count stays 3.
    if (m_queueLimit <= 0) return;
    auto* copy = NewGlobalRecord<VInputEvent>();
    if (copy == nullptr || !VInputEventOrder::Copy(*copy, event)) {
        DeleteGlobalRecord(copy);
        return;
    }
    while (m_queue.GetCount() >= m_queueLimit) m_queue.DeleteRange(0, 1);
    if (m_queue.Add(copy) < 0) {
        DeleteGlobalRecord(copy);
        return;
    }
    m_inputEvent.Set();
}

int VInputFilter::AddInputEvent(const VInputEvent& event) {
    platform::CriticalSectionGuard guard(m_lock);
    AppendToQueue(event);
    return 0;
}

int VInputFilter::GetInputEvent(VInputEvent* event, std::uint32_t timeoutMs, bool waitForMessages) {
    // Looks at the queue, waits once, then looks once more. The lock is not held while waiting, or
    // no thread could add an event. If another thread takes the event first, the second look finds
    // nothing and the answer is kInputFilterTimeout, even before the time is up.
    for (int attempt = 0; attempt < 2; ++attempt) {
        {
            platform::CriticalSectionGuard guard(m_lock);
            if (m_queue.GetCount() > 0) {
                VInputEvent* oldest = m_queue.GetAt(0);
                const bool copied = VInputEventOrder::Copy(*event, *oldest);
                m_queue.DeleteRange(0, 1);
                // The event stays set while anything is queued, so it is reset only with the last
                // record.
                if (m_queue.GetCount() == 0) m_inputEvent.Reset();
                if (copied) return 0;
                continue;
            }
        }
        if (attempt == 1) break;
        platform::Event* events[] = {&m_inputEvent};
        const int woke = waitForMessages ? platform::WaitForEventsOrMessage(events, 1, timeoutMs)
                                         : m_inputEvent.Wait(timeoutMs);
        if (woke != 0) break;
    }
    return kInputFilterTimeout;
}

int VInputFilter::FlushInputQueue(std::int32_t limit) {
    platform::CriticalSectionGuard guard(m_lock);
    m_queueLimit = limit > 0 ? limit : 0;
    m_queue.DeleteAll();
    m_inputEvent.Reset();
    return 0;
}

std::int32_t VInputFilter::GetQueueLimit() {
    platform::CriticalSectionGuard guard(m_lock);
    return m_queueLimit;
}

// Settings.

int VInputFilter::SetJoyMouse(std::int32_t baseX, std::int32_t baseY, std::int32_t threshold) {
    // JoyMouse subtracts the threshold in loops, which would never end with 0.
    if (threshold <= 0) return 1;
    m_mouseBase[0] = baseX;
    m_mouseBase[1] = baseY;
    m_mouseThreshold = threshold;
    m_flags |= kInputFilterJoyMouse;
    return 0;
}

void VInputFilter::SetJoystickThreshold(float fraction) {
    m_joyThreshold = fraction;
    // Reaches joysticks captured now; others get the stored fraction when CaptureJoysticks takes
    // them.
    ApplyJoystickThreshold();
}

int VInputFilter::SetDeviceCount(std::int32_t n) {
    platform::CriticalSectionGuard guard(m_lock);
    // The old rows go first, so held keys and counts are lost even when the number stays the same.
    // Asking for 20 gives 16 rows.
    m_sticks.DeleteAll();
    for (std::int32_t i = 0; i < n && i < kInputFilterMaxSticks; ++i) {
        auto* row = NewGlobalRecord<VKeyStateRow>();
        if (row == nullptr || m_sticks.Add(row) < 0) {
            DeleteGlobalRecord(row);
            return 1;
        }
    }
    return 0;
}

std::int32_t VInputFilter::GetDeviceCount() {
    platform::CriticalSectionGuard guard(m_lock);
    return m_sticks.GetCount();
}

// Virtual joysticks.

std::uint32_t* VInputFilter::StickWord(std::int32_t key, std::int32_t deviceNumber) {
    // The pointer is good only while the lock is held, since SetDeviceCount may delete the row.
    assert(m_lock.GetHoldDepth() > 0);
    if (key < 0 || key >= kInputJoyKeyCount || deviceNumber < 0 || deviceNumber >= m_sticks.GetCount()) {
        return nullptr;
    }
    return &m_sticks.GetAt(deviceNumber)->words[key];
}

void VInputFilter::ReleaseSticks() {
    platform::CriticalSectionGuard guard(m_lock);
    for (std::int32_t i = 0; i < m_sticks.GetCount(); ++i) {
        for (std::uint32_t& word : m_sticks.GetAt(i)->words) word &= ~kInputStickPressed;
    }
}

int VInputFilter::GetStickPosition(float* x, float* y, float* z, std::int32_t deviceNumber) {
    // A captured joystick answers with its real axes from PollJoysticks, -1 to 1. Any other number
    // is read from virtual direction keys, where opposite keys cancel to 0 and an unknown device
    // gives 0 on each axis.
    if (deviceNumber >= 0 && deviceNumber < 2 && (m_joyCapture & (1u << deviceNumber))) {
        platform::CriticalSectionGuard guard(m_lock);
        *x = m_joyPosition[deviceNumber][0];
        *y = m_joyPosition[deviceNumber][1];
        *z = m_joyPosition[deviceNumber][2];
        return 0;
    }
    platform::CriticalSectionGuard guard(m_lock);
    const auto held = [&](std::int32_t key) {
        const std::uint32_t* word = StickWord(key, deviceNumber);
        return word != nullptr && (*word & kInputStickPressed) != 0;
    };
    *y = (held(kInputJoyUp) ? -1.0f : 0.0f) + (held(kInputJoyDown) ? 1.0f : 0.0f);
    *x = (held(kInputJoyLeft) ? -1.0f : 0.0f) + (held(kInputJoyRight) ? 1.0f : 0.0f);
    *z = 0.0f;
    return 0;
}

bool VInputFilter::IsJoyButtonPushing(std::int32_t key, std::int32_t deviceNumber) {
    platform::CriticalSectionGuard guard(m_lock);
    const std::uint32_t* word = StickWord(key, deviceNumber);
    return word != nullptr && (*word & kInputStickPressed) != 0;
}

std::uint32_t VInputFilter::GetJoyButtonPushed(std::int32_t key, std::int32_t deviceNumber) {
    platform::CriticalSectionGuard guard(m_lock);
    const std::uint32_t* word = StickWord(key, deviceNumber);
    // Reading leaves the count in place; FlushJoyButtonPushed clears it.
    return word != nullptr ? *word & ~kInputStickPressed : 0;
}

int VInputFilter::FlushJoyButtonPushed(std::int32_t deviceNumber, std::int32_t key) {
    platform::CriticalSectionGuard guard(m_lock);
    if (deviceNumber < 0 || deviceNumber >= m_sticks.GetCount()) return 1;
    std::uint32_t* words = m_sticks.GetAt(deviceNumber)->words;
    // Masking with the pressed bit zeroes the count but keeps a held key held. A negative key
    // clears nothing.
    if (key >= kInputJoyKeyCount) {
        for (int k = 0; k < kInputJoyKeyCount; ++k) words[k] &= kInputStickPressed;
    } else if (key >= 0) {
        words[key] &= kInputStickPressed;
    }
    return 1;
}
