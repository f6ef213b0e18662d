// The "VQS_OBJECT" table of every object and the objects whose operations a library supplies.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/file/memory_file.h"
#include "foundation/stream/stream_buffer.h"
#include "script/runtime/plugin/plugin_object.h"
#include "script/runtime/values/qs_array.h"
#include "script/runtime/values/qs_integer.h"
#include "script/runtime/values/qs_string.h"
#include "tests/script/runtime/core_test_support.h"
#include "tests/script/runtime/plugin_test_support.h"

using namespace plugin_test;

namespace {

// The tests cross the bridge between engine objects and tables of function pointers in both
// directions. Built-in values are driven through their tables as a library would do it, and
// plug-in objects have table entries replaced by local functions, after which the engine's methods
// are called on them. ObjectTable leads from an object to its table, OwnerOf leads back, and
// Callbacks gives the table of a context. An operation that succeeds returns a null error, shown
// here as "<null>". Ownership is part of what is tested, so whether a test deletes an operand or
// leaves it alone is deliberate.
std::string Message(TZKError error) {
    return error != nullptr ? GetErrorMessage(error) : std::string("<null>");
}

// Resolves references first, so a reference to an Integer counts as one. Null and other types give
// INT64_MIN, a value no test here expects, so a wrong type shows as a failed comparison instead of
// a bad cast.
std::int64_t IntegerValue(VQSObject* object) {
    VQSObject* value = VQSObject::GetRealObject(object);
    return value != nullptr && value->GetTypeTag() == kQSTypeInteger
               ? static_cast<VQSInteger*>(value)->GetValue()
               : INT64_MIN;
}

// Ignores the dump's return code and yields just the bytes written, so an object that writes
// nothing gives an empty string.
std::string DumpText(VQSObject& object, std::int32_t depth, VQSContext* context) {
    VStreamBuffer buffer;
    object.DumpObject(&buffer, depth, context);
    const VByteBlock bytes = buffer.GetReadBuffer();
    return std::string(reinterpret_cast<const char*>(bytes.data), bytes.length);
}

TEST(PluginObjectTable, BlockPutsTheOwnerTwoWordsBeforeTheTable) {
    VQSInteger integer(3);
    VQS_OBJECT* table = ObjectTable(&integer);
    ASSERT_NE(table, nullptr);
    // A library holds the table's address, and the owner is found by stepping back from it. With
    // 8-byte pointers the owner sits 16 bytes before the table and the reserved word 8 bytes
    // before it, so moving either breaks OwnerOf.
    EXPECT_EQ(reinterpret_cast<void**>(table)[-2], &integer);
    EXPECT_EQ(reinterpret_cast<void**>(table)[-1], nullptr);  // the reserved word
    EXPECT_EQ(table->Reserved, nullptr);
    EXPECT_EQ(table, integer.GetInterface(u"vqs_object"));  // one block, made once
    // GetPluginInterface gives the start of the block, so the distance to the table must be
    // exactly the two words in front of it.
    EXPECT_EQ(reinterpret_cast<char*>(table) - static_cast<char*>(integer.GetPluginInterface()),
              static_cast<std::ptrdiff_t>(2 * sizeof(void*)));
}

TEST(PluginObjectTable, ValueOperationsForwardWithTablesConverted) {
    VQSContext context;
    VQS_CONTEXT_INTERFACE* callbacks = Callbacks(context);
    VQSInteger integer(0);
    VQS_OBJECT* self = ObjectTable(&integer);

    EXPECT_EQ(std::u16string(self->GetTypeName(self)), u"Integer");
    // The query answers with a table, not with the object, and the spelling of the type name must
    // match exactly, capitals included.
    EXPECT_EQ(self->QueryType(self, u"Integer"), self);
    EXPECT_EQ(self->QueryType(self, u"integer"), nullptr);

    EXPECT_EQ(self->Assign(self, callbacks, callbacks->CreateInteger(callbacks, 42)), nullptr);  // consumed
    EXPECT_EQ(integer.GetValue(), 42);
    // The operand is handed over here too, so the test does not delete it. The value goes from 42
    // to 50, and the negation makes it -50.
    EXPECT_EQ(self->BinaryOperate(self, callbacks, kQSBinaryAdd, callbacks->CreateInteger(callbacks, 8)),
              nullptr);
    EXPECT_EQ(self->UnaryOperate(self, callbacks, kQSUnaryNegate), nullptr);
    EXPECT_EQ(integer.GetValue(), -50);
    // Compare merely borrows its operand, so this object stays with the test and is deleted
    // through its own table afterwards.
    VQS_OBJECT* zero = callbacks->CreateInteger(callbacks, 0);
    std::int32_t less = 0;
    EXPECT_EQ(self->Compare(self, callbacks, &less, kQSCompareLess, zero), nullptr);
    EXPECT_EQ(less, -1);
    zero->Delete(zero);

    VQS_OBJECT* copy = self->Duplicate(self);
    ASSERT_NE(copy, nullptr);
    // A duplicate must have an owner of its own: deleting it below would otherwise delete the
    // local integer.
    EXPECT_NE(OwnerOf(copy), &integer);
    EXPECT_EQ(IntegerValue(OwnerOf(copy)), -50);
    copy->Delete(copy);
}

TEST(PluginObjectTable, ElementsThroughTheTable) {
    VQSArray array;
    // The array takes over the elements, which is why the test does not delete them.
    array.GetElements().Add(new VQSInteger(10));
    array.GetElements().Add(new VQSInteger(20));
    VQS_OBJECT* self = ObjectTable(&array);
    VQSInteger one(1);
    std::int32_t index = -1;
    // The key is an object and is turned into a position by its value: the Integer 1 gives index
    // 1. The key is only lent and stays a local variable.
    EXPECT_EQ(self->GetElementIndex(self, &index, ObjectTable(&one)), nullptr);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(OwnerOf(self->GetElementAt(self, 1)), array.GetElements().GetAt(1));
    // With two elements, index 5 is out of range and gives null, not a new element.
    EXPECT_EQ(self->GetElementAt(self, 5), nullptr);
    VQSContext context;
    // The new element belongs to the array afterwards. The table returned is for looking at it and
    // must not be deleted by the caller.
    VQS_OBJECT* stored =
        self->SetElementAt(self, 0, Callbacks(context)->CreateInteger(Callbacks(context), 7));
    EXPECT_EQ(IntegerValue(OwnerOf(stored)), 7);
    // Afterwards an element knows the array that contains it, including this one, which was added
    // directly to the element list.
    self->LinkElements(self);
    EXPECT_EQ(array.GetElements().GetAt(1)->GetContainer(), &array);
}

TEST(PluginObjectTable, MemberCallsLendTheirArguments) {
    VQSContext context;
    VQS_CONTEXT_INTERFACE* callbacks = Callbacks(context);
    VQSInteger integer(-9);
    VQS_OBJECT* self = ObjectTable(&integer);
    std::int32_t number = -1;
    ASSERT_EQ(self->GetMemberFunctionIndex(self, callbacks, &number, u"Abs"), nullptr);
    EXPECT_STREQ(self->GetMemberFunctionIndex(self, callbacks, &number, u"NoSuchMember"),
                 "定義されていないメンバ関数を呼び出しています。");

    // Asked again after the failed lookup, so the calls below do not depend on what that lookup
    // left in the number.
    ASSERT_EQ(self->GetMemberFunctionIndex(self, callbacks, &number, u"Abs"), nullptr);
    // The object itself travels as the first argument, here through a reference to it.
    VQS_OBJECT* reference = callbacks->CreateReference(callbacks, self);
    // One list serves both calls: with a count of 2 the empty entry is included and the call is
    // refused, with a count of 1 it is left out.
    VQS_OBJECT* arguments[] = {reference, nullptr};
    // An empty entry still counts as an argument.
    EXPECT_EQ(Message(self->CallMemberFunction(self, callbacks, number, arguments, 2)),
              "関数の引数の数が一致しません。");
    ASSERT_EQ(self->CallMemberFunction(self, callbacks, number, arguments, 1), nullptr);
    // The result waits on the context's stack. Popping it passes it to the caller, who then has to
    // delete it.
    VQS_OBJECT* result = callbacks->PopObject(callbacks);
    EXPECT_EQ(IntegerValue(OwnerOf(result)), 9);
    result->Delete(result);
    reference->Delete(reference);  // still the caller's after both calls
}

TEST(PluginObjectTable, RecordsGoThroughTheLibrarysStream) {
    VQSContext context;
    // Every byte of the value is different, so a lost or swapped byte would show after loading.
    VQSInteger integer(0x0102030405060708LL);
    MemoryStream stream;
    VQS_OBJECT* self = ObjectTable(&integer);
    ASSERT_EQ(self->Save(self, &stream.table, Callbacks(context)), nullptr);
    EXPECT_GT(stream.length, 0u);
    // Reading and writing share one position, so the stream must be wound back before the record
    // can be loaded.
    stream.position = 0;
    VQSInteger loaded(0);
    VQS_OBJECT* target = ObjectTable(&loaded);
    ASSERT_EQ(target->Load(target, &stream.table, Callbacks(context)), nullptr);
    EXPECT_EQ(loaded.GetValue(), integer.GetValue());
    stream.position = 0;
    // Two bytes are too few for the record, so the load has to report an error instead of
    // accepting a partial value.
    stream.length = 2;  // a cut-off record
    EXPECT_NE(target->Load(target, &stream.table, Callbacks(context)), nullptr);
}

// The dump of a container is made of several pieces, yet the library's stream sees a single write
// holding the same bytes as the engine's own dump at that depth.
TEST(PluginObjectTable, DumpReachesTheStreamInOneWrite) {
    VQSContext context;
    VQSArray array;
    array.GetElements().Add(new VQSInteger(1));
    array.GetElements().Add(new VQSString(u"two"));
    MemoryStream stream;
    VQS_OBJECT* self = ObjectTable(&array);
    EXPECT_EQ(self->DumpObject(self, &stream.table, 1, Callbacks(context)), nullptr);
    EXPECT_EQ(stream.writes, 1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(stream.bytes), stream.length),
              DumpText(array, 1, &context));
}

TEST(PluginObjectTable, DeleteThroughTheTableDeletesTheObjectOnce) {
    int deletions = 0;
    // Allocated with new because the table's Delete destroys the owner. Nothing may touch the
    // probe or its table afterwards.
    auto* probe = new core_test::Probe(&deletions);
    VQS_OBJECT* table = ObjectTable(probe);
    table->Delete(table);
    EXPECT_EQ(deletions, 1);
}

// A library's own entry Delete, as a library writes it: its own cleaning up, then the entry the
// engine had put there.
struct Watcher {
    // Notes the owner before passing on to the engine's entry, since the table must not be used
    // once that entry has run.
    static void Delete(VQS_OBJECT* self) {
        ++calls;
        ownerSeen = OwnerOf(self);
        engineDelete(self);
    }
    // Static because a table entry is a plain function pointer and cannot carry state. The test
    // sets these fields anew for each case.
    static inline int calls = 0;
    static inline VQSObject* ownerSeen = nullptr;
    static inline void (*engineDelete)(VQS_OBJECT*) = nullptr;
};

// Deletion can begin on either side, and the library's entry must run exactly once in both cases.
TEST(PluginObjectTable, LibraryLearnsOnceThatItsObjectIsGone) {
    struct Case {
        const char* what;
        bool deleteFromHost;
    };
    for (const Case& c : {Case{"deleted by the engine", true}, Case{"deleted through its table", false}}) {
        auto* object = new VQSPluginObject;
        VQS_OBJECT* table = ObjectTable(object);
        Watcher::calls = 0;
        // A marker that is never dereferenced. It differs from null, so the null expected later
        // proves that the entry ran and found no owner.
        Watcher::ownerSeen = reinterpret_cast<VQSObject*>(1);
        // Must be saved before the entry is replaced; otherwise Watcher::Delete would end up
        // calling itself without end.
        Watcher::engineDelete = table->Delete;
        table->Delete = &Watcher::Delete;
        if (c.deleteFromHost) {
            delete object;
            // The table no longer leads to the object when the library hears of it.
            EXPECT_EQ(Watcher::ownerSeen, nullptr) << c.what;
        } else {
            table->Delete(table);
            EXPECT_EQ(Watcher::ownerSeen, object) << c.what;
        }
        EXPECT_EQ(Watcher::calls, 1) << c.what;
    }
}

// Covers a plug-in object whose table nobody has filled in: operations that need an answer give a
// fixed message, and the others give null, zero or nothing at all.
TEST(PluginObject, EntriesLeftAloneDoNothing) {
    VQSContext context;
    VQSPluginObject object;
    EXPECT_EQ(object.GetTypeTag(), kQSTypeObject);
    EXPECT_STREQ(object.GetClassName(), "VQSObject");
    EXPECT_EQ(object.GetTypeName(), nullptr);
    EXPECT_EQ(object.QueryType(u"Anything"), nullptr);
    EXPECT_EQ(object.Duplicate(), nullptr);

    VQSInteger operand(1);
    // Starts at 5 to show further down that a comparison without an implementation leaves the
    // result as it was.
    std::int32_t result = 5;
    std::int32_t number = 5;
    // The operations run while this list is being built, from top to bottom. The operand is a
    // local variable used by several of them, so an operation that fails must not take it over.
    const std::pair<TZKError, const char*> messages[] = {
        {object.Assign(&context, &operand), "定義されていない代入操作です。"},
        {object.UnaryOperate(&context, kQSUnaryNegate), "定義されていない単項演算子です。"},
        {object.BinaryOperate(&context, kQSBinaryAdd, &operand), "定義されていない二項演算子です。"},
        {object.Compare(&context, &result, kQSCompareEqual, &operand), "定義されていない比較演算子です。"},
        {object.GetElementIndex(&number, &operand), "定義されていない要素参照です。"},
        {object.GetMemberFunctionIndex(&context, &number, u"f"),
         "定義されていないメンバ関数の呼び出しです。"},
        {object.CallMemberFunction(&context, 0, nullptr), "定義されていないメンバ関数の呼び出しです。"},
    };
    for (const auto& [error, text] : messages) EXPECT_EQ(Message(error), text);
    EXPECT_EQ(result, 5);
    EXPECT_EQ(object.GetElementAt(0), nullptr);
    EXPECT_EQ(object.SetElementAt(0, &operand), nullptr);  // the caller keeps it
    EXPECT_EQ(object.LinkElements(), 0);
    EXPECT_EQ(object.CommitAllReference(&context), nullptr);

    VMemoryFile file;
    file.Create(0);
    EXPECT_EQ(object.Save(&file, &context), nullptr);
    // Success with an empty record: the file stays at zero length, and loading from it therefore
    // has to succeed as well.
    EXPECT_EQ(file.GetLength(), 0u);
    EXPECT_EQ(object.Load(&file, &context), nullptr);
    EXPECT_EQ(DumpText(object, 0, &context), "");

    // Without a type name it still has a line in a container's dump.
    VQSArray holder;
    // Allocated with new because the holder takes over its elements; the local object above could
    // not be used here.
    holder.GetElements().Add(new VQSPluginObject);
    EXPECT_NE(DumpText(holder, 0, &context).find("[0]"), std::string::npos);

    VQS_OBJECT* table = ObjectTable(&object);
    // Two similar names lead to different things: the one with the underscore gives the table, the
    // one without it gives the engine object. An interface the object does not have gives null.
    EXPECT_EQ(table->GetInterface(table, u"vqs_object"), table);
    EXPECT_EQ(table->GetInterface(table, u"vqsobject"), &object);
    EXPECT_EQ(table->GetInterface(table, u"VQS_INTEGER_INTERFACE"), nullptr);
    EXPECT_EQ(object.GetInterface(u"VQSObject"), &object);
}

// What the library's entries received.
struct Seen {
    // Static for the same reason as in Watcher: the entries are plain functions. A field keeps its
    // last value, so it must be checked right after the call that sets it.
    static inline VQS_CONTEXT_INTERFACE* context = nullptr;
    static inline VQS_OBJECT* operand = nullptr;
    static inline std::int32_t code = -1;
    static inline std::int32_t count = -1;
    static inline bool emptyArgument = false;
};

// Answers -1, the engine's true, so the test can tell its answer from the 0 it starts with.
VQS_RESULT SeeCompare(VQS_OBJECT*, VQS_CONTEXT_INTERFACE* context, std::int32_t* result, std::int32_t code,
                      VQS_OBJECT* operand) {
    Seen::context = context;
    Seen::operand = operand;
    Seen::code = code;
    *result = -1;
    return nullptr;
}

VQS_RESULT SeeCall(VQS_OBJECT*, VQS_CONTEXT_INTERFACE* context, std::int32_t number,
                   VQS_OBJECT* const* arguments, std::int32_t count) {
    Seen::context = context;
    Seen::code = number;
    Seen::count = count;
    // The count is tested first, so the second entry is not read when there is just one argument.
    Seen::emptyArgument = count > 1 && arguments[1] == nullptr;
    // Read without looking at the count, so this entry needs at least one argument.
    Seen::operand = arguments[0];
    return nullptr;
}

VQS_RESULT SeeSave(VQS_OBJECT*, VQS_STREAM_INTERFACE* stream, VQS_CONTEXT_INTERFACE*) {
    stream->Release(stream);  // a lent table stays usable: the library has no say over it
    // Writing after the release is the point: it works only because releasing a lent stream has no
    // effect. The returned text becomes the operation's error message.
    return stream->Write(stream, "save", 4) == 4 ? nullptr : "short write";
}

VQS_RESULT SeeDump(VQS_OBJECT*, VQS_STREAM_INTERFACE* stream, std::int32_t depth, VQS_CONTEXT_INTERFACE*) {
    const std::string text = "depth " + std::to_string(depth);
    // The size goes along with the pointer, so no terminating zero ends up in the dump.
    stream->Write(stream, text.data(), static_cast<std::uint32_t>(text.size()));
    return nullptr;
}

TEST(PluginObject, OperationsReachTheLibraryAsTables) {
    VQSContext context;
    VQSPluginObject object;
    VQS_OBJECT* table = ObjectTable(&object);
    // Entries are replaced one by one in the object's own table. Those not named here keep the
    // behaviour the engine gave them.
    table->Compare = &SeeCompare;
    table->CallMemberFunction = &SeeCall;
    table->Save = &SeeSave;
    table->DumpObject = &SeeDump;

    VQSInteger operand(4);
    std::int32_t result = 0;
    ASSERT_EQ(object.Compare(&context, &result, kQSCompareGreater, &operand), nullptr);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(Seen::context, Callbacks(context));
    // The operand arrives as the very table that belongs to the object, not as a copy, so identity
    // survives the crossing.
    EXPECT_EQ(Seen::operand, ObjectTable(&operand));
    EXPECT_EQ(Seen::code, kQSCompareGreater);

    VQSElementArray arguments;
    arguments.Add(new VQSInteger(1));
    // An empty place must reach the library as a null entry and still be counted; dropping it
    // would shift the third argument into its position.
    arguments.Add(nullptr);
    arguments.Add(new VQSInteger(3));
    ASSERT_EQ(object.CallMemberFunction(&context, 6, &arguments), nullptr);
    EXPECT_EQ(Seen::code, 6);
    EXPECT_EQ(Seen::count, 3);
    EXPECT_TRUE(Seen::emptyArgument);
    // The arguments are converted to tables for the call but not handed over: the first table
    // still leads to the element in the list.
    EXPECT_EQ(OwnerOf(Seen::operand), arguments.GetAt(0));
    EXPECT_EQ(arguments.GetCount(), 3);  // the arguments stay where they were

    VMemoryFile file;
    file.Create(0);
    ASSERT_EQ(object.Save(&file, &context), nullptr);
    EXPECT_EQ(core_test::Bytes(file), "save");
    EXPECT_EQ(DumpText(object, 2, &context), "depth 2");
}

// Stands in for any entry and faults when called. It needs no return statement because control
// does not come back from the trap.
template <typename Result, typename... Arguments>
Result Trap(Arguments...) {
    __builtin_trap();
}

// The result and argument types are deduced from the entry itself, so the trap gets the right
// signature without its being spelled out. For GetTypeName, for example, the result type is a text
// pointer and the only argument is the table.
template <typename Result, typename... Arguments>
void PutTrap(Result (*&entry)(Arguments...)) {
    entry = &Trap<Result, Arguments...>;
}

// Runs one operation after another against a trapped entry and expects a normal return with that
// operation's own failure value. A fault that was not caught would end the whole test program.
TEST(PluginObject, FaultsInTheLibraryGiveTheOperationsOwnResult) {
    struct Case {
        const char* what;
        // Puts the trap into one entry, while the function below it performs the matching
        // operation and turns its outcome into text, so that messages, numbers and null pointers
        // can share one comparison.
        void (*arm)(VQS_OBJECT* table);
        std::string (*run)(VQSPluginObject& object, VQSContext& context, VQSInteger& operand);
        const char* expected;
    };
    const Case cases[] = {
        {"type name", [](VQS_OBJECT* t) { PutTrap(t->GetTypeName); },
         [](VQSPluginObject& o, VQSContext&, VQSInteger&) {
             return std::string(o.GetTypeName() == nullptr ? "<null>" : "name");
         },
         "<null>"},
        {"duplicate", [](VQS_OBJECT* t) { PutTrap(t->Duplicate); },
         [](VQSPluginObject& o, VQSContext&, VQSInteger&) {
             return std::string(o.Duplicate() == nullptr ? "<null>" : "copy");
         },
         "<null>"},
        {"assign", [](VQS_OBJECT* t) { PutTrap(t->Assign); },
         [](VQSPluginObject& o, VQSContext& c, VQSInteger& operand) {
             return Message(o.Assign(&c, &operand));
         },
         "代入操作中にプラグインでエラーが発生しました。"},
        {"unary", [](VQS_OBJECT* t) { PutTrap(t->UnaryOperate); },
         [](VQSPluginObject& o, VQSContext& c, VQSInteger&) { return Message(o.UnaryOperate(&c, 1)); },
         "単項演算子実行中にプラグインでエラーが発生しました。"},
        {"binary", [](VQS_OBJECT* t) { PutTrap(t->BinaryOperate); },
         [](VQSPluginObject& o, VQSContext& c, VQSInteger& operand) {
             return Message(o.BinaryOperate(&c, 0, &operand));
         },
         "二項演算子実行中にプラグインでエラーが発生しました。"},
        {"compare", [](VQS_OBJECT* t) { PutTrap(t->Compare); },
         [](VQSPluginObject& o, VQSContext& c, VQSInteger& operand) {
             // Required by the signature only; the trap goes off before anything is written to it.
             std::int32_t result = 0;
             return Message(o.Compare(&c, &result, 1, &operand));
         },
         "比較演算子実行中にプラグインでエラーが発生しました。"},
        {"element index", [](VQS_OBJECT* t) { PutTrap(t->GetElementIndex); },
         [](VQSPluginObject& o, VQSContext&, VQSInteger& operand) {
             std::int32_t index = 0;
             return Message(o.GetElementIndex(&index, &operand));
         },
         "メンバ変数参照中にプラグインでエラーが発生しました。"},
        {"member index", [](VQS_OBJECT* t) { PutTrap(t->GetMemberFunctionIndex); },
         [](VQSPluginObject& o, VQSContext& c, VQSInteger&) {
             std::int32_t number = 0;
             return Message(o.GetMemberFunctionIndex(&c, &number, u"f"));
         },
         "メンバ関数照会中にプラグインでエラーが発生しました。"},
        {"member call", [](VQS_OBJECT* t) { PutTrap(t->CallMemberFunction); },
         [](VQSPluginObject& o, VQSContext& c, VQSInteger&) {
             // Without an argument list the call still goes through to the library's entry, where
             // it faults.
             return Message(o.CallMemberFunction(&c, 0, nullptr));
         },
         "メンバ関数呼び出し中にプラグインでエラーが発生しました。"},
        {"commit", [](VQS_OBJECT* t) { PutTrap(t->CommitAllReference); },
         [](VQSPluginObject& o, VQSContext& c, VQSInteger&) { return Message(o.CommitAllReference(&c)); },
         "CommitAllReference 関数呼び出し中にプラグインでエラーが発生しました。"},
        {"save", [](VQS_OBJECT* t) { PutTrap(t->Save); },
         [](VQSPluginObject& o, VQSContext& c, VQSInteger&) {
             // No file is created first, as the trapped entry faults before it could write
             // anything.
             VMemoryFile file;
             return Message(o.Save(&file, &c));
         },
         "Save 関数呼び出し中にプラグインでエラーが発生しました。"},
        {"load", [](VQS_OBJECT* t) { PutTrap(t->Load); },
         [](VQSPluginObject& o, VQSContext& c, VQSInteger&) {
             VMemoryFile file;
             return Message(o.Load(&file, &c));
         },
         "Load 関数呼び出し中にプラグインでエラーが発生しました。"},
        {"dump", [](VQS_OBJECT* t) { PutTrap(t->DumpObject); },
         [](VQSPluginObject& o, VQSContext& c, VQSInteger&) {
             VStreamBuffer buffer;
             // A fault gives 1, where a dump that works returns 0.
             return std::to_string(o.DumpObject(&buffer, 0, &c));
         },
         "1"},
        {"link", [](VQS_OBJECT* t) { PutTrap(t->LinkElements); },
         [](VQSPluginObject& o, VQSContext&, VQSInteger&) { return std::to_string(o.LinkElements()); }, "0"},
        {"release references", [](VQS_OBJECT* t) { PutTrap(t->ReleaseReference); },
         [](VQSPluginObject& o, VQSContext& c, VQSInteger&) {
             // This operation returns nothing, so reaching the next line is the whole proof that
             // the fault was contained.
             o.ReleaseReference(&c);
             return std::string("went on");
         },
         "went on"},
    };
    for (const Case& c : cases) {
        // New objects for every case, so one trapped entry cannot influence the next. Delete is
        // not among the trapped entries, so the object can be destroyed normally at the end of the
        // round.
        VQSContext context;
        VQSPluginObject object;
        VQSInteger operand(1);
        c.arm(ObjectTable(&object));
        EXPECT_EQ(c.run(object, context, operand), c.expected) << c.what;
    }
}

}  // namespace
