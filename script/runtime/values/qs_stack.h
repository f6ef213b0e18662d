// The virtual machine's variable stack: one array of slots (arguments, locals, temporaries) grouped
// into namespaces, one per entered function or block. A namespace records the names of the
// variables declared in it, so code reaches a variable by name or by its number within the current
// function (call frame). Type tag 2, an Array.
#pragma once
#include <cstdint>

#include "foundation/core/error.h"
#include "foundation/object/obj_array.h"
#include "foundation/text/wide_string.h"
#include "script/runtime/values/qs_array.h"
#include "script/runtime/values/qs_str_tag_array.h"

class VQSStack : public VQSArray {
    TZK_DECLARE_CLASS(VQSStack, VQSArray)
public:
    // Namespace flags.
    static constexpr std::uint32_t kCallBoundary = 1;  // a call was made from this namespace
    static constexpr std::uint32_t kTryNamespace = 2;  // the namespace has an exception handler
    // Native code called a function from this namespace: the exceptions of that run end it
    // instead of passing into the native caller's frames.
    static constexpr std::uint32_t kNativeCall = 4;

    // One entered function or block: entry k of the names is slot base + k (null: unnamed).
    class VNamespace : public VQSStrTagArray {
        TZK_DECLARE_CLASS(VNamespace, VQSStrTagArray)
    public:
        std::uint32_t flags = 0;
        VWideString name;
        std::int32_t base = 0;         // the stack height when the namespace was pushed
        std::int32_t variableEnd = 0;  // the height just after its last variable; 0 while none
        std::int32_t handlerAddress = 0;
        // The number of function calls it lies in: one for the outermost function's, one more for
        // each call made from a namespace below it that has not returned.
        std::int32_t callDepth = 1;
        // The entry of its variable named "this" (a member function's object), -1 for none.
        std::int32_t thisEntry = -1;

        // The first slot above its variables, where ReleaseTemporaries cuts.
        std::int32_t GetTemporaryBase() const { return variableEnd != 0 ? variableEnd : base; }
    };

    VQSStack();
    ~VQSStack() override;

    const char16_t* GetTypeName() const override;
    VQSObject* Duplicate() override;  // a plain Array of duplicated slots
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
    TZKError Save(TZKFileObject* file, VQSValueServices* context) override;
    TZKError Load(TZKFileObject* file, VQSValueServices* context) override;
    std::int32_t DumpObject(VStreamBuffer* buffer, std::int32_t depth, VQSValueServices* context) override;

    // The slot of variable number n of the current function: n counts from the first slot of
    // the function's first namespace (from slot 0 without namespaces).
    std::int32_t GetNumberedSlot(std::int32_t number) const {
        const VNamespace* space = namespaces_.GetAt(GetFrameStart());
        const std::uint32_t base = space != nullptr ? static_cast<std::uint32_t>(space->base) : 0;
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(number) + base);
    }

    // The slot of the variable named "this" of the current function, innermost namespace first;
    // -1 when the function has none. Found as a name look-up would find it, without comparing
    // names: each namespace knows its own.
    std::int32_t FindThisSlot() const;

    // The call depth of a namespace pushed now: that of the current one, plus one when a call was
    // made from it.
    std::int32_t GetNextCallDepth() const {
        const VNamespace* space = GetCurrentNamespace();
        if (space == nullptr) return 1;
        return space->callDepth + ((space->flags & kCallBoundary) != 0 ? 1 : 0);
    }

    TZKError PushNamespace(const char16_t* name);
    TZKError PopNamespace(VWideString* name, VQSValueServices* context);
    TZKError ReleaseTemporaries(VQSValueServices* context);
    // Pushes the value as a named variable of the current namespace; the stack owns it (on
    // failure the caller keeps it).
    TZKError AddVariable(const char16_t* name, VQSObject* value);
    // Appends the value as the new top slot; the stack owns it (on failure the caller keeps it).
    TZKError Push(VQSObject* value) { return GetElements().Add(value) >= 0 ? nullptr : kNoMemoryText; }
    // The top value, given up by the stack; null when empty or below the current namespace's base.
    VQSObject* Pop() {
        VQSElementArray& slots = GetElements();
        const std::int32_t top = slots.GetCount() - 1;
        const VNamespace* space = GetCurrentNamespace();
        if (top < 0 || (space != nullptr && top < space->base)) return nullptr;
        VQSObject* value = slots.GetAt(top);
        slots.RemoveAt(top);
        return value;
    }
    // Deletes every slot's value (top first) and every namespace.
    void RemoveAll();

    std::int32_t GetHeight() const { return GetElements().GetCount(); }
    std::int32_t GetNamespaceCount() const { return namespaces_.GetCount(); }
    VNamespace* GetNamespace(std::int32_t index) const { return namespaces_.GetAt(index); }
    VNamespace* GetCurrentNamespace() const { return namespaces_.GetFromTop(0); }

    // The most namespaces a loaded stack may have.
    static constexpr std::int32_t kMaxLoadedNamespaces = 100000;

private:
    // The index of the current function's first namespace (0 when there is no call boundary).
    std::int32_t GetFrameStart() const;
    // Releases the references to the slots from the top down to the height, then deletes them.
    void CutTo(std::int32_t height, VQSValueServices* context);
    // Reads one namespace record of a stack with the given slot count; the record must lie within
    // the slots and start at or above the previous namespace's base. Null when it does not.
    static VNamespace* LoadNamespace(TZKFileObject* file, std::int32_t height, std::int32_t lowestBase);

    // A namespace for the name, taken from the spares of its kind when there are any.
    VNamespace* MakeNamespace(const char16_t* name);
    // A copy of a variable's name, made of a spare name when there is one.
    VWideString* MakeName(const char16_t* name);

    // Blocks and functions are entered and left over and over, mostly with the same names in
    // the same order: popped namespaces and their names are kept for the next ones, so that
    // entering a namespace and declaring its variables seldom goes to the heap. Blocks (unnamed)
    // and functions keep apart, so that the two, entered in turn, never rename a spare.
    static constexpr std::int32_t kSpareNamespaces = 32;  // of each kind
    static constexpr std::int32_t kSpareNames = 128;

    VObjArray<VNamespace> namespaces_;  // oldest first
    VObjArray<VNamespace> spareBlocks_;
    VObjArray<VNamespace> spareFunctions_;
    VObjArray<VWideString> spareNames_;  // the next one to use on top
};
