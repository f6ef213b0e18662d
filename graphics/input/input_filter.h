// The input filter of one window: it turns the window's keyboard, mouse and joystick messages into
// input events and maps each through a key-assignment table to an output event (another key, a
// button of a virtual joystick, or a command). Mapped presses are queued for a script thread to
// wait for; virtual joysticks keep a pressed bit and a press count per key for polling; commands
// go to the window interface that feeds the filter; keyboard outputs can go back to the window as
// key messages.
//
// Filtering runs on the window's thread; script threads read the queue and the virtual sticks and
// edit the table. The filter's lock guards the table, the queue and the virtual sticks.
#pragma once
#include <atomic>
#include <cstdint>

#include "foundation/object/obj_array.h"
#include "foundation/object/sorted_array.h"
#include "graphics/input/input_event.h"
#include "graphics/window/window_input_filter.h"
#include "platform/sync.h"
#include "platform/window.h"

class VDescription;
class VInputWindowInterface;

// Flags.
constexpr std::int32_t kInputFilterJoyMouse = 0x1;       // mouse moves become joystick-0 directions
constexpr std::int32_t kInputFilterStickMouse = 0x2;     // the virtual sticks move the cursor on timer 1
constexpr std::int32_t kInputFilterStickKey = 0x4;       // mapped keyboard outputs go back as key messages
constexpr std::int32_t kInputFilterTransparent = 0x100;  // messages that made events still pass on
constexpr std::int32_t kInputFilterContextKey = 0x200;   // keyboard codes carry the modifier bits

// The modifier bits of keyboard codes with kInputFilterContextKey.
constexpr std::int32_t kInputShiftDown = 0x1000;
constexpr std::int32_t kInputControlDown = 0x2000;
constexpr std::int32_t kInputAltDown = 0x4000;
constexpr std::int32_t kInputCapsLockOn = 0x8000;

// How far a chain of assignments is followed beyond the first output.
constexpr int kInputFilterChainLimit = 16;
// The most virtual joysticks a filter keeps.
constexpr std::int32_t kInputFilterMaxSticks = 16;
// The bit of a virtual-stick word that tells the key is held; the bits below count presses.
constexpr std::uint32_t kInputStickPressed = 0x80000000u;

// GetInputEvent's answer when the wait ended without an event.
constexpr int kInputFilterTimeout = 4;

class VInputFilter : public VWindowInputFilter {
    TZK_DECLARE_CLASS(VInputFilter, VWindowInputFilter)
public:
    // The output of an assignment, with the end of the chain that starts at it remembered until
    // the table changes: a message then costs one search instead of one per link.
    struct VKeyAssignOutput {
        VInputEvent event;
        const VInputEvent* chainEnd = nullptr;
        bool chainEnded = true;             // within kInputFilterChainLimit
        std::uint32_t chainGeneration = 0;  // of the table when chainEnd was found; 0: never
    };
    using VKeyAssignArray = VSortedArray<VInputEvent, VKeyAssignOutput, VInputEventOrder>;
    using KeyAssignment = VKeyAssignArray::Entry;
    // One virtual joystick: word k belongs to key code k.
    struct VKeyStateRow {
        std::uint32_t words[kInputJoyKeyCount];
    };
    using VKeyStateArray = VObjArray<VKeyStateRow>;
    using VInputKeyQueue = VObjArray<VInputEvent>;
    using VInputEventArray = VObjArray<VInputEvent>;

    VInputFilter();
    // Detaches from the interface and the window.
    ~VInputFilter() override;
    VInputFilter(const VInputFilter&) = delete;
    VInputFilter& operator=(const VInputFilter&) = delete;

    // --- attachment ---

    // The filter of that window from now on (nothing for null or the current window).
    int AttachWindow(VWindow* window);
    // Fed by the interface, filtering the interface's window.
    int AttachWindowInterface(VInputWindowInterface* windowInterface);
    // Leaves the interface and the window without notifying them.
    int DetachWindow();
    int FilterMessage(MSG* message) override;
    void OnAttachWindow(VWindow* window) override;
    void OnDetachWindow(VWindow* window) override;
    VWindow* GetWindow() override { return m_pWindow; }
    VWindowInterface* GetWindowInterface() override;

    // Starts filtering on the window's thread (asked for there with the begin message when called
    // on another thread): empties the queue and captures the joysticks. 1 without a live window.
    int BeginFilter();
    int EndFilter();

    // --- the key table ---

    // Replaces the output of an equal input or inserts the pair; 1 when memory ran out.
    int AddFilter(const VInputEvent& input, const VInputEvent& output);
    int RemoveFilter(const VInputEvent& input);
    // A copy of the output assigned to the input; false when there is none.
    bool GetFilter(const VInputEvent& input, VInputEvent* output);
    // Copies of every input whose output equals the given one.
    int EnumFilterInputs(VInputEventArray* inputs, const VInputEvent& output);
    // Detaches and deletes every assignment.
    void DeleteInputFilter();
    std::int32_t GetFilterCount();

    // --- settings ---

    void SetFlags(std::int32_t flags) { m_flags = flags; }
    std::int32_t GetFlags() const { return m_flags; }
    // 1, changing nothing, for a threshold of 0 or less: the mouse could never come back.
    int SetJoyMouse(std::int32_t baseX, std::int32_t baseY, std::int32_t threshold);
    void SetJoystickThreshold(float fraction);
    float GetJoystickThreshold() const { return m_joyThreshold; }
    // n zeroed virtual joysticks (none for 0 or less, at most kInputFilterMaxSticks).
    int SetDeviceCount(std::int32_t n);
    std::int32_t GetDeviceCount();

    // --- the queue of mapped presses ---

    int AddInputEvent(const VInputEvent& event);
    // 0 with the oldest event, or kInputFilterTimeout when the wait (ms) ends without one, also
    // when a message for the calling thread arrives while waiting for messages too.
    int GetInputEvent(VInputEvent* event, std::uint32_t timeoutMs, bool waitForMessages);
    // Empties the queue and sets its limit (0: no queueing; a negative limit counts as 0).
    int FlushInputQueue(std::int32_t limit);
    std::int32_t GetQueueLimit();
    // Maps one event, queues a mapped press and updates the virtual sticks; true when the event
    // had an assignment.
    bool QueueInputEvent(const VInputEvent& event, bool pressed);

    // --- virtual joysticks ---

    int GetStickPosition(float* x, float* y, float* z, std::int32_t deviceNumber);
    bool IsJoyButtonPushing(std::int32_t key, std::int32_t deviceNumber);
    std::uint32_t GetJoyButtonPushed(std::int32_t key, std::int32_t deviceNumber);
    // Clears the press count of the key, or of every key for a key of 36 or more; 1.
    int FlushJoyButtonPushed(std::int32_t deviceNumber, std::int32_t key);

    std::int32_t GetShiftState() const { return m_shiftState; }
    // Bit n while joystick n is captured.
    std::uint32_t GetCapturedJoysticks() const { return m_joyCapture; }
    void Lock() { m_lock.Enter(); }
    void Unlock() { m_lock.Leave(); }

    // --- the description (the "filter" element) ---

    // 0, or 1 when the node has no "filter" child (the filter is left detached and empty).
    int LoadFilterDescription(const VDescription* node);
    // Appends a "filter" child to the node: 0, or 1 when memory ran out (nothing appended).
    int SaveFilterDescription(VDescription* node);
    // 0, or 1 for an invalid key text (the event keeps what was read before it).
    static int ParseInputEvent(VInputEvent* event, const VDescription* element);
    // 0, or 1 when memory ran out.
    static int FormatInputEvent(VDescription* element, const VInputEvent& event);

private:
    // The word of the virtual stick's key, or null; under the lock.
    std::uint32_t* StickWord(std::int32_t key, std::int32_t deviceNumber);
    // The output that the input maps to and whether the chain ended within its limit; null for
    // an input without an assignment. Under the lock.
    const VInputEvent* MapEvent(const VInputEvent& input, bool* ended);
    // Empties the table; under the lock.
    void ClearTable();
    void AppendToQueue(const VInputEvent& event);
    // Lets go of every held virtual-stick key, keeping the counts.
    void ReleaseSticks();
    static std::int32_t ReadShiftState();
    void PutCursorOnBase();
    bool JoyMouse(int x, int y);
    void MoveCursorBySticks();
    void PollJoysticks(int joystick);
    void CaptureJoysticks();
    void ReleaseJoysticks();
    void ApplyJoystickThreshold();
    bool QueueKey(std::int32_t device, std::int32_t deviceNumber, std::int32_t key, bool pressed);

    VWindow* m_pWindow = nullptr;                         // not owned
    VInputWindowInterface* m_pWindowInterface = nullptr;  // not owned
    // Read by the window's thread, set by script threads.
    std::atomic<std::int32_t> m_flags{0};
    std::uint32_t m_beginMessage = 0;
    VKeyAssignArray m_keyTable;
    std::uint32_t m_tableGeneration = 1;  // changes with every edit of the table
    VKeyStateArray m_sticks;
    VInputKeyQueue m_queue;
    std::int32_t m_queueLimit = 0;
    platform::Event m_inputEvent{true, false};   // set while the queue is not empty
    std::atomic<std::uint32_t> m_joyCapture{0};  // bit n: joystick n captured
    float m_joyThreshold = 0.01f;
    float m_joyPosition[2][3] = {};
    std::int32_t m_joyState[2][kInputJoyKeyCount] = {};
    platform::JoystickCaps m_joyCaps[2];
    std::int32_t m_mouseBase[2] = {320, 160};
    std::int32_t m_mouseThreshold = 16;
    std::atomic<std::int32_t> m_shiftState{0};
    platform::CriticalSection m_lock;
};
