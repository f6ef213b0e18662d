// The context's dump written to a file object: the whole dump at the file's position, and nothing
// into a file that is not open for writing.
#include "script/runtime/vm/context_dump_writer.h"

#include <string>

#include "foundation/file/memory_file.h"
#include "foundation/stream/stream_buffer.h"
#include "tests/script/runtime/vm_test_support.h"

using namespace vm_test;

namespace {

// Each test builds the fixture's image, passes the fixture's context and a memory file to
// WriteContextDump, and judges the returned code and the file's whole contents.
class ContextDumpWriterTest : public VMTest {};

// Moves the file's position: the seek is needed because a preceding write leaves it at the end.
std::string Contents(VMemoryFile& file) {
    std::string text(file.GetLength(), '\0');
    file.Seek(0, kSeekBegin);
    file.Read(text.data(), static_cast<std::uint32_t>(text.size()));
    return text;
}

TEST_F(ContextDumpWriterTest, TheDumpFollowsWhatTheFileHolds) {
    image_.GetDeclaredGlobals().AddVariable(u"g", new VQSInteger(5));
    ASSERT_EQ(Build(), nullptr);
    VStreamBuffer queue;
    // The expected text comes from the context itself, so the test doesn't depend on the dump's
    // wording.
    context_.DumpContext(&queue);
    std::string expected(queue.GetLength(), '\0');
    queue.Read(expected.data(), queue.GetLength());

    VMemoryFile file;
    ASSERT_EQ(file.Create(0), 0);
    // Leaves the position at 4, where the dump must begin.
    file.Write("log\n", 4);
    EXPECT_EQ(WriteContextDump(&context_, &file), 0);
    EXPECT_EQ(Contents(file), "log\n" + expected);
}

TEST_F(ContextDumpWriterTest, AFileThatIsNotOpenForWritingGetsNothing) {
    ASSERT_EQ(Build(), nullptr);
    const char bytes[] = "read only";
    VMemoryFile view;
    // The length is 9, without the terminating null, so the comparison below matches exactly.
    view.Open(bytes, sizeof bytes - 1);
    EXPECT_EQ(WriteContextDump(&context_, &view), 1);
    EXPECT_EQ(Contents(view), "read only");
    EXPECT_EQ(WriteContextDump(&context_, nullptr), 1);
}

}  // namespace
