// The line reader on its own: a compiler whose statement compilation only records what it gets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/compiler/compiler.h"

namespace {

struct Statement {
    std::u16string text;
    std::int32_t line;
    bool operator==(const Statement& other) const = default;
};

// GoogleTest finds this by argument-dependent lookup and calls it when a comparison fails. Line
// ends and characters from 128 up are written as escapes, so a wrong join shows in the failure
// text. The switch back to decimal is needed because std::hex stays set on the stream and would
// garble the line numbers printed after it.
void PrintTo(const Statement& s, std::ostream* out) {
    *out << s.line << ": \"";
    for (char16_t c : s.text) {
        if (c == u'\n')
            *out << "\\n";
        else if (c == u'\r')
            *out << "\\r";
        else if (c < 128)
            *out << static_cast<char>(c);
        else
            *out << "\\u" << std::hex << static_cast<int>(c) << std::dec;
    }
    *out << '"';
}

struct Report {
    std::string message;
    std::string file;
    std::int32_t line;
    bool operator==(const Report& other) const = default;
};

// Replaces the two virtual calls through which Compile hands on its results, so the tests see the
// reader's output without compiling anything. The using declaration opens mode_ to Read, which
// sets the comment mode through it.
class RecordingCompiler : public VQSCompiler {
public:
    using VQSCompiler::mode_;

    // Besides recording, this checks what holds for every statement the reader passes: the stream
    // stands at its start, the file name is null and pattern macros are allowed.
    TZKError CompileStatement(VQSSourceStream* statement, std::int32_t line, const char* fileName,
                              bool patternMacros) override {
        EXPECT_EQ(statement->GetPosition(), 0u);
        EXPECT_EQ(fileName, nullptr);
        EXPECT_TRUE(patternMacros);
        statements.push_back({statement->GetText(), line});
        const std::u16string text = statement->GetText();
        // A null answer means success. Any statement containing "bad" fails, which lets a test
        // choose the failing lines in its source text.
        return text.find(u"bad") != std::u16string::npos ? "不正な文です。" : nullptr;
    }
    // The base version runs first so that its error count grows; its answer is dropped. The answer
    // given here steers Compile: null lets reading go on, anything else ends it and becomes
    // Compile's own result.
    TZKError ReportError(const char* message, const char* fileName, std::int32_t line) override {
        VQSCompiler::ReportError(message, fileName, line);
        // The file name becomes a std::string, so it must not be null here, unlike the one
        // CompileStatement receives.
        reports.push_back({message, fileName, line});
        return stopAtError ? "stop" : nullptr;
    }

    std::vector<Statement> statements;
    std::vector<Report> reports;
    bool stopAtError = false;
};

// Runs one source through a fresh compiler and also demands that Compile succeeds and leaves
// nothing unread, so a reader that stops early fails even where the statements so far match.
std::vector<Statement> Read(const char16_t* source, std::int64_t mode = 0) {
    RecordingCompiler compiler;
    VQSExecutionImage image;
    compiler.Initialize(&image, "t.qs");
    compiler.mode_.SetValue(mode);
    VQSSourceStream stream(source);
    EXPECT_EQ(compiler.Compile(&stream, "t.qs"), nullptr);
    EXPECT_TRUE(stream.IsAtEnd());
    return compiler.statements;
}

TEST(LineReader, JoinsContinuedLinesAndNumbersStatementsByTheirFirstLine) {
    struct Case {
        const char16_t* source;
        std::vector<Statement> statements;
    };
    const Case cases[] = {
        {u"a \\\n2\nx", {{u"a 2", 1}, {u"x", 3}}},
        {u"f(1,\n 2)\nx", {{u"f(1, 2)", 1}, {u"x", 3}}},
        {u"a +\nb\n", {{u"a +b", 1}}},
        {u"g(\n)\n", {{u"g()", 1}}},
        {u"a \\\n b \\\n c\nd", {{u"a  b  c", 1}, {u"d", 4}}},
        {u"a,\nb,\nc", {{u"a,b,c", 1}}},
        {u"last,", {{u"last,", 1}}},  // a continued last line completes the statement
        {u"last \\", {{u"last ", 1}}},
        {u"a -\nb", {{u"a -", 1}, {u"b", 2}}},  // only "(", "+", "," and the backslash continue
        {u"a\r\nb\r\n", {{u"a", 1}, {u"b", 2}}},
        {u"a\rb\n\rc", {{u"a", 1}, {u"b", 2}, {u"c", 3}}},
        {u"x \t \n", {{u"x", 1}}},
    };
    for (const Case& c : cases) EXPECT_EQ(Read(c.source), c.statements);
}

TEST(LineReader, EmptyLinesAreEmptyStatementsAndAnEmptySourceIsOne) {
    EXPECT_EQ(Read(u""), (std::vector<Statement>{{u"", 1}}));
    // Two line ends give two statements, not three: a line end closes a statement, and nothing
    // after the last one opens another.
    EXPECT_EQ(Read(u"\n\n"), (std::vector<Statement>{{u"", 1}, {u"", 2}}));
    EXPECT_EQ(Read(u"a\n\nb"), (std::vector<Statement>{{u"a", 1}, {u"", 2}, {u"b", 3}}));
}

TEST(LineReader, CutsCommentsOutsideQuotesAndBrackets) {
    struct Case {
        const char16_t* source;
        std::vector<Statement> statements;
    };
    // The blanks before a comment are cut with it, so "x := 1 ; note" becomes "x := 1". In the
    // comma case this leaves the comma last on its line, and the two blanks of the next line
    // follow it.
    const Case cases[] = {
        {u"x := 1 ; note", {{u"x := 1", 1}}},
        {u"; only a comment\ny", {{u"", 1}, {u"y", 2}}},
        {u"s := \"a;b\" ; c", {{u"s := \"a;b\"", 1}}},
        {u"s := 'a;b'", {{u"s := 'a;b'", 1}}},
        {u"f([1;2], {3;4}, (5;6)) ; c", {{u"f([1;2], {3;4}, (5;6))", 1}}},
        {u"s := \"q\\\";\" ; c", {{u"s := \"q\\\";\"", 1}}},
        // A comment after a comma: the comma still continues the statement.
        {u"Variable a, ; note\n  b ; more", {{u"Variable a,  b", 1}}},
        // The search of a continued line goes on inside the quotes and groups of the earlier lines.
        {u"s := \"x,\n;y\" ; z", {{u"s := \"x,;y\"", 1}}},
        {u"f(a,\n b; c) ; d", {{u"f(a, b; c)", 1}}},
        // A group that is not closed hides the rest of its line from the search.
        {u"f(a ; c\nnext", {{u"f(a ; c", 1}, {u"next", 2}}},
    };
    for (const Case& c : cases) EXPECT_EQ(Read(c.source), c.statements);
}

TEST(LineReader, LateCommentModeLeavesCommentsToTheStatement) {
    // The comment is left in place, so its closing comma continues the line and "y" is joined to
    // it. With the default mode the comment would be cut first and y would be a statement of its
    // own.
    EXPECT_EQ(Read(u"x := 1 ; note, \ny", VQSCompiler::kModeLateComments),
              (std::vector<Statement>{{u"x := 1 ; note,y", 1}}));
}

TEST(LineReader, FailuresAreReportedWithTheFirstLineAndReadingGoesOnWhileTheReportAllows) {
    RecordingCompiler compiler;
    VQSExecutionImage image;
    compiler.Initialize(&image, "");
    VQSSourceStream stream(u"ok\nbad(1,\n 2)\nbad\nlast");
    EXPECT_EQ(compiler.Compile(&stream, "m.qs"), nullptr);
    EXPECT_EQ(compiler.statements.size(), 4u);
    EXPECT_EQ(compiler.reports,
              (std::vector<Report>{{"不正な文です。", "m.qs", 2}, {"不正な文です。", "m.qs", 4}}));
    EXPECT_EQ(compiler.GetErrorCount(), 2);
    EXPECT_STREQ(compiler.GetSourceFileName().GetText(), "m.qs");

    RecordingCompiler stopping;
    stopping.stopAtError = true;
    stopping.Initialize(&image, "");
    VQSSourceStream again(u"ok\nbad\nnever");
    const TZKError answer = stopping.Compile(&again, "m.qs");
    ASSERT_NE(answer, nullptr);
    EXPECT_STREQ(GetErrorMessage(answer), "stop");
    // The failing statement has been recorded before its error is reported, hence two: "ok" and
    // "bad".
    EXPECT_EQ(stopping.statements.size(), 2u);
}

}  // namespace
