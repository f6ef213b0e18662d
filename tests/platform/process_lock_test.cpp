/*
 * Exercises a named lock that is kept as a file in the runtime directory, and the request channel
 * its holder can open beside it. A name becomes a file path, taking the lock yields a handle or
 * tells that it is held elsewhere, and others can then send short texts that the holder's handler
 * receives on another thread. The order is take, answer, send, release, and the release ends the
 * channel as well. The tests override XDG_RUNTIME_DIR, mostly with a temporary directory, so that
 * they do not meet the locks of a running session.
 */
#include "platform/process_lock.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/scoped_environment.h"
#include "tests/support/temp_directory.h"

namespace {

// Letters, digits, "-" and "_" stay as they are, and the other bytes in the table become "%" and
// two upper-case hex digits: "." is 0x2E and gives "%2E". With "/" escaped too, a name full of
// "../" still makes a single file name. Even the empty name gives a file, "qurello-.lock".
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

// The two names differ only in their 301st character, which lies beyond the cut, so nothing but
// the hash can tell their files apart. The bound of 200 stays below the 255 bytes that common file
// systems allow for a name.
TEST(ProcessLock, LongNamesAreCutAndKeptApartByTheirHash) {
    TempDirectory directory;
    const ScopedEnvironment runtime("XDG_RUNTIME_DIR", directory.Path());
    const std::string first = platform::ProcessLockPath((std::string(300, 'x') + "1").c_str());
    const std::string second = platform::ProcessLockPath((std::string(300, 'x') + "2").c_str());
    EXPECT_NE(first, second);
    // The extra one skips the slash after the directory, which leaves the bare file name.
    const std::string file = first.substr(directory.Path().size() + 1);
    EXPECT_LT(file.size(), 200u);
    EXPECT_EQ(file.find('/'), std::string::npos);
}

// An empty variable counts as no runtime directory. Since /tmp is shared by all users, the user id
// in the name keeps the locks of two users apart.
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
    // This attempt comes from the process that already holds the lock and is still refused, so the
    // lock belongs to the handle and not to the process. The output pointer stays null.
    EXPECT_EQ(platform::TakeProcessLock("DRAVEL_one", &second), platform::ProcessLockResult::kHeldElsewhere);
    EXPECT_EQ(second, nullptr);
    // Another name is another lock.
    platform::ProcessLock* other = nullptr;
    EXPECT_EQ(platform::TakeProcessLock("DRAVEL_two", &other), platform::ProcessLockResult::kTaken);
    platform::ReleaseProcessLock(other);
    platform::ReleaseProcessLock(held);
    EXPECT_EQ(platform::TakeProcessLock("DRAVEL_one", &second), platform::ProcessLockResult::kTaken);
    platform::ReleaseProcessLock(second);
    // Releasing a null handle is allowed and does nothing.
    platform::ReleaseProcessLock(nullptr);
}

TEST(ProcessLock, ALockThatCannotBeMadeFails) {
    TempDirectory directory;
    platform::ProcessLock* lock = nullptr;
    {
        // The runtime directory itself is not created on demand: when it is missing, taking the
        // lock fails and gives no handle.
        const ScopedEnvironment runtime("XDG_RUNTIME_DIR", directory.Join("missing"));
        EXPECT_EQ(platform::TakeProcessLock("DRAVEL_x", &lock), platform::ProcessLockResult::kFailed);
        EXPECT_EQ(lock, nullptr);
    }
    // A symbolic link placed where the lock file goes is never followed.
    const ScopedEnvironment runtime("XDG_RUNTIME_DIR", directory.Path());
    directory.WriteFile("target", "kept");
    std::filesystem::create_symlink(directory.Join("target"), platform::ProcessLockPath("DRAVEL_x"));
    EXPECT_EQ(platform::TakeProcessLock("DRAVEL_x", &lock), platform::ProcessLockResult::kFailed);
    // The unchanged text shows that the attempt neither emptied nor wrote the file behind the
    // link.
    EXPECT_EQ(directory.ReadFile("target"), "kept");
}

TEST(ProcessLock, LaterTakersReachTheHolderWithShortRequests) {
    TempDirectory directory;
    const ScopedEnvironment runtime("XDG_RUNTIME_DIR", directory.Path());
    // Nobody holds the lock yet: nobody answers.
    EXPECT_FALSE(platform::SendLockRequest("DRAVEL_game", "raise"));

    platform::ProcessLock* held = nullptr;
    ASSERT_EQ(platform::TakeProcessLock("DRAVEL_game", &held), platform::ProcessLockResult::kTaken);
    // The handler runs on the channel's thread.
    std::mutex lock;
    std::vector<std::string> requests;
    // The handler refers to the local mutex and vector, so both must live until the lock is
    // released and the channel has ended.
    ASSERT_TRUE(platform::AnswerLockRequests(held, [&](const std::string& request) {
        std::lock_guard<std::mutex> guard(lock);
        requests.push_back(request);
    }));
    // A held lock takes one handler; a second is refused and the first goes on answering.
    EXPECT_FALSE(platform::AnswerLockRequests(held, [](const std::string&) {}));

    // A request returns once the holder has handled it.
    EXPECT_TRUE(platform::SendLockRequest("DRAVEL_game", "raise"));
    EXPECT_TRUE(platform::SendLockRequest("DRAVEL_game", ""));
    EXPECT_TRUE(platform::SendLockRequest("DRAVEL_game", std::string(platform::kMaximumLockRequest, 'x')));
    // One byte over the limit is refused on the sending side of the call, and the handler never
    // sees it: three requests are counted below, not four.
    EXPECT_FALSE(
        platform::SendLockRequest("DRAVEL_game", std::string(platform::kMaximumLockRequest + 1, 'x')));
    EXPECT_FALSE(platform::SendLockRequest("DRAVEL_other", "raise"));
    // This guard lasts to the end of the test, across the release below. That cannot block,
    // because every request sent so far has been handled and the next holder's handler does not
    // use this mutex.
    std::lock_guard<std::mutex> guard(lock);
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0], "raise");
    EXPECT_EQ(requests[1], "");
    EXPECT_EQ(requests[2].size(), platform::kMaximumLockRequest);

    // Releasing the lock ends the channel and leaves only the lock file.
    platform::ReleaseProcessLock(held);
    EXPECT_FALSE(platform::SendLockRequest("DRAVEL_game", "raise"));
    std::size_t files = 0;
    // The lock file outlives the release while the channel's file is gone. A count of one also
    // shows that the failed request to "DRAVEL_other" left no file behind.
    for (const auto& entry : std::filesystem::directory_iterator(directory.Path())) {
        EXPECT_EQ(entry.path().extension(), ".lock");
        ++files;
    }
    EXPECT_EQ(files, 1u);

    // The next holder answers on its own channel.
    ASSERT_EQ(platform::TakeProcessLock("DRAVEL_game", &held), platform::ProcessLockResult::kTaken);
    std::atomic<int> answered{0};
    ASSERT_TRUE(platform::AnswerLockRequests(held, [&](const std::string&) { ++answered; }));
    EXPECT_TRUE(platform::SendLockRequest("DRAVEL_game", "raise"));
    // No waiting is needed before this check, since the send returns only after the handler has
    // run.
    EXPECT_EQ(answered, 1);
    platform::ReleaseProcessLock(held);
}

TEST(ProcessLock, AFileLeftWhereTheChannelGoesIsReplaced) {
    TempDirectory directory;
    const ScopedEnvironment runtime("XDG_RUNTIME_DIR", directory.Path());
    platform::ProcessLock* held = nullptr;
    ASSERT_EQ(platform::TakeProcessLock("DRAVEL_stale", &held), platform::ProcessLockResult::kTaken);
    // A holder that died left its channel's file: the only other file beside the lock.
    ASSERT_TRUE(platform::AnswerLockRequests(held, [](const std::string&) {}));
    // The test does not assume how the channel's file is named; it finds it as the entry without
    // the ".lock" extension while the channel is open.
    std::string channel;
    for (const auto& entry : std::filesystem::directory_iterator(directory.Path()))
        if (entry.path().extension() != ".lock") channel = entry.path();
    ASSERT_FALSE(channel.empty());
    platform::ReleaseProcessLock(held);
    // The release has removed the channel's file, so an ordinary file is put in its place to stand
    // for the leftover. WriteFile takes a path relative to the directory, hence the cut of the
    // directory and its slash.
    directory.WriteFile(channel.substr(directory.Path().size() + 1), "left over");

    ASSERT_EQ(platform::TakeProcessLock("DRAVEL_stale", &held), platform::ProcessLockResult::kTaken);
    std::atomic<bool> answered{false};
    ASSERT_TRUE(platform::AnswerLockRequests(held, [&](const std::string&) { answered = true; }));
    EXPECT_TRUE(platform::SendLockRequest("DRAVEL_stale", "raise"));
    EXPECT_TRUE(answered);
    platform::ReleaseProcessLock(held);
}

}  // namespace
