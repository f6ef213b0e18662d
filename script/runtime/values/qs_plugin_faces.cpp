// The records of the plug-in faces and the answers by name. The Reference, Integer, Real and String
// compare their own name without regard to case, the Array and the Hash exactly; "VQS_OBJECT" and
// "VQSObject" then answer as for every object. A type's table is filled anew on every request.
#include "script/runtime/values/qs_plugin_faces.h"

#include <new>

#include "foundation/core/text_compare.h"
#include "foundation/heap/heap.h"
#include "script/runtime/values/qs_array.h"
#include "script/runtime/values/qs_hash.h"
#include "script/runtime/values/qs_integer.h"
#include "script/runtime/values/qs_real.h"
#include "script/runtime/values/qs_reference.h"
#include "script/runtime/values/qs_string.h"

namespace {

const VQSPluginFaces* installedFaces = nullptr;

enum class NameCase { kExact, kAny };

// The value's own table, filled anew, when the name is the type's own; else the answer of every
// object.
template <typename Owner, typename Table>
void* Answer(Owner* owner, VQSInterfaceTable<Owner, Table>& record, const Table* entries,
             const char16_t* name, const char16_t* ownName, NameCase nameCase) {
    const int order =
        nameCase == NameCase::kAny ? CompareWideTextNoCase(name, ownName) : CompareWideText(name, ownName);
    if (order != 0 || entries == nullptr) return owner->VQSObject::GetInterface(name);
    record.owner = owner;
    record.table = *entries;
    return &record.table;
}

}  // namespace

void InstallPluginFaces(const VQSPluginFaces* faces) {
    installedFaces = faces;
}

const VQSPluginFaces* GetPluginFaces() {
    return installedFaces;
}

void* VQSObject::GetPluginInterface() {
    if (pluginBlock_ != nullptr || installedFaces == nullptr) return pluginBlock_;
    void* memory = tzkHeapAllocate(nullptr, sizeof(VQSObjectBlock), kHeapZeroFill);
    if (memory != nullptr)
        pluginBlock_ = new (memory) VQSObjectBlock{this, 0, *installedFaces->objectEntries};
    return pluginBlock_;
}

void* VQSObject::GetInterface(const char16_t* name) {
    if (CompareWideTextNoCase(name, u"VQS_OBJECT") == 0) {
        auto* block = static_cast<VQSObjectBlock*>(GetPluginInterface());
        return block != nullptr ? &block->table : nullptr;
    }
    return CompareWideTextNoCase(name, u"VQSObject") == 0 ? this : nullptr;
}

void* VQSReference::GetInterface(const char16_t* name) {
    const VQS_REFERENCE_INTERFACE* entries =
        installedFaces != nullptr ? installedFaces->referenceEntries : nullptr;
    return Answer(this, interfaceTable_, entries, name, u"VQS_REFERENCE_INTERFACE", NameCase::kAny);
}

void* VQSInteger::GetInterface(const char16_t* name) {
    const VQS_INTEGER_INTERFACE* entries =
        installedFaces != nullptr ? installedFaces->integerEntries : nullptr;
    return Answer(this, interfaceTable_, entries, name, u"VQS_INTEGER_INTERFACE", NameCase::kAny);
}

void* VQSReal::GetInterface(const char16_t* name) {
    const VQS_REAL_INTERFACE* entries = installedFaces != nullptr ? installedFaces->realEntries : nullptr;
    return Answer(this, interfaceTable_, entries, name, u"VQS_REAL_INTERFACE", NameCase::kAny);
}

void* VQSString::GetInterface(const char16_t* name) {
    const VQS_STRING_INTERFACE* entries = installedFaces != nullptr ? installedFaces->stringEntries : nullptr;
    return Answer(this, interfaceTable_, entries, name, u"VQS_STRING_INTERFACE", NameCase::kAny);
}

void* VQSArray::GetInterface(const char16_t* name) {
    const VQS_ARRAY_INTERFACE* entries = installedFaces != nullptr ? installedFaces->arrayEntries : nullptr;
    return Answer(this, interfaceTable_, entries, name, u"VQS_ARRAY_INTERFACE", NameCase::kExact);
}

void* VQSHash::GetInterface(const char16_t* name) {
    const VQS_HASH_INTERFACE* entries = installedFaces != nullptr ? installedFaces->hashEntries : nullptr;
    return Answer(this, interfaceTable_, entries, name, u"VQS_HASH_INTERFACE", NameCase::kExact);
}
