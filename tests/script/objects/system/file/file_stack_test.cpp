// The File's open files and its value operations: opening (a failure closes what was open),
// encodings by name, the end-of-file test and its operator, assignment and comparison by position,
// duplicates, the save record (a disk file reopens where it was; a gone file or a memory file
// loads closed), the dump line, and archives opened on the current file.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "codec/archive/archive_builder.h"
#include "codec/archive/jvkop_directory.h"
#include "codec/archive/jvkop_file_list.h"
#include "foundation/stream/stream_buffer.h"
#include "script/runtime/values/qs_integer.h"
#include "script/runtime/values/qs_types.h"
#include "script/runtime/vm/qs_context.h"
#include "tests/script/objects/system/file/file_test_support.h"
#include "tests/support/temp_directory.h"

using file_test::OpenWithBytes;

namespace {

// Each byte becomes one UTF-16 unit, which is right for ASCII only, so the paths given to it must
// be ASCII.
std::u16string Wide(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

TEST(FileOpen, FailureLeavesTheFileClosed) {
    TempDirectory directory;
    directory.WriteFile("a.txt", "hello");
    VQSFile file;
    ASSERT_EQ(file.OpenFile(Wide(directory.Join("a.txt")).c_str(), kFileRead, nullptr), 0);
    EXPECT_EQ(std::u16string(file.GetPath().GetText()), Wide(directory.Join("a.txt")));
    EXPECT_EQ(file.GetLength64(), 5);
    // The File still has a.txt open here. The failed call must return 1 and also clear the current
    // file, the flags and the path, so that nothing of the earlier file remains.
    EXPECT_EQ(file.OpenFile(Wide(directory.Join("missing.txt")).c_str(), kFileRead, nullptr), 1);
    EXPECT_EQ(file.GetCurrentFile(), nullptr);
    EXPECT_EQ(file.GetOpenFlags(), 0u);
    EXPECT_TRUE(file.GetPath().IsEmpty());
}

TEST(FileOpen, EmptyPathOpensAStandardStream) {
    VQSFile file;
    // An empty path is a valid request and leaves GetPath empty, so an empty path alone does not
    // tell that a File is closed; the current file does.
    ASSERT_EQ(file.OpenFile(u"", kFileWrite, nullptr), 0);
    EXPECT_NE(file.GetCurrentFile(), nullptr);
    EXPECT_TRUE(file.GetPath().IsEmpty());
}

TEST(FileEncoding, NamesSelectTheirEncoding) {
    struct Case {
        const char* name;
        std::int32_t encoding;
        const char* reported;
    };
    // Names are matched in any letter case and reported in lower case. An unknown name is no error
    // but selects encoding 0, which reports shift_jis, while UTF-16 is selected as 4 and reports
    // no name.
    const Case cases[] = {
        {"UTF-8", 1, "utf-8"},
        {"euc-jp", 3, "euc-jp"},
        {"utf-16", 4, nullptr},
        {"klingon", 0, "shift_jis"},
    };
    for (const Case& c : cases) {
        VQSFile file;
        file.SelectEncoding(c.name);
        EXPECT_EQ(file.GetEncoding(), c.encoding) << c.name;
        EXPECT_STREQ(file.GetEncodingName(), c.reported) << c.name;
    }
}

TEST(FileOperations, EndOfFileAndItsOperator) {
    VQSContext context;
    VQSFile file;
    EXPECT_TRUE(file.IsEndOfStream());
    // Logical not on a File is the end-of-file test. The operator returns only an error, null on
    // success, and leaves its answer to be fetched with GetOperationResult.
    ASSERT_EQ(file.UnaryOperate(&context, kQSUnaryLogicalNot), nullptr);
    EXPECT_EQ(static_cast<VQSInteger*>(file.GetOperationResult())->GetValue(), kQSTrue);
    OpenWithBytes(&file, "x");
    EXPECT_FALSE(file.IsEndOfStream());
    ASSERT_EQ(file.UnaryOperate(&context, kQSUnaryLogicalNot), nullptr);
    EXPECT_EQ(static_cast<VQSInteger*>(file.GetOperationResult())->GetValue(), kQSFalse);
    // An operator that File does not define is reported through the returned text.
    EXPECT_STREQ(file.UnaryOperate(&context, kQSUnaryNegate), "File 型の定義されていない単項演算子です。");
}

TEST(FileOperations, AssignmentSeeksAndComparisonReadsThePosition) {
    VQSContext context;
    VQSFile file;
    OpenWithBytes(&file, std::string(200, 'z'));
    // The Integer is made with new and not deleted here, whereas the String that Assign refuses
    // below lives on the stack; Assign must therefore not delete an operand it rejects.
    auto* hundred = new VQSInteger(100);
    ASSERT_EQ(file.Assign(&context, hundred), nullptr);
    EXPECT_EQ(file.GetPosition64(), 100);
    VQSInteger operand(100);
    std::int32_t result = 0;
    // Comparison takes the current position as the File's value, so after the seek to 100 it
    // equals an Integer of 100. The operand is on the stack and stays the caller's.
    ASSERT_EQ(file.Compare(&context, &result, kQSCompareEqual, &operand), nullptr);
    EXPECT_EQ(result, kQSTrue);
    VQSString text;
    EXPECT_STREQ(file.Assign(&context, &text), "定義されていない File 型への代入操作です。");
    EXPECT_STREQ(file.Compare(&context, &result, kQSCompareEqual, &text),
                 "File 型の定義されていない比較です。");
}

TEST(FileOperations, AdditionWritesALine) {
    VQSContext context;
    VQSFile file;
    file.OpenMemoryFile(0);
    auto* seven = new VQSInteger(7);
    // Adding a value to a File writes it as a line of text, so the Integer 7 becomes the digit
    // followed by CR LF.
    ASSERT_EQ(file.BinaryOperate(&context, kQSBinaryAdd, seven), nullptr);
    EXPECT_EQ(file_test::AllBytes(&file), "7\r\n");
}

TEST(FileOperations, DuplicateOwnsItsOwnFile) {
    VQSFile file;
    // The encoding is chosen before the file is opened and must survive OpenMemoryFile, since the
    // duplicate is expected to have it.
    file.SelectEncoding("utf-8");
    OpenWithBytes(&file, "abc");
    file.Seek64(1, kSeekBegin);
    const std::unique_ptr<VQSObject> copy(file.Duplicate());
    auto* duplicate = static_cast<VQSFile*>(copy.get());
    ASSERT_NE(duplicate->GetCurrentFile(), nullptr);
    EXPECT_NE(duplicate->GetCurrentFile(), file.GetCurrentFile());
    EXPECT_EQ(duplicate->GetEncoding(), 1);
    EXPECT_EQ(duplicate->GetOpenFlags(), file.GetOpenFlags());
    VQSFile closed;
    closed.SelectEncoding("utf-8");
    const std::unique_ptr<VQSObject> closedCopy(closed.Duplicate());
    // A duplicate takes over the encoding only together with an open file; the copy of a closed
    // File starts again with encoding 0, although its source was set to UTF-8.
    EXPECT_EQ(static_cast<VQSFile*>(closedCopy.get())->GetEncoding(), 0);
}

TEST(FileRecord, ReopensADiskFileWhereItWas) {
    TempDirectory directory;
    directory.WriteFile("data.bin", std::string(50, 'd'));
    const std::u16string path = Wide(directory.Join("data.bin"));
    VQSContext context;
    VQSFile file;
    ASSERT_EQ(file.OpenFile(path.c_str(), kFileRead | kFileWrite, nullptr), 0);
    file.SelectEncoding("euc-jp");
    // A position other than 0 and an encoding other than the default are set so that a record
    // which dropped either of them would show after loading.
    file.Seek64(10, kSeekBegin);
    VMemoryFile record;
    record.Create(0);
    ASSERT_EQ(file.Save(&record, &context), nullptr);

    // Saving leaves the record's position behind the data, so it has to be rewound before each
    // load.
    record.Seek(0, kSeekBegin);
    VQSFile loaded;
    ASSERT_EQ(loaded.Load(&record, &context), nullptr);
    EXPECT_EQ(loaded.GetPosition64(), 10);
    EXPECT_EQ(loaded.GetEncoding(), 3);
    EXPECT_EQ(loaded.GetOpenFlags(), kFileRead | kFileWrite);

    // The same record is loaded again once its path no longer exists. That is not an error: Load
    // returns null and the File is simply left closed.
    std::filesystem::remove(directory.Join("data.bin"));
    record.Seek(0, kSeekBegin);
    VQSFile gone;
    ASSERT_EQ(gone.Load(&record, &context), nullptr);
    EXPECT_EQ(gone.GetCurrentFile(), nullptr);
}

TEST(FileRecord, AMemoryFileLoadsClosedAndAShortRecordFails) {
    VQSContext context;
    VQSFile file;
    // A memory file has no path to reopen, so its contents are not brought back: the load succeeds
    // and gives a closed File.
    OpenWithBytes(&file, "abc");
    VMemoryFile record;
    record.Create(0);
    ASSERT_EQ(file.Save(&record, &context), nullptr);
    record.Seek(0, kSeekBegin);
    VQSFile loaded;
    ASSERT_EQ(loaded.Load(&record, &context), nullptr);
    EXPECT_EQ(loaded.GetCurrentFile(), nullptr);

    // Seeking to three bytes before the end and setting the end of file there cuts off the
    // record's tail, so the load runs out of data and must report an error.
    record.Seek(-3, kSeekEnd);
    record.SetEndOfFile();
    record.Seek(0, kSeekBegin);
    EXPECT_NE(loaded.Load(&record, &context), nullptr);
}

TEST(FileRecord, DumpShowsThePath) {
    TempDirectory directory;
    directory.WriteFile("d.txt", "");
    VQSFile file;
    ASSERT_EQ(file.OpenFile(Wide(directory.Join("d.txt")).c_str(), kFileRead, nullptr), 0);
    VStreamBuffer buffer;
    // The dump is a single entry without a line end, with the path as narrow text.
    file.DumpObject(&buffer, 0, nullptr);
    std::string text(buffer.GetLength(), '\0');
    buffer.Read(text.data(), buffer.GetLength());
    EXPECT_EQ(text, "filename = " + directory.Join("d.txt"));
}

TEST(FileArchive, MembersAreReadThroughTheArchiveOnTop) {
    TempDirectory directory;
    directory.MakeDirectory("data");
    directory.MakeDirectory("data/voice");
    directory.WriteFile("data/plain.txt", "stored text\n");
    directory.WriteFile("data/voice/line.txt", "coded line\n");
    // The list follows the tree under data: after EnterDirectory, added files belong to voice. One
    // member is stored raw and the other is coded with a key, so both ways of reading are covered.
    JVKOPFileList list;
    list.AddFile("plain.txt", kJVKOPEncodingRaw, nullptr);
    list.AddDirectory("voice");
    list.EnterDirectory("voice");
    list.AddFile("line.txt", kJVKOPEncodingCodeCrypt, nullptr);
    VString message;
    ASSERT_EQ(BuildArchive(list, directory.Join("data").c_str(), directory.Join("game.dat").c_str(), "key",
                           &message),
              nullptr);

    VQSFile file;
    ASSERT_EQ(file.OpenFile(Wide(directory.Join("game.dat")).c_str(), kFileRead, nullptr), 0);
    EXPECT_EQ(file.DescendArchiveFile("plain.txt", nullptr, false), 1);  // no archive yet
    // The archive goes on top of the open disk file, and members can be opened only from there,
    // which is why the same kind of call failed with 1 just before.
    ASSERT_EQ(file.AttachArchive(), 0);
    for (const bool streaming : {false, true}) {
        // The member was added under voice and is found with a backslash here and a slash further
        // down, so both separators are accepted.
        ASSERT_EQ(file.DescendArchiveFile("voice\\line.txt", "key", streaming), 0);
        VQSString line;
        ASSERT_EQ(file.ReadTextLine(&line), nullptr);
        EXPECT_EQ(std::u16string(line.GetText().GetText()), u"coded line");
        // Ascending closes the member and brings the archive back on top, which the next round's
        // descent needs.
        EXPECT_EQ(file.AscendArchiveFile(), 0);
    }
    // A wrong key must fail without disturbing the stack: the archive is still on top for the
    // descent to plain.txt that follows.
    EXPECT_EQ(file.DescendArchiveFile("voice/line.txt", "wrong", false), 1);
    ASSERT_EQ(file.DescendArchiveFile("plain.txt", nullptr, false), 0);
    VQSString line;
    ASSERT_EQ(file.ReadTextLine(&line), nullptr);
    EXPECT_EQ(std::u16string(line.GetText().GetText()), u"stored text");
    EXPECT_EQ(file.AscendArchiveFile(), 0);
    // The first detach removes the archive; the second finds the disk file on top, returns 1 and
    // leaves it open.
    EXPECT_EQ(file.DetachArchive(), 0);
    EXPECT_EQ(file.DetachArchive(), 1);  // the disk file is no archive
    EXPECT_NE(file.GetCurrentFile(), nullptr);
}

}  // namespace
