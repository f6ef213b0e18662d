// The application in-process: start-up from program files and configurations with their
// failures, the single-instance guard, running main, the dump file and the crash-log hook.
#include "app/dravel_app.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/system/crash_handler.h"
#include "graphics/gamewindow/game_window.h"
#include "platform/directory.h"
#include "platform/module.h"
#include "platform/process_lock.h"
#include "platform/window.h"
#include "platform/window_messages.h"
#include "script/runtime/values/qurello_script.h"
#include "tests/app/app_test_support.h"
#include "tests/support/temp_directory.h"

namespace {

using app_test::Utf8;

// Each test starts in a directory of its own, with its own lock directory and no dump file named.
class DravelAppTest : public testing::Test {
protected:
    // Redirects the runtime directory, in which the single-instance guard is made, so that a test
    // cannot meet the guard of another running program.
    void SetUp() override {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        // The value is copied at once, because setenv below may invalidate the pointer that getenv
        // returned.
        if (runtime != nullptr) runtime_ = runtime;
        setenv("XDG_RUNTIME_DIR", directory_.Path().c_str(), 1);
        unsetenv("QURELLO_DUMP_FILE");
        platform::SetCurrentDirectory(directory_.Path().c_str());
    }
    void TearDown() override {
        // An empty copy means that there was nothing to restore. A variable that was set but empty
        // is therefore removed as well.
        if (runtime_.empty())
            unsetenv("XDG_RUNTIME_DIR");
        else
            setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
        unsetenv("QURELLO_DUMP_FILE");
    }

    // Start-up with the arguments: its error text, empty on success.
    static std::string Start(VDravelApp& app, const std::vector<std::string>& arguments) {
        // The pointers borrow the text of the caller's strings, which live until Initialize has
        // returned.
        std::vector<const char*> pointers;
        for (const std::string& argument : arguments) pointers.push_back(argument.c_str());
        // There is no program name in front: the first argument is already the program file or the
        // configuration. A null error means success.
        const TZKError error = app.Initialize(platform::GetProgramModule(),
                                              static_cast<std::int32_t>(pointers.size()), pointers.data());
        return error != nullptr ? GetErrorMessage(error) : "";
    }

    // "(none)" stands for a missing result text, both when main has not run and when it returned
    // something other than a String.
    static std::string ResultOf(const VDravelApp& app) {
        const VWideString* text = app.GetResultText();
        return text != nullptr ? Utf8(text->GetText()) : "(none)";
    }

    // A configuration that names the script and finds it beside itself.
    std::string WriteConfiguration(const std::string& name, const std::string& source,
                                   const std::string& bootName = "test") {
        // The $(CURRENT) entry puts the configuration's own directory on the search list, so the
        // script can be named without a path. The boot name identifies the game for the guard, and
        // two configurations with the same one exclude each other.
        directory_.WriteFile(name, "<script src=\"" + source +
                                       "\">\n  <file path=\"$(CURRENT)\"/>\n"
                                       "  <display caption=\"Test\" boot_name=\"" +
                                       bootName + "\"/>\n</script>\n");
        return directory_.Join(name);
    }

    // Members are destroyed in reverse order, so the keeper leaves the temporary directory before
    // the directory itself is removed. Swapping the two would remove it while it may still be the
    // current one.
    TempDirectory directory_;
    app_test::CurrentDirectoryKeeper keeper_;
    std::string runtime_;
};

// Each case fails in Initialize, before any script code runs, and is recognised by its exact text.
TEST_F(DravelAppTest, StartUpFailuresAreReportedWithTheirTexts) {
    directory_.WriteFile("plain.qs", "Function main(Array args)\nEndFunc\n");
    directory_.WriteFile("noscript.xml", "<display caption=\"x\"/>\n");
    // The file exists and is found, so the failure has to come from reading its content.
    directory_.WriteFile("broken.img", "QPX but no image");
    const std::string missing = directory_.Join("missing.qs");
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        std::string error;
    };
    // The extension decides the path taken: .XML in any case means a configuration, and a name
    // without an extension is opened as a program. plain.qs is good source text, yet a
    // configuration's script has to be an image here. Network addresses are refused by their
    // scheme, again in any case.
    const Case cases[] = {
        // Nothing beside the test program is named after it.
        {"no argument", {}, "設定ファイルが見つかりません。"},
        {"a configuration in capitals", {directory_.Join("missing.XML")}, "設定ファイルが見つかりません。"},
        {"a program file", {missing}, missing + " を開けませんでした。"},
        {"a program file without extension",
         {directory_.Join("bare")},
         directory_.Join("bare") + " を開けませんでした。"},
        {"a configuration without a script element",
         {directory_.Join("noscript.xml")},
         "設定ファイルの読み込みに失敗しました。"},
        {"a script that is not there",
         {WriteConfiguration("gone.xml", "gone.img")},
         "スクリプトファイルが見つかりません。"},
        {"a script that is no image",
         {WriteConfiguration("source.xml", "plain.qs")},
         "スクリプトファイルの読み込みに失敗しました。"},
        {"a damaged image",
         {WriteConfiguration("broken.xml", "broken.img")},
         "スクリプトファイルの読み込みに失敗しました。"},
        {"an image from the network",
         {WriteConfiguration("http.xml", "http://example.invalid/game.img")},
         "スクリプトファイルは URL からは読み込めません。"},
        {"an image from the network in capitals",
         {WriteConfiguration("ftp.xml", "FTP://example.invalid/game.img")},
         "スクリプトファイルは URL からは読み込めません。"},
    };
    for (const Case& c : cases) {
        // A new application for every case keeps a failed start from affecting the next.
        VDravelApp app;
        EXPECT_EQ(Start(app, c.arguments), c.error) << c.what;
    }
}

// The start changes the current directory to the program's, so the relative path has to be
// resolved before that. The script then shows which arguments reached main.
TEST_F(DravelAppTest, ARelativePathIsTakenFromTheStartingDirectoryWhichThenChanges) {
    directory_.MakeDirectory("sub");
    directory_.WriteFile("sub/args.qs",
                         "Function main(Array args)\n  Return args[0] + \"|\" + args[1]\nEndFunc\n");
    VDravelApp app;
    ASSERT_EQ(Start(app, {"sub/args.qs", "one", Utf8(u"two \u65E5\u672C")}), "");
    // The program's directory is the current one now.
    EXPECT_NE(platform::GetCurrentDirectory(), directory_.Path());
    // The program file is not counted: of the three strings given, "one" and the text with the
    // blank remain.
    EXPECT_EQ(app.GetArguments().GetCount(), 2);
    EXPECT_EQ(app.Run(), nullptr);
    EXPECT_EQ(ResultOf(app), Utf8(u"one|two \u65E5\u672C"));
    // The arguments went to main.
    EXPECT_EQ(app.GetArguments().GetCount(), 0);
}

// The name ends in .dat, so the image is recognised by its content and not by an extension.
TEST_F(DravelAppTest, AProgramFileThatIsAnImageRunsWithItsDirectoryForSavesAndSearches) {
    ASSERT_TRUE(
        app_test::WriteImage(directory_.Join("game.dat"), app_test::Returning(u"\"from the image\"")));
    VDravelApp app;
    ASSERT_EQ(Start(app, {directory_.Join("game.dat")}), "");
    // The save directory ends with a slash, whereas the search entry below holds the same path
    // without one.
    EXPECT_STREQ(app.GetEnvironment().GetSaveDirectory().GetText(), (directory_.Path() + "/").c_str());
    ASSERT_EQ(app.GetEnvironment().GetSearchEntryCount(), 1);
    EXPECT_STREQ(app.GetEnvironment().GetSearchEntry(0)->GetPath().GetText(), directory_.Path().c_str());
    EXPECT_FALSE(app.IsAlreadyRunning());
    EXPECT_EQ(app.Run(), nullptr);
    EXPECT_EQ(ResultOf(app), "from the image");
}

// Three applications share one boot name. The second starts while the first is alive, and the
// third after both have been destroyed.
TEST_F(DravelAppTest, AConfiguredGameStartsOnceWhileItsGuardIsHeld) {
    ASSERT_TRUE(app_test::WriteImage(directory_.Join("game.img"), app_test::Returning(u"\"ran\"")));
    const std::string configuration = WriteConfiguration("game.xml", "game.img", "once");
    {
        VDravelApp first;
        ASSERT_EQ(Start(first, {configuration}), "");
        EXPECT_FALSE(first.IsAlreadyRunning());
        EXPECT_EQ(first.GetEnvironment().GetBootName().Compare("once"), 0);

        VDravelApp second;
        // A second start is not an error: Initialize succeeds, and the caller has to ask
        // IsAlreadyRunning.
        EXPECT_EQ(Start(second, {configuration}), "");
        EXPECT_TRUE(second.IsAlreadyRunning());
        // Run does nothing in an application that found the guard taken. It returns no error and
        // leaves no result.
        EXPECT_EQ(second.Run(), nullptr);
        EXPECT_EQ(ResultOf(second), "(none)");

        // The first application still runs its script after the second attempt, so that attempt
        // did not disturb its guard.
        EXPECT_EQ(first.Run(), nullptr);
        EXPECT_EQ(ResultOf(first), "ran");
    }
    // The guard went with the first application.
    VDravelApp third;
    EXPECT_EQ(Start(third, {configuration}), "");
    EXPECT_FALSE(third.IsAlreadyRunning());
}

TEST_F(DravelAppTest, ASecondStartBringsTheFirstGamesWindowToTheFront) {
    // The headless backend lets the test create and activate windows without a display.
    ASSERT_TRUE(platform::UseWindowBackend("headless"));
    // The class has to be registered before a window of that class can be created below.
    ASSERT_TRUE(VGameWindow::RegisterGameWindowClass(nullptr));
    ASSERT_TRUE(app_test::WriteImage(directory_.Join("game.img"), app_test::Returning(u"\"ran\"")));
    const std::string configuration = WriteConfiguration("game.xml", "game.img", "front");
    VDravelApp first;
    ASSERT_EQ(Start(first, {configuration}), "");
    const auto procedure = [](const platform::Message& message, void*) {
        return platform::DefWindowProc(message);
    };
    // The first game's window, and another program's window in front of it with the same caption.
    const std::string gameClass = VGameWindow::GetWindowClassName();
    // The test makes the game's window itself, because the first application is started here but
    // not run. Both windows carry the caption from the configuration, so the window class is what
    // tells them apart.
    platform::WindowDesc game{gameClass.c_str(), "Test", platform::WS_VISIBLE, 0, 0, 0, 64, 48};
    platform::WindowDesc other{nullptr, "Test", platform::WS_VISIBLE, 0, 0, 0, 64, 48};
    const platform::WindowHandle gameWindow = platform::CreateWindow(game, procedure, nullptr);
    const platform::WindowHandle otherWindow = platform::CreateWindow(other, procedure, nullptr);
    ASSERT_NE(gameWindow, 0u);
    ASSERT_NE(otherWindow, 0u);
    // With the other window active beforehand, finding the game's window active later proves that
    // the second start switched them.
    platform::SetForegroundWindow(otherWindow);
    ASSERT_EQ(platform::GetActiveWindow(), otherWindow);

    VDravelApp second;
    EXPECT_EQ(Start(second, {configuration}), "");
    EXPECT_TRUE(second.IsAlreadyRunning());
    EXPECT_EQ(platform::GetActiveWindow(), gameWindow);
    platform::DestroyWindow(otherWindow);
    platform::DestroyWindow(gameWindow);
}

TEST_F(DravelAppTest, AGuardThatCannotBeMadeFailsTheStart) {
    ASSERT_TRUE(app_test::WriteImage(directory_.Join("game.img"), app_test::Returning(u"1")));
    const std::string configuration = WriteConfiguration("game.xml", "game.img");
    // The guard is made below this directory, and since the directory does not exist, making it
    // fails. TearDown puts the variable back.
    setenv("XDG_RUNTIME_DIR", directory_.Join("missing").c_str(), 1);
    VDravelApp app;
    EXPECT_EQ(Start(app, {configuration}), "多重起動を確認できませんでした。");
}

// Every case starts without an error, so what it reports comes from Run.
TEST_F(DravelAppTest, RunReportsWhatEndedTheScriptAndHoldsTheHooksOnlyWhileItRuns) {
    struct Case {
        const char* what;
        std::u16string source;
        std::string error;
        std::string result;
    };
    // A result that is no String is not an error; it merely leaves no text. In the last case the
    // failing Merge call ends the run before main, and the missing "main ran" shows it.
    const Case cases[] = {
        {"main returns a String", app_test::Returning(u"\"text\""), "", "text"},
        {"main returns a number", app_test::Returning(u"5"), "", "(none)"},
        {"no main: the initialisers run", u"Variable Integer g := 1\n", "", "(none)"},
        {"an exception nobody catches", u"Function main(Array args)\n  Throw(\"x\")\nEndFunc\n",
         "処理されない例外が投げられました。", "(none)"},
        {"an initialiser that fails: main is not called",
         u"Variable Array a\na.Merge(5)\n" + app_test::Returning(u"\"main ran\""),
         "Array::Merge の呼び出し\n引数が指定されていません。", "(none)"},
    };
    for (const Case& c : cases) {
        directory_.WriteFile("run.qs", Utf8(c.source));
        VDravelApp app;
        ASSERT_EQ(Start(app, {directory_.Join("run.qs")}), "") << c.what;
        const TZKError error = app.Run();
        EXPECT_EQ(error != nullptr ? GetErrorMessage(error) : "", c.error) << c.what;
        EXPECT_EQ(ResultOf(app), c.result) << c.what;
        // Both have to be cleared after a failed run as well, or a later crash report would reach
        // for the context of an application that is gone.
        EXPECT_EQ(VQurelloScript::GetMainContext(), nullptr) << c.what;
        EXPECT_EQ(GetExceptionLogHook(), nullptr) << c.what;
    }
}

// A configured game's call_depth limits its script's nesting; main is the first call.
TEST_F(DravelAppTest, TheCallDepthLimitComesFromTheConfiguration) {
    // main is call 1 and Down(2) is call 2, so n equals the nesting depth. With a limit of 50,
    // Down(50) still stores 50 and the call of Down(51) fails. The script catches that exception
    // itself and returns the depth with the message.
    ASSERT_TRUE(
        app_test::WriteImage(directory_.Join("deep.img"),
                             u"Variable Integer deepest := 0\n"
                             u"Function Down(Integer n)\n  deepest := n\n  Integer next := Down(n + 1)\n"
                             u"  Return next\nEndFunc\n"
                             u"Function main(Array args)\n  Try\n    Down(2)\n"
                             u"  Catch(Integer code, String message)\n"
                             u"    Return String(deepest) + \" \" + message\n  EndTry\nEndFunc\n"));
    struct Case {
        const char* attribute;
        const char* result;
    };
    const Case cases[] = {
        {" call_depth=\"50\"", "50 関数 'Down' の呼び出しで、関数呼び出しの深さが上限の 50 を超えました。"},
        {" call_depth=\"2\"", "2 関数 'Down' の呼び出しで、関数呼び出しの深さが上限の 2 を超えました。"},
        {"", "100000 関数 'Down' の呼び出しで、関数呼び出しの深さが上限の 100000 を超えました。"},
    };
    for (const Case& c : cases) {
        directory_.WriteFile("deep.xml", std::string("<script src=\"deep.img\"") + c.attribute +
                                             ">\n  <file path=\"$(CURRENT)\"/>\n</script>\n");
        VDravelApp app;
        ASSERT_EQ(Start(app, {directory_.Join("deep.xml")}), "") << c.attribute;
        // No error is left over, because the Catch in main has dealt with the exception.
        EXPECT_EQ(app.Run(), nullptr) << c.attribute;
        // The result is UTF-8, so the expected narrow text is converted before the two are
        // compared.
        EXPECT_EQ(ResultOf(app), platform::AnsiToUtf8(c.result)) << c.attribute;
    }
}

// A run that failed inside main, its state kept for the dump as the entry keeps it.
class DumpTest : public DravelAppTest {
protected:
    // The base SetUp has to come first, since it prepares the directory and the environment that
    // the start depends on. A failed assertion here keeps the test body from running.
    void SetUp() override {
        DravelAppTest::SetUp();
        // The script leaves one known value of each kind for the dump: total is a global with 42,
        // and depth is a local of main with 7 at the moment of the uncaught exception.
        directory_.WriteFile(
            "fail.qs",
            "Integer total := 42\nFunction main(Array args)\n  Integer depth := 7\n  Throw(1)\n"
            "EndFunc\n");
        ASSERT_EQ(Start(app_, {directory_.Join("fail.qs")}), "");
        ASSERT_NE(app_.Run(), nullptr);
    }

    // Declared in the derived class, the application is destroyed before the directory and the
    // keeper of the base class.
    VDravelApp app_;
};

// An explicit path is written directly, without asking the environment for a file.
TEST_F(DumpTest, TheDumpHoldsTheStackTheGlobalsAndTheData) {
    const std::string path = directory_.Join("dump.txt");
    EXPECT_EQ(app_.SaveDumpFile(path.c_str()), nullptr);
    const std::string dump = directory_.ReadFile("dump.txt");
    const std::string::size_type stack = dump.find("\n[stack]\n");
    const std::string::size_type global = dump.find("\n[global]\n");
    const std::string::size_type data = dump.find("\n[data]\n");
    // Position 0 means that the dump begins with the line break in front of the heading.
    EXPECT_EQ(stack, 0u);
    EXPECT_LT(stack, global);
    EXPECT_LT(global, data);
    EXPECT_NE(dump.find("\"depth\" = Integer : 7"), std::string::npos) << dump;
    EXPECT_NE(dump.find("\"total\" = Integer : 42"), std::string::npos) << dump;
}

TEST_F(DumpTest, WithoutADisplayTheFileComesFromTheEnvironmentOrTheDumpIsCancelled) {
    // With neither a path nor the variable, the dump is cancelled. That counts as success, so the
    // absence of the file is checked separately.
    EXPECT_EQ(app_.SaveDumpFile(nullptr), nullptr);
    EXPECT_FALSE(directory_.Exists("dump.txt"));
    setenv("QURELLO_DUMP_FILE", directory_.Join("dump.txt").c_str(), 1);
    // The error output is captured around this call because the path of the written file is
    // announced there.
    testing::internal::CaptureStderr();
    EXPECT_EQ(app_.SaveDumpFile(nullptr), nullptr);
    const std::string told = testing::internal::GetCapturedStderr();
    EXPECT_NE(told.find(directory_.Join("dump.txt")), std::string::npos) << told;
    EXPECT_EQ(directory_.ReadFile("dump.txt").find("\n[stack]\n"), 0u);
    // The variable now names a file in a directory that does not exist, so opening it fails, and
    // this time an error is returned.
    setenv("QURELLO_DUMP_FILE", directory_.Join("missing/dump.txt").c_str(), 1);
    const TZKError error = app_.SaveDumpFile(nullptr);
    EXPECT_STREQ(error != nullptr ? GetErrorMessage(error) : "", "ファイルを開けませんでした。");
}

// On Linux /dev/full can be opened but refuses every write for lack of space, which separates a
// write failure from an open failure.
TEST_F(DumpTest, AFileThatTakesNoBytesIsReportedAndNotRemoved) {
    const TZKError error = app_.SaveDumpFile("/dev/full");
    ASSERT_NE(error, nullptr);
    EXPECT_STREQ(GetErrorMessage(error), GetErrorMessage(MakeErrorCode(kErrorCodeGeneral)));
    // The device has to be there still: a failed dump does not delete its target.
    EXPECT_EQ(platform::GetPathKind("/dev/full"), platform::PathKind::kFile);
}

TEST_F(DumpTest, TheCrashLogGetsTheMainContextsDumpAfterItsOwnReport) {
    // The log is opened below without the create flag, so it has to exist already.
    directory_.WriteFile("crash.log", "");
    VRawFile log;
    ASSERT_EQ(log.Open(directory_.Join("crash.log").c_str(), kFileWrite), 0);
    log.Write("report\n", 7);
    // Outside Run there is no main context: nothing is added.
    VDravelApp::AppendCrashLog(&log);
    // Does by hand what Run does for its duration. AppendCrashLog is static and reaches the
    // application through this global context.
    VQurelloScript::SetMainContext(&app_.GetContext());
    VDravelApp::AppendCrashLog(&log);
    // Cleared before the application is destroyed, so that no pointer to its context stays behind
    // for other tests.
    VQurelloScript::SetMainContext(nullptr);
    log.Close();
    const std::string text = directory_.ReadFile("crash.log");
    // The dump has to start right after the 7 bytes of the report, with its own leading line break
    // making the blank line between them.
    EXPECT_EQ(text.find("report\n\n[stack]\n"), 0u) << text;
    EXPECT_NE(text.find("\"total\" = Integer : 42"), std::string::npos) << text;
}

}  // namespace
