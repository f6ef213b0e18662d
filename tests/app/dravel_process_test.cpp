// The built program dravel run as a process: what it prints, where, and its exit status.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/process_lock.h"
#include "tests/app/app_test_support.h"
#include "tests/app/process_runner.h"
#include "tests/support/temp_directory.h"

namespace {

using app_test::kCaption;
using app_test::kRunFailure;
using app_test::kStartFailure;
using app_test::Utf8;

// Each run has its own directory, which is also its lock directory; no dump file is named.
class DravelProcess : public testing::Test {
protected:
    // Runs the program in the fixture's directory and returns its exit status and what it wrote to
    // each stream. Scripts can therefore be named relative to that directory. The last parameter
    // lets a test start a copy of the program from another place.
    ProcessResult Run(std::vector<std::string> arguments,
                      std::vector<std::pair<std::string, std::string>> environment = {},
                      const std::string& program = QURELLO_DRAVEL) {
        // The program goes in front of the arguments, so callers list only what follows its name;
        // an empty list starts it with none.
        arguments.insert(arguments.begin(), program);
        // These two entries come after the caller's. The dump test passes its own
        // QURELLO_DUMP_FILE, so two entries then have that name and the test counts on the earlier
        // one taking effect. Putting the defaults first would change which one comes first.
        environment.emplace_back("XDG_RUNTIME_DIR", directory_.Path());
        environment.emplace_back("QURELLO_DUMP_FILE", std::string());
        return RunProcess({arguments, directory_.Path(), environment});
    }

    // The error box as dravel shows it without a display.
    static std::string Box(const std::string& heading, const std::string& message) {
        // Tests compare this with the whole error output, so one extra line there fails them. The
        // result is the caption, the heading, an empty line and the message, each ended by a
        // newline.
        return kCaption + "\n" + heading + "\n\n" + message + "\n";
    }

    // gtest builds a new fixture for each test, so files never carry over between tests, but
    // several runs inside one test see the same files.
    TempDirectory directory_;
};

// A returned text is printed with a newline added, while a returned 0 prints nothing at all, not
// even an empty line.
TEST_F(DravelProcess, AScriptThatEndsNormallyExitsWithZeroAndPrintsTheTextMainReturns) {
    directory_.WriteFile("hello.qs", Utf8(app_test::Returning(u"\"hello, \u4E16\u754C\"")));
    directory_.WriteFile("quiet.qs", Utf8(app_test::Returning(u"0")));
    const ProcessResult hello = Run({"hello.qs"});
    EXPECT_EQ(hello.status, 0) << hello.err;
    EXPECT_EQ(hello.out, Utf8(u"hello, \u4E16\u754C\n"));
    EXPECT_EQ(hello.err, "");
    const ProcessResult quiet = Run({"quiet.qs"});
    EXPECT_EQ(quiet.status, 0) << quiet.err;
    EXPECT_EQ(quiet.out, "");
}

// The program gives Strings the compiler's services at start-up: Separate cuts the tokens of the
// script syntax and Calculate evaluates a constant expression.
TEST_F(DravelProcess, StringsSeparateAndCalculateWithTheCompilersRules) {
    // Separate cuts "a<=b" into a, <= and b, keeping the two-character operator whole. The length
    // 3, the piece at index 1 and 6*7 = 42 then join to "3<=42".
    directory_.WriteFile("services.qs",
                         Utf8(u"Function main(Array args)\n"
                              u"  Array pieces\n"
                              u"  String text := \"a<=b\"\n"
                              u"  text.Separate(pieces)\n"
                              u"  String sum := \"6*7\"\n"
                              u"  Return String(pieces.GetLength()) + pieces[1] + String(sum.Calculate())\n"
                              u"EndFunc\n"));
    const ProcessResult run = Run({"services.qs"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "3<=42\n");
}

// The script's own path is not counted among the arguments: five follow it, so the output starts
// with 5. The cases are a space inside an argument, an empty argument, text outside ASCII and
// literal quotes; each must arrive as one unchanged element.
TEST_F(DravelProcess, ArgumentsReachMainInOrder) {
    directory_.MakeDirectory("sub");
    directory_.WriteFile(
        "sub/args.qs",
        "Function main(Array args)\n  String all := String(args.GetLength())\n"
        "  For a | args[i]\n    all := all + \"<\" + a + \">\"\n  Next\n  Return all\nEndFunc\n");
    const ProcessResult run = Run({"sub/args.qs", "a", "b c", "", Utf8(u"\u65E5\u672C"), "\"q\""});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, Utf8(u"5<a><b c><><\u65E5\u672C><\"q\">\n"));
}

TEST_F(DravelProcess, SourceInUtf8OrShiftJisRuns) {
    // "日本" in each encoding, returned as text.
    directory_.WriteFile("utf8.qs", Utf8(app_test::Returning(u"\"\u65E5\u672C\"")));
    // The byte 0x93 cannot begin a UTF-8 character, so this file is not valid UTF-8 and has to be
    // read as Shift-JIS. The output is UTF-8 for both files.
    directory_.WriteFile("sjis.qs",
                         "Function main(Array args)\r\n  Return \"\x93\xFA\x96\x7B\"\r\nEndFunc\r\n");
    for (const char* name : {"utf8.qs", "sjis.qs"}) {
        const ProcessResult run = Run({name});
        EXPECT_EQ(run.status, 0) << name << run.err;
        EXPECT_EQ(run.out, Utf8(u"\u65E5\u672C\n")) << name;
    }
}

// The script compiles and starts, so the heading is the one for a failed run, not for a failed
// start. The message is the general one for uncaught exceptions; the thrown text does not appear
// in it.
TEST_F(DravelProcess, AnUncaughtExceptionExitsWithOneAfterTheRunErrorBox) {
    directory_.WriteFile("throw.qs",
                         "Function main(Array args)\n  Throw(\"nobody catches this\")\nEndFunc\n");
    const ProcessResult run = Run({"throw.qs"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    // "処理されない例外が投げられました。"
    EXPECT_EQ(run.err,
              Box(kRunFailure, Utf8(u"\u51E6\u7406\u3055\u308C\u306A\u3044\u4F8B\u5916\u304C\u6295\u3052"
                                    u"\u3089\u308C\u307E\u3057\u305F\u3002")));
}

TEST_F(DravelProcess, StartUpFailuresExitWithOneAfterTheStartErrorBox) {
    // The parenthesis is left open on the third line, after an empty second one, which gives the
    // "(3)" in the expected message.
    directory_.WriteFile("bad.qs", "Function main(Array args)\n\n  Return (1\nEndFunc\n");
    // "設定ファイルが見つかりません。"
    const std::string noConfiguration =
        Utf8(u"\u8A2D\u5B9A\u30D5\u30A1\u30A4\u30EB\u304C\u898B\u3064\u304B\u308A\u307E\u305B\u3093\u3002");
    struct Case {
        const char* what;
        std::string argument;
        std::string message;
    };
    // Each argument is a bare file name, yet the two messages about program files give it joined
    // to the directory. The message for the missing configuration names no file.
    const Case cases[] = {
        {"a missing configuration", "game.xml", noConfiguration},
        {"a compile error", "bad.qs",
         directory_.Join("bad.qs") + "(3):\n" +
             Utf8(u"'(' \u306B\u5BFE\u5FDC\u3059\u308B ')' \u304C\u898B\u3064"
                  u"\u304B\u308A\u307E\u305B\u3093\u3002")},
        {"a program file that is not there", "none.qs",
         directory_.Join("none.qs") + Utf8(u" \u3092\u958B\u3051\u307E\u305B\u3093\u3067\u3057\u305F\u3002")},
    };
    for (const Case& c : cases) {
        const ProcessResult run = Run({c.argument});
        EXPECT_EQ(run.status, 1) << c.what;
        EXPECT_EQ(run.err, Box(kStartFailure, c.message)) << c.what;
    }
}

TEST_F(DravelProcess, ADirectiveBlockLeftOpenIsACompileError) {
    // The rest of the source would otherwise be swallowed by the block and main never compiled.
    struct Case {
        const char* file;
        const char* opening;
        // Only the part that names the block; the ending shared by the three messages is added in
        // the comparison.
        std::u16string message;
    };
    const Case cases[] = {
        {"if.qs", "@If 1", u"@If \u30D6\u30ED\u30C3\u30AF"},
        {"for.qs", "@For as i to 2", u"@For \u30D6\u30ED\u30C3\u30AF"},
        {"macro.qs", "@Macro m", u"@Macro \u30D6\u30ED\u30C3\u30AF"},
    };
    // "... ブロックが閉じられていません。"
    const std::u16string unclosed = u"\u304C\u9589\u3058\u3089\u308C\u3066\u3044\u307E\u305B\u3093\u3002";
    for (const Case& c : cases) {
        directory_.WriteFile(c.file, std::string("Constant A := 1\n") + c.opening +
                                         "\nFunction main(Array args)\n  Return 0\nEndFunc\n");
        const ProcessResult run = Run({c.file});
        EXPECT_EQ(run.status, 1) << c.file;
        EXPECT_EQ(run.err,
                  Box(kStartFailure, directory_.Join(c.file) + "(2):\n" + Utf8(c.message + unclosed)))
            << c.file;
    }
}

// Arguments after the configuration's name go to the script, without that name: args[0] is "on",
// which gives "game on".
TEST_F(DravelProcess, AConfigurationRunsTheImageItNames) {
    ASSERT_TRUE(app_test::WriteImage(directory_.Join("game.img"),
                                     u"Function main(Array args)\n  Return \"game \" + args[0]\nEndFunc\n"));
    directory_.WriteFile("game.xml", "<script src=\"game.img\"><file path=\"$(CURRENT)\"/></script>\n");
    const ProcessResult run = Run({"game.xml", "on"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "game on\n");
}

// The directory holds the image and no source, so the printed text can come only from the compiled
// code.
TEST_F(DravelProcess, ACompiledImageRunsAsAProgramFile) {
    ASSERT_TRUE(app_test::WriteImage(directory_.Join("hello.img"), app_test::Returning(u"\"compiled\"")));
    const ProcessResult run = Run({"hello.img"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "compiled\n");
}

// The process still runs in the parent directory, which has neither the configuration nor the
// image. The test passes only if they are found from the program's own place.
TEST_F(DravelProcess, WithoutArgumentsTheConfigurationBesideTheProgramIsRead) {
    // A copy of the program in a directory of its own, with its configuration and image beside it.
    directory_.MakeDirectory("bin");
    const std::string program = directory_.Join("bin/dravel");
    // copy_file carries the permissions over too, so the copy can be executed.
    std::filesystem::copy_file(QURELLO_DRAVEL, program);
    ASSERT_TRUE(app_test::WriteImage(directory_.Join("bin/start.img"), app_test::Returning(u"\"beside\"")));
    directory_.WriteFile("bin/dravel.xml",
                         "<script src=\"start.img\"><file path=\"$(CURRENT)\"/></script>\n");
    const ProcessResult run = Run({}, {}, program);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "beside\n");
}

// The uncaught Throw(1) triggers the dump. The global variable gives the dump a known value to
// look for, and the error box has to mention the path of the saved file.
TEST_F(DravelProcess, TheDumpIsWrittenWhereTheEnvironmentSays) {
    directory_.WriteFile("fail.qs", "Integer kept := 99\nFunction main(Array args)\n  Throw(1)\nEndFunc\n");
    const std::string path = directory_.Join("dump.txt");
    const ProcessResult run = Run({"fail.qs"}, {{"QURELLO_DUMP_FILE", path}});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(path), std::string::npos) << run.err;
    const std::string dump = directory_.ReadFile("dump.txt");
    // Position 0 means that the dump begins with the stack section; the other sections may stand
    // anywhere after it.
    EXPECT_EQ(dump.find("\n[stack]\n"), 0u) << dump;
    EXPECT_NE(dump.find("\n[global]\n"), std::string::npos);
    EXPECT_NE(dump.find("\"kept\" = Integer : 99"), std::string::npos) << dump;
    EXPECT_NE(dump.find("\n[data]\n"), std::string::npos);
    // Without the variable nothing is saved.
    EXPECT_EQ(Run({"fail.qs"}).status, 1);
    EXPECT_FALSE(directory_.Exists("fail.txt"));
}

TEST_F(DravelProcess, ASecondInstanceEndsQuietly) {
    ASSERT_TRUE(app_test::WriteImage(directory_.Join("game.img"), app_test::Returning(u"\"ran\"")));
    directory_.WriteFile("game.xml",
                         "<script src=\"game.img\"><file path=\"$(CURRENT)\"/>"
                         "<display caption=\"Game\" boot_name=\"solo\"/></script>\n");
    // This process holds the guard that the first instance would hold.
    const char* kept = std::getenv("XDG_RUNTIME_DIR");
    // Copied before setenv, which may invalidate the pointer that getenv returned.
    const std::string previous = kept != nullptr ? kept : "";
    // The lock has to be taken in the directory that Run gives the child, or the two would not
    // meet. The variable is changed in this process only around the call.
    setenv("XDG_RUNTIME_DIR", directory_.Path().c_str(), 1);
    platform::ProcessLock* guard = nullptr;
    // The name is "DRAVEL_" followed by the boot_name of the configuration, here "solo".
    const platform::ProcessLockResult taken = platform::TakeProcessLock("DRAVEL_solo", &guard);
    if (previous.empty())
        unsetenv("XDG_RUNTIME_DIR");
    else
        setenv("XDG_RUNTIME_DIR", previous.c_str(), 1);
    // Checked after the variable is restored, because a failed ASSERT leaves the test at once and
    // would otherwise leave the changed value to later tests.
    ASSERT_EQ(taken, platform::ProcessLockResult::kTaken);

    const ProcessResult second = Run({"game.xml"});
    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(second.out, "");
    EXPECT_EQ(second.err, "");
    // With the guard released the same command prints its text, which shows that the guard alone
    // kept the second instance silent.
    platform::ReleaseProcessLock(guard);
    const ProcessResult first = Run({"game.xml"});
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.out, "ran\n");
}

}  // namespace
