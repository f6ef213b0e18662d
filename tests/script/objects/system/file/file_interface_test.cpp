// The native interface as a module sees it: one table per File whatever the letter case of the
// name, entries that act on the File's current file, save and load entries that hand values over
// as object tables, and a stream table over the current file that leaves it to the File.
#include <gtest/gtest.h>

#include <string>

#include "script/objects/system/file/file_interface.h"
#include "script/runtime/plugin/plugin_tables.h"
#include "script/runtime/values/qs_integer.h"
#include "script/runtime/vm/qs_context.h"
#include "tests/script/objects/system/file/file_test_support.h"

namespace {

VQS_FILE_INTERFACE* InterfaceOf(VQSFile* file) {
    return static_cast<VQS_FILE_INTERFACE*>(file->GetInterface(u"VQS_FILE_INTERFACE"));
}

TEST(FileInterface, OneTableInAnyLetterCase) {
    VQSFile file;
    VQS_FILE_INTERFACE* table = InterfaceOf(&file);
    ASSERT_NE(table, nullptr);
    // Comparing addresses shows that the second query finds the existing table instead of making
    // another; an unknown name gives null.
    EXPECT_EQ(file.GetInterface(u"vqs_file_interface"), table);
    EXPECT_EQ(file.GetInterface(u"VQS_SPRITE_INTERFACE"), nullptr);
}

TEST(FileInterface, EntriesActOnTheCurrentFile) {
    VQSFile file;
    VQS_FILE_INTERFACE* table = InterfaceOf(&file);
    // With nothing open the entries still answer: the file counts as ended and its length is 0.
    EXPECT_EQ(table->IsEndOfFile(table), 1);
    EXPECT_EQ(table->GetLength(table), 0u);
    file_test::OpenWithBytes(&file, "0123456789");
    // Origin 2 counts from the end, so -1 in ten bytes lands on 9; origin 0, used further down,
    // counts from the start.
    EXPECT_EQ(table->Seek(table, -1, 2), 9u);
    EXPECT_EQ(table->GetPosition(table), 9u);
    EXPECT_EQ(table->IsEndOfFile(table), 0);
    EXPECT_EQ(table->SetCharacterEncoding(table, "EUC-JP"), 0);
    EXPECT_STREQ(table->GetCharacterEncoding(table), "euc-jp");
    // UTF-16 can be selected but has no name to report, so the entry gives a null pointer rather
    // than a string.
    table->SetCharacterEncoding(table, "utf-16");
    EXPECT_EQ(table->GetCharacterEncoding(table), nullptr);
    VQSInteger value(0x41);
    table->Seek(table, 0, 0);
    // A width of one byte writes 0x41, the letter A, over the leading 0 and leaves the other nine
    // bytes as they were.
    EXPECT_EQ(table->Write(table, GetObjectTable(&value), 1), 1u);
    EXPECT_EQ(file_test::AllBytes(&file), "A123456789");
    EXPECT_EQ(table->Close(table), 0);
    EXPECT_EQ(file.GetCurrentFile(), nullptr);
}

TEST(FileInterface, SavedValuesGoToTheModule) {
    VQSContext context;
    VQSFile file;
    VQS_FILE_INTERFACE* table = InterfaceOf(&file);
    file.OpenMemoryFile(0);
    VQSInteger value(31);
    EXPECT_EQ(table->SaveObject(table, GetObjectTable(&value), nullptr, GetContextTable(&context)), nullptr);
    table->Seek(table, 0, 0);
    // The pointer starts out non-null so that the null check below proves the entry stored null
    // for a save without a heading. It is only a marker and must not be used as a table.
    VQS_OBJECT* title = reinterpret_cast<VQS_OBJECT*>(&file);
    EXPECT_EQ(table->LoadContextTitle(table, &title, GetContextTable(&context)), nullptr);
    EXPECT_EQ(title, nullptr);
    VQS_OBJECT* loaded = nullptr;
    // No seek is needed here, because reading the title puts the position back at the start of the
    // container.
    ASSERT_EQ(table->LoadObject(table, &loaded, GetContextTable(&context)), nullptr);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(static_cast<VQSInteger*>(GetTableOwner(loaded))->GetValue(), 31);
    // The loaded value belongs to the caller, who frees it through its own table.
    loaded->Delete(loaded);
    EXPECT_EQ(table->SaveContext(table, nullptr, nullptr), MakeErrorCode(1));
}

TEST(FileInterface, AStreamTableLeavesTheFileOpen) {
    VQSFile file;
    VQS_FILE_INTERFACE* table = InterfaceOf(&file);
    EXPECT_EQ(table->GetStreamInterface(table), nullptr);
    file_test::OpenWithBytes(&file, "stream");
    VQS_STREAM_INTERFACE* stream = table->GetStreamInterface(table);
    ASSERT_NE(stream, nullptr);
    char bytes[6];
    // The stream works on the File's own position: after these six bytes the File stands at 6,
    // even once the stream is released.
    EXPECT_EQ(stream->Read(stream, bytes, 6), 6u);
    EXPECT_EQ(std::string(bytes, 6), "stream");
    stream->Release(stream);
    EXPECT_NE(file.GetCurrentFile(), nullptr);
    EXPECT_EQ(file.GetPosition64(), 6);
}

}  // namespace
