// The ResourceManager as scripts meet it: a skin opened by path or through a File, its images and
// sounds reached by id as Resources that GetInfo describes, releasing, and the texts of every
// refused call.
#include <gtest/gtest.h>

#include <string>

#include "script/objects/visual/resource_manager/qs_resource_manager.h"
#include "script/runtime/values/qs_element_array.h"
#include "script/runtime/values/qs_integer.h"
#include "script/runtime/vm/qs_context.h"
#include "tests/sprite/skin_fixtures.h"
#include "tests/support/script_harness.h"
#include "tests/support/temp_directory.h"

namespace {

// The ids are the keys that the scripts index the skin with, and each src has to match the name of
// an item packed into the archive by the fixture.
constexpr char kSkin[] = R"~(<?xml version="1.0" encoding="shift_jis"?>
<skin>
  <resource><image id="pic" src="pic.bmp"/><sound id="tone" src="tone.wav" way="static"/></resource>
  <page id="main" width="8" height="8"/>
</skin>)~";

class ScriptSkin : public testing::Test {
protected:
    ScriptSkin() {
        const Bytes bytes =
            SkinArchive(kSkin, {FileItem("pic.bmp", kJVKOPEncodingRaw, SolidBitmap(5, 3, 0x808080)),
                                FileItem("tone.wav", kJVKOPEncodingRaw, ClickWave())});
        directory.WriteFile("skin.hqz", std::string(bytes.begin(), bytes.end()));
        const std::string narrow = directory.Join("skin.hqz");
        path = std::u16string(narrow.begin(), narrow.end());
    }

    // Runs main with the skin's path as args[0]; its result described.
    std::string Run(const std::u16string& body) {
        const std::u16string source =
            u"DeclareType File\nDeclareType Resource\nDeclareType ResourceManager\n"
            u"Function main(Array args)\n" +
            body + u"\nEndFunc\n";
        const script_harness::RunResult run = script_harness::RunSource(source, {path.c_str()});
        // An error takes the place of the result, so a script that fails shows its message in the
        // failed comparison instead of an empty value.
        return run.error.empty() ? run.Describe() : run.error;
    }

    TempDirectory directory;
    std::u16string path;
};

// The same checks run after a load by path and after one through a File. Each mismatch returns a
// text that names it, so Integer 0 comes out only when the script reaches its last line. After
// DeleteContents the lookup has to raise an error: the empty Catch swallows it and the script goes
// on to Return 0.
TEST_F(ScriptSkin, ReachesTheSkinsResourcesByIdAfterEitherKindOfLoad) {
    const std::u16string check =
        uR"(
  Reference picture := skin["pic"].GetInfo()
  If picture["nImageWidth"] != 5 lor picture["nImageHeight"] != 3 lor picture["nFrameCount"] != 1
    Return "the picture's size"
  EndIf
  Reference sound := skin["tone"].GetInfo()
  If sound.GetType() != "SoundInfo" lor sound["nSamplesPerSec"] != 22050 lor sound["nSampleCount"] != 64
    Return "the sound's format"
  EndIf
  If skin.DeleteContents() != 0
    Return "releasing gives 0"
  EndIf
  Try
    skin["pic"].GetInfo()
    Return "a released skin has no resources"
  Catch(Integer failure, String message)
  EndTry
  Return 0)";
    EXPECT_EQ(Run(u"  ResourceManager skin\n  If skin.LoadResource(args[0]) != 0\n    Return \"by path\"\n  "
                  u"EndIf\n" +
                  check),
              "Integer 0");
    EXPECT_EQ(Run(u"  File f\n  f.Open(args[0])\n  ResourceManager skin\n"
                  u"  If skin.LoadResource(f) != 0\n    Return \"through a File\"\n  EndIf\n" +
                  check),
              "Integer 0");
    // A path that does not open is an answer of 1 to the script, not a raised error.
    EXPECT_EQ(Run(u"  ResourceManager skin\n  Return skin.LoadResource(args[0] + \".none\")"), "Integer 1");
}

// A saved game that holds a skin comes back with it: the ResourceManager is saved as an object of
// its class, reads its skin again, and the run goes on after SaveContext.
TEST_F(ScriptSkin, ASavedGameComesBackWithItsSkin) {
    // SaveContext is passed twice. The first time the file has just received the saved run, so its
    // length is not 0 and the script releases the skin, rewinds and loads. The run then resumes
    // behind SaveContext with the variables as they were saved, the file still empty, and takes
    // the branch that looks for the picture. Releasing the skin first means that the width of 5
    // can only come from the skin being read again.
    EXPECT_EQ(Run(uR"(  ResourceManager skin
  If skin.LoadResource(args[0]) != 0
    Return "by path"
  EndIf
  File f
  f.CreateMemoryFile()
  Integer saved := f.SaveContext("skin")
  If f.GetLength() == 0
    ; Here after the load below.
    If saved != 0 lor skin["pic"].GetInfo()["nImageWidth"] != 5
      Return "the skin after the load"
    EndIf
    Return 0
  EndIf
  skin.DeleteContents()
  f.Seek(0)
  f.LoadContext()
  Return "LoadContext did not resume the saved run")"),
              "Integer 0");
}

// The first line of a message names the call and the second gives the reason. Passing the manager
// itself to CreateFormPage shows that an object of the wrong type is refused just as a number is.
TEST_F(ScriptSkin, RefusedCallsGiveTheirTexts) {
    const struct {
        const char16_t* call;
        const char* message;
    } cases[] = {
        {u"skin.CreateFormPage(1, \"main\")",
         "ResourceManager::CreateFormPage の呼び出し\nSprite オブジェクトが指定されていません。"},
        {u"skin.CreateFormPage(skin, \"main\")",
         "ResourceManager::CreateFormPage の呼び出し\nSprite オブジェクトが指定されていません。"},
        {u"skin.LoadResource(42)",
         "ResourceManager::LoadResource の呼び出し\n文字列型引数に不正な型のオブジェクトが渡されました。"},
        {u"skin.LoadResource()", "ResourceManager::LoadResource の呼び出し\n関数の引数の数が一致しません。"},
        {u"skin.DeleteContents(1)",
         "ResourceManager::DeleteContents の呼び出し\n関数の引数の数が一致しません。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(script_harness::Narrow(c.call));
        // The call stands inside Try, so its message comes back as the script's result. A call
        // that is accepted returns a text of its own and fails the comparison.
        EXPECT_EQ(Run(std::u16string(u"  ResourceManager skin\n  Try\n    ") + c.call +
                      u"\n    Return \"not refused\"\n  Catch(Integer failure, String message)\n"
                      u"    Return message\n  EndTry"),
                  std::string("String \"") + c.message + "\"");
    }
}

TEST(ResourceManagerMembers, NamesOutsideTheTableAndNumbersOutsideItAreRefused) {
    VQSResourceManager manager;
    VQSContext context;
    std::int32_t number = -1;
    EXPECT_EQ(manager.GetMemberFunctionIndex(&context, &number, u"CreateFormPage"), nullptr);
    EXPECT_EQ(number, 2);
    // Variable-space members are not the manager's.
    for (const char16_t* name : {u"GetLength", u"loadresource"}) {
        // The manager is built on a variable space but does not pass names on to it, so GetLength
        // is unknown here; loadresource fails because case counts.
        EXPECT_STREQ(manager.GetMemberFunctionIndex(&context, &number, name),
                     "ResourceManager 型の定義されていないメンバ関数を呼び出そうとしています。");
    }
    VQSElementArray arguments;
    arguments.Add(new VQSInteger(0));  // stands for the manager in entry 0
    // These are the nearest numbers on either side of the valid range, 0 to kMemberCount - 1. The
    // message for a bad number ends differently from the one for a bad name.
    for (const std::int32_t outside : {-1, VQSResourceManager::kMemberCount}) {
        EXPECT_STREQ(manager.CallMemberFunction(&context, outside, &arguments),
                     "ResourceManager 型の定義されていないメンバ関数を呼び出そうとしました。");
    }
}

}  // namespace
