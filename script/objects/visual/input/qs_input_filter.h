// The script class "InputFilter": the engine's input filter given to scripts. A script fills the
// key-assignment table from an XML file or one assignment at a time, binds the filter to a Window
// (to its game window, or through its sprite interface), turns queueing on with a queue limit and
// takes the mapped presses with a time-out; it also polls the virtual joysticks and the cursor.
// The Window it was opened on is held by a reference, which keeps it alive and is saved with it.
#pragma once
#include <cstdint>

#include "graphics/input/input_filter.h"
#include "script/objects/frame/native_block.h"
#include "script/runtime/values/qs_object.h"
#include "script/runtime/values/qs_reference.h"

class VDescription;
class VQSContext;
class VQSWindow;
class VWindowSpriteInterface;

class VQSInputFilter : public VQSObject, public VInputFilter {
    TZK_DECLARE_CLASS2(VQSInputFilter, VQSObject, VInputFilter)
public:
    using VQSObject::operator new;
    using VQSObject::operator delete;

    static constexpr std::int32_t kMemberCount = 16;
    // How the filter is bound to its Window.
    enum AttachMode : std::int32_t {
        kClosed = 0,
        kAttachGameWindow = 1,  // the game window's messages, directly
        kAttachInterface = 2,   // fed by the Window's sprite interface
    };

    VQSInputFilter() = default;
    // Leaves a Window that still waits to bind it.
    ~VQSInputFilter() override;

    // --- value operations (qs_input_filter_operations.cpp) ---
    const char16_t* GetTypeName() const override;
    // Unbound, queue limit 0, with this filter's configuration.
    VQSObject* Duplicate() override;
    TZKError Assign(VQSValueServices* context, VQSObject* source) override;
    TZKError UnaryOperate(VQSValueServices* context, std::int32_t code) override;
    TZKError BinaryOperate(VQSValueServices* context, std::int32_t code, VQSObject* right) override;
    TZKError Compare(VQSValueServices* context, std::int32_t* result, std::int32_t code,
                     VQSObject* right) override;
    TZKError GetElementIndex(std::int32_t* index, VQSObject* indexObject) override;
    TZKError GetMemberFunctionIndex(VQSValueServices* context, std::int32_t* number,
                                    const char16_t* name) override;
    TZKError CallMemberFunction(VQSValueServices* context, std::int32_t number,
                                VQSElementArray* arguments) override;
    std::int32_t LinkElements() override;
    void ReleaseReference(VQSValueServices* context) override;
    // Binds again as the restored attach mode says, once the Window is back; where another filter
    // is bound to that Window already, this one stays closed instead of taking it over.
    TZKError CommitAllReference(VQSValueServices* context) override;
    // The Window's reference, the attach mode, the configuration as XML text and the queue limit.
    // Saving changes neither the queue nor its limit.
    TZKError Save(TZKFileObject* file, VQSValueServices* context) override;
    // Takes the record only when all of it is there and its text holds a configuration; otherwise
    // the table, the limit and the attach mode stay as they were.
    TZKError Load(TZKFileObject* file, VQSValueServices* context) override;
    std::int32_t DumpObject(VStreamBuffer* buffer, std::int32_t depth, VQSValueServices* context) override;
    void* GetInterface(const char16_t* name) override;

    // --- configuration (qs_input_filter.cpp) ---
    // 0, or 1 when the file does not open, is no XML or holds no "filter" element. A readable
    // file unbinds the filter and replaces its table.
    virtual std::int32_t ReadFilterConfig(const char16_t* path, VQSContext* opener);
    virtual TZKFileObject* OpenFilterSource(const char16_t* path, VQSContext* opener);
    // This filter's settings and table become the other's (unbinding this one); 1 without memory.
    std::int32_t CopyConfiguration(VInputFilter& other);

    // --- binding (qs_input_filter_window.cpp, qs_input_filter_binding.cpp) ---
    // Binds to the Window in the mode (kAttachGameWindow or kAttachInterface); a Window whose
    // display is not open binds the filter when it opens. The Window reference is linked to the
    // holder (the script's value that stands for the Window, so that the reference can be saved),
    // or left alone for null. The engine binding's result, 0 when deferred.
    std::int32_t OpenOnWindow(VQSObject* holder, VQSWindow* window, std::int32_t mode);
    // Binds to an open display as the mode says: fed by the interface, or taking the game window's
    // messages itself (the interface then feeds no filter). Any earlier binding ends first.
    std::int32_t BindToDisplay(VWindowSpriteInterface* face, std::int32_t mode);
    // Unbinds, attach mode 0; with forget the Window's reference is cleared too.
    std::int32_t CloseFilter(bool forget);
    // The cursor in the bound window's coordinates: of the interface's display buffer when fed by
    // one and asked for, else of the game window's client area; screen coordinates unbound.
    platform::Point GetCursorPosition(bool bufferCoordinates);
    // Moves the cursor to a point given in those coordinates; the system's answer.
    bool MoveCursorPosition(platform::Point point, bool bufferCoordinates);

    // A long wait comes in slices while the context runs (input_wait.h); 0 or kInputFilterTimeout.
    int WaitForEvent(VInputEvent* event, std::uint32_t timeoutMs, VQSContext* context);

    // The engine's notice of a binding, also one that a Window makes when its display opens.
    void OnAttachWindow(VWindow* window) override;

    std::int32_t GetAttachMode() const { return attachMode_; }

private:
    TZKError MemberLoadInputFilter(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberDeleteInputFilter(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberOpenFilter(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberCloseFilter(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberGetInputEvent(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberFlushInputQueue(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberGetCapturedJoyStick(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberGetStickPosition(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberIsJoyButtonPushing(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberGetJoyButtonPushed(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberFlushJoyButtonPushed(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberGetCursorPos(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberMoveCursorPos(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberAddFilter(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberRemoveFilter(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberGetFilter(VQSContext* context, VQSElementArray* arguments);

    // The Window that waits to bind this filter lets go of it.
    void LeavePendingWindow();

    VQSReference window_;  // the Window opened on
    std::int32_t attachMode_ = kClosed;
    // The Window that binds the filter when its display opens (cleared if the Window goes); not saved.
    VQSReference pendingOn_;
    VQSNativeBlock native_;
};

// The object as an InputFilter (by class name), or null.
VQSInputFilter* VQSInputFilterCast(VQSObject* object);

// The key of FlushJoyButtonPushed: a key outside 0 … 35 stands for every key.
std::int32_t JoyKeyOrAll(std::int32_t key);

// Registers "InputFilter" with the object factory and its member names with the run time. Before
// VQurelloScript::Initialize.
void RegisterInputFilterClass();
