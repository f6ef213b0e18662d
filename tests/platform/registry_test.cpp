/*
 * Runs the registry kept in files through its cycle: a key is opened or created below a root,
 * values are set, read and deleted through its handle, and the handle is closed. The fixture gives
 * each test an empty store by pointing XDG_CONFIG_HOME at a temporary directory. Several tests
 * also look at the disk, where a key is a directory and its values lie in one file, "%values". A
 * handle and its key live apart: values survive the closing of the handle, and a handle stays open
 * after its key is deleted.
 */
#include "platform/registry.h"

#include <string>

#include <gtest/gtest.h>

#include "tests/support/scoped_environment.h"
#include "tests/support/temp_directory.h"

namespace {

using platform::RegistryKey;
using platform::RegistryType;

// A store of its own under a fresh $XDG_CONFIG_HOME.
class RegistryStore : public ::testing::Test {
protected:
    // The directory must be declared before config_, whose initializer reads its path. Members are
    // destroyed in reverse, so the override ends before the directory goes.
    TempDirectory directory_;
    ScopedEnvironment config_{"XDG_CONFIG_HOME", directory_.Path()};

    std::string Root() const { return directory_.Join("qurello/registry/HKEY_CURRENT_USER"); }
    // The helpers that return a value use EXPECT, because a fatal ASSERT works only in functions
    // returning void. A key that cannot be created comes back as 0.
    RegistryKey Create(const char* path) {
        RegistryKey key = 0;
        EXPECT_TRUE(platform::OpenRegistryKey(platform::kRegistryCurrentUser, path, true, &key)) << path;
        return key;
    }
    std::string Read(RegistryKey key, const char* name, RegistryType expectedType) {
        RegistryType type;
        std::string data;
        EXPECT_TRUE(platform::GetRegistryValue(key, name, &type, &data)) << name;
        EXPECT_EQ(type, expectedType);
        return data;
    }
};

TEST_F(RegistryStore, ValuesOutliveTheirKeyHandleAndNamesIgnoreAsciiCase) {
    RegistryKey key = Create("Software\\Maker\\Game");
    // The length is passed because the data holds zero bytes: 16 as a little-endian 32-bit
    // integer.
    ASSERT_TRUE(platform::SetRegistryValue(key, "Volume", RegistryType::kInteger32, "\x10\0\0\0", 4));
    ASSERT_TRUE(platform::SetRegistryValue(key, "", RegistryType::kString, "default", 7));
    ASSERT_TRUE(platform::CloseRegistryKey(key));
    EXPECT_FALSE(platform::CloseRegistryKey(key));

    RegistryKey again = 0;
    ASSERT_TRUE(
        platform::OpenRegistryKey(platform::kRegistryCurrentUser, "SOFTWARE\\maker\\GAME", false, &again));
    EXPECT_EQ(Read(again, "volume", RegistryType::kInteger32), std::string("\x10\0\0\0", 4));
    // A null name and the empty name both mean the key's unnamed value, set above as "".
    EXPECT_EQ(Read(again, nullptr, RegistryType::kString), "default");
    // Writing under another case replaces the one value.
    ASSERT_TRUE(platform::SetRegistryValue(again, "VOLUME", RegistryType::kBinary, "\x01\x02", 2));
    EXPECT_EQ(Read(again, "Volume", RegistryType::kBinary), "\x01\x02");
    std::uint32_t longest = 0;
    ASSERT_TRUE(platform::GetRegistryLongestValue(again, &longest));
    // "default" has seven bytes and is the longest, as the other value has shrunk from four bytes
    // to two.
    EXPECT_EQ(longest, 7u);
    EXPECT_TRUE(platform::CloseRegistryKey(again));
}

TEST_F(RegistryStore, MissingKeysAndValuesAndBadPathsFail) {
    RegistryKey key = 0;
    EXPECT_FALSE(platform::OpenRegistryKey(platform::kRegistryCurrentUser, "Missing", false, &key));
    // The path reads a\\b: its empty middle component is refused even when creation is allowed.
    EXPECT_FALSE(platform::OpenRegistryKey(platform::kRegistryCurrentUser, "a\\\\b", true, &key));
    EXPECT_FALSE(platform::OpenRegistryKey(12345, "a", true, &key));
    key = Create("Present");
    RegistryType type;
    std::string data;
    EXPECT_FALSE(platform::GetRegistryValue(key, "nothing", &type, &data));
    EXPECT_FALSE(platform::DeleteRegistryValue(key, "nothing"));
    EXPECT_TRUE(platform::CloseRegistryKey(key));
    EXPECT_FALSE(platform::SetRegistryValue(key, "closed", RegistryType::kBinary, "x", 1));
}

TEST_F(RegistryStore, KeyNamesCannotLeaveTheStoreOrMeetTheValueFile) {
    // Names are folded to lower case and escaped. Because "%" is escaped too, a key called
    // "%values" becomes "%25values" and cannot collide with the value file of its parent.
    const struct {
        const char* path;
        const char* directory;  // below the root, as it lands on disk
    } cases[] = {
        {"..", "%2E%2E"}, {".", "%2E"}, {"a/b", "a%2Fb"}, {"%values", "%25values"}, {"Tab\tKey", "tab%09key"},
    };
    for (const auto& c : cases) {
        const RegistryKey key = Create(c.path);
        ASSERT_TRUE(platform::SetRegistryValue(key, "v", RegistryType::kBinary, "1", 1));
        EXPECT_TRUE(directory_.Exists(std::string("qurello/registry/HKEY_CURRENT_USER/") + c.directory))
            << c.path;
        EXPECT_TRUE(platform::CloseRegistryKey(key));
    }
    // This is where the value would have landed had ".." climbed one level above the root's
    // directory.
    EXPECT_FALSE(directory_.Exists("qurello/registry/%values"));
}

TEST_F(RegistryStore, OnlyAKeyWithoutKeysBelowItIsDeleted) {
    const RegistryKey inner = Create("Outer\\Inner");
    ASSERT_TRUE(platform::SetRegistryValue(inner, "v", RegistryType::kBinary, "1", 1));
    EXPECT_FALSE(platform::DeleteRegistryKey(platform::kRegistryCurrentUser, "Outer"));
    EXPECT_TRUE(platform::DeleteRegistryKey(platform::kRegistryCurrentUser, "outer\\inner"));
    // The open handle of a deleted key writes nothing back into being.
    EXPECT_FALSE(platform::SetRegistryValue(inner, "v", RegistryType::kBinary, "1", 1));
    EXPECT_FALSE(directory_.Exists("qurello/registry/HKEY_CURRENT_USER/outer/inner"));
    EXPECT_TRUE(platform::DeleteRegistryKey(platform::kRegistryCurrentUser, "Outer"));
    // An empty path means the root itself, which cannot be deleted.
    EXPECT_FALSE(platform::DeleteRegistryKey(platform::kRegistryCurrentUser, ""));
    EXPECT_TRUE(platform::CloseRegistryKey(inner));
}

TEST_F(RegistryStore, AValueFileIsReplacedWholeAndUnreadableLinesArePassedOver) {
    const RegistryKey key = Create("Game");
    ASSERT_TRUE(platform::SetRegistryValue(key, "kept", RegistryType::kBinary, "\x00\xff", 2));
    const std::string file = "qurello/registry/HKEY_CURRENT_USER/game/%values";
    directory_.WriteFile(file, directory_.ReadFile(file) + "not a value line\n4 zz 00\n");
    EXPECT_EQ(Read(key, "kept", RegistryType::kBinary), std::string("\x00\xff", 2));
    ASSERT_TRUE(platform::DeleteRegistryValue(key, "kept"));
    EXPECT_FALSE(directory_.Exists("qurello/registry/HKEY_CURRENT_USER/game/%values.tmp"));
    // Deleting the last value rewrites the file without the unreadable lines as well, and leaves
    // it empty rather than removing it.
    EXPECT_EQ(directory_.ReadFile(file), "");
    EXPECT_TRUE(platform::CloseRegistryKey(key));
}

}  // namespace
