// The script suite: every program in tests/scripts/ is loaded as the program loads a script (the
// encoding detected from the bytes), compiled with include files found beside it, and run. Its
// main checks its own results and returns the Integer 0, or a String naming the failed check.
// A program whose first line is "; expected error: " + text must instead end with that error.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/file/raw_file.h"
#include "script/compiler/source_stream.h"
#include "script/runtime/image/execution_image.h"
#include "tests/support/script_harness.h"

namespace {

namespace fs = std::filesystem;

constexpr char16_t kExpectedErrorMark[] = u"; expected error: ";

fs::path ScriptDirectory() {
    // This file lies in tests/script/compiler/; the programs in tests/scripts/.
    return fs::path(__FILE__).parent_path().parent_path().parent_path() / "scripts";
}

std::vector<std::string> ScriptNames() {
    std::vector<std::string> names;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(ScriptDirectory(), error)) {
        if (entry.is_regular_file() && entry.path().extension() == ".qs")
            names.push_back(entry.path().filename());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The error the program announces on its first line, as the system's narrow text; empty for none.
std::string ExpectedError(const VQSSourceStream& source) {
    const std::u16string_view text(source.GetText(), static_cast<std::size_t>(source.GetLength()));
    const std::u16string_view mark(kExpectedErrorMark);
    if (text.substr(0, mark.size()) != mark) return std::string();
    const std::u16string_view rest = text.substr(mark.size());
    return script_harness::Narrow(rest.substr(0, rest.find_first_of(u"\r\n")));
}

class ScriptSuite : public testing::TestWithParam<std::string> {};

TEST_P(ScriptSuite, RunsToItsOwnVerdict) {
    const fs::path path = ScriptDirectory() / GetParam();
    VRawFile file;
    ASSERT_EQ(file.Open(path.c_str(), kFileRead | kFileShareRead), 0) << path;
    VQSSourceStream source;
    ASSERT_EQ(source.LoadFromFile(&file, nullptr), 0);
    file.Close();
    const std::string expectedError = ExpectedError(source);

    VQSExecutionImage image;
    const std::string directory = ScriptDirectory().string();
    const std::string name = GetParam();
    const script_harness::Compilation compiled =
        script_harness::Compile(&image, &source, name.c_str(), directory.c_str());
    ASSERT_EQ(compiled.error, "") << "compiling " << name;
    for (const std::string& warning : compiled.warnings) ADD_FAILURE() << "warning: " << warning;

    const script_harness::RunResult run = script_harness::Run(&image);
    if (!expectedError.empty()) {
        EXPECT_EQ(run.error, expectedError);
    } else {
        EXPECT_TRUE(run.IsInteger(0)) << run.Describe();
    }
}

std::string TestName(const testing::TestParamInfo<std::string>& info) {
    std::string name = fs::path(info.param).stem();
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Programs, ScriptSuite, testing::ValuesIn(ScriptNames()), TestName);

TEST(ScriptSuiteDirectory, HoldsPrograms) {
    EXPECT_FALSE(ScriptNames().empty()) << ScriptDirectory();
}

}  // namespace
