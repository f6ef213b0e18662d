// The callback table of a context, used as a plug-in library uses it.
#include <gtest/gtest.h>

#include <string>

#include "foundation/heap/heap.h"
#include "foundation/text/wide_string.h"
#include "script/runtime/image/execution_image.h"
#include "script/runtime/plugin/plugin_object.h"
#include "script/runtime/vm/qs_context.h"
#include "script/runtime/values/qs_integer.h"
#include "script/runtime/values/qs_real.h"
#include "script/runtime/values/qs_reference.h"
#include "script/runtime/values/qs_string.h"
#include "tests/script/runtime/plugin_test_support.h"
#include "tests/script/runtime/vm_test_support.h"
#include "tests/support/temp_directory.h"

using namespace plugin_test;

namespace {

// The cast is unchecked, so the table type must be the one that the name stands for. An object
// without that interface gives null.
template <typename Table>
Table* TypeTable(VQS_OBJECT* object, const char16_t* name) {
    return static_cast<Table*>(object->GetInterface(object, name));
}

// INT64_MIN marks an object without an Integer table, so a wrong kind of object fails the
// comparison and is not called through null.
std::int64_t Integer64(VQS_OBJECT* object) {
    auto* table = TypeTable<VQS_INTEGER_INTERFACE>(object, u"VQS_INTEGER_INTERFACE");
    return table != nullptr ? table->GetInteger64(table) : INT64_MIN;
}

// The table is fetched from the context by its initializer, so the context must stay declared
// before it.
class PluginCallbacks : public testing::Test {
protected:
    VQSContext context_;
    VQS_CONTEXT_INTERFACE* table_ = Callbacks(context_);
};

// The address handed to the library is also the way back to the host object: the slot at index -2
// holds the context and the slot at -1 is null. Code that finds the owner from a table depends on
// this layout.
TEST_F(PluginCallbacks, OneTablePerContextWithItsOwnerTwoWordsBefore) {
    ASSERT_NE(table_, nullptr);
    EXPECT_EQ(context_.GetCallbackTable(), table_);
    EXPECT_EQ(reinterpret_cast<void**>(table_)[-2], &context_);
    EXPECT_EQ(reinterpret_cast<void**>(table_)[-1], nullptr);
    VQSContext other;
    EXPECT_NE(Callbacks(other), table_);
    EXPECT_EQ(table_->GetGlobalHeap(table_), tzkGetGlobalHeap());
}

TEST_F(PluginCallbacks, NewValues) {
    VQS_OBJECT* minusOne = table_->CreateInteger(table_, -1);
    EXPECT_EQ(Integer64(minusOne), -1);
    // A new Integer has the full 64-bit mask, so -1 is kept whole and not cut to a narrower type.
    EXPECT_EQ(static_cast<VQSInteger*>(OwnerOf(minusOne))->GetMask(), VQSInteger::kFullMask);

    VQS_OBJECT* real = table_->CreateReal(table_, 2.5);
    auto* realTable = TypeTable<VQS_REAL_INTERFACE>(real, u"VQS_REAL_INTERFACE");
    EXPECT_EQ(realTable->GetReal(realTable), 2.5);

    VQS_OBJECT* empty = table_->CreateString(table_, nullptr);
    VQS_OBJECT* text = table_->CreateString(table_, u"abc");
    auto* emptyTable = TypeTable<VQS_STRING_INTERFACE>(empty, u"VQS_STRING_INTERFACE");
    auto* textTable = TypeTable<VQS_STRING_INTERFACE>(text, u"VQS_STRING_INTERFACE");
    EXPECT_EQ(std::u16string(emptyTable->GetText(emptyTable)), u"");
    EXPECT_EQ(std::u16string(textTable->GetText(textTable)), u"abc");

    VQS_OBJECT* bound = table_->CreateReference(table_, minusOne);
    VQS_OBJECT* unbound = table_->CreateReference(table_, nullptr);
    auto* boundTable = TypeTable<VQS_REFERENCE_INTERFACE>(bound, u"VQS_REFERENCE_INTERFACE");
    auto* unboundTable = TypeTable<VQS_REFERENCE_INTERFACE>(unbound, u"VQS_REFERENCE_INTERFACE");
    // The target comes back as the very table pointer that was passed in, so a library may compare
    // object pointers for identity.
    EXPECT_EQ(boundTable->GetTarget(boundTable), minusOne);
    EXPECT_EQ(unboundTable->GetTarget(unboundTable), nullptr);

    VQS_OBJECT* plugin = table_->CreatePluginObject(table_);
    EXPECT_EQ(plugin->GetTypeName(plugin), nullptr);
    EXPECT_EQ(plugin->GetInterface(plugin, u"VQS_OBJECT"), plugin);

    // The library owns them all; the reference goes before its target.
    for (VQS_OBJECT* object : {bound, unbound, minusOne, real, empty, text, plugin}) object->Delete(object);
}

TEST_F(PluginCallbacks, ObjectsByTypeCodeOrName) {
    std::int32_t constructor = 0;
    VQS_OBJECT* small = table_->CreateObject(table_, VQS_TYPE_BY_NAME, u"int8", &constructor);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(constructor, -1);
    auto* smallTable = TypeTable<VQS_INTEGER_INTERFACE>(small, u"VQS_INTEGER_INTERFACE");
    // Int8 keeps the mask 0x800000000000007F: 255 is 0xFF, of which 0x7F remains, and the clear
    // sign bit leaves it positive.
    smallTable->SetInteger(smallTable, 255);
    EXPECT_EQ(smallTable->GetInteger64(smallTable), 127);  // Int8's width: the low 7 bits and the sign
    // A type code needs no name, and the constructor output may be null when the caller does not
    // want it.
    VQS_OBJECT* array = table_->CreateObject(table_, VQS_TYPE_ARRAY, nullptr, nullptr);
    EXPECT_NE(TypeTable<VQS_ARRAY_INTERFACE>(array, u"VQS_ARRAY_INTERFACE"), nullptr);
    EXPECT_EQ(table_->CreateObject(table_, VQS_TYPE_BY_NAME, u"NoSuchType", &constructor), nullptr);
    small->Delete(small);
    array->Delete(array);
}

// The same pointer goes in and comes out, so no copy is made. While the stack holds the value the
// library must not delete it; after the pop it is the library's again, and deleting it is its
// duty.
TEST_F(PluginCallbacks, PushTakesOwnershipAndPopStopsAtTheNamespace) {
    VQS_OBJECT* value = table_->CreateInteger(table_, 5);
    EXPECT_EQ(table_->PushObject(table_, value), 0);
    ASSERT_EQ(context_.GetStack().PushNamespace(u"f"), nullptr);
    // One value is on the stack, but it lies below the base of the namespace just pushed, so the
    // pop gives null and the height stays 1.
    EXPECT_EQ(table_->PopObject(table_), nullptr);  // the namespace's base is the height
    EXPECT_EQ(context_.GetStack().GetHeight(), 1);
    VWideString name;
    ASSERT_EQ(context_.GetStack().PopNamespace(&name, &context_), nullptr);
    VQS_OBJECT* popped = table_->PopObject(table_);
    EXPECT_EQ(popped, value);
    EXPECT_EQ(context_.GetStack().GetHeight(), 0);
    EXPECT_EQ(table_->PopObject(table_), nullptr);
    popped->Delete(popped);
}

TEST_F(PluginCallbacks, StateInstructionPointerAndLocks) {
    EXPECT_EQ(table_->GetState(table_), VQS_STATE_STOPPED);
    EXPECT_EQ(table_->Lock(table_, 50), VQS_LOCK_NOT_RUNNING);  // a stopped context, nothing taken
    // SetState returns the state it replaced, so the second call shows that the first one took
    // effect.
    EXPECT_EQ(table_->SetState(table_, VQS_STATE_PAUSED), VQS_STATE_STOPPED);
    EXPECT_EQ(table_->SetState(table_, VQS_STATE_STOPPED), VQS_STATE_PAUSED);
    table_->SetInstructionPointer(table_, 77);
    EXPECT_EQ(table_->GetInstructionPointer(table_), 77);
    EXPECT_EQ(context_.GetInstructionPointer(), 77);

    VQSExecutionImage image;
    ASSERT_EQ(context_.AttachImage(&image, false), nullptr);  // makes the mutex
    // The wait that got the mutex is matched by one release, which reports success with 0.
    EXPECT_EQ(table_->WaitContextMutex(table_, 0), VQS_LOCK_HELD);
    EXPECT_EQ(table_->ReleaseContextMutex(table_), 0);
}

// The stack belongs to the context and is there from the start, while the global and data spaces
// belong to the image and are null until one is attached. The tables lead to the image's own
// objects, not to copies.
TEST_F(PluginCallbacks, SpacesOfTheContextAndItsImage) {
    EXPECT_EQ(OwnerOf(table_->GetStack(table_)), &context_.GetStack());
    EXPECT_EQ(table_->GetGlobal(table_), nullptr);  // no image yet
    EXPECT_EQ(table_->GetData(table_), nullptr);
    VQSExecutionImage image;
    ASSERT_EQ(context_.AttachImage(&image, false), nullptr);
    EXPECT_EQ(OwnerOf(table_->GetGlobal(table_)), &image.GetGlobalVariables());
    EXPECT_EQ(OwnerOf(table_->GetData(table_)), &image.GetDataObjects());
}

TEST_F(PluginCallbacks, CallFunctionSkipsEmptyArgumentsAndLeavesThemToTheLibrary) {
    // second(a, b) returns b.
    VQSExecutionImage image;
    QSAssembler code(&image);
    code.Function(u"second");
    code.Enter(u"second", {{vm_test::kInteger, u"a"}, {vm_test::kInteger, u"b"}});
    code.LoadName(vm_test::kStack, u"b");
    code.Return();
    ASSERT_EQ(code.Finish(), nullptr);
    ASSERT_EQ(context_.AttachImage(&image, true), nullptr);
    VQS_OBJECT* one = table_->CreateInteger(table_, 1);
    VQS_OBJECT* two = table_->CreateInteger(table_, 2);
    // The count of 3 includes the empty slot. The null is dropped, so 1 goes to a and 2 to b; if
    // it took a parameter's place, b would not receive the 2.
    VQS_OBJECT* arguments[] = {one, nullptr, two};
    ASSERT_EQ(table_->CallFunction(table_, *image.FindFunction(u"second"), arguments, 3), nullptr);
    // The call itself returns only an error text or null; the function's value is read from the
    // context afterwards.
    EXPECT_EQ(vm_test::IntegerOf(context_.GetResult()), 2);
    EXPECT_EQ(Integer64(one), 1);  // still there, still the library's
    one->Delete(one);
    two->Delete(two);
}

// Both records are written first, then the position goes back to 0 and they are read in the same
// order. A null object has a record of its own, so reading it succeeds with a null result, which
// differs from the error at the end of the stream.
TEST_F(PluginCallbacks, ValueRecordsThroughTheLibrarysStream) {
    MemoryStream stream;
    VQS_OBJECT* seven = table_->CreateInteger(table_, 7);
    ASSERT_EQ(table_->SaveObject(table_, &stream.table, seven), nullptr);
    ASSERT_EQ(table_->SaveObject(table_, &stream.table, nullptr), nullptr);  // the absent-value record
    seven->Delete(seven);
    stream.position = 0;
    // A non-null start value makes sure that the pointer seen later was written by the load.
    VQS_OBJECT* loaded = reinterpret_cast<VQS_OBJECT*>(1);
    ASSERT_EQ(table_->LoadObject(table_, &stream.table, &loaded), nullptr);
    EXPECT_EQ(Integer64(loaded), 7);
    loaded->Delete(loaded);
    // The variable still holds the deleted object's address here, so the load has to overwrite it
    // with null even though there is no object.
    ASSERT_EQ(table_->LoadObject(table_, &stream.table, &loaded), nullptr);
    EXPECT_EQ(loaded, nullptr);
    EXPECT_NE(table_->LoadObject(table_, &stream.table, &loaded), nullptr);  // nothing left to read
}

TEST_F(PluginCallbacks, OpenedFilesBelongToTheirTable) {
    TempDirectory directory;
    directory.WriteFile("data.bin", "0123456789");
    // OpenFile takes wide text, while the directory helper gives a narrow path.
    const VWideString name = VWideString::VWideStringFromNarrowText(directory.Join("data.bin").c_str(), -1);
    VQS_STREAM_INTERFACE* stream = table_->OpenFile(table_, name.GetText(), VQS_OPEN_READ);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->GetLength(stream), 10u);
    EXPECT_EQ(stream->Seek(stream, 4, VQS_SEEK_BEGIN), 4u);
    char bytes[4] = {};
    // Reading three bytes from offset 4 gives the digits 4, 5 and 6 and moves the position to 7.
    EXPECT_EQ(stream->Read(stream, bytes, 3), 3u);
    EXPECT_EQ(std::string(bytes, 3), "456");
    EXPECT_EQ(stream->GetPosition(stream), 7u);
    EXPECT_EQ(stream->Write(stream, "x", 1), 0u);  // opened for reading only
    ASSERT_NE(stream->GetFilePath(stream), nullptr);
    EXPECT_EQ(std::string(stream->GetFilePath(stream)), directory.Join("data.bin"));
    stream->Release(stream);  // closes the file: nothing left behind

    // A file that cannot be opened for reading gives a null table, so there is nothing to release.
    const VWideString missing =
        VWideString::VWideStringFromNarrowText(directory.Join("none.bin").c_str(), -1);
    EXPECT_EQ(table_->OpenFile(table_, missing.GetText(), VQS_OPEN_READ), nullptr);
}

}  // namespace
