// The entries of the values' type-specific tables ("VQS_REFERENCE_INTERFACE" to
// "VQS_HASH_INTERFACE"), which the values keep behind their owner word and fill on request.
#include "script/runtime/environment/environment.h"
#include "script/runtime/plugin/plugin_export_call.h"
#include "script/runtime/plugin/plugin_modules.h"
#include "script/runtime/plugin/plugin_tables.h"
#include "script/runtime/values/qs_array.h"
#include "script/runtime/values/qs_hash.h"
#include "script/runtime/values/qs_integer.h"
#include "script/runtime/values/qs_real.h"
#include "script/runtime/values/qs_reference.h"
#include "script/runtime/values/qs_string.h"
#include "script/runtime/values/qs_structure.h"
#include "script/runtime/vm/plugin_hooks.h"
#include "script/runtime/vm/qs_context.h"

namespace {

// Leads from a table back to the value that holds it. Nothing checks the types: Owner and Table
// must be the pair with which the value built its VQSInterfaceTable, or the owner word is read
// from the wrong place.
template <typename Owner, typename Table>
Owner* OwnerOf(Table* table) {
    return GetTableRecord<VQSInterfaceTable<Owner, Table>>(table)->owner;
}

// --- Reference ---

VQS_OBJECT* GetTarget(VQS_REFERENCE_INTERFACE* self) {
    // The result goes through GetObjectTable and not HandOverObject, so the library gets a view of
    // the target without becoming its owner.
    return GetObjectTable(VQSObject::GetRealObject(OwnerOf<VQSReference>(self)));
}

// A null target table reaches LinkTarget as a null object.
void SetTarget(VQS_REFERENCE_INTERFACE* self, VQS_OBJECT* target, VQS_CONTEXT_INTERFACE* context) {
    OwnerOf<VQSReference>(self)->LinkTarget(GetTableOwner(target), GetTableContext(context));
}

// The entries are matched to the table's members by position, here and in the tables below, so
// their order must follow the interface's declaration.
constexpr VQS_REFERENCE_INTERFACE kReferenceEntries = {&GetTarget, &SetTarget};

// --- Integer: every store keeps the variable's width ---

std::int32_t GetInteger(VQS_INTEGER_INTERFACE* self) {
    // Only the low 32 bits survive: a value of 4294967301 (2^32 + 5) reads as 5. GetInteger64
    // gives the whole value.
    return static_cast<std::int32_t>(OwnerOf<VQSInteger>(self)->GetValue());
}

void SetInteger(VQS_INTEGER_INTERFACE* self, std::int32_t value) {
    OwnerOf<VQSInteger>(self)->SetValue(value);
}

std::int64_t GetInteger64(VQS_INTEGER_INTERFACE* self) {
    return OwnerOf<VQSInteger>(self)->GetValue();
}

void SetInteger64(VQS_INTEGER_INTERFACE* self, std::uint32_t low, std::uint32_t high) {
    // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    // High 1 and low 2 give 4294967298; high 0xFFFFFFFF and low 0xFFFFFFFE give -2.
    OwnerOf<VQSInteger>(self)->SetValue(static_cast<std::int64_t>(std::uint64_t{high} << 32 | low));
}

constexpr VQS_INTEGER_INTERFACE kIntegerEntries = {&GetInteger, &SetInteger, &GetInteger64, &SetInteger64};

// --- Real ---

double GetReal(VQS_REAL_INTERFACE* self) {
    return OwnerOf<VQSReal>(self)->GetValue();
}

void SetReal(VQS_REAL_INTERFACE* self, double value) {
    OwnerOf<VQSReal>(self)->SetValue(value);
}

constexpr VQS_REAL_INTERFACE kRealEntries = {&GetReal, &SetReal};

// --- String ---

const char16_t* GetText(VQS_STRING_INTERFACE* self) {
    return OwnerOf<VQSString>(self)->GetText().GetText();
}

char16_t* GetBuffer(VQS_STRING_INTERFACE* self, std::int32_t length) {
    // Without this test the cast below would turn -1 into a request for 4294967295 characters.
    if (length < 0) return nullptr;
    return OwnerOf<VQSString>(self)->GetText().ReserveBuffer(static_cast<std::uint32_t>(length));
}

// The length stays within the buffer, whatever the library claims it wrote.
void ReleaseBuffer(VQS_STRING_INTERFACE* self, std::int32_t length) {
    OwnerOf<VQSString>(self)->GetText().FixLength(length);
}

constexpr VQS_STRING_INTERFACE kStringEntries = {&GetText, &GetBuffer, &ReleaseBuffer};

// --- Array (also the stack and the global spaces): indices outside change nothing ---

std::int32_t GetArrayLength(VQS_ARRAY_INTERFACE* self) {
    return OwnerOf<VQSArray>(self)->GetElements().GetCount();
}

std::int32_t IsEmpty(VQS_ARRAY_INTERFACE* self, std::int32_t index) {
    return OwnerOf<VQSArray>(self)->GetElements().GetAt(index) == nullptr ? 1 : 0;
}

void Swap(VQS_ARRAY_INTERFACE* self, std::int32_t first, std::int32_t second) {
    OwnerOf<VQSArray>(self)->GetElements().Swap(first, second);
}

// The array owns the object from now on: when it cannot hold it (memory), the object goes. A
// negative index inserts at the front, as the script's Insert does.
void Insert(VQS_ARRAY_INTERFACE* self, std::int32_t index, VQS_OBJECT* object) {
    // The owner is null for a null table and also for one whose owner word has been cleared;
    // either way the array stays as it is.
    VQSObject* element = GetTableOwner(object);
    if (element == nullptr) return;
    if (!OwnerOf<VQSArray>(self)->GetElements().InsertAt(index > 0 ? index : 0, element)) delete element;
}

// Unlike Detach, this hands nothing back to the library.
void Remove(VQS_ARRAY_INTERFACE* self, std::int32_t index, std::int32_t count) {
    OwnerOf<VQSArray>(self)->GetElements().DeleteRange(index, count);
}

// An element whose table cannot be made stays where it is.
VQS_OBJECT* Detach(VQS_ARRAY_INTERFACE* self, std::int32_t index) {
    VQSElementArray& elements = OwnerOf<VQSArray>(self)->GetElements();
    // The unsigned comparison covers both ends at once: -1 becomes 4294967295, which is never
    // below the count.
    if (static_cast<std::uint32_t>(index) >= static_cast<std::uint32_t>(elements.GetCount())) return nullptr;
    VQSObject* element = elements.GetAt(index);
    // The table is obtained before the array is changed, so that a failure can still leave the
    // element in place.
    VQS_OBJECT* table = GetObjectTable(element);
    // An empty slot passes this test: it is removed below and the entry returns null. A null
    // result therefore does not tell the library that the array is unchanged.
    if (element != nullptr && table == nullptr) return nullptr;
    elements.RemoveAt(index);
    // The object lives on outside the array, so it must no longer name the array as its container.
    if (element != nullptr) element->SetContainer(nullptr, 0);
    return table;
}

constexpr VQS_ARRAY_INTERFACE kArrayEntries = {&GetArrayLength, &IsEmpty, &Swap, &Insert, &Remove, &Detach};

// --- Hash (also a structure) ---

// A structure keeps a link to its member "parent"; taking members out of its store must not leave
// that link behind.
void AfterRemoval(VQSHash* hash) {
    // For a plain hash the cast gives null and there is nothing to update.
    if (auto* structure = TZKDynamicCast<VQSStructure>(hash, "VQSStructure")) structure->UpdateParentLink();
}

std::int32_t GetHashLength(VQS_HASH_INTERFACE* self) {
    return OwnerOf<VQSHash>(self)->GetEntries().GetCount();
}

VQS_OBJECT* GetElement(VQS_HASH_INTERFACE* self, const char16_t* tag) {
    // The element stays the hash's; the library only receives its table.
    return GetObjectTable(OwnerOf<VQSHash>(self)->FindValue(tag));
}

VQS_OBJECT* GetTagName(VQS_HASH_INTERFACE* self, std::int32_t position) {
    const VQSTagEntry* entry = OwnerOf<VQSHash>(self)->GetEntries().GetAt(position);
    // The tag is copied into a new string object that the library owns and must delete.
    // HandOverObject deletes the string itself if no table can be made for it.
    return entry != nullptr ? HandOverObject(new VQSString(entry->GetTag().GetText())) : nullptr;
}

void RemoveTag(VQS_HASH_INTERFACE* self, const char16_t* tag) {
    VQSHash* hash = OwnerOf<VQSHash>(self);
    std::int32_t position = 0;
    // An unknown tag ends here, before the position is used, and leaves both the entries and the
    // parent link alone.
    if (!hash->GetEntries().FindTag(tag, &position)) return;
    hash->GetEntries().DeleteRange(position, 1);
    AfterRemoval(hash);
}

void RemoveAll(VQS_HASH_INTERFACE* self) {
    VQSHash* hash = OwnerOf<VQSHash>(self);
    hash->RemoveAllEntries();
    // The link is brought up to date only after the entries are gone, so that it reflects what the
    // store now holds.
    AfterRemoval(hash);
}

void SetDefaultElement(VQS_HASH_INTERFACE* self, VQS_OBJECT* object) {
    // A null table passes a null object on as the default element.
    OwnerOf<VQSHash>(self)->SetDefaultElement(GetTableOwner(object));
}

constexpr VQS_HASH_INTERFACE kHashEntries = {&GetHashLength, &GetElement, &GetTagName,
                                             &RemoveTag,     &RemoveAll,  &SetDefaultElement};

}  // namespace

void InstallPluginTables() {
    // Static storage keeps the address valid after this function returns. The table is filled on
    // the first call, because the default object entries come from a function call, and its order
    // must follow the members of VQSPluginFaces.
    static const VQSPluginFaces faces = {&GetDefaultObjectEntries(),
                                         &ReleaseObjectBlock,
                                         &kReferenceEntries,
                                         &kIntegerEntries,
                                         &kRealEntries,
                                         &kStringEntries,
                                         &kArrayEntries,
                                         &kHashEntries};
    InstallPluginFaces(&faces);
    static constexpr VQSPluginHooks kHooks = {&StartPluginModules, &StopPluginModules, &CallPluginExport,
                                              &CreateProvidedObject};
    InstallPluginHooks(&kHooks);
    // The lambda captures nothing and only forwards to GetContextTable, so it depends on no state
    // of this function.
    InstallCallbackTableSource([](VQSContext* context) { return GetContextTable(context); });
}
