// A plug-in library for the run-time tests, written as a library author writes one: it includes
// the public plug-in headers (the run time's, the File's, the Sprite's and the Window's interface)
// and nothing else of the engine. It counts its starts, stops and deleted objects; makes "Counter"
// objects, a number with members that reach their arguments through the value tables, and "Faulty"
// objects whose operations fault; exports plain functions that scripts call natively; writes
// through a File's native interface; works a Sprite through the Sprite's; and takes commands
// through a Window's.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "script/objects/system/file/file_interface.h"
#include "script/objects/visual/window/window_interface.h"
#include "script/objects/visual/sprite/sprite_native_interface.h"
#include "script/runtime/plugin/plugin_interface.h"

#define TEST_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

int attachCount = 0;
int detachCount = 0;
int deleteCount = 0;
VQS_CONTEXT_INTERFACE* attachedContext = nullptr;

bool SameText(const char16_t* a, const char16_t* b) {
    if (a == nullptr || b == nullptr) return a == b;
    while (*a != 0 && *a == *b) ++a, ++b;
    return *a == *b;
}

// --- reading the values of arguments through their tables ---

// The value an argument stands for: a Reference's target, else the object itself.
VQS_OBJECT* ValueOf(VQS_OBJECT* object) {
    if (object == nullptr) return nullptr;
    auto* reference =
        static_cast<VQS_REFERENCE_INTERFACE*>(object->GetInterface(object, u"VQS_REFERENCE_INTERFACE"));
    return reference != nullptr ? reference->GetTarget(reference) : object;
}

bool ReadInteger(VQS_OBJECT* object, std::int64_t* value) {
    VQS_OBJECT* target = ValueOf(object);
    auto* integer =
        target != nullptr
            ? static_cast<VQS_INTEGER_INTERFACE*>(target->GetInterface(target, u"vqs_integer_interface"))
            : nullptr;
    if (integer == nullptr) return false;
    *value = integer->GetInteger64(integer);
    return true;
}

template <typename Table>
Table* TableOf(VQS_OBJECT* object, const char16_t* name) {
    VQS_OBJECT* target = ValueOf(object);
    return target != nullptr ? static_cast<Table*>(target->GetInterface(target, name)) : nullptr;
}

VQS_OBJECT* NewInteger64(VQS_CONTEXT_INTERFACE* context, std::int64_t value) {
    VQS_OBJECT* object = context->CreateInteger(context, 0);
    auto* integer =
        static_cast<VQS_INTEGER_INTERFACE*>(object->GetInterface(object, u"VQS_INTEGER_INTERFACE"));
    integer->SetInteger64(integer, static_cast<std::uint32_t>(value),
                          static_cast<std::uint32_t>(static_cast<std::uint64_t>(value) >> 32));
    return object;
}

VQS_OBJECT* NewText(VQS_CONTEXT_INTERFACE* context, const char* text) {
    char16_t wide[256];
    std::size_t i = 0;
    for (; text[i] != '\0' && i + 1 < sizeof wide / sizeof wide[0]; ++i)
        wide[i] = static_cast<unsigned char>(text[i]);
    wide[i] = 0;
    return context->CreateString(context, wide);
}

void AppendWide(char* out, std::size_t size, const char16_t* text) {
    std::size_t used = std::strlen(out);
    for (; text != nullptr && *text != 0 && used + 1 < size; ++text) out[used++] = static_cast<char>(*text);
    out[used] = '\0';
}

// --- Counter ---

// The state of a Counter lives in the first word of its table that the engine never reads.
struct Counter {
    std::int64_t count;
    VQS_CONTEXT_INTERFACE* context;
    void (*engineDelete)(VQS_OBJECT* self);  // the entry the engine put there
};

Counter* StateOf(VQS_OBJECT* self) {
    return static_cast<Counter*>(self->Unused[0]);
}

VQS_OBJECT* MakeCounter(VQS_CONTEXT_INTERFACE* context, std::int64_t count);

const char16_t* const kMembers[] = {u"Add", u"Describe", u"Fill", u"Take", u"Shout"};
constexpr std::int32_t kMemberCount = 5;

void DeleteCounter(VQS_OBJECT* self) {
    Counter* counter = StateOf(self);
    void (*engineDelete)(VQS_OBJECT*) = counter->engineDelete;
    self->Unused[0] = nullptr;
    std::free(counter);
    ++deleteCount;
    // Deletes the engine's object when the library asks; does nothing once the engine is
    // destroying it.
    engineDelete(self);
}

const char16_t* CounterTypeName(VQS_OBJECT*) {
    return u"Counter";
}

VQS_OBJECT* CounterQueryType(VQS_OBJECT* self, const char16_t* name) {
    return SameText(name, u"Counter") ? self : nullptr;
}

VQS_OBJECT* CounterDuplicate(VQS_OBJECT* self) {
    return MakeCounter(StateOf(self)->context, StateOf(self)->count);
}

// An Integer source is taken and, as the engine's own values do, consumed.
VQS_RESULT CounterAssign(VQS_OBJECT* self, VQS_CONTEXT_INTERFACE*, VQS_OBJECT* source) {
    std::int64_t value = 0;
    if (!ReadInteger(source, &value)) return "Counter takes an Integer only.";
    StateOf(self)->count = value;
    source->Delete(source);
    return nullptr;
}

VQS_RESULT CounterCompare(VQS_OBJECT* self, VQS_CONTEXT_INTERFACE*, std::int32_t* result, std::int32_t code,
                          VQS_OBJECT* operand) {
    std::int64_t value = 0;
    if (!ReadInteger(operand, &value)) return "Counter compares with an Integer only.";
    const std::int64_t count = StateOf(self)->count;
    const bool answers[] = {count != value, count == value, count<value, count <= value, count> value,
                            count >= value};
    if (code >= 0 && code < 6) *result = answers[code] ? -1 : 0;
    return nullptr;
}

VQS_RESULT CounterMemberIndex(VQS_OBJECT*, VQS_CONTEXT_INTERFACE*, std::int32_t* number,
                              const char16_t* name) {
    for (std::int32_t i = 0; i < kMemberCount; ++i) {
        if (SameText(name, kMembers[i])) {
            *number = i;
            return nullptr;
        }
    }
    *number = -1;
    return "Counter has no such member.";
}

// Add(n): the count grows by n; the new count.
VQS_RESULT MemberAdd(Counter* counter, VQS_CONTEXT_INTERFACE* context, VQS_OBJECT* const* arguments) {
    std::int64_t value = 0;
    if (!ReadInteger(arguments[1], &value)) return "Add needs an Integer.";
    counter->count += value;
    context->PushObject(context, NewInteger64(context, counter->count));
    return nullptr;
}

// Describe(i, r, s): a String of the three values, read through their tables.
VQS_RESULT MemberDescribe(Counter*, VQS_CONTEXT_INTERFACE* context, VQS_OBJECT* const* arguments) {
    auto* integer = TableOf<VQS_INTEGER_INTERFACE>(arguments[1], u"VQS_INTEGER_INTERFACE");
    auto* real = TableOf<VQS_REAL_INTERFACE>(arguments[2], u"Vqs_Real_Interface");
    auto* string = TableOf<VQS_STRING_INTERFACE>(arguments[3], u"VQS_STRING_INTERFACE");
    if (integer == nullptr || real == nullptr || string == nullptr)
        return "Describe needs an Integer, a Real and a String.";
    char text[256];
    std::snprintf(text, sizeof text, "%d/%.2f/", integer->GetInteger(integer), real->GetReal(real));
    AppendWide(text, sizeof text, string->GetText(string));
    context->PushObject(context, NewText(context, text));
    return nullptr;
}

// Fill(array, n): appends the Integers 1 to n; the new length.
VQS_RESULT MemberFill(Counter*, VQS_CONTEXT_INTERFACE* context, VQS_OBJECT* const* arguments) {
    auto* array = TableOf<VQS_ARRAY_INTERFACE>(arguments[1], u"VQS_ARRAY_INTERFACE");
    std::int64_t n = 0;
    if (array == nullptr || !ReadInteger(arguments[2], &n)) return "Fill needs an Array and a count.";
    for (std::int32_t k = 1; k <= n; ++k)
        array->Insert(array, array->GetLength(array), context->CreateInteger(context, k));
    context->PushObject(context, context->CreateInteger(context, array->GetLength(array)));
    return nullptr;
}

// Take(hash, tag): the Integer under the tag, removed from the hash; -1 when there is none.
VQS_RESULT MemberTake(Counter*, VQS_CONTEXT_INTERFACE* context, VQS_OBJECT* const* arguments) {
    auto* hash = TableOf<VQS_HASH_INTERFACE>(arguments[1], u"VQS_HASH_INTERFACE");
    auto* tag = TableOf<VQS_STRING_INTERFACE>(arguments[2], u"VQS_STRING_INTERFACE");
    if (hash == nullptr || tag == nullptr) return "Take needs a Hash and a tag.";
    std::int64_t value = -1;
    if (VQS_OBJECT* element = hash->GetElement(hash, tag->GetText(tag))) ReadInteger(element, &value);
    hash->Remove(hash, tag->GetText(tag));
    context->PushObject(context, NewInteger64(context, value));
    return nullptr;
}

// Shout(s): the String in capitals with "!" appended, written in place; the new length.
VQS_RESULT MemberShout(Counter*, VQS_CONTEXT_INTERFACE* context, VQS_OBJECT* const* arguments) {
    auto* string = TableOf<VQS_STRING_INTERFACE>(arguments[1], u"VQS_STRING_INTERFACE");
    if (string == nullptr) return "Shout needs a String.";
    std::int32_t length = 0;
    while (string->GetText(string)[length] != 0) ++length;
    char16_t* buffer = string->GetBuffer(string, length + 1);
    for (std::int32_t i = 0; i < length; ++i) {
        if (buffer[i] >= u'a' && buffer[i] <= u'z')
            buffer[i] = static_cast<char16_t>(buffer[i] - u'a' + u'A');
    }
    buffer[length] = u'!';
    buffer[length + 1] = 0;
    string->ReleaseBuffer(string, -1);
    context->PushObject(context, context->CreateInteger(context, length + 1));
    return nullptr;
}

VQS_RESULT CounterCall(VQS_OBJECT* self, VQS_CONTEXT_INTERFACE* context, std::int32_t number,
                       VQS_OBJECT* const* arguments, std::int32_t count) {
    using Member = VQS_RESULT (*)(Counter*, VQS_CONTEXT_INTERFACE*, VQS_OBJECT* const*);
    struct Row {
        Member member;
        std::int32_t arguments;  // with the object itself
    };
    static const Row rows[] = {
        {&MemberAdd, 2}, {&MemberDescribe, 4}, {&MemberFill, 3}, {&MemberTake, 3}, {&MemberShout, 2}};
    if (number < 0 || number >= kMemberCount) return "Counter has no such member.";
    if (count != rows[number].arguments) return "Wrong number of arguments.";
    return rows[number].member(StateOf(self), context, arguments);
}

VQS_RESULT CounterSave(VQS_OBJECT* self, VQS_STREAM_INTERFACE* stream, VQS_CONTEXT_INTERFACE*) {
    return stream->Write(stream, &StateOf(self)->count, 8) == 8 ? nullptr : "Counter could not be written.";
}

VQS_RESULT CounterLoad(VQS_OBJECT* self, VQS_STREAM_INTERFACE* stream, VQS_CONTEXT_INTERFACE*) {
    return stream->Read(stream, &StateOf(self)->count, 8) == 8 ? nullptr : "Counter could not be read.";
}

VQS_RESULT CounterDump(VQS_OBJECT* self, VQS_STREAM_INTERFACE* stream, std::int32_t indent,
                       VQS_CONTEXT_INTERFACE*) {
    char text[64];
    const int length = std::snprintf(text, sizeof text, "Counter %lld at depth %d",
                                     static_cast<long long>(StateOf(self)->count), indent);
    stream->Write(stream, text, static_cast<std::uint32_t>(length));
    return nullptr;
}

VQS_OBJECT* MakeCounter(VQS_CONTEXT_INTERFACE* context, std::int64_t count) {
    VQS_OBJECT* self = context->CreatePluginObject(context);
    auto* counter = static_cast<Counter*>(std::malloc(sizeof(Counter)));
    if (self == nullptr || counter == nullptr) {
        std::free(counter);
        if (self != nullptr) self->Delete(self);
        return nullptr;
    }
    *counter = {count, context, self->Delete};
    self->Unused[0] = counter;
    self->Delete = &DeleteCounter;
    self->GetTypeName = &CounterTypeName;
    self->QueryType = &CounterQueryType;
    self->Duplicate = &CounterDuplicate;
    self->Assign = &CounterAssign;
    self->Compare = &CounterCompare;
    self->GetMemberFunctionIndex = &CounterMemberIndex;
    self->CallMemberFunction = &CounterCall;
    self->Save = &CounterSave;
    self->Load = &CounterLoad;
    self->DumpObject = &CounterDump;
    return self;
}

// --- Faulty: every operation it has faults ---

void Fault() {
    volatile std::uintptr_t address = 64;
    *reinterpret_cast<volatile std::int32_t*>(address) = 1;
}

const char16_t* FaultyTypeName(VQS_OBJECT*) {
    return u"Faulty";
}

VQS_RESULT FaultyAssign(VQS_OBJECT*, VQS_CONTEXT_INTERFACE*, VQS_OBJECT*) {
    __builtin_trap();
}

VQS_RESULT FaultyCompare(VQS_OBJECT*, VQS_CONTEXT_INTERFACE*, std::int32_t*, std::int32_t, VQS_OBJECT*) {
    Fault();
    return nullptr;
}

VQS_RESULT FaultyMemberIndex(VQS_OBJECT*, VQS_CONTEXT_INTERFACE*, std::int32_t* number, const char16_t*) {
    *number = 0;
    return nullptr;
}

VQS_RESULT FaultyCall(VQS_OBJECT*, VQS_CONTEXT_INTERFACE*, std::int32_t, VQS_OBJECT* const*, std::int32_t) {
    Fault();
    return nullptr;
}

VQS_RESULT FaultySave(VQS_OBJECT*, VQS_STREAM_INTERFACE*, VQS_CONTEXT_INTERFACE*) {
    Fault();
    return nullptr;
}

VQS_OBJECT* MakeFaulty(VQS_CONTEXT_INTERFACE* context) {
    VQS_OBJECT* self = context->CreatePluginObject(context);
    if (self == nullptr) return nullptr;
    self->GetTypeName = &FaultyTypeName;
    self->Assign = &FaultyAssign;
    self->Compare = &FaultyCompare;
    self->GetMemberFunctionIndex = &FaultyMemberIndex;
    self->CallMemberFunction = &FaultyCall;
    self->Save = &FaultySave;
    return self;
}

// --- the entry table ---

void Attach(VQS_PLUGIN_INTERFACE*, VQS_CONTEXT_INTERFACE* context) {
    ++attachCount;
    attachedContext = context;
}

void Detach(VQS_PLUGIN_INTERFACE*, VQS_CONTEXT_INTERFACE*) {
    ++detachCount;
    attachedContext = nullptr;
}

VQS_OBJECT* CreateObject(VQS_PLUGIN_INTERFACE*, VQS_CONTEXT_INTERFACE* context, const char16_t* name) {
    if (SameText(name, u"Counter")) return MakeCounter(context, 0);
    if (SameText(name, u"Faulty")) return MakeFaulty(context);
    return nullptr;
}

VQS_PLUGIN_INTERFACE entries = {nullptr, &Attach, &Detach, &CreateObject};

}  // namespace

VQS_PLUGIN_EXPORT VQS_PLUGIN_INTERFACE* VQS_PLUGIN_ENTRYPOINT(void) {
    return &entries;
}

// --- plain exports, called natively with converted arguments ---

// i * 100 + r * 10; "!" is appended to the text, which the script's String receives.
TEST_EXPORT std::int32_t PluginMix(std::int32_t i, double r, char* text) {
    std::strcat(text, "!");
    return i * 100 + static_cast<std::int32_t>(r * 10);
}

// Cells of arguments passed by reference: the integer doubled, the real increased by a half.
TEST_EXPORT std::int32_t PluginCells(std::int64_t* integer, double* real) {
    *integer *= 2;
    *real += 0.5;
    return 0;
}

// Marks the text, then faults.
TEST_EXPORT std::int32_t PluginFault(char* text) {
    text[0] = '#';
    Fault();
    return 0;
}

// The run state of the context that started the library, read through its callback table.
TEST_EXPORT std::int32_t PluginState(void) {
    return attachedContext != nullptr ? attachedContext->GetState(attachedContext) : -1;
}

// What the tests observe.
TEST_EXPORT void test_plugin_counts(int* attached, int* detached, int* deleted) {
    *attached = attachCount;
    *detached = detachCount;
    *deleted = deleteCount;
}

TEST_EXPORT VQS_CONTEXT_INTERFACE* test_plugin_context(void) {
    return attachedContext;
}

// Through a File's native interface: writes the text and a line feed through a stream over the
// File's current file, goes back to its start and gives the File's length; -1 when the File
// gives no interface (or not the same one under both letter cases) or no stream.
TEST_EXPORT std::int32_t test_plugin_write_through_file(VQS_OBJECT* file, const char* text) {
    auto* table = static_cast<VQS_FILE_INTERFACE*>(file->GetInterface(file, u"VQS_FILE_INTERFACE"));
    if (table == nullptr || file->GetInterface(file, u"vqs_file_interface") != table) return -1;
    VQS_STREAM_INTERFACE* stream = table->GetStreamInterface(table);
    if (stream == nullptr) return -1;
    stream->Write(stream, text, static_cast<std::uint32_t>(std::strlen(text)));
    stream->Write(stream, "\n", 1);
    stream->Release(stream);
    table->Seek(table, 0, 0);
    return static_cast<std::int32_t>(table->GetLength(table));
}

// Through a Window's native interface: a command queued and taken back (twice into the same record,
// whose String objects the second take replaces), the lock taken and released, and the display
// size; packed as width * 1000000 + height * 1000 + notification * 100 + parameter. -1 when the
// Window gives no interface or gives it under another letter case, -2 when no command came, -3 for
// wrong texts, -4 when the lock failed.
TEST_EXPORT std::int32_t test_plugin_window_commands(VQS_OBJECT* window) {
    auto* table = static_cast<VQS_WINDOW_INTERFACE*>(window->GetInterface(window, u"VQS_WINDOW_INTERFACE"));
    if (table == nullptr || window->GetInterface(window, u"vqs_window_interface") != nullptr) return -1;
    table->EnableCommandQueue(table, 1);
    VQS_WINDOW_COMMAND command{};
    for (int round = 0; round < 2; ++round) {
        table->QueueCommand(table, u"dlg\\ok", 7, 9);
        if (table->GetCommand(table, &command, 0, 1) != 0) return -2;
    }
    auto* id = TableOf<VQS_STRING_INTERFACE>(command.id, u"VQS_STRING_INTERFACE");
    auto* fullId = TableOf<VQS_STRING_INTERFACE>(command.fullId, u"VQS_STRING_INTERFACE");
    const bool texts = id != nullptr && fullId != nullptr && SameText(id->GetText(id), u"ok") &&
                       SameText(fullId->GetText(fullId), u"dlg\\ok");
    command.id->Delete(command.id);
    command.fullId->Delete(command.fullId);
    if (!texts) return -3;
    if (table->Lock(table, -1) != 0 || table->Unlock(table) != 0) return -4;
    VQS_WINDOW_SIZE size{};
    table->GetDisplaySize(table, &size);
    return size.width * 1000000 + size.height * 1000 + command.notification * 100 + command.parameter;
}

// Through a Sprite's native interface: makes an 8-bit image, places the sprite, stores an angle
// curve alone and runs it to its end, adds the child and asks the child for its parent. 0 when
// every step answered as it should, else the number of the first step that did not.
TEST_EXPORT std::int32_t test_plugin_drive_sprite(VQS_OBJECT* sprite, VQS_OBJECT* child) {
    auto* table = static_cast<VQS_SPRITE_INTERFACE*>(sprite->GetInterface(sprite, u"VQS_SPRITE_INTERFACE"));
    auto* childTable =
        static_cast<VQS_SPRITE_INTERFACE*>(child->GetInterface(child, u"vqs_sprite_interface"));
    if (table == nullptr || sprite->GetInterface(sprite, u"Vqs_Sprite_Interface") != table) return 1;
    if (table->CreateImage(table, 2, 4, 3) != 0 || table->GetImage(table) == nullptr) return 2;
    table->SetPosition(table, 5, 6);
    std::int32_t point[2] = {0, 0};
    table->GetPosition(table, point);
    if (point[0] != 5 || point[1] != 6) return 3;
    const double angles[] = {0.0, 10.0, 20.0, 45.0};
    table->SetBezierCurve(table, nullptr, 0, angles, 4, nullptr, 0);
    const std::int32_t durations[] = {100};
    table->BeginActivation(table, durations, 1, 0);
    if (table->IsActivation(table) != 1) return 4;
    table->FlushActivation(table);
    VQS_SPRITE_PARAM param;
    table->GetParameter(table, &param);
    if (table->IsActivation(table) != 0 || param.rRevAngle != 45.0f || param.xDstPos != 5) return 5;
    if (table->UpdateRect(table, nullptr) != 1) return 6;
    table->AddSprite(table, 3, childTable);
    if (childTable->GetParent(childTable) != sprite || table->GetParent(table) != nullptr) return 7;
    table->SetBlendDegree(table, 12);
    if (table->GetBlendDegree(table) != 12 || table->GetTransparency(table) != 12) return 8;
    if (table->ModifyAnimationFlags(table, 0, 0) != 7) return 9;
    return 0;
}
