// The demo of `make run`, run by the built program without a display: it opens its window, runs
// its steps, waits for the window to close until its own time-out and ends by itself with status
// 0, printing nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>

#include "platform/clock.h"
#include "tests/app/process_runner.h"
#include "tests/support/temp_directory.h"

namespace {

// The demo's steps take a few seconds, then it waits at most 10 s for the window to close; a run
// that has not ended well after that has missed one of its own time-outs.
constexpr std::uint32_t kLongestRun = 60000;

std::string DemoPath() {
    // This file lies in tests/app/; the demo in examples/.
    return (std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "examples" /
            "demo.qs")
        .string();
}

TEST(DemoProcess, RunsHeadlessToItsEndAndPrintsNothing) {
    const TempDirectory directory;
    const std::uint32_t start = platform::GetTickCount();
    const ProcessResult run = RunProcess(
        {{QURELLO_DRAVEL, DemoPath()},
         directory.Path(),
         {{"QURELLO_HEADLESS", "1"}, {"XDG_RUNTIME_DIR", directory.Path()}, {"QURELLO_DUMP_FILE", ""}}});
    EXPECT_LT(platform::GetTickCount() - start, kLongestRun);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
}

}  // namespace
