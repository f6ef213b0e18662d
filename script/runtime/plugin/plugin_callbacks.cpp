// The callback table of a context, through which plug-in libraries reach the virtual machine:
// its run state and lock, the stack, function calls, saving and loading, object creation, the
// global spaces and the shared devices. One per context, made on first demand; each entry finds
// its context in the word two places before the table.
#include <new>

#include "foundation/heap/heap.h"
#include "script/runtime/image/execution_image.h"
#include "script/runtime/plugin/plugin_file.h"
#include "script/runtime/plugin/plugin_object.h"
#include "script/runtime/plugin/plugin_tables.h"
#include "script/runtime/vm/qs_context.h"
#include "script/runtime/values/qurello_script.h"

namespace {

// Works for a table inside a callback block alone: the owner is found by stepping back from the
// table's address, so a copy of the table made elsewhere would lead to unrelated memory.
VQSContext* Context(VQS_CONTEXT_INTERFACE* self) {
    return GetTableContext(self);
}

std::int32_t GetState(VQS_CONTEXT_INTERFACE* self) {
    return Context(self)->GetState();
}

std::int32_t SetState(VQS_CONTEXT_INTERFACE* self, std::int32_t state) {
    return Context(self)->SetState(state);
}

std::int32_t GetInstructionPointer(VQS_CONTEXT_INTERFACE* self) {
    return Context(self)->GetInstructionPointer();
}

void SetInstructionPointer(VQS_CONTEXT_INTERFACE* self, std::int32_t position) {
    Context(self)->SetInstructionPointer(position);
}

// Takes the context's mutex, which is a separate pair of calls from Lock and Unlock below; a wait
// here is ended with ReleaseContextMutex, not with Unlock.
std::int32_t WaitContextMutex(VQS_CONTEXT_INTERFACE* self, std::uint32_t timeoutMs) {
    return Context(self)->LockMutex(timeoutMs);
}

// Reports 0 whatever happens, as UnlockMutex's outcome is not passed on.
std::int32_t ReleaseContextMutex(VQS_CONTEXT_INTERFACE* self) {
    Context(self)->UnlockMutex();
    return 0;
}

std::int32_t Lock(VQS_CONTEXT_INTERFACE* self, std::uint32_t timeoutMs) {
    return Context(self)->Lock(timeoutMs);
}

std::int32_t Unlock(VQS_CONTEXT_INTERFACE* self) {
    return Context(self)->Unlock();
}

// The call copies its arguments, so the library keeps its objects.
VQS_RESULT CallFunction(VQS_CONTEXT_INTERFACE* self, std::int32_t address, VQS_OBJECT* const* arguments,
                        std::int32_t count) {
    // Collects the script objects behind the library's tables, in the order given. A count of zero
    // or less calls the function with an empty list.
    VQSObjectList list;
    for (std::int32_t i = 0; i < count; ++i) {
        VQSObject* argument = GetTableOwner(arguments[i]);
        // An argument without an owner is left out and takes no place: from (a, none, b) the
        // function receives two arguments, with b as the second.
        if (argument != nullptr && list.Add(argument) < 0) return MakeErrorCode(kErrorCodeGeneral);
    }
    return Context(self)->CallFunction(address, &list);
}

std::int32_t PushObject(VQS_CONTEXT_INTERFACE* self, VQS_OBJECT* object) {
    return Context(self)->PushObject(GetTableOwner(object));
}

VQS_OBJECT* PopObject(VQS_CONTEXT_INTERFACE* self) {
    return HandOverObject(Context(self)->PopObject());
}

VQS_STREAM_INTERFACE* OpenFile(VQS_CONTEXT_INTERFACE* self, const char16_t* name, std::uint32_t flags) {
    TZKFileObject* file = Context(self)->OpenFile(name, flags);
    if (file == nullptr) return nullptr;
    // The stream takes over the file, as the flag asks. If no stream could be made, nobody else
    // holds the file, so it is deleted here.
    VQS_STREAM_INTERFACE* stream = MakeStreamTable(file, true);
    if (stream == nullptr) delete file;
    return stream;
}

// The adapter lives on this function's stack and is gone on return, so the context must be
// finished with it by then. The same holds for the three functions below.
VQS_RESULT SaveContext(VQS_CONTEXT_INTERFACE* self, VQS_STREAM_INTERFACE* stream) {
    VPluginFile file(stream);
    return Context(self)->SaveContext(&file);
}

VQS_RESULT LoadContext(VQS_CONTEXT_INTERFACE* self, VQS_STREAM_INTERFACE* stream) {
    VPluginFile file(stream);
    return Context(self)->LoadContext(&file);
}

VQS_RESULT SaveObject(VQS_CONTEXT_INTERFACE* self, VQS_STREAM_INTERFACE* stream, VQS_OBJECT* object) {
    VPluginFile file(stream);
    return Context(self)->SaveObject(&file, GetTableOwner(object));
}

// The output is written only when loading succeeds; after a loading error it keeps what the
// library had in it.
VQS_RESULT LoadObject(VQS_CONTEXT_INTERFACE* self, VQS_STREAM_INTERFACE* stream, VQS_OBJECT** out) {
    VPluginFile file(stream);
    VQSObject* object = nullptr;
    const TZKError result = Context(self)->LoadObject(&file, &object);
    if (result == nullptr) {
        *out = HandOverObject(object);
        // Tells two null outputs apart: a load that yielded no object is a success, whereas an
        // object for which no table could be had is an error.
        if (object != nullptr && *out == nullptr) return MakeErrorCode(kErrorCodeGeneral);
    }
    // Null is the success value, so a clean load returns null here.
    return result;
}

VQS_OBJECT* CreateObject(VQS_CONTEXT_INTERFACE* self, std::int32_t type, const char16_t* name,
                         std::int32_t* constructor) {
    return HandOverObject(Context(self)->CreateObject(type, name, constructor));
}

// Gives the table of the context's own stack, not of a new object: GetObjectTable is used where
// the object stays with its holder, HandOverObject where a created or popped one goes to the
// library.
VQS_OBJECT* GetStack(VQS_CONTEXT_INTERFACE* self) {
    return GetObjectTable(&Context(self)->GetStack());
}

// A context without an image has no global variables, so the library must expect null here and
// from GetData.
VQS_OBJECT* GetGlobal(VQS_CONTEXT_INTERFACE* self) {
    VQSExecutionImage* image = Context(self)->GetImage();
    return image != nullptr ? GetObjectTable(&image->GetGlobalVariables()) : nullptr;
}

VQS_OBJECT* GetData(VQS_CONTEXT_INTERFACE* self) {
    VQSExecutionImage* image = Context(self)->GetImage();
    return image != nullptr ? GetObjectTable(&image->GetDataObjects()) : nullptr;
}

VQS_OBJECT* CreateReference(VQS_CONTEXT_INTERFACE* self, VQS_OBJECT* target) {
    return HandOverObject(Context(self)->NewReferenceTo(GetTableOwner(target)));
}

// The value arrives as 32 bits, so a library cannot make a larger Integer through this entry.
VQS_OBJECT* CreateInteger(VQS_CONTEXT_INTERFACE* self, std::int32_t value) {
    return HandOverObject(Context(self)->NewIntegerValue(value));
}

VQS_OBJECT* CreateReal(VQS_CONTEXT_INTERFACE* self, double value) {
    return HandOverObject(Context(self)->NewRealValue(value));
}

VQS_OBJECT* CreateString(VQS_CONTEXT_INTERFACE* self, const char16_t* text) {
    return HandOverObject(Context(self)->NewStringValue(text));
}

VQS_OBJECT* CreatePluginObject(VQS_CONTEXT_INTERFACE*) {
    return HandOverObject(new VQSPluginObject);
}

// The second mixer is tried only when the first cannot be made. Both get the same settings except
// the first number, 200 against 500. The library is not told which one it got, or whether either
// was made.
void CreateSoundMixer(VQS_CONTEXT_INTERFACE*) {
    if (VQurelloScript::CreateDirectSoundMixer(200, 33, 44100, 2, 16) == nullptr) {
        VQurelloScript::CreateWaveOutMixer(500, 33, 44100, 2, 16);
    }
}

void CreateDrawDevice(VQS_CONTEXT_INTERFACE*) {
    VQurelloScript::CreateDrawDevice();
}

void* GetGlobalHeap(VQS_CONTEXT_INTERFACE*) {
    return tzkGetGlobalHeap();
}

// Filled in by position, so the order must match the members of VQS_CONTEXT_INTERFACE. Libraries
// are built against that layout: inserting, removing or swapping an entry would make them call the
// wrong function.
constexpr VQS_CONTEXT_INTERFACE kEntries = {
    &GetState,
    &SetState,
    &GetInstructionPointer,
    &SetInstructionPointer,
    &WaitContextMutex,
    &ReleaseContextMutex,
    &Lock,
    &Unlock,
    &CallFunction,
    &PushObject,
    &PopObject,
    &OpenFile,
    &SaveContext,
    &LoadContext,
    &SaveObject,
    &LoadObject,
    &CreateObject,
    &GetStack,
    &GetGlobal,
    &GetData,
    &CreateReference,
    &CreateInteger,
    &CreateReal,
    &CreateString,
    &CreatePluginObject,
    &CreateSoundMixer,
    &CreateDrawDevice,
    &GetGlobalHeap,
};

}  // namespace

// Null has two causes, services that belong to no context and a callback block that could not be
// allocated, so callers must check before using the table.
VQS_CONTEXT_INTERFACE* GetContextTable(VQSValueServices* services) {
    VQSContext* context = VQSContext::Of(services);
    return context != nullptr ? static_cast<VQS_CONTEXT_INTERFACE*>(context->GetCallbackTable()) : nullptr;
}

// The reverse of GetCallbackTable: from the table's address back to the block, whose owner is the
// context.
VQSContext* GetTableContext(VQS_CONTEXT_INTERFACE* table) {
    return table != nullptr ? GetTableRecord<VQSCallbackBlock>(table)->owner : nullptr;
}

// The address handed out is that of the table; the block around it is freed with the context.
void* VQSContext::GetCallbackTable() {
    // The block is made once and kept, so later calls return the same address and libraries may
    // hold on to it while the context lives. After a failed allocation the member is still null,
    // and the next call tries again.
    if (callbackBlock_ == nullptr) {
        void* memory = tzkHeapAllocate(nullptr, sizeof(VQSCallbackBlock), kHeapZeroFill);
        if (memory == nullptr) return nullptr;
        // The initialisers follow the block's layout: the owner first, one zero word, then this
        // context's own copy of the entries. Moving the owner would break the step back from the
        // table.
        callbackBlock_ = new (memory) VQSCallbackBlock{this, 0, kEntries};
    }
    return &static_cast<VQSCallbackBlock*>(callbackBlock_)->table;
}
