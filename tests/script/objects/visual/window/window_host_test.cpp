// The program closes the script's global "screen" Window when main returns, also while main still
// holds its lock; a "screen" that is no Window is left alone.
#include <gtest/gtest.h>

#include <string>

#include "app/dravel_app.h"
#include "platform/module.h"
#include "platform/window.h"
#include "script/objects/visual/window/qs_window.h"
#include "tests/app/app_test_support.h"
#include "tests/support/temp_directory.h"

namespace {

struct HostCase {
    const char* name;
    const char* source;
    std::int32_t openAfterRun;  // Windows still open once Run has returned
};

TEST(WindowHost, TheScreenWindowClosesWhenMainReturns) {
    ASSERT_TRUE(platform::UseWindowBackend("headless"));
    const HostCase cases[] = {
        {"a screen that main left locked twice",
         "DeclareType Window\nWindow screen\nFunction main(Array args)\n"
         "  screen.CreateDisplay(\"host\", 0, 32, 32)\n  screen.Lock()\n  screen.Lock()\n  Return "
         "0\nEndFunc\n",
         0},
        {"a screen that is no Window",
         "DeclareType Window\nInteger screen := 5\nWindow other\nFunction main(Array args)\n"
         "  other.CreateDisplay(\"other\", 0, 32, 32)\n  Return 0\nEndFunc\n",
         1},
    };
    for (const HostCase& c : cases) {
        app_test::CurrentDirectoryKeeper keeper;
        TempDirectory directory;
        const std::string path = directory.Join("host.qs");
        directory.WriteFile("host.qs", c.source);
        VDravelApp app;
        const char* arguments[] = {path.c_str()};
        ASSERT_EQ(app.Initialize(platform::GetProgramModule(), 1, arguments), nullptr) << c.name;
        EXPECT_EQ(app.Run(), nullptr) << c.name;
        EXPECT_EQ(VQSWindow::GetWindowCount(), c.openAfterRun) << c.name;
    }
    // The Windows went with their applications.
    EXPECT_EQ(VQSWindow::GetWindowCount(), 0);
}

}  // namespace
