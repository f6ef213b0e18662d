// The text of narrow paths: which bytes separate, where a path ends, and which names stand on their
// own. Narrow literals here are Shift-JIS: "表" is 0x95 0x5C and "ソ" is 0x83 0x5C, whose trail
// bytes are the code of "\"; "ｱ" is the single byte 0xB1.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/path.h"

namespace {

TEST(PathText, SeparatorsAreBackslashAndSlashInNarrowAndWideText) {
    struct Case {
        char32_t code;
        bool separator;
    };
    // Neither a full-width backslash nor a yen sign separates anything.
    const Case cases[] = {
        {U'\\', true}, {U'/', true},   {U':', false},      {U'.', false},
        {U'a', false}, {U'\0', false}, {U'\uFF3C', false}, {U'\u00A5', false},
    };
    for (const Case& c : cases) {
        if (c.code < 0x80) {
            EXPECT_EQ(platform::IsPathSeparator(static_cast<char>(c.code)), c.separator)
                << static_cast<std::uint32_t>(c.code);
        }
        EXPECT_EQ(platform::IsPathSeparator(static_cast<char16_t>(c.code)), c.separator)
            << static_cast<std::uint32_t>(c.code);
    }
}

TEST(PathText, ATrailingSeparatorIsAWholeCharacterOfItsOwn) {
    struct Case {
        const char* path;
        bool endsWithSeparator;
        std::string withoutIt;
    };
    const Case cases[] = {
        {"", false, ""},
        {"/", true, "/"},  // a root keeps its separator
        {"\\", true, "\\"},
        {"dir", false, "dir"},
        {"dir/", true, "dir"},
        {"dir\\", true, "dir"},
        {"dir//", true, "dir/"},  // one separator at a time
        {"C:\\", true, "C:"},
        {"表", false, "表"},  // the 0x5C is the second byte of a character
        {"data\\表", false, "data\\表"},
        {"ソ", false, "ソ"},
        {"表\\", true, "表"},
        {"表/", true, "表"},
        {"表示", false, "表示"},
        {"ｱ\\", true, "ｱ"},           // a single-byte katakana leads nothing
        {"a\x81", false, "a\x81"},    // a lead byte at the very end stands alone
        {"\x81\\", false, "\x81\\"},  // ... but before "\" it makes one character with it
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::EndsWithPathSeparator(c.path), c.endsWithSeparator) << c.path;
        EXPECT_EQ(platform::WithoutTrailingSeparator(c.path), c.withoutIt) << c.path;
    }
    EXPECT_FALSE(platform::EndsWithPathSeparator(static_cast<const char*>(nullptr)));
    EXPECT_EQ(platform::WithoutTrailingSeparator(nullptr), "");
}

TEST(PathText, WidePathsEndInASeparatorByTheirLastUnit) {
    struct Case {
        const char16_t* path;
        bool endsWithSeparator;
    };
    const Case cases[] = {
        {u"", false},    {u"/", true},   {u"dir\\", true}, {u"dir/", true},
        {u"dir", false}, {u"表", false}, {u"表\\", true},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::EndsWithPathSeparator(c.path), c.endsWithSeparator);
    EXPECT_FALSE(platform::EndsWithPathSeparator(static_cast<const char16_t*>(nullptr)));
}

TEST(PathText, DrivesAndAbsoluteNames) {
    struct Case {
        const char* path;
        bool driveLetter;
        bool absolute;
    };
    const Case cases[] = {
        {"C:\\data", true, true},
        {"c:data", true, true},
        {"Z:", true, true},
        {"/usr/lib", false, true},
        {"\\data", false, true},
        {"http://host/a.txt", false, true},  // a scheme is no drive, but the name is whole
        {"CD:", false, true},
        {"1:", false, true},
        {"dir/a:b", false, true},  // ":" anywhere
        {"data\\a.txt", false, false},
        {"表\\a.txt", false, false},  // a trail byte 0x5C in the middle starts no root
        {"a", false, false},
        {"", false, false},
        {":", false, true},
        {"C", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::HasDriveLetter(c.path), c.driveLetter) << c.path;
        EXPECT_EQ(platform::IsAbsolutePath(c.path), c.absolute) << c.path;
    }
    EXPECT_FALSE(platform::HasDriveLetter(nullptr));
    EXPECT_FALSE(platform::IsAbsolutePath(nullptr));
}

}  // namespace
