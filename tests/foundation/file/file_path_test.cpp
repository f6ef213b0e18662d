/*
 * Checks how a path's drive part is found and how a base path and a name are joined, for wide and
 * for narrow strings. Each test runs a table of inputs through one function and compares the
 * resulting text.
 */
#include "foundation/file/file_path.h"

#include <string>

#include <gtest/gtest.h>

namespace {

// Copies into a standard string so that EXPECT_EQ compares characters; two raw pointers would be
// compared as addresses.
std::u16string Text(const VWideString& s) {
    return s.GetText();
}

}  // namespace

TEST(FilePath, DrivePartEndsAtTheFirstColonBeforeASeparator) {
    struct Case {
        const char16_t* path;
        const char16_t* drive;
    };
    const Case cases[] = {
        {u"C:\\dir\\x", u"C:"}, {u"http://host/a", u"http:"},
        {u"\\a:b", u""},        {u"dir/a:b", u""},
        {u"name", u""},         {u"", u""},
    };
    for (const Case& c : cases) EXPECT_EQ(Text(GetPathDrivePart(c.path)), c.drive);
    EXPECT_EQ(Text(GetPathDrivePart(nullptr)), u"");
}

TEST(FilePath, CombinesBaseAndName) {
    struct Case {
        const char16_t* base;
        const char16_t* name;
        const char16_t* combined;
    };
    // A name with a drive replaces the base, and a name that starts with a separator keeps only
    // the base's drive. Otherwise the two are joined with a backslash, even after a base written
    // with slashes, unless the base already ends in either separator.
    const Case cases[] = {
        {u"C:\\dir", u"\\x", u"C:\\x"},
        {u"C:\\dir", u"a:b", u"a:b"},
        {u"C:\\dir\\", u"x", u"C:\\dir\\x"},
        {u"C:\\dir", u"x\\y", u"C:\\dir\\x\\y"},
        {u"/home/game", u"data/a.png", u"/home/game\\data/a.png"},
        {u"/home/game/", u"a.png", u"/home/game/a.png"},
        {u"/home/game", u"/etc/x", u"/etc/x"},  // no drive in the base
        {u"C:\\dir", u"", u"C:\\dir"},
        {u"C:\\dir", nullptr, u"C:\\dir"},
        {u"", u"x", u"x"},
        {nullptr, u"x", u"x"},
        {nullptr, nullptr, u""},
    };
    for (const Case& c : cases) {
        // A char16_t string cannot be streamed as text, so the message narrows it unit by unit.
        // The bases in the table are ASCII, which loses nothing.
        EXPECT_EQ(Text(CombineFilePath(c.base, c.name)), c.combined)
            << (c.base ? std::string(c.base, c.base + std::char_traits<char16_t>::length(c.base)) : "(null)");
    }
}

TEST(FilePath, NarrowTwinStepsOverDoubleByteCharacters) {
    struct Case {
        const char* base;
        const char* name;
        std::string combined;
    };
    // The scan has to step by whole characters. Testing the last byte of the base alone would take
    // the trail byte 0x5C for a separator and join without one.
    const Case cases[] = {
        {"C:\\dir", "\\x", "C:\\x"},
        {"C:\\dir", "a:b", "a:b"},
        {"C:\\dir\\", "x", "C:\\dir\\x"},
        {"save\\表", "x.dat", "save\\表\\x.dat"},  // the last byte of the base is a trail byte 0x5C
        {"C:\\dir", "表:x", "表:x"},
        {"C:\\dir", "表\\a:b", "C:\\dir\\表\\a:b"},
        {"", "x", "x"},
        {"base", nullptr, "base"},
    };
    for (const Case& c : cases) {
        const VString combined = MakePathFromBase(c.base, c.name);
        EXPECT_EQ(std::string(combined.GetText()), c.combined) << c.base;
    }
}
