// Names given to Rename and FindFile stay inside the save directory: leading directories and
// drives are cut, "..", "\" and "/" are resolved and may not lead out, symbolic links inside are
// not followed, a rename never replaces a file, and FindFile lists matching files only.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "script/objects/system/file/qs_file.h"
#include "script/objects/system/file/save_directory_path.h"
#include "script/runtime/environment/environment.h"
#include "script/runtime/values/qs_array.h"
#include "script/runtime/values/qs_element_array.h"
#include "script/runtime/values/qs_integer.h"
#include "script/runtime/vm/qs_context.h"
#include "tests/support/temp_directory.h"

namespace {

// Gives each test a fresh save directory inside a temporary one, so names that lead out of it
// still end up in a place the test owns.
class SaveDirectory : public testing::Test {
protected:
    SaveDirectory() {
        environment_.SetSaveDirectory(directory_.Join("save").c_str());
        directory_.MakeDirectory("save");
        // The members under test learn the save directory from the context's environment, so it
        // has to be set before any call.
        context_.SetEnvironment(&environment_);
    }

    // Calls a File member by name with String arguments (an Array first for FindFile); the
    // Integer it gives.
    std::int64_t Call(const char16_t* member, std::initializer_list<const char16_t*> texts,
                      VQSArray* list = nullptr) {
        // The File is new and never opened: Rename and FindFile work on names in the save
        // directory, not on a current file.
        VQSFile file;
        std::int32_t number = -1;
        // A member is called in two steps, as a script would: its name gives a number, and the
        // number is called with the arguments.
        EXPECT_EQ(file.GetMemberFunctionIndex(&context_, &number, member), nullptr);
        VQSElementArray arguments;
        arguments.Add(new VQSInteger(0));  // stands for the File in entry 0
        // The Array goes in as a reference, so what FindFile appends arrives in the caller's own
        // list.
        if (list != nullptr) arguments.Add(context_.NewReferenceTo(list));
        for (const char16_t* text : texts) arguments.Add(context_.NewStringValue(text));
        EXPECT_EQ(file.CallMemberFunction(&context_, number, &arguments), nullptr);
        // The call leaves its result on the context's stack; popping it makes the caller its
        // owner.
        const std::unique_ptr<VQSObject> result(context_.PopObject());
        return static_cast<VQSInteger*>(result.get())->GetValue();
    }

    std::string Resolved(const char16_t* name) {
        VString path;
        if (!ResolveSaveDirectoryPath(&environment_, VWideString(name), &path)) return "refused";
        return path.GetText();
    }

    TempDirectory directory_;
    VQSEnvironment environment_;
    // Declared after the environment it is given, so it is destroyed before it.
    VQSContext context_;
};

TEST_F(SaveDirectory, NamesAreResolvedInsideIt) {
    const std::string save = directory_.Join("save");
    struct Case {
        const char16_t* name;
        std::string path;
    };
    // A drive or leading root cuts the name to its last part, while a relative name keeps its
    // directories. Dots are resolved step by step: slot/../c.sav returns to the save directory and
    // is accepted, but a second .. would leave it and is refused. The slot directory does not
    // exist, so existence plays no part.
    const Case cases[] = {
        {u"a.sav", save + "/a.sav"},
        {u"slot\\b.sav", save + "/slot/b.sav"},
        {u"slot/../c.sav", save + "/c.sav"},
        {u"./d.sav", save + "/d.sav"},
        {u"C:\\x\\a.sav", save + "/a.sav"},
        {u"/etc/passwd", save + "/passwd"},
        {u"\\windows\\win.ini", save + "/win.ini"},
        {u"..\\outside.sav", "refused"},
        {u"slot/../../outside.sav", "refused"},
        {u"a/..\\..", "refused"},
        {u"", "refused"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Resolved(c.name), c.path)
            << std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name));
    }
    // With other directories accepted the name is not resolved at all: it is appended after a
    // backslash, with its .. intact.
    environment_.SetAcceptOtherDirectory(true);
    EXPECT_EQ(Resolved(u"../elsewhere.sav"), save + "\\../elsewhere.sav");
}

TEST_F(SaveDirectory, SymbolicLinksInsideAreNotFollowed) {
    directory_.MakeDirectory("outside");
    std::filesystem::create_directory_symlink(directory_.Join("outside"), directory_.Join("save/link"));
    EXPECT_EQ(Resolved(u"link/x.sav"), "refused");
    // The link is refused as the last part of a name as well, not only as a directory on the way.
    EXPECT_EQ(Resolved(u"link"), "refused");
}

TEST_F(SaveDirectory, RenameNeverReplacesAndAnEmptyNameDeletes) {
    directory_.WriteFile("save/a.sav", "first");
    directory_.WriteFile("save/b.sav", "second");
    // The result is 1 on failure and 0 on success. An existing target makes the rename fail, and
    // b.sav keeps its contents.
    EXPECT_EQ(Call(u"Rename", {u"a.sav", u"b.sav"}), 1);
    EXPECT_EQ(directory_.ReadFile("save/b.sav"), "second");
    // The old name goes through the same resolution as the new one, so the drive and directory are
    // cut and a.sav is renamed.
    EXPECT_EQ(Call(u"Rename", {u"C:\\x\\a.sav", u"c.sav"}), 0);
    EXPECT_EQ(directory_.ReadFile("save/c.sav"), "first");
    EXPECT_EQ(Call(u"Rename", {u"c.sav", u"../escaped.sav"}), 1);
    // Without a second name the file is deleted; the refused rename before this left c.sav in
    // place for it.
    EXPECT_EQ(Call(u"Rename", {u"c.sav"}), 0);
    EXPECT_FALSE(directory_.Exists("save/c.sav"));
    EXPECT_EQ(Call(u"Rename", {u"..\\..\\anything"}), 1);
}

TEST_F(SaveDirectory, FindFileAppendsMatchingFilesOnly) {
    directory_.WriteFile("save/one.sav", "");
    directory_.WriteFile("save/TWO.SAV", "");
    directory_.WriteFile("save/notes.txt", "");
    // A directory whose name fits the pattern, which must not be listed.
    directory_.MakeDirectory("save/dir.sav");
    VQSArray list;
    // An element already in the list must stay first, since FindFile appends and does not clear.
    list.GetElements().Add(context_.NewStringValue(u"kept"));
    EXPECT_EQ(Call(u"FindFile", {u"*.sav"}, &list), 0);
    ASSERT_EQ(list.GetElements().GetCount(), 3);
    EXPECT_EQ(std::u16string(static_cast<VQSString*>(list.GetElements().GetAt(0))->GetText().GetText()),
              u"kept");
    EXPECT_EQ(std::u16string(static_cast<VQSString*>(list.GetElements().GetAt(1))->GetText().GetText()),
              u"one.sav");
    // In plain byte order the capitals would come first; one.sav stands before TWO.SAV because the
    // order ignores letter case.
    EXPECT_EQ(std::u16string(static_cast<VQSString*>(list.GetElements().GetAt(2))->GetText().GetText()),
              u"TWO.SAV");
    // A pattern that leads out of the save directory finds nothing, but still returns 0 and leaves
    // the list alone.
    EXPECT_EQ(Call(u"FindFile", {u"../*"}, &list), 0);
    EXPECT_EQ(list.GetElements().GetCount(), 3);
}

TEST(FilePattern, StarsAndQuestionMarks) {
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    };
    // A question mark takes exactly one character, so slot12.sav does not fit slot?.sav, while a
    // star may take none. Letter case is ignored, and an empty pattern does not match a name with
    // text.
    const Case cases[] = {
        {"*.sav", "slot1.sav", true},
        {"*.sav", "slot1.SAV", true},
        {"slot?.sav", "slot12.sav", false},
        {"slot?.sav", "slot1.sav", true},
        {"*", "", true},
        {"a*b*c", "aXXbYc", true},
        {"a*b*c", "aXXbY", false},
        {"", "x", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchFilePattern(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

}  // namespace
