// Dump lines: the first line without indentation, each further one after CR LF and depth + 1
// tabs, no line end after the last.
#include <gtest/gtest.h>

#include <string>

#include "foundation/stream/stream_buffer.h"
#include "script/objects/frame/dump_lines.h"

namespace {

std::string Drain(VStreamBuffer& buffer) {
    std::string text(buffer.GetLength(), '\0');
    buffer.Read(text.data(), static_cast<std::uint32_t>(text.size()));
    return text;
}

TEST(DumpLines, IndentFollowingLinesByDepth) {
    struct Case {
        std::int32_t depth;
        std::vector<const char*> lines;
        const char* text;
    };
    const Case cases[] = {
        {0, {"one"}, "one"},
        {0, {"one", "two"}, "one\r\n\ttwo"},
        {2, {"a", "b", "c"}, "a\r\n\t\t\tb\r\n\t\t\tc"},
    };
    for (const Case& c : cases) {
        VStreamBuffer buffer;
        VQSDumpLines lines(&buffer, c.depth);
        for (const char* line : c.lines) ASSERT_TRUE(lines.Add(line));
        EXPECT_EQ(Drain(buffer), c.text) << "depth " << c.depth;
    }
}

}  // namespace
