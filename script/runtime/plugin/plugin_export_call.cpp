/*
 * Calls a native plug-in function with script values and brings back what it changed.
 * CallPluginExport turns each argument into a Passage, which remembers the value and holds its
 * cell or text buffer, and a NativeArgument, which is what the function receives. After a normal
 * return it walks the passages to store cells and texts into the values, then pushes the
 * function's integer result. CallFrame owns both arrays and the buffers, so each way out of the
 * call frees them.
 */
#include "script/runtime/plugin/plugin_export_call.h"

#include <algorithm>

#include "foundation/heap/heap.h"
#include "platform/codepage.h"
#include "platform/native_call.h"
#include "script/runtime/vm/qs_context.h"
#include "script/runtime/values/qs_integer.h"
#include "script/runtime/values/qs_real.h"
#include "script/runtime/values/qs_result_values.h"
#include "script/runtime/values/qs_string.h"

namespace {

// Room that a plug-in may fill in a String it receives, besides the terminating NUL.
constexpr std::int32_t kStringRoom = 4096;

// What one argument passes and where its value comes back from.
struct Passage {
    // Not owned: this is the script's own object, reached through a Reference if there was one, so
    // storing into it changes what the script sees.
    VQSObject* value;  // the value the argument leads to
    // Decides twice: whether a number is passed as a pointer to its cell, and whether the cell is
    // stored back after the call.
    bool byReference;
    // The member in use follows from the value's type. The function may receive the cell's
    // address, so a Passage must not move until the results are stored; this is why the array gets
    // its full size at the start.
    union {
        std::int64_t integer;
        double real;
    } cell;
    // Stays null, from the zero fill, for values that are not Strings; the frame's destructor
    // passes it to tzkHeapFree all the same.
    char* text;  // a String's narrow buffer, on the global heap
    std::int32_t textSize;
};

// The argument's values, cells and buffers for one call; the buffers are freed with it.
class CallFrame {
public:
    // The count is the capacity of both arrays. Nothing checks it later, so at most one passage
    // and one argument may be added for each script argument.
    explicit CallFrame(std::int32_t count)
        : passages_(static_cast<Passage*>(tzkHeapAllocate(nullptr, Size<Passage>(count), kHeapZeroFill))),
          arguments_(static_cast<platform::NativeArgument*>(
              tzkHeapAllocate(nullptr, Size<platform::NativeArgument>(count), kHeapZeroFill))) {}
    ~CallFrame() {
        if (passages_ != nullptr) {
            for (std::int32_t i = 0; i < count_; ++i) tzkHeapFree(nullptr, passages_[i].text, 0);
        }
        tzkHeapFree(nullptr, passages_, 0);
        tzkHeapFree(nullptr, arguments_, 0);
    }
    // A copy would free the same arrays and buffers a second time.
    CallFrame(const CallFrame&) = delete;
    CallFrame& operator=(const CallFrame&) = delete;

    bool IsReady() const { return passages_ != nullptr && arguments_ != nullptr; }
    Passage& PassageAt(std::int32_t i) { return passages_[i]; }
    std::int32_t GetPassageCount() const { return count_; }
    // Counts the passage before it is filled, so a buffer attached afterwards is already covered
    // by the destructor.
    Passage& AddPassage() { return passages_[count_++]; }
    void AddArgument(const platform::NativeArgument& argument) { arguments_[argumentCount_++] = argument; }
    const platform::NativeArgument* GetArguments() const { return arguments_; }
    std::int32_t GetArgumentCount() const { return argumentCount_; }

private:
    template <typename T>
    static std::uint32_t Size(std::int32_t count) {
        // Asks for room for one entry even when there are none, so that a null pointer in IsReady
        // means a failed allocation and not a call without arguments.
        return static_cast<std::uint32_t>(sizeof(T) * static_cast<std::uint32_t>(std::max(count, 1)));
    }

    Passage* passages_;
    platform::NativeArgument* arguments_;
    std::int32_t count_ = 0;
    std::int32_t argumentCount_ = 0;
};

// A narrow copy of the text in a buffer of at least kStringRoom + 1 bytes; false without memory.
bool MakeTextBuffer(const VWideString& text, Passage* passage) {
    // A first pass without a buffer only measures the narrow text.
    const int needed = platform::WideToAnsi(text.GetText(), text.GetLength(), nullptr, 0);
    // A text of 10 bytes gets 4097 bytes, one of 5000 gets 5001. The extra byte is never written
    // by the conversion, so the zero fill leaves it as the terminating NUL.
    passage->textSize = std::max(needed, kStringRoom) + 1;
    passage->text = static_cast<char*>(
        tzkHeapAllocate(nullptr, static_cast<std::uint32_t>(passage->textSize), kHeapZeroFill));
    if (passage->text == nullptr) return false;
    if (needed > 0) platform::WideToAnsi(text.GetText(), text.GetLength(), passage->text, needed);
    return true;
}

}  // namespace

// Has three outcomes: an error when memory is short or the call is refused, null with faulted set
// when the function faulted, and null with faulted clear on success. A result is pushed in the
// last case alone.
TZKError CallPluginExport(VQSContext* context, void* function, VQSElementArray* arguments, bool* faulted) {
    *faulted = false;
    const std::int32_t count = arguments->GetCount();
    CallFrame frame(count);
    if (!frame.IsReady()) return MakeErrorCode(kErrorCodeGeneral);
    for (std::int32_t i = 0; i < count; ++i) {
        VQSObject* argument = arguments->GetAt(i);
        VQSObject* value = VQSObject::GetRealObject(argument);
        // An argument that leads to no value is not passed at all, so the ones after it move up a
        // place.
        if (value == nullptr) continue;
        Passage& passage = frame.AddPassage();
        passage.value = value;
        passage.byReference = argument->GetTypeTag() == kQSTypeReference;
        switch (value->GetTypeTag()) {
            case kQSTypeInteger:
                // By reference the function gets the address of the whole 64-bit cell; by value it
                // gets the low 32 bits.
                passage.cell.integer = static_cast<VQSInteger*>(value)->GetValue();
                frame.AddArgument(
                    passage.byReference
                        ? platform::NativeArgument::Pointer(&passage.cell.integer)
                        : platform::NativeArgument::Int32(static_cast<std::int32_t>(passage.cell.integer)));
                break;
            case kQSTypeReal:
                passage.cell.real = static_cast<VQSReal*>(value)->GetValue();
                frame.AddArgument(passage.byReference ? platform::NativeArgument::Pointer(&passage.cell.real)
                                                      : platform::NativeArgument::Double(passage.cell.real));
                break;
            case kQSTypeString:
                if (!MakeTextBuffer(static_cast<VQSString*>(value)->GetText(), &passage)) {
                    return MakeErrorCode(kErrorCodeGeneral);
                }
                // Passed as a pointer with or without a Reference, so the function can change the
                // text in either case.
                frame.AddArgument(platform::NativeArgument::Pointer(passage.text));
                break;
            default:
                // Other types leave a passage but give the function no argument, so passage and
                // argument numbers can differ.
                break;
        }
    }
    std::int32_t result = 0;
    switch (platform::CallNativeFunction(function, frame.GetArguments(), frame.GetArgumentCount(), &result)) {
        case platform::NativeCallResult::kReturned:
            break;
        case platform::NativeCallResult::kFaulted:
            *faulted = true;
            // The values keep their old contents, since cells and buffers may be half written; the
            // caller must look at faulted, as the null returned is also that of success.
            return nullptr;
        case platform::NativeCallResult::kRefused:
            return MakeErrorCode(kErrorCodeGeneral);
    }
    // Stores in argument order. If two arguments lead to the same value, each had its own cell or
    // buffer, and the later one's content is what remains.
    for (std::int32_t i = 0; i < frame.GetPassageCount(); ++i) {
        Passage& passage = frame.PassageAt(i);
        switch (passage.value->GetTypeTag()) {
            case kQSTypeInteger:
                if (passage.byReference)
                    static_cast<VQSInteger*>(passage.value)->SetValue(passage.cell.integer);
                break;
            case kQSTypeReal:
                if (passage.byReference) static_cast<VQSReal*>(passage.value)->SetValue(passage.cell.real);
                break;
            case kQSTypeString:
                passage.text[passage.textSize - 1] = '\0';  // a function that filled it all
                static_cast<VQSString*>(passage.value)->GetText().AssignNarrowText(passage.text);
                break;
            default:
                break;
        }
    }
    // Comes last, once the values the function changed are in place.
    PushIntegerResult(context, result);
    return nullptr;
}
