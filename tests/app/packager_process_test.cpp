// The packaging tools of dravel run as processes, and the programs they write run on their own:
// the configuration and image come from the program file, every argument reaches main, and a
// damaged resource block stops start-up.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/app/app_test_support.h"
#include "tests/app/process_runner.h"
#include "tests/support/temp_directory.h"

namespace {

using app_test::kCaption;
using app_test::kStartFailure;
using app_test::Utf8;

// "埋め込みリソースが壊れています。"
const std::string kDamaged = Utf8(
    u"\u57CB\u3081\u8FBC\u307F\u30EA\u30BD\u30FC\u30B9\u304C\u58CA\u308C\u3066"
    u"\u3044\u307E\u3059\u3002");
// "設定ファイルが見つかりません。"
const std::string kNoConfiguration =
    Utf8(u"\u8A2D\u5B9A\u30D5\u30A1\u30A4\u30EB\u304C\u898B\u3064\u304B\u308A\u307E\u305B\u3093\u3002");

// The returned text is what the tests look for on standard output: "game", the number of
// arguments, then each argument after a space. Two arguments "b" and "c" give "game2 b c", and
// none gives "game0".
const char16_t* const kGame =
    u"Function main(Array args)\n  String all := \"game\" + String(args.GetLength())\n"
    u"  For a | args[i]\n    all := all + \" \" + a\n  Next\n  Return all\nEndFunc\n";

class PackagerProcess : public testing::Test {
protected:
    // Puts the program in front, because RunProcess starts its first argument, and runs it in the
    // temporary directory, so a bare name such as "game.xml" means a file the test wrote there.
    // The empty QURELLO_DUMP_FILE removes that variable from the child's environment instead of
    // setting it to nothing.
    ProcessResult Run(std::vector<std::string> arguments, const std::string& program = QURELLO_DRAVEL) {
        arguments.insert(arguments.begin(), program);
        return RunProcess({arguments,
                           directory_.Path(),
                           {{"XDG_RUNTIME_DIR", directory_.Path()}, {"QURELLO_DUMP_FILE", std::string()}}});
    }

    // The whole standard error of a program that fails to start: caption, failure line, an empty
    // line, then the message. Tests compare it for equality, so any extra output fails them too.
    static std::string Box(const std::string& message) {
        return kCaption + "\n" + kStartFailure + "\n\n" + message + "\n";
    }

    // Packages game.xml into "packaged" and moves the program to a directory of its own, away from
    // every file it was made from.
    std::string Package() {
        // These checks are EXPECT because the ASSERT macros need a function returning void. When
        // no program was written, the rename below throws and ends the test.
        const ProcessResult run = Run({"--package", "game.xml", "packaged"});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        directory_.MakeDirectory("shipped");
        std::filesystem::rename(directory_.Join("packaged"), directory_.Join("shipped/game"));
        return directory_.Join("shipped/game");
    }

    // Working directory of every child and the root of the names the tests use. GoogleTest builds
    // a new fixture for each test, so each test has its own object.
    TempDirectory directory_;
};

TEST_F(PackagerProcess, CompileWritesTheImageOfASource) {
    directory_.WriteFile("game.qs", Utf8(kGame));
    const ProcessResult compile = Run({"--compile", "game.qs", "game.img"});
    EXPECT_EQ(compile.status, 0) << compile.err;
    // Joining the streams checks in one step that a successful compile prints nothing on either.
    EXPECT_EQ(compile.out + compile.err, "");
    EXPECT_FALSE(directory_.Exists("game.img.partial"));
    const ProcessResult run = Run({"game.img", "one"});
    EXPECT_EQ(run.status, 0) << run.err;
    // The count is 1: the image's own name is not passed on to main as an argument.
    EXPECT_EQ(run.out, "game1 one\n");
}

TEST_F(PackagerProcess, CompileReportsTheFirstErrorAndLeavesNoFile) {
    directory_.WriteFile("bad.qs", "Function main(Array args)\n  Return 1\n  nowhere := 2\nEndFunc\n");
    // An output file that already exists shows that a failed compile leaves the earlier contents
    // alone.
    directory_.WriteFile("kept.img", "earlier");
    const ProcessResult compile = Run({"--compile", "bad.qs", "kept.img"});
    EXPECT_EQ(compile.status, 1);
    // A search with rfind limited to position 0 is a prefix test: file name and line are fixed,
    // the wording of the error that follows is not.
    EXPECT_EQ(compile.err.rfind("bad.qs(3):\n", 0), 0u) << compile.err;
    EXPECT_EQ(directory_.ReadFile("kept.img"), "earlier");
    EXPECT_FALSE(directory_.Exists("kept.img.partial"));
    const ProcessResult usage = Run({"--compile", "bad.qs"});
    EXPECT_EQ(usage.status, 1);
    EXPECT_NE(usage.err, "");
}

TEST_F(PackagerProcess, APackagedProgramRunsTheGameWithEveryArgument) {
    ASSERT_TRUE(app_test::WriteImage(directory_.Join("game.img"), kGame));
    directory_.WriteFile("game.xml", "<script src=\"game.img\"><file path=\"$(CURRENT)\"/></script>\n");
    const std::string program = Package();
    const ProcessResult bare = Run({}, program);
    EXPECT_EQ(bare.status, 0) << bare.err;
    EXPECT_EQ(bare.out, "game0\n");
    // Even an argument that names a configuration is the game's.
    const ProcessResult withArguments = Run({"game.xml", "b c"}, program);
    EXPECT_EQ(withArguments.status, 0) << withArguments.err;
    // The count tells what the joined text cannot: "b c" arrived as one argument. Split at the
    // space, it would give "game3" followed by the same words.
    EXPECT_EQ(withArguments.out, "game2 game.xml b c\n");
}

TEST_F(PackagerProcess, AConfiguredSourceIsCompiledIntoThePackage) {
    directory_.MakeDirectory("src");
    directory_.WriteFile("src/main.qs", Utf8(kGame));
    directory_.WriteFile("game.xml", "<script src=\"src/main.qs\"/>\n");
    const std::string program = Package();
    const ProcessResult run = Run({"x"}, program);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "game1 x\n");
    // A packaged program packages again from a copy of itself without its own resources.
    directory_.WriteFile("game.xml", "<script src=\"game.img\"/>\n");
    ASSERT_TRUE(app_test::WriteImage(directory_.Join("game.img"), app_test::Returning(u"\"second\"")));
    // The option --package is still obeyed by a packaged program, although "game.xml" as a first
    // argument goes to the game.
    const ProcessResult again = Run({"--package", "game.xml", "again"}, program);
    EXPECT_EQ(again.status, 0) << again.err;
    // Had the old resources been kept, the new file would be the whole of the old program plus
    // another block. The 200 bytes allow for the new block being somewhat larger than the one it
    // replaces.
    EXPECT_LT(std::filesystem::file_size(directory_.Join("again")),
              std::filesystem::file_size(program) + 200);
    EXPECT_EQ(Run({}, directory_.Join("again")).out, "second\n");
}

TEST_F(PackagerProcess, PackagingFailuresLeaveNoProgram) {
    const ProcessResult missing = Run({"--package", "none.xml", "out"});
    EXPECT_EQ(missing.status, 1);
    // The packaging tool prints the bare message, without the caption and failure line that Box
    // expects of a failed start-up.
    EXPECT_EQ(missing.err, kNoConfiguration + "\n");
    directory_.WriteFile("game.xml", "<script src=\"absent.img\"/>\n");
    // Here the configuration can be read and only the script it names is absent, so packaging
    // fails at a later point and must still leave neither the program nor its partial file.
    const ProcessResult absent = Run({"--package", "game.xml", "out"});
    EXPECT_EQ(absent.status, 1);
    EXPECT_FALSE(directory_.Exists("out"));
    EXPECT_FALSE(directory_.Exists("out.partial"));
}

// Damage to the block: a changed byte inside the coded image, a recorded length the image does
// not reach, and a trailer pointing past the file.
TEST_F(PackagerProcess, ADamagedResourceBlockStopsStartUp) {
    ASSERT_TRUE(app_test::WriteImage(directory_.Join("game.img"), kGame));
    directory_.WriteFile("game.xml", "<script src=\"game.img\"/>\n");
    const std::string program = Package();
    const std::string original = directory_.ReadFile("shipped/game");
    // The last 56 bytes are the trailer. Its numbers take eight bytes each, lowest byte first:
    // offset, coded length and decoded length of the configuration at 0, 8 and 16, and the same
    // three for the image at 24, 32 and 40.
    const std::size_t trailer = original.size() - 56;
    // Goes from the highest byte down, so the bytes 34 12 followed by six zeros give 0x1234. The
    // cast to an unsigned byte keeps a negative char from filling the upper bits.
    auto field = [&](const std::string& bytes, std::size_t at) {
        std::uint64_t value = 0;
        for (int i = 7; i >= 0; --i) value = value << 8 | static_cast<std::uint8_t>(bytes[at + i]);
        return value;
    };
    // Takes the bytes by value, so each damaged program differs from the intact original in one
    // field only.
    auto withField = [&](std::string bytes, std::size_t at, std::uint64_t value) {
        for (int i = 0; i < 8; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
        return bytes;
    };
    const std::uint64_t imageLength = field(original, trailer + 40);
    struct Damage {
        const char* what;
        std::string bytes;
    };
    // The values are chosen around the real file: 1000 bytes more than the image decodes to, only
    // four bytes of code, an offset equal to the file size, where no byte is left, and a length of
    // 2 to the 40th.
    const std::vector<Damage> damages = {
        {"length beyond the decoded image", withField(original, trailer + 40, imageLength + 1000)},
        {"coded image cut short", withField(original, trailer + 32, 4)},
        {"offset beyond the file", withField(original, trailer + 24, original.size())},
        {"decoded length too large", withField(original, trailer + 40, std::uint64_t{1} << 40)},
    };
    for (const Damage& damage : damages) {
        // Overwrites the program that the previous round ran. RunProcess has waited for that child
        // by then; Linux refuses to write to a program file that is still being executed.
        directory_.WriteFile("shipped/game", damage.bytes);
        const ProcessResult run = Run({}, program);
        EXPECT_EQ(run.status, 1) << damage.what;
        EXPECT_EQ(run.err, Box(kDamaged)) << damage.what;
        EXPECT_EQ(run.out, "") << damage.what;
    }
}

}  // namespace
