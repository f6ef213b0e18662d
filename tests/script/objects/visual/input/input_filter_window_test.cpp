// A script opens a headless Window, binds an InputFilter to it in either mode, before or after the
// display opens, and reads the commands of keys pressed on the window; the script's state kept in a
// save file and loaded again binds the filter as it was, while a filter loaded on its own binds
// nothing.
#include <gtest/gtest.h>

#include <string>

#include "graphics/gamewindow/game_window.h"
#include "platform/headless.h"
#include "platform/window.h"
#include "script/objects/visual/window/qs_window.h"
#include "script/runtime/values/qs_result_values.h"
#include "script/runtime/vm/qs_context.h"
#include "tests/support/script_harness.h"

// The user presses and releases the key on the main window (the script's "PressKey").
extern "C" __attribute__((visibility("default"))) TZKError vqs_PressKey(VQSContext* context,
                                                                        VQSElementArray* arguments) {
    std::int32_t key = 0;
    if (TZKError error = VQSContext::GetArgInteger(&key, arguments, 0, 0)) return error;
    VQSWindow* window = VQSWindow::GetMainWindow();
    VGameWindow* game = window != nullptr ? window->GetGameWindow() : nullptr;
    if (game == nullptr) return "no window is open";
    platform::headless::Key(game->GetHandle(), static_cast<std::uint32_t>(key), true);
    platform::headless::Key(game->GetHandle(), static_cast<std::uint32_t>(key), false);
    PushIntegerResult(context, 0);
    return nullptr;
}

namespace {

constexpr char16_t kDeclarations[] =
    uR"(
DeclareType File
DeclareType Window
DeclareType InputFilter

Structure InputEvent
  Integer idType
  Integer iDevNum
  Integer iKeyNum
  String strCommand
EndStruct

Window screen

; The command of the next event after the key is pressed, or "none".
Function Pressed(Reference filter, Integer key)
  PressKey(key)
  InputEvent e
  If filter.GetInputEvent(e, 5000) != 0
    Return "none"
  EndIf
  Return e.strCommand
EndFunc

)";

constexpr char16_t kScript[] =
    uR"(
Function main(Array args)
  Integer mode := args[0]
  Integer early := args[1]
  InputEvent key
  key.iKeyNum := 90
  InputEvent fire
  fire.idType := 3
  fire.strCommand := "fire"
  InputFilter filter
  filter.AddFilter(key, fire)
  filter.FlushInputQueue(8)
  If early != 0
    filter.OpenFilter(mode)
  EndIf
  If screen.CreateDisplay("input", 0, 64, 48) != 0
    Return "the display opens"
  EndIf
  If early == 0
    filter.OpenFilter(mode, screen)
  EndIf
  If Pressed(filter, 90) != "fire"
    Return "a key on the window reaches the filter"
  EndIf
  ; A key without assignment queues nothing: the next event is the assigned key's.
  PressKey(65)
  If Pressed(filter, 90) != "fire"
    Return "a key without assignment queues nothing"
  EndIf

  ; The script's state is kept with the bound filter; loaded, the filter binds again as it was.
  File f
  f.CreateMemoryFile()
  Integer saved := f.SaveContext("input")
  If f.GetLength() == 0
    If saved != 0 lor Pressed(filter, 90) != "fire"
      Return "a loaded filter binds to its Window again"
    EndIf
    screen.CloseDisplay()
    Return 0
  EndIf
  If saved != 0
    Return "a context with a bound filter saves"
  EndIf
  filter.CloseFilter()
  f.Seek(0)
  String heading
  f.LoadContextTitle(heading)
  f.LoadContext()
  Return "LoadContext did not resume the saved run"
EndFunc
)";

// A filter kept with SaveObject and loaded into another variable: the loaded copy only serves the
// assignment, and the filter open on the Window keeps its keys.
constexpr char16_t kLoadScript[] =
    uR"(
Function main(Array args)
  Integer mode := args[0]
  InputEvent key
  key.iKeyNum := 90
  InputEvent fire
  fire.idType := 3
  fire.strCommand := "fire"
  InputFilter filter
  filter.AddFilter(key, fire)
  filter.FlushInputQueue(8)
  Integer displayFirst := args[1]
  If displayFirst == 1
    If screen.CreateDisplay("input", 0, 64, 48) != 0
      Return "the display opens"
    EndIf
  EndIf
  ; Without a Window the filter opens on the global screen, which a saved value may refer to;
  ; before the display opens it waits there to be bound.
  filter.OpenFilter(mode)
  ; Keeping the game links the script's variables, so that a value referring to the global
  ; screen can be kept on its own too.
  File game
  game.CreateMemoryFile()
  game.SaveContext("game")
  File f
  f.CreateMemoryFile()
  If f.SaveObject(filter, "input") != 0
    Return "SaveObject of a filter open on the global screen"
  EndIf
  f.Seek(0)
  String heading
  f.LoadContextTitle(heading)
  InputFilter loaded
  If f.LoadObject(loaded) != 0
    Return "LoadObject"
  EndIf
  If displayFirst == 0
    If screen.CreateDisplay("input", 0, 64, 48) != 0
      Return "the display opens"
    EndIf
  EndIf
  If Pressed(filter, 90) != "fire"
    Return "the open filter keeps its keys"
  EndIf
  screen.CloseDisplay()
  Return 0
EndFunc
)";

class InputFilterWindow : public ::testing::TestWithParam<std::pair<const char16_t*, const char16_t*>> {
protected:
    void SetUp() override { ASSERT_TRUE(platform::UseWindowBackend("headless")); }
};

TEST_P(InputFilterWindow, KeysOnTheWindowBecomeCommands) {
    const script_harness::RunResult run = script_harness::RunSource(std::u16string(kDeclarations) + kScript,
                                                                    {GetParam().first, GetParam().second});
    EXPECT_TRUE(run.IsInteger(0)) << run.error << run.Describe();
}

// The mode (0: the game window's messages, 1: fed by the interface), and whether the filter is
// opened before the display.
INSTANTIATE_TEST_SUITE_P(ModesAndOrder, InputFilterWindow,
                         ::testing::Values(std::pair{u"0", u"0"}, std::pair{u"1", u"0"},
                                           std::pair{u"0", u"1"}, std::pair{u"1", u"1"}));

TEST(InputFilterLoadObject, AFilterLoadedIntoAnotherVariableLeavesTheOpenFilterBound) {
    ASSERT_TRUE(platform::UseWindowBackend("headless"));
    for (const char16_t* mode : {u"0", u"1"}) {
        for (const char16_t* displayFirst : {u"1", u"0"}) {
            const script_harness::RunResult run =
                script_harness::RunSource(std::u16string(kDeclarations) + kLoadScript, {mode, displayFirst});
            EXPECT_TRUE(run.IsInteger(0)) << "mode " << (mode[0] - u'0') << ", display first "
                                          << (displayFirst[0] - u'0') << ": " << run.error << run.Describe();
        }
    }
}

}  // namespace
