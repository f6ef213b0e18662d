/*
 * Checks the text pattern language of VStreamWideString and VFormatNode: compiling, matching with
 * captures, searching, replacing and expanding numbered references. Most tests walk a table of
 * patterns and texts, run each row on fresh streams, and compare the outcome and often the
 * stream's position afterwards. Plain matches go through Match, which compiles and matches in one
 * call, while other tests compile a VFormatNode tree first and hand it to MatchNodeList. Tests
 * whose patterns could loop or blow up hold a Watchdog, which aborts the whole program if they
 * stall. Expected error texts are compared in full, so changing a message's wording means changing
 * these tables.
 */
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/format/format_node.h"
#include "foundation/text/narrow_string.h"
#include "foundation/format/stream_wide_string.h"

namespace {

// Copies by the stored length rather than up to a terminator, so the comparison covers exactly
// what the string claims to hold.
std::u16string Text(const VWideString& s) {
    return std::u16string(s.GetText(), static_cast<std::size_t>(s.GetLength()));
}

std::vector<std::u16string> Texts(const VCaptureArray& captures) {
    std::vector<std::u16string> texts;
    for (std::int32_t i = 0; i < captures.GetCount(); ++i) texts.push_back(Text(*captures.GetAt(i)));
    return texts;
}

std::string Narrow(const VString& s) {
    return std::string(s.GetText(), static_cast<std::size_t>(s.GetLength()));
}

// Ends the test program when a pattern fails to finish: a guard against hangs, not a timing.
class Watchdog {
public:
    // The wait returns the predicate's value, so false means that 20 seconds passed without the
    // destructor setting finished_. Because the predicate is also tested before the first sleep, a
    // guard destroyed before its thread gets this far is not mistaken for a hang. The limit covers
    // the object's whole life, that is, a whole test and not one pattern.
    Watchdog()
        : thread_([this] {
              std::unique_lock<std::mutex> lock(mutex_);
              if (!done_.wait_for(lock, std::chrono::seconds(20), [this] { return finished_; })) {
                  std::fputs("pattern did not finish\n", stderr);
                  // A stuck test cannot be stopped from another thread, so the process is ended; a
                  // mere test failure recorded here would leave the run hanging.
                  std::abort();
              }
          }) {}
    // The flag is set under the mutex so that the waiting thread cannot miss it between testing
    // the predicate and going to sleep. The join must come last: the thread uses the other
    // members, and destroying a std::thread that is still joinable terminates the program.
    ~Watchdog() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            finished_ = true;
        }
        done_.notify_one();
        thread_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable done_;
    bool finished_ = false;
    // Must stay the last member. Members are initialised in declaration order, and the thread
    // starts using the mutex, the condition and the flag as soon as it is constructed.
    std::thread thread_;
};

std::u16string Repeat(const std::u16string& piece, int times) {
    std::u16string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
}

// What one match leaves behind, in plain standard types that gtest can compare and print. The
// error is empty after a success, and the position is read once matching has ended.
struct MatchResult {
    bool matched;
    std::string error;
    std::vector<std::u16string> captures;
    std::uint32_t position;
};

// Compiles and matches in one step from the start of the text. A null result means success;
// otherwise its message is copied into a std::string, so nothing returned depends on the streams
// or strings that die with this call.
MatchResult Match(const std::u16string& pattern, const std::u16string& text) {
    VStreamWideString stream(text.c_str());
    VStreamWideString patternStream(pattern.c_str());
    VString error;
    VCaptureArray captures;
    const TZKError result = stream.MatchFormat(&patternStream, &error, &captures);
    return {result == nullptr, result != nullptr ? std::string(GetErrorMessage(result)) : "", Texts(captures),
            stream.GetPosition()};
}

}  // namespace

TEST(FormatPattern, MatchesAndCaptures) {
    struct Case {
        const char16_t* pattern;
        const char16_t* text;
        std::vector<std::u16string> captures;
        std::uint32_t end;
    };
    // A group that takes no part still fills its slot with an empty string, so capture numbers
    // stay fixed. In the fifth row the "to" branch leaves slot 4 empty and the "while" branch puts
    // "n < 3 " in slot 5. A repeated group adds a capture on each pass instead: [,(%t)]* on
    // ",1,2,3" gives three. %n passes blanks, a sign, more blanks and digits, so "  - 12x" ends at
    // 6, yet blanks alone also match. %c; stops in front of the semicolon.
    const std::vector<Case> cases = {
        {u"(%s)[.(%s)]\\", u"5.1", {u"5", u"1"}, 3},
        {u"(%s)[.(%s)]\\", u"6", {u"6", u""}, 1},
        {u" (%x) [(&!then&) (%x)] [(&!else&) (%x)]\\",
         u" a = b Then c",
         {u"a = b ", u"Then", u"c", u"", u""},
         13},
        {u" (%x) [&!Then& (%x)] [&!Else& (%x)]\\", u" x < 1 then y else z", {u"x < 1 ", u"y ", u"z"}, 20},
        {u" [(%t) | (%x)] [&!as& (%t) [:= (%x)]] [{&!to& (%x)|&!while& (%x)}] [{&!step& (%x)|&!by& (%x)}]\\",
         u" as n := 1 while n < 3 by n++",
         {u"", u"", u"n", u"1 ", u"", u"n < 3 ", u"", u"n++"},
         29},
        {u"%n", u"  - 12x", {}, 6},
        {u"%n", u"   ", {}, 3},
        {u"<a-z>*", u"abc1", {}, 3},
        {u"<a-z>", u"abc", {}, 1},
        {u"<\\>%41\u3042>*", u"A>\u3042Az", {}, 4},
        {u"&+ABC&", u"abcd", {}, 3},
        {u"{&!on&|&!off&} (%t)", u"OFF x", {u"x"}, 5},
        {u"{(a)|(b)} (%t)", u"b c", {u"", u"b", u"c"}, 3},
        {u"(%41)", u"AB", {u"A"}, 1},
        {u"(%s)\\", u"rest of it", {u"rest of it"}, 10},
        {u"%c;", u"abc;d", {}, 3},
        {u"[,(%t)]*\\", u",1,2,3", {u"1", u"2", u"3"}, 6},
        {u"a \\; b", u"a ; b", {}, 5},
        {u"(%t)(%t)", u"x(", {u"x", u"("}, 2},
    };
    for (const Case& c : cases) {
        const MatchResult r = Match(c.pattern, c.text);
        // The row number comes from the element's address, so the loop variable has to remain a
        // reference; with a copy the subtraction would be meaningless.
        const auto index = &c - cases.data();
        EXPECT_TRUE(r.matched) << "case " << index << ": " << r.error;
        EXPECT_EQ(r.captures, c.captures) << "case " << index;
        EXPECT_EQ(r.position, c.end) << "case " << index;
    }
}

TEST(FormatPattern, MismatchesGiveTheirTextsAndRestoreThePosition) {
    struct Case {
        const char16_t* pattern;
        const char16_t* text;
        const char* error;
    };
    const std::vector<Case> cases = {
        {u"%n", u"x", "10進数字列ではありません。"},
        {u"%n", u"- ", "10進数字列ではありません。"},
        {u"<-0-9>", u"5", "文字コードが適合しません。"},
        {u"<a-c>", u"d", "文字コードが適合しません。"},
        {u"<a>", u"", "文字コードが適合しません。"},
        {u"&ABC&", u"abcd", "abc が ABC と一致しません。"},
        {u"&ABC&", u"ab", "ab が ABC と一致しません。"},
        {u"a b", u"a c", "c が b と一致しません。"},
        {u"(%s)", u"anything", "適合する書式が見つかりません。"},
        {u"%c;", u"abc", "; 記号が見つかりません。"},
        {u"a\\", u"a b", "末尾に不正な文字を発見しました。"},
        {u"{a|b}", u"c", "c が b と一致しません。"},
        {u"&&", u"x", " が  と一致しません。"},
        {u"%q", u"x", "書式構文のエラー：%q は定義されていないトークンタイプの指定です。"},
        {u"%", u"x", "書式構文のエラー：% は定義されていないトークンタイプの指定です。"},
        {u"%\u8868", u"x", "書式構文のエラー：%表 は定義されていないトークンタイプの指定です。"},
        {u"(a(b))", u"ab", "書式構文のエラー：() 括弧が二重に定義されています。"},
        {u"a)", u"a", "書式構文のエラー：')' 括弧に対応する '(' 括弧がありません。"},
        {u"[a)]", u"a", "書式構文のエラー：')' 括弧に対応する '(' 括弧がありません。"},
        {u"%4G", u"x", "書式構文のエラー：%## による文字コードの書式が不正です。"},
        {u"%a", u"x", "書式構文のエラー：%## による文字コードの書式が不正です。"},
    };
    for (const Case& c : cases) {
        VStreamWideString stream(c.text);
        VStreamWideString pattern(c.pattern);
        VString error;
        VCaptureArray captures;
        const TZKError result = stream.MatchFormat(&pattern, &error, &captures);
        const auto index = &c - cases.data();
        ASSERT_NE(result, nullptr) << "case " << index;
        EXPECT_STREQ(result, c.error) << "case " << index;
        EXPECT_EQ(Narrow(error), c.error) << "case " << index;
        // The position goes back even when part of the pattern has matched: "a b" on "a c" passes
        // the "a" and the blank before it fails at "c".
        EXPECT_EQ(stream.GetPosition(), 0u) << "case " << index;
    }
}

TEST(FormatPattern, CompiledTreeHasOneNodePerElement) {
    VStreamWideString text;
    // The elements are chosen to show how spellings map to nodes: &b& and &+c& become literals,
    // &!d& becomes a token, and %41 becomes a literal holding "A". A star directly after a class
    // sets a flag on the class node, while a star standing apart gets a node of its own. Each run
    // of blanks between elements also takes a node, which is why the indices below step by two in
    // places.
    VStreamWideString pattern(u"a &b& &+c& &!d& <x-z>* [e] {f|g} %c; %41 %t%n%s%x ( ) * \\");
    VFormatNode root;
    VString error;
    ASSERT_EQ(text.CompileFormat(&root, &pattern, &error), 0);
    const std::vector<VFormatNodeType> expected = {
        kFormatToken,      kFormatBlanks,   kFormatLiteral,      kFormatBlanks,       kFormatLiteral,
        kFormatBlanks,     kFormatToken,    kFormatBlanks,       kFormatClass,        kFormatBlanks,
        kFormatOptional,   kFormatBlanks,   kFormatAlternatives, kFormatBlanks,       kFormatSkipToChar,
        kFormatBlanks,     kFormatLiteral,  kFormatBlanks,       kFormatAnyToken,     kFormatNumber,
        kFormatSkip,       kFormatScanSkip, kFormatBlanks,       kFormatCaptureStart, kFormatBlanks,
        kFormatCaptureEnd, kFormatBlanks,   kFormatRepeat,       kFormatBlanks,       kFormatEnd,
    };
    std::vector<VFormatNodeType> types;
    for (std::int32_t i = 0; i < root.GetCount(); ++i) types.push_back(root.GetAt(i)->GetType());
    EXPECT_EQ(types, expected);
    EXPECT_EQ(root.GetAt(4)->GetFlags(), kFormatNoCase);
    EXPECT_EQ(Text(root.GetAt(6)->GetNodeText()), u"d");
    EXPECT_EQ(root.GetAt(8)->GetFlags(), kFormatRepeated);
    EXPECT_TRUE(root.GetAt(8)->HasClassMember(u'y'));
    EXPECT_FALSE(root.GetAt(8)->HasClassMember(u'w'));
    EXPECT_EQ(root.GetAt(12)->GetCount(), 2);
    EXPECT_EQ(root.GetAt(12)->GetAt(1)->GetType(), kFormatGroup);
    // Children point back to their parent, so an alternative's group leads to the node that holds
    // it.
    EXPECT_EQ(root.GetAt(12)->GetAt(1)->GetParent(), root.GetAt(12));
    EXPECT_EQ(Text(root.GetAt(16)->GetNodeText()), u"A");
    EXPECT_EQ(VFormatNode::CountCaptures(&root), 1);
    EXPECT_EQ(root.IndexOf(root.GetAt(12)), 12);
    EXPECT_STREQ(root.GetClassName(), "VPtrArray");
}

TEST(FormatPattern, CompileErrorRestoresThePatternAndKeepsEarlierNodes) {
    VStreamWideString text;
    VStreamWideString pattern(u"x y (a(b))");
    // Compiling starts at "y" rather than at the beginning, so the check below can tell restoring
    // the caller's position from resetting it to 0.
    pattern.SetPosition(2);
    VFormatNode root;
    VString error;
    EXPECT_EQ(text.CompileFormat(&root, &pattern, &error), 1);
    // CompileFormat gives the bare message; the prefix seen in the mismatch table appears when
    // MatchFormat reports the same error.
    EXPECT_EQ(Narrow(error), "() 括弧が二重に定義されています。");
    EXPECT_EQ(pattern.GetPosition(), 2u);
    EXPECT_EQ(root.GetCount(), 4);  // y, blanks, ( and a
}

TEST(FormatPattern, NestingIsBoundedWithAnError) {
    // 31 levels are the deepest accepted nesting and 32 the first refused.
    const std::u16string fine = Repeat(u"[", 31) + u"a" + Repeat(u"]", 31);
    EXPECT_TRUE(Match(fine, u"a").matched);
    // A "|" cuts the alternatives of the outermost braces wherever it stands, so nested braces
    // hold a single alternative each here.
    const std::u16string braces = Repeat(u"{", 31) + u"a" + Repeat(u"}", 31);
    EXPECT_TRUE(Match(braces, u"a").matched);
    // The depth of 100000 checks that the limit stops the compiler early, before nesting that deep
    // could use up the stack. The braces are left unclosed on purpose: the depth error has to come
    // before any complaint about a missing bracket.
    for (const int depth : {32, 100000}) {
        const MatchResult r = Match(Repeat(u"[", depth) + u"a" + Repeat(u"]", depth), u"a");
        EXPECT_EQ(r.error, "書式構文のエラー：書式の括弧の入れ子が深すぎます。") << depth;
        const MatchResult b = Match(Repeat(u"{", depth), u"a");
        EXPECT_EQ(b.error, "書式構文のエラー：書式の括弧の入れ子が深すぎます。") << depth;
    }
}

TEST(FormatPattern, CompiledOnceMatchedManyTimes) {
    VStreamWideString compiler;
    VStreamWideString pattern(u" (%t) := (%x)\\");
    VFormatNode root;
    VString error;
    ASSERT_EQ(compiler.CompileFormat(&root, &pattern, &error), 0);
    struct Use {
        const char16_t* text;
        std::vector<std::u16string> captures;
    };
    // One tree serves several text streams, none of them the stream that compiled it. The second
    // text has no blanks where the pattern does, so a blank in a pattern also matches nothing.
    for (const Use& use : std::vector<Use>{{u" a := 1", {u"a", u"1"}}, {u"b:=c+d", {u"b", u"c+d"}}}) {
        VStreamWideString text(use.text);
        VCaptureArray captures;
        EXPECT_EQ(text.MatchNodeList(&root, 0, &error, &captures), nullptr);
        EXPECT_EQ(Texts(captures), use.captures);
    }
    VStreamWideString wrong(u"a = 1");
    VCaptureArray captures;
    EXPECT_STREQ(wrong.MatchNodeList(&root, 0, &error, &captures), "= が := と一致しません。");
    EXPECT_EQ(Texts(captures), std::vector<std::u16string>{u"a"});  // taken before the failure
    // Without an error string the texts are the fixed ones.
    EXPECT_STREQ(wrong.MatchNodeList(&root, 0, nullptr, nullptr), "文字列が一致しません。");
}

TEST(FormatPattern, MatchingUsesTheTextStreamsTokenizer) {
    // A stream whose tokenizer makes "<=" one token, the way the compiler's source stream does.
    class ComparisonStream : public VStreamWideString {
    public:
        using VStreamWideString::VStreamWideString;
        void ScanToken(std::int32_t* kind) override {
            // The bound is tested before the next character is read, so a "<" at the very end of
            // the text falls through to the base tokenizer.
            if (PeekChar() == u'<' && GetPosition() + 1 < static_cast<std::uint32_t>(GetLength()) &&
                GetText()[GetPosition() + 1] == u'=') {
                SetPosition(GetPosition() + 2);
                // Callers that only want to step over a token may pass null for the kind.
                if (kind != nullptr) *kind = kTokenSymbol;
                return;
            }
            VStreamWideString::ScanToken(kind);
        }
    };
    const char16_t* pattern = u"(%t) &!<=& (%t)\\";
    ComparisonStream derived(u"a <= b");
    // The pattern is read through a plain stream, so the success below depends on the text
    // stream's override alone.
    VStreamWideString derivedPattern(pattern);
    VCaptureArray captures;
    VString error;
    EXPECT_EQ(derived.MatchFormat(&derivedPattern, &error, &captures), nullptr) << Narrow(error);
    EXPECT_EQ(Texts(captures), (std::vector<std::u16string>{u"a", u"b"}));
    // The control: the same pattern and text fail with the base tokenizer.
    EXPECT_FALSE(Match(pattern, u"a <= b").matched);
}

TEST(FormatPattern, SearchFindsThePatternsFirstElement) {
    struct Case {
        const char16_t* pattern;
        const char16_t* text;
        std::int32_t position;
    };
    // An optional first element is looked for through the whole text before the element after it:
    // "( ) [x] y" on "a y x" gives 4, not the nearer "y" at 2, and [x] y falls back to "y" only
    // because there is no "x". Alternatives give the earliest hit instead, so {b|a} on "x a b"
    // gives 2. A pattern that does not compile gives -1, just like one that is not found.
    const std::vector<Case> cases = {
        {u"then", u"if a then b", 5},
        {u"then x", u"if a then b", 5},  // the rest of the pattern is not compared
        {u"then", u"if a", -1},
        {u"( ) [x] y", u"a y x", 4},
        {u"[x] y", u"a y b", 2},
        {u"{b|a}", u"x a b", 2},
        {u"<0-9>", u"ab1", 2},
        {u"\\", u"ab  ", 4},
        {u"%s", u"ab", 0},
        {u"(a(b))", u"ab", -1},
        {u"[ ]*", u"abc", -1},
        {u"{ |x}*", u"abc", -1},
    };
    for (const Case& c : cases) {
        VStreamWideString stream(c.text);
        VStreamWideString pattern(c.pattern);
        EXPECT_EQ(stream.SearchFormat(&pattern, kFormatStepScan), c.position)
            << "case " << (&c - cases.data());
        // Searching only reports a position; moving there is left to the caller.
        EXPECT_EQ(stream.GetPosition(), 0u);
    }
}

TEST(FormatPattern, HostileSearchesEnd) {
    Watchdog watchdog;
    struct Case {
        std::u16string pattern;
        std::int32_t position;
    };
    // In "abc z" the "z" stands at 4. Sixty groups that may each be taken or left would mean up to
    // 2^60 paths if every combination were tried. With 5000 groups the answer is -1 although "z"
    // is there, so -1 can also mean that the search gave up.
    const std::vector<Case> cases = {
        // Optional groups and alternatives that can be empty would be tried again and again.
        {Repeat(u"[ ]", 60) + u"z", 4},
        {Repeat(u"{|}", 60) + u"z", 4},
        {Repeat(u"[()]*", 60) + u"z", 4},
        {Repeat(u"[q]", 300) + u"z", 4},
        // Beyond the search's depth the search gives up instead of exhausting the stack.
        {Repeat(u"[q]", 5000) + u"z", -1},
        {Repeat(u"{q|}", 5000) + u"z", -1},
    };
    for (const Case& c : cases) {
        VStreamWideString stream(u"abc z");
        VStreamWideString pattern(c.pattern.c_str());
        EXPECT_EQ(stream.SearchFormat(&pattern, 5), c.position) << "case " << (&c - cases.data());
    }
    // %s has to search for what follows it, so it runs into the same depth limit. A match reports
    // that as its own error instead of an ordinary mismatch.
    const MatchResult r = Match(u"%s" + Repeat(u"[q]", 5000) + u"z", u"abc z");
    EXPECT_EQ(r.error, "書式が複雑すぎて照合できません。");
}

TEST(FormatPattern, EmptyMatchingPatternsEndOnLongText) {
    Watchdog watchdog;
    // 50000 pieces of two characters: enough that recursion per repetition, or rescanning the text
    // on each pass, would show.
    const std::u16string xs = Repeat(u"x ", 50000);
    MatchResult r = Match(u"[x ]*\\", xs);
    EXPECT_TRUE(r.matched) << r.error;
    EXPECT_EQ(r.position, xs.size());

    const std::u16string as = Repeat(u"a ", 50000) + u"b";
    // The empty alternative can match at "b" without moving, so the repetition must end once a
    // pass makes no progress, leaving "b" for the capture.
    r = Match(u"{a |}*(%t)", as);
    EXPECT_TRUE(r.matched) << r.error;
    EXPECT_EQ(r.captures, std::vector<std::u16string>{u"b"});

    r = Match(u"[%t]* \\", as);
    EXPECT_TRUE(r.matched) << r.error;

    r = Match(u"(<a>*)", Repeat(u"a", 100000));
    // at() throws when there is no capture, which fails the test instead of reading past an empty
    // vector.
    EXPECT_EQ(r.captures.at(0).size(), 100000u);

    VStreamWideString semicolons(Repeat(u"a;", 50000).c_str());
    VStreamWideString pattern(u"%c;");
    VWideString result;
    EXPECT_EQ(semicolons.ReplaceFormat(&result, &pattern, u"X", 5), nullptr);
    // Each "a;" becomes "XX;". The first match covers "a" and stops before the semicolon; the
    // next, at the semicolon, is empty and inserts a second X. The semicolon is then copied and
    // the search moves one character on, without which it would find the same empty match for
    // ever.
    EXPECT_EQ(Text(result), Repeat(u"XX;", 50000));
}

TEST(FormatPattern, ReplaceSubstitutesEveryMatch) {
    struct Case {
        const char16_t* text;
        const char16_t* pattern;
        const char16_t* replacement;
        std::u16string result;
        std::uint32_t end;
    };
    // The end is where the last match stopped, not the end of the text: "a;b;c" ends at 3, at the
    // empty match before the second semicolon, and the remaining ";c" is copied. With no match the
    // result is the text itself and the position stays 0.
    const std::vector<Case> cases = {
        {u"a b a", u"a", u"c", u"c b c", 5},     {u"x=1 y=2", u"(%t)=(%t)", u"%1%=%0%", u"1=x 2=y", 7},
        {u"a;b;c", u"%c;", u"X", u"XX;XX;c", 3}, {u"nothing here", u"z", u"X", u"nothing here", 0},
        {u"a b", u"a c", u"X", u"a b", 0},       {u"", u"a", u"X", u"", 0},
    };
    for (const Case& c : cases) {
        VStreamWideString stream(c.text);
        VStreamWideString pattern(c.pattern);
        // The old content shows that the result is overwritten even when nothing matches.
        VWideString result(u"old");
        EXPECT_EQ(stream.ReplaceFormat(&result, &pattern, c.replacement, kFormatStepScan), nullptr);
        EXPECT_EQ(Text(result), c.result) << "case " << (&c - cases.data());
        EXPECT_EQ(stream.GetPosition(), c.end) << "case " << (&c - cases.data());
        EXPECT_EQ(Text(stream), c.text);
    }
    VStreamWideString stream(u"a");
    VStreamWideString broken(u"%q");
    VWideString result(u"kept");
    // A pattern that does not compile leaves the result string alone, and the returned text is the
    // fixed one without details, as the call has no error string to fill.
    EXPECT_STREQ(stream.ReplaceFormat(&result, &broken, u"X", 5), "書式構文のエラー");
    EXPECT_EQ(Text(result), u"kept");
}

TEST(FormatPattern, ExpandCapturesReplacesNumberedReferences) {
    VCaptureArray captures;
    captures.Add(new VWideString(u"x"));
    captures.Add(new VWideString(u"y"));
    struct Case {
        const char16_t* replacement;
        std::u16string result;
    };
    // The number is read leniently: blanks, a sign and trailing characters are accepted, so "%
    // 1%", "%+1%" and "%1x%" all give capture 1. References without digits, negative ones and ones
    // past the last capture expand to nothing. A doubled percent sign gives one, and a sign
    // without a partner stays, so "a%%%" becomes "a%%".
    const std::vector<Case> cases = {
        {u"<%1%>", u"<y>"},      {u"100%%", u"100%"}, {u"a%5%b", u"ab"}, {u"50%", u"50%"},
        {u"% 1%", u"y"},         {u"%+1%", u"y"},     {u"%-0%", u"x"},   {u"%-1%", u""},
        {u"%a%", u""},           {u"%1%%0%", u"yx"},  {u"a%%%", u"a%%"}, {u"%1x%", u"y"},
        {u"%99999999999%", u""}, {u"", u""},
    };
    VStreamWideString stream;
    for (const Case& c : cases) {
        VWideString replacement(c.replacement);
        // The expansion rewrites the string it is given, so every row starts from its own copy of
        // the template.
        EXPECT_EQ(stream.ExpandCaptures(&replacement, &captures), nullptr);
        EXPECT_EQ(Text(replacement), c.result) << "case " << (&c - cases.data());
    }
}
