// The "VQS_OBJECT" table of every object: its block, made on first demand and owned by the object,
// and the default entries, which forward to the owner's operations with object tables turned into
// their owners, the callback table into its context, and object results back into tables.
#include <new>

#include "foundation/core/error.h"
#include "foundation/heap/heap.h"
#include "foundation/stream/stream_buffer.h"
#include "foundation/core/text_compare.h"
#include "platform/signals.h"
#include "script/runtime/plugin/plugin_file.h"
#include "script/runtime/plugin/plugin_tables.h"
#include "script/runtime/vm/qs_context.h"
#include "script/runtime/values/qs_element_array.h"
#include "script/runtime/values/qs_object.h"

namespace {

VQSObject* Owner(VQS_OBJECT* self) {
    return GetTableOwner(self);
}

void* GetInterface(VQS_OBJECT* self, const char16_t* name) {
    return Owner(self)->GetInterface(name);
}

const char16_t* GetTypeName(VQS_OBJECT* self) {
    return Owner(self)->GetTypeName();
}

VQS_OBJECT* QueryType(VQS_OBJECT* self, const char16_t* name) {
    return GetObjectTable(Owner(self)->QueryType(name));
}

VQS_OBJECT* Duplicate(VQS_OBJECT* self) {
    return HandOverObject(Owner(self)->Duplicate());
}

VQS_RESULT Assign(VQS_OBJECT* self, VQS_CONTEXT_INTERFACE* context, VQS_OBJECT* source) {
    return Owner(self)->Assign(GetTableContext(context), GetTableOwner(source));
}

VQS_RESULT UnaryOperate(VQS_OBJECT* self, VQS_CONTEXT_INTERFACE* context, std::int32_t code) {
    return Owner(self)->UnaryOperate(GetTableContext(context), code);
}

VQS_RESULT BinaryOperate(VQS_OBJECT* self, VQS_CONTEXT_INTERFACE* context, std::int32_t code,
                         VQS_OBJECT* operand) {
    return Owner(self)->BinaryOperate(GetTableContext(context), code, GetTableOwner(operand));
}

VQS_RESULT Compare(VQS_OBJECT* self, VQS_CONTEXT_INTERFACE* context, std::int32_t* result, std::int32_t code,
                   VQS_OBJECT* operand) {
    return Owner(self)->Compare(GetTableContext(context), result, code, GetTableOwner(operand));
}

VQS_RESULT GetElementIndex(VQS_OBJECT* self, std::int32_t* index, VQS_OBJECT* indexObject) {
    return Owner(self)->GetElementIndex(index, GetTableOwner(indexObject));
}

VQS_OBJECT* GetElementAt(VQS_OBJECT* self, std::int32_t index) {
    return GetObjectTable(Owner(self)->GetElementAt(index));
}

VQS_OBJECT* SetElementAt(VQS_OBJECT* self, std::int32_t index, VQS_OBJECT* object) {
    return GetObjectTable(Owner(self)->SetElementAt(index, GetTableOwner(object)));
}

VQS_RESULT GetMemberFunctionIndex(VQS_OBJECT* self, VQS_CONTEXT_INTERFACE* context, std::int32_t* number,
                                  const char16_t* name) {
    return Owner(self)->GetMemberFunctionIndex(GetTableContext(context), number, name);
}

// The arguments stay the library's: the array lends them to the member and lets go afterwards.
VQS_RESULT CallMemberFunction(VQS_OBJECT* self, VQS_CONTEXT_INTERFACE* context, std::int32_t number,
                              VQS_OBJECT* const* arguments, std::int32_t count) {
    VQSElementArray lent;
    for (std::int32_t i = 0; i < count; ++i) {
        if (lent.Add(GetTableOwner(arguments[i])) < 0) {
            lent.RemoveAll();
            return MakeErrorCode(kErrorCodeGeneral);
        }
    }
    const TZKError result = Owner(self)->CallMemberFunction(GetTableContext(context), number, &lent);
    lent.RemoveAll();
    return result;
}

std::int32_t LinkElements(VQS_OBJECT* self) {
    return Owner(self)->LinkElements();
}

void ReleaseReference(VQS_OBJECT* self, VQS_CONTEXT_INTERFACE* context) {
    Owner(self)->ReleaseReference(GetTableContext(context));
}

VQS_RESULT CommitAllReference(VQS_OBJECT* self, VQS_CONTEXT_INTERFACE* context) {
    return Owner(self)->CommitAllReference(GetTableContext(context));
}

VQS_RESULT Save(VQS_OBJECT* self, VQS_STREAM_INTERFACE* stream, VQS_CONTEXT_INTERFACE* context) {
    VPluginFile file(stream);
    return Owner(self)->Save(&file, GetTableContext(context));
}

VQS_RESULT Load(VQS_OBJECT* self, VQS_STREAM_INTERFACE* stream, VQS_CONTEXT_INTERFACE* context) {
    VPluginFile file(stream);
    return Owner(self)->Load(&file, GetTableContext(context));
}

// The whole dump reaches the stream in one write.
VQS_RESULT DumpObject(VQS_OBJECT* self, VQS_STREAM_INTERFACE* stream, std::int32_t indent,
                      VQS_CONTEXT_INTERFACE* context) {
    VStreamBuffer text;
    const std::int32_t result = Owner(self)->DumpObject(&text, indent, GetTableContext(context));
    const VByteBlock bytes = text.GetReadBuffer();
    if (bytes.length > 0) stream->Write(stream, bytes.data, bytes.length);
    return result == 0 ? nullptr : MakeErrorCode(kErrorCodeGeneral);
}

constexpr VQS_OBJECT kDefaultEntries = {
    nullptr,
    &DeleteTableOwner,
    &GetInterface,
    &GetTypeName,
    &QueryType,
    &Duplicate,
    &Assign,
    &UnaryOperate,
    &BinaryOperate,
    &Compare,
    &GetElementIndex,
    &GetElementAt,
    &SetElementAt,
    &GetMemberFunctionIndex,
    &CallMemberFunction,
    &LinkElements,
    &ReleaseReference,
    &CommitAllReference,
    &Save,
    &Load,
    &DumpObject,
    {},
};

struct GuardedDelete {
    void (*entry)(VQS_OBJECT*);
    VQS_OBJECT* table;
};

}  // namespace

// Releasing through the table: the owner word is cleared first, so the destructor frees the block
// without calling this entry again, and nothing reaches the object through the table any more.
void DeleteTableOwner(VQS_OBJECT* self) {
    VQSObjectBlock* block = GetTableRecord<VQSObjectBlock>(self);
    VQSObject* owner = block->owner;
    if (owner == nullptr) return;
    block->owner = nullptr;
    delete owner;
}

VQSObjectBlock* MakeObjectBlock(VQSObject* owner, const VQS_OBJECT& entries) {
    void* memory = tzkHeapAllocate(nullptr, sizeof(VQSObjectBlock), kHeapZeroFill);
    if (memory == nullptr) return nullptr;
    return new (memory) VQSObjectBlock{owner, 0, entries};
}

// A library that put its own function into entry Delete of its object learns here that the
// object is gone; its function runs guarded like every other call into it.
void ReleaseObjectBlock(void* block) {
    auto* record = static_cast<VQSObjectBlock*>(block);
    if (record->owner != nullptr) {
        record->owner = nullptr;
        if (record->table.Delete != &DeleteTableOwner) {
            GuardedDelete call{record->table.Delete, &record->table};
            platform::RunGuarded(
                [](void* data) {
                    auto* c = static_cast<GuardedDelete*>(data);
                    c->entry(c->table);
                },
                &call);
        }
    }
    tzkHeapFree(nullptr, record, 0);
}

VQS_OBJECT* GetObjectTable(VQSObject* object) {
    if (object == nullptr) return nullptr;
    auto* block = static_cast<VQSObjectBlock*>(object->GetPluginInterface());
    return block != nullptr ? &block->table : nullptr;
}

VQS_OBJECT* HandOverObject(VQSObject* object) {
    VQS_OBJECT* table = GetObjectTable(object);
    if (table == nullptr) delete object;
    return table;
}

VQSObject* GetTableOwner(VQS_OBJECT* table) {
    return table != nullptr ? GetTableRecord<VQSObjectBlock>(table)->owner : nullptr;
}

const VQS_OBJECT& GetDefaultObjectEntries() {
    return kDefaultEntries;
}
