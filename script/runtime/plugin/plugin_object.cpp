/*
 * Lets the engine use an object whose operations a plug-in library supplies through a function
 * table. A new object starts with default entries that refuse or do nothing, and the library
 * replaces those it supports. An engine call turns its object and context arguments into tables,
 * runs the matching entry under a fault guard and turns a returned table back into an engine
 * object. Where an entry has a result, the variable for it is preset to a failure or an empty
 * value, so a fault needs no separate handling.
 */
#include "script/runtime/plugin/plugin_object.h"

#include <tuple>
#include <type_traits>

#include "foundation/heap/heap.h"
#include "foundation/file/memory_file.h"
#include "foundation/stream/stream_buffer.h"
#include "foundation/core/text_compare.h"
#include "platform/signals.h"
#include "script/runtime/plugin/plugin_tables.h"
#include "script/runtime/values/qs_element_array.h"

namespace {

// Shared by the default lookup and the default call of a member, so both refuse with the same
// text.
constexpr const char* kUndefinedMember = "定義されていないメンバ関数の呼び出しです。";

// Runs a library's entry inside the fault guard; false when it faulted (result untouched).
template <typename Result, typename... Args>
bool CallLibrary(Result* result, Result (*entry)(Args...), std::type_identity_t<Args>... args) {
    // The guard takes a plain function and one pointer, so the entry, its arguments and a place
    // for the result travel in this struct. The argument types are deduced from the entry alone
    // and the passed values are converted to them; those values are evaluated before the guard
    // begins.
    struct Call {
        Result (*entry)(Args...);
        std::tuple<Args...> arguments;
        Result result;
    } call{entry, {args...}, Result{}};
    const bool returned = platform::RunGuarded(
        [](void* data) {
            auto* c = static_cast<Call*>(data);
            c->result = std::apply(c->entry, c->arguments);
        },
        &call);
    // Copied out only after a normal return, so a value the caller preset, such as its fault
    // message, survives a fault.
    if (returned) *result = call.result;
    return returned;
}

template <typename... Args>
bool CallLibrary(void (*entry)(Args...), std::type_identity_t<Args>... args) {
    // The same packing for an entry that returns nothing; the guard's answer is then the only sign
    // of a fault.
    struct Call {
        void (*entry)(Args...);
        std::tuple<Args...> arguments;
    } call{entry, {args...}};
    return platform::RunGuarded(
        [](void* data) {
            auto* c = static_cast<Call*>(data);
            std::apply(c->entry, c->arguments);
        },
        &call);
}

// Save and Load: the file reaches the library as a stream table lent for the call.
TZKError CallWithFile(VQS_OBJECT* table,
                      VQS_RESULT (*entry)(VQS_OBJECT*, VQS_STREAM_INTERFACE*, VQS_CONTEXT_INTERFACE*),
                      TZKFileObject* file, VQSValueServices* context, const char* fault) {
    // Stays in place when the table is null or the entry faults; a null from the library
    // overwrites it and means success.
    VQS_RESULT result = fault;
    if (table == nullptr) return result;
    // The block lives in this stack frame, so the library must not keep the stream's address after
    // its entry returns.
    VQSStreamBlock stream;
    LendStreamTable(&stream, file);
    CallLibrary(&result, entry, table, &stream.table, GetContextTable(context));
    return result;
}

// The entries of an object whose library has put nothing in.
void* GetInterface(VQS_OBJECT* self, const char16_t* name) {
    // Case is ignored, so "vqs_object" also finds the table. The second name gives the engine's
    // own object instead of a table, and other names give null.
    if (CompareWideTextNoCase(name, u"VQS_OBJECT") == 0) return self;
    return CompareWideTextNoCase(name, u"VQSObject") == 0 ? GetTableOwner(self) : nullptr;
}

const char16_t* GetTypeName(VQS_OBJECT*) {
    return nullptr;
}

VQS_OBJECT* QueryType(VQS_OBJECT*, const char16_t*) {
    return nullptr;
}

VQS_OBJECT* Duplicate(VQS_OBJECT*) {
    return nullptr;
}

// The refusing entries leave their operands untouched, so a source stays the caller's. Their
// messages are string literals, so the returned address stays valid.
VQS_RESULT Assign(VQS_OBJECT*, VQS_CONTEXT_INTERFACE*, VQS_OBJECT*) {
    return "定義されていない代入操作です。";
}

VQS_RESULT UnaryOperate(VQS_OBJECT*, VQS_CONTEXT_INTERFACE*, std::int32_t) {
    return "定義されていない単項演算子です。";
}

VQS_RESULT BinaryOperate(VQS_OBJECT*, VQS_CONTEXT_INTERFACE*, std::int32_t, VQS_OBJECT*) {
    return "定義されていない二項演算子です。";
}

VQS_RESULT Compare(VQS_OBJECT*, VQS_CONTEXT_INTERFACE*, std::int32_t*, std::int32_t, VQS_OBJECT*) {
    return "定義されていない比較演算子です。";
}

VQS_RESULT GetElementIndex(VQS_OBJECT*, std::int32_t*, VQS_OBJECT*) {
    return "定義されていない要素参照です。";
}

VQS_OBJECT* GetElementAt(VQS_OBJECT*, std::int32_t) {
    return nullptr;
}

// Null tells the caller that the object was not taken and is still its own.
VQS_OBJECT* SetElementAt(VQS_OBJECT*, std::int32_t, VQS_OBJECT*) {
    return nullptr;
}

VQS_RESULT GetMemberFunctionIndex(VQS_OBJECT*, VQS_CONTEXT_INTERFACE*, std::int32_t*, const char16_t*) {
    return kUndefinedMember;
}

VQS_RESULT CallMemberFunction(VQS_OBJECT*, VQS_CONTEXT_INTERFACE*, std::int32_t, VQS_OBJECT* const*,
                              std::int32_t) {
    return kUndefinedMember;
}

std::int32_t LinkElements(VQS_OBJECT*) {
    return 0;
}

void ReleaseReference(VQS_OBJECT*, VQS_CONTEXT_INTERFACE*) {}

VQS_RESULT CommitAllReference(VQS_OBJECT*, VQS_CONTEXT_INTERFACE*) {
    return nullptr;
}

// Success with nothing written. The default Load reads nothing either, so the two agree on an
// empty record; a library that writes data here needs a Load that reads the same amount.
VQS_RESULT Save(VQS_OBJECT*, VQS_STREAM_INTERFACE*, VQS_CONTEXT_INTERFACE*) {
    return nullptr;
}

VQS_RESULT Load(VQS_OBJECT*, VQS_STREAM_INTERFACE*, VQS_CONTEXT_INTERFACE*) {
    return nullptr;
}

VQS_RESULT DumpObject(VQS_OBJECT*, VQS_STREAM_INTERFACE*, std::int32_t, VQS_CONTEXT_INTERFACE*) {
    return nullptr;
}

// Filled by position, so the order must follow the fields of VQS_OBJECT. Save and Load have the
// same signature, and swapping them would compile without complaint. The leading null is the
// reserved word, and the empty braces clear the unused tail.
constexpr VQS_OBJECT kEntries = {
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

}  // namespace

VQSPluginObject::VQSPluginObject() {
    SetPluginBlock(MakeObjectBlock(this, kEntries));
}

void* VQSPluginObject::GetPluginInterface() {
    // A block made here starts again from the default entries.
    if (GetPluginBlock() == nullptr) SetPluginBlock(MakeObjectBlock(this, kEntries));
    return GetPluginBlock();
}

VQS_OBJECT* VQSPluginObject::GetTable() const {
    // GetObjectTable takes a non-const object, while the const GetTypeName also needs the table;
    // hence the cast.
    return GetObjectTable(const_cast<VQSPluginObject*>(this));
}

const char16_t* VQSPluginObject::GetTypeName() const {
    VQS_OBJECT* table = GetTable();
    const char16_t* name = nullptr;
    if (table != nullptr) CallLibrary(&name, table->GetTypeName, table);
    return name;
}

VQSObject* VQSPluginObject::QueryType(const char16_t* name) {
    VQS_OBJECT* table = GetTable();
    // Null serves both as the library's "no" and as the outcome of a fault, so the caller cannot
    // tell them apart.
    VQS_OBJECT* answer = nullptr;
    if (table != nullptr) CallLibrary(&answer, table->QueryType, table, name);
    return GetTableOwner(answer);
}

VQSObject* VQSPluginObject::Duplicate() {
    VQS_OBJECT* table = GetTable();
    VQS_OBJECT* copy = nullptr;
    if (table != nullptr) CallLibrary(&copy, table->Duplicate, table);
    return GetTableOwner(copy);
}

TZKError VQSPluginObject::Assign(VQSValueServices* context, VQSObject* source) {
    constexpr const char* kFault = "代入操作中にプラグインでエラーが発生しました。";
    VQS_OBJECT* table = GetTable();
    // Failure is assumed until the library answers. On success its entry has already consumed the
    // source, so nothing is deleted here; on an error or a fault the source counts as still the
    // caller's.
    VQS_RESULT result = kFault;
    if (table != nullptr)
        CallLibrary(&result, table->Assign, table, GetContextTable(context), GetObjectTable(source));
    return result;
}

TZKError VQSPluginObject::UnaryOperate(VQSValueServices* context, std::int32_t code) {
    constexpr const char* kFault = "単項演算子実行中にプラグインでエラーが発生しました。";
    VQS_OBJECT* table = GetTable();
    VQS_RESULT result = kFault;
    if (table != nullptr) CallLibrary(&result, table->UnaryOperate, table, GetContextTable(context), code);
    return result;
}

TZKError VQSPluginObject::BinaryOperate(VQSValueServices* context, std::int32_t code, VQSObject* right) {
    constexpr const char* kFault = "二項演算子実行中にプラグインでエラーが発生しました。";
    VQS_OBJECT* table = GetTable();
    VQS_RESULT result = kFault;
    if (table != nullptr) {
        CallLibrary(&result, table->BinaryOperate, table, GetContextTable(context), code,
                    GetObjectTable(right));
    }
    return result;
}

TZKError VQSPluginObject::Compare(VQSValueServices* context, std::int32_t* result, std::int32_t code,
                                  VQSObject* right) {
    constexpr const char* kFault = "比較演算子実行中にプラグインでエラーが発生しました。";
    VQS_OBJECT* table = GetTable();
    VQS_RESULT answer = kFault;
    if (table != nullptr) {
        // The comparison's outcome goes straight from the library into the caller's result, while
        // answer carries only the error. The caller should test the error first, since after a
        // fault result may be unwritten.
        CallLibrary(&answer, table->Compare, table, GetContextTable(context), result, code,
                    GetObjectTable(right));
    }
    return answer;
}

TZKError VQSPluginObject::GetElementIndex(std::int32_t* index, VQSObject* indexObject) {
    constexpr const char* kFault = "メンバ変数参照中にプラグインでエラーが発生しました。";
    VQS_OBJECT* table = GetTable();
    VQS_RESULT result = kFault;
    if (table != nullptr)
        CallLibrary(&result, table->GetElementIndex, table, index, GetObjectTable(indexObject));
    return result;
}

VQSObject* VQSPluginObject::GetElementAt(std::int32_t index) {
    VQS_OBJECT* table = GetTable();
    VQS_OBJECT* element = nullptr;
    if (table != nullptr) CallLibrary(&element, table->GetElementAt, table, index);
    // The element remains the container's; only its engine-side object is handed out.
    return GetTableOwner(element);
}

VQSObject* VQSPluginObject::SetElementAt(std::int32_t index, VQSObject* object) {
    VQS_OBJECT* table = GetTable();
    // Remains null on a fault, which reads like a refusal: the caller keeps the object.
    VQS_OBJECT* stored = nullptr;
    if (table != nullptr) CallLibrary(&stored, table->SetElementAt, table, index, GetObjectTable(object));
    return GetTableOwner(stored);
}

TZKError VQSPluginObject::GetMemberFunctionIndex(VQSValueServices* context, std::int32_t* number,
                                                 const char16_t* name) {
    constexpr const char* kFault = "メンバ関数照会中にプラグインでエラーが発生しました。";
    VQS_OBJECT* table = GetTable();
    VQS_RESULT result = kFault;
    if (table != nullptr) {
        CallLibrary(&result, table->GetMemberFunctionIndex, table, GetContextTable(context), number, name);
    }
    return result;
}

TZKError VQSPluginObject::CallMemberFunction(VQSValueServices* context, std::int32_t number,
                                             VQSElementArray* arguments) {
    constexpr const char* kFault = "メンバ関数呼び出し中にプラグインでエラーが発生しました。";
    VQS_OBJECT* table = GetTable();
    if (table == nullptr) return kFault;
    const std::int32_t count = arguments != nullptr ? arguments->GetCount() : 0;
    // At least one slot is requested, so a call without arguments does not ask for zero bytes.
    // With 8-byte pointers, three arguments take 24 bytes and none takes 8.
    auto** tables = static_cast<VQS_OBJECT**>(tzkHeapAllocate(
        nullptr, static_cast<std::uint32_t>(sizeof(VQS_OBJECT*) * (count > 0 ? count : 1)), kHeapZeroFill));
    if (tables == nullptr) return MakeErrorCode(kErrorCodeGeneral);
    // The tables are only lent: the objects stay in arguments, and slot 0 stands for the object
    // whose member is called.
    for (std::int32_t i = 0; i < count; ++i) tables[i] = GetObjectTable(arguments->GetAt(i));
    VQS_RESULT result = kFault;
    CallLibrary(&result, table->CallMemberFunction, table, GetContextTable(context), number,
                static_cast<VQS_OBJECT* const*>(tables), count);
    // Reached after a fault too, because the guard returns here instead of leaving the function,
    // so the array is freed on both paths. Only the array goes, not the objects behind it.
    tzkHeapFree(nullptr, tables, 0);
    return result;
}

std::int32_t VQSPluginObject::LinkElements() {
    VQS_OBJECT* table = GetTable();
    std::int32_t result = 0;
    if (table != nullptr) CallLibrary(&result, table->LinkElements, table);
    return result;
}

void VQSPluginObject::ReleaseReference(VQSValueServices* context) {
    VQS_OBJECT* table = GetTable();
    // With no result to return, a fault in the entry is dropped silently.
    if (table != nullptr) CallLibrary(table->ReleaseReference, table, GetContextTable(context));
}

TZKError VQSPluginObject::CommitAllReference(VQSValueServices* context) {
    constexpr const char* kFault = "CommitAllReference 関数呼び出し中にプラグインでエラーが発生しました。";
    VQS_OBJECT* table = GetTable();
    VQS_RESULT result = kFault;
    if (table != nullptr) CallLibrary(&result, table->CommitAllReference, table, GetContextTable(context));
    return result;
}

TZKError VQSPluginObject::Save(TZKFileObject* file, VQSValueServices* context) {
    VQS_OBJECT* table = GetTable();
    // The entry is read only from an existing table; CallWithFile tests the table again before it
    // uses the entry, so the null passed here is never called.
    return CallWithFile(table, table != nullptr ? table->Save : nullptr, file, context,
                        "Save 関数呼び出し中にプラグインでエラーが発生しました。");
}

TZKError VQSPluginObject::Load(TZKFileObject* file, VQSValueServices* context) {
    VQS_OBJECT* table = GetTable();
    return CallWithFile(table, table != nullptr ? table->Load : nullptr, file, context,
                        "Load 関数呼び出し中にプラグインでエラーが発生しました。");
}

std::int32_t VQSPluginObject::DumpObject(VStreamBuffer* buffer, std::int32_t depth,
                                         VQSValueServices* context) {
    constexpr std::uint32_t kInitialCapacity = 1024;
    VQS_OBJECT* table = GetTable();
    if (table == nullptr) return 1;
    // The library knows only stream tables, so it writes its dump into this memory file, and the
    // text is then copied to the engine's buffer.
    VMemoryFile text;
    text.Create(kInitialCapacity);
    VQSStreamBlock stream;
    LendStreamTable(&stream, &text);
    // Only null or not null matters here, so a plain error code replaces the fault message used
    // elsewhere.
    VQS_RESULT result = MakeErrorCode(kErrorCodeGeneral);
    CallLibrary(&result, table->DumpObject, table, &stream.table, depth, GetContextTable(context));
    // Done before the result is looked at, so text written ahead of an error or a fault still
    // reaches the dump, although 1 is returned.
    if (text.GetLength() > 0) buffer->Write(text.GetBuffer(), text.GetLength());
    return result == nullptr ? 0 : 1;
}
