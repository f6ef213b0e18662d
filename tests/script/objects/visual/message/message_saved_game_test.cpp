// A message shown in a style of a skin, kept in a saved game: after the load the message stands
// at rest with its characters where they were, and its style is still the skin's.
#include <gtest/gtest.h>

#include <string>

#include "tests/sprite/skin_fixtures.h"
#include "tests/support/script_harness.h"
#include "tests/support/temp_directory.h"

namespace {

// A script saves its own context into a memory file, clears its message and loads that context
// again. Execution then continues at the return of SaveContext a second time, with the file object
// as it was when saved. The file was still empty then, so a length of zero tells the resumed pass
// from the first one. Only the resumed pass can return 0; falling through LoadContext returns a
// text.
constexpr char kSkin[] = R"~(<?xml version="1.0" encoding="shift_jis"?>
<skin><declare_style><style id="talk"><font size="24"/><arrange line_height="30"/></style></declare_style></skin>)~";

TEST(MessageSavedGame, TheMessageAndItsStyleComeBackAfterTheLoad) {
    TempDirectory directory;
    const Bytes bytes = SkinArchive(kSkin);
    directory.WriteFile("skin.hqz", std::string(bytes.begin(), bytes.end()));
    const std::string narrow = directory.Join("skin.hqz");
    // Each byte becomes one UTF-16 unit, which gives the right path only while the temporary
    // directory's name is plain ASCII.
    const std::u16string path(narrow.begin(), narrow.end());
    const std::u16string source =
        uR"(DeclareType File
DeclareType ResourceManager
DeclareType MessageSprite
Function main(Array args)
  ResourceManager skin
  If skin.LoadResource(args[0]) != 0
    Return "the skin loads"
  EndIf
  MessageSprite m
  m.CreateMessage(320, 120)
  If m.AttachMessageStyle(skin, "talk") != 0
    Return "the style is attached"
  EndIf
  m.OutputMessage("あい")
  m.FlushMessage()
  Integer x := m.GetCursorPos()["x"]
  File f
  f.CreateMemoryFile()
  Integer saved := f.SaveContext("message")
  If f.GetLength() == 0
    ; Here after the load below.
    If saved != 0 lor m.GetCharacterCount() != 2 lor m.GetCursorPos()["x"] != x
      Return "the message after the load"
    EndIf
    If m.IsMessagePending() != 0 lor m.SetFontStyle("talk") != 0
      Return "at rest, in the skin's style"
    EndIf
    Return 0
  EndIf
  m.ClearMessage()
  f.Seek(0)
  f.LoadContext()
  Return "LoadContext did not resume the saved run"
EndFunc
)";
    const script_harness::RunResult run = script_harness::RunSource(source, {path.c_str()});
    // A script that fails returns a text naming the step, so the comparison prints where it
    // stopped; an error of the run itself takes precedence.
    EXPECT_EQ(run.error.empty() ? run.Describe() : run.error, "Integer 0");
}

}  // namespace
