// A plug-in library reaches a File through its native interface: the test plug-in writes a line
// through a stream that the interface gives over the File's current file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "foundation/text/wide_string.h"
#include "script/runtime/environment/environment.h"
#include "script/runtime/plugin/plugin_tables.h"
#include "tests/script/objects/system/file/file_test_support.h"
#include "tests/support/temp_directory.h"

namespace {

TEST(FilePlugin, TheTestPluginWritesThroughTheInterface) {
    TempDirectory directory;
    const std::string path = directory.Join("file_plugin.so");
    std::filesystem::copy_file(QURELLO_TEST_PLUGIN, path);
    VQSEnvironment environment;
    ASSERT_EQ(
        environment.LoadModule(VWideString::VWideStringFromNarrowText(path.c_str(), -1).GetText(), nullptr),
        0);
    using Writer = std::int32_t (*)(VQS_OBJECT*, const char*);
    auto write =
        reinterpret_cast<Writer>(environment.GetModule(0)->FindFunction("test_plugin_write_through_file"));
    ASSERT_NE(write, nullptr);

    VQSFile file;
    EXPECT_EQ(write(GetObjectTable(&file), "closed"), -1);  // no current file, no stream
    file.OpenMemoryFile(0);
    EXPECT_EQ(write(GetObjectTable(&file), "from the plug-in"), 17);
    VQSString line;
    ASSERT_EQ(file.ReadTextLine(&line), nullptr);
    EXPECT_EQ(std::u16string(line.GetText().GetText()), u"from the plug-in");
}

}  // namespace
