#include "platform/process_lock.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/scoped_environment.h"
#include "tests/support/temp_directory.h"

namespace {

TEST(ProcessLock, NamesAreEscapedIntoOneFileOfTheRuntimeDirectory) {
    TempDirectory directory;
    const ScopedEnvironment runtime("XDG_RUNTIME_DIR", directory.Path());
    const std::string prefix = directory.Path() + "/qurello-";
    struct Case {
        const char* name;
        const char* file;
    };
    const Case cases[] = {
        {"DRAVEL_Game-1", "DRAVEL_Game-1"},
        {"DRAVEL_../../etc/passwd", "DRAVEL_%2E%2E%2F%2E%2E%2Fetc%2Fpasswd"},
        {"DRAVEL_a\\b c", "DRAVEL_a%5Cb%20c"},
        {"DRAVEL_\x93\xFA\x96\x7B", "DRAVEL_%93%FA%96%7B"},  // Shift-JIS bytes
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::ProcessLockPath(c.name), prefix + c.file + ".lock") << c.name;
    }
}

TEST(ProcessLock, LongNamesAreCutAndKeptApartByTheirHash) {
    TempDirectory directory;
    const ScopedEnvironment runtime("XDG_RUNTIME_DIR", directory.Path());
    const std::string first = platform::ProcessLockPath((std::string(300, 'x') + "1").c_str());
    const std::string second = platform::ProcessLockPath((std::string(300, 'x') + "2").c_str());
    EXPECT_NE(first, second);
    const std::string file = first.substr(directory.Path().size() + 1);
    EXPECT_LT(file.size(), 200u);
    EXPECT_EQ(file.find('/'), std::string::npos);
}

TEST(ProcessLock, WithoutARuntimeDirectoryTheLockLiesInTmpUnderTheUsersId) {
    const ScopedEnvironment runtime("XDG_RUNTIME_DIR", "");
    EXPECT_EQ(platform::ProcessLockPath("n"), "/tmp/qurello-" + std::to_string(getuid()) + "-n.lock");
}

TEST(ProcessLock, OneHolderAtATimeUntilReleased) {
    TempDirectory directory;
    const ScopedEnvironment runtime("XDG_RUNTIME_DIR", directory.Path());
    platform::ProcessLock* held = nullptr;
    ASSERT_EQ(platform::TakeProcessLock("DRAVEL_one", &held), platform::ProcessLockResult::kTaken);
    ASSERT_NE(held, nullptr);
    platform::ProcessLock* second = nullptr;
    EXPECT_EQ(platform::TakeProcessLock("DRAVEL_one", &second), platform::ProcessLockResult::kHeldElsewhere);
    EXPECT_EQ(second, nullptr);
    // Another name is another lock.
    platform::ProcessLock* other = nullptr;
    EXPECT_EQ(platform::TakeProcessLock("DRAVEL_two", &other), platform::ProcessLockResult::kTaken);
    platform::ReleaseProcessLock(other);
    platform::ReleaseProcessLock(held);
    EXPECT_EQ(platform::TakeProcessLock("DRAVEL_one", &second), platform::ProcessLockResult::kTaken);
    platform::ReleaseProcessLock(second);
    platform::ReleaseProcessLock(nullptr);
}

TEST(ProcessLock, ALockThatCannotBeMadeFails) {
    TempDirectory directory;
    platform::ProcessLock* lock = nullptr;
    {
        const ScopedEnvironment runtime("XDG_RUNTIME_DIR", directory.Join("missing"));
        EXPECT_EQ(platform::TakeProcessLock("DRAVEL_x", &lock), platform::ProcessLockResult::kFailed);
        EXPECT_EQ(lock, nullptr);
    }
    // A symbolic link placed where the lock file goes is never followed.
    const ScopedEnvironment runtime("XDG_RUNTIME_DIR", directory.Path());
    directory.WriteFile("target", "kept");
    std::filesystem::create_symlink(directory.Join("target"), platform::ProcessLockPath("DRAVEL_x"));
    EXPECT_EQ(platform::TakeProcessLock("DRAVEL_x", &lock), platform::ProcessLockResult::kFailed);
    EXPECT_EQ(directory.ReadFile("target"), "kept");
}

}  // namespace
