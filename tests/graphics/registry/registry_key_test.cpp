/*
 * Writes values of several types to a registry key and checks what each getter returns, also for a
 * value of another type, a missing one or a closed key. The fixture points the configuration
 * directory at a temporary one before it creates the key. Setters and deletes return 0 on success,
 * while getters fall back to the caller's default.
 */
#include "graphics/registry/registry_key.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/scoped_environment.h"
#include "tests/support/temp_directory.h"

namespace {

class RegistryKeyTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(key_.CreateKey(platform::kRegistryCurrentUser, "Software\\Test", 0), 0);
    }

    // The order matters: config_ needs the directory's path, and key_ is destroyed first, while
    // the directory and the variable still exist.
    TempDirectory directory_;
    ScopedEnvironment config_{"XDG_CONFIG_HOME", directory_.Path()};
    VRegistryKey key_;
};

TEST_F(RegistryKeyTest, TypedValuesReadBackAsWritten) {
    ASSERT_EQ(key_.SetInteger32("i32", -5), 0);
    ASSERT_EQ(key_.SetInteger64("i64", -0x123456789A), 0);
    ASSERT_EQ(key_.SetReal("real", 2.5), 0);
    ASSERT_EQ(key_.SetString("text", "\x83\x51\x81\x5B\x83\x80"), 0);  // a Shift-JIS word
    const std::uint8_t bytes[] = {1, 2, 3};
    ASSERT_EQ(key_.SetBinary("bytes", bytes, 3), 0);

    EXPECT_EQ(key_.GetInteger32("i32", 0), -5);
    EXPECT_EQ(key_.GetInteger64("i64", 0), -0x123456789A);
    EXPECT_EQ(key_.GetReal("real", 0), 2.5);
    EXPECT_STREQ(key_.GetString("text", "")->GetText(), "\x83\x51\x81\x5B\x83\x80");
    std::uint8_t read[8] = {};
    EXPECT_EQ(key_.GetBinary("bytes", read, sizeof read), 3u);
    EXPECT_EQ(std::memcmp(read, bytes, 3), 0);
    // A buffer that is too small gets a count of 0, not the first two bytes.
    EXPECT_EQ(key_.GetBinary("bytes", read, 2), 0u);
}

TEST_F(RegistryKeyTest, IntegersReadValuesOfAnyTypeThatFitAndDefaultOtherwise) {
    const std::uint8_t two[] = {0x34, 0x12};
    ASSERT_EQ(key_.SetBinary("two", two, 2), 0);
    ASSERT_EQ(key_.SetString("abc", "abc"), 0);
    ASSERT_EQ(key_.SetInteger64("wide", 1), 0);
    const std::uint8_t four[] = {0, 0, 0x80, 0x40};
    ASSERT_EQ(key_.SetBinary("four", four, 4), 0);
    // Bytes count from the lowest up: 0x34, 0x12 is 0x1234, and "abc" is 0x636261. The length
    // decides, so "wide" fails for 32 bits although its value is 1.
    const struct {
        const char* name;
        std::int32_t as32;
        std::int64_t as64;
    } cases[] = {
        {"two", 0x1234, 0x1234},      // short values: missing high bytes are zero
        {"abc", 0x636261, 0x636261},  // a text is read as its bytes
        {"wide", -7, 1},              // 8 bytes are too long for 32 bits
        {"missing", -7, -8},          // a missing value gives the default
    };
    for (const auto& c : cases) {
        EXPECT_EQ(key_.GetInteger32(c.name, -7), c.as32) << c.name;
        EXPECT_EQ(key_.GetInteger64(c.name, -8), c.as64) << c.name;
    }
    // These four bytes are 4.0 as a 32-bit float, but they are not widened.
    EXPECT_EQ(key_.GetReal("four", 9.5), 9.5);  // a real needs exactly 8 bytes
}

TEST_F(RegistryKeyTest, TextsEndAtTheirFirstNulAndAnEmptyTextIsStoredEmpty) {
    ASSERT_EQ(key_.SetString("empty", ""), 0);
    std::uint8_t buffer[4];
    EXPECT_EQ(key_.GetBinary("empty", buffer, sizeof buffer), 0u);
    // The 0 instead of -1 proves that the value exists; the count of 0 above could also mean a
    // missing one.
    EXPECT_EQ(key_.GetInteger32("empty", -1), 0);  // present with no bytes
    const char withNul[] = {'a', 'b', 0, 'c'};
    ASSERT_EQ(key_.SetBinary("nul", withNul, 4), 0);
    EXPECT_STREQ(key_.GetString("nul", "default")->GetText(), "ab");
    EXPECT_STREQ(key_.GetString("missing", "default")->GetText(), "default");
}

TEST_F(RegistryKeyTest, AClosedKeyFailsEveryCallAndDeletedValuesAreGone) {
    ASSERT_EQ(key_.SetInteger32("gone", 1), 0);
    EXPECT_EQ(key_.DeleteValue("gone"), 0);
    EXPECT_EQ(key_.DeleteValue("gone"), 1);
    EXPECT_EQ(key_.CloseKey(), 0);
    // Closing a closed key succeeds, unlike deleting a value twice.
    EXPECT_EQ(key_.CloseKey(), 0);
    EXPECT_FALSE(key_.IsOpen());
    EXPECT_EQ(key_.SetInteger32("x", 1), 1);
    EXPECT_EQ(key_.GetInteger32("x", 3), 3);
    EXPECT_STREQ(key_.GetString("x", "d")->GetText(), "d");
    EXPECT_EQ(key_.OpenKey(platform::kRegistryCurrentUser, "Software\\Absent", 0), 1);
    // Keys must be deleted from the lowest up.
    EXPECT_EQ(VRegistryKey::DeleteKey(platform::kRegistryCurrentUser, "Software"), 1);  // has a key below
    EXPECT_EQ(VRegistryKey::DeleteKey(platform::kRegistryCurrentUser, "Software\\Test"), 0);
    EXPECT_EQ(key_.OpenKey(platform::kRegistryCurrentUser, "Software\\Test", 0), 1);
}

}  // namespace
