/*
 * Checks conversion between Shift-JIS, UTF-16 and UTF-8 against byte values written out by hand.
 * ToWide and ToNarrow turn the pointer-and-length calls into string functions; the test of the
 * length rules calls the platform directly.
 */
#include "platform/codepage.h"

#include <string>

#include <gtest/gtest.h>

namespace {

// Converts in two passes: a null buffer of size 0 asks for the length needed, then a string of
// that length is filled. Passing the size instead of -1 keeps the terminating NUL out of the
// result.
std::u16string ToWide(const std::string& narrow) {
    std::u16string out(static_cast<std::size_t>(
                           platform::AnsiToWide(narrow.data(), static_cast<int>(narrow.size()), nullptr, 0)),
                       u'\0');
    platform::AnsiToWide(narrow.data(), static_cast<int>(narrow.size()), out.data(),
                         static_cast<int>(out.size()));
    return out;
}

std::string ToNarrow(const std::u16string& wide) {
    std::string out(static_cast<std::size_t>(
                        platform::WideToAnsi(wide.data(), static_cast<int>(wide.size()), nullptr, 0)),
                    '\0');
    platform::WideToAnsi(wide.data(), static_cast<int>(wide.size()), out.data(),
                         static_cast<int>(out.size()));
    return out;
}

}  // namespace

TEST(Codepage, NarrowLiteralsAreShiftJis) {
    const std::string text = "設定";
    // Fails if the compiler's narrow character set is not Shift-JIS, which narrow Japanese
    // literals in other tests rely on.
    EXPECT_EQ(text, std::string("\x90\xDD\x92\xE8"));
    EXPECT_EQ(ToWide(text), u"設定");
}

TEST(Codepage, RoundTripsMixedText) {
    const std::u16string wide = u"Aｱ漢字\\表~";
    const std::string narrow = ToNarrow(wide);
    // The half-width kana takes one byte, B1, and the last kanji ends in 5C, the code of the
    // backslash before it. A decoder that ignored lead bytes would see two backslashes.
    EXPECT_EQ(narrow, std::string("A\xB1\x8A\xBF\x8E\x9A\x5C\x95\x5C~"));
    EXPECT_EQ(ToWide(narrow), wide);
}

TEST(Codepage, LengthRulesFollowTheSystemConverter) {
    char16_t buffer[8];
    EXPECT_EQ(platform::AnsiToWide("ab", -1, nullptr, 0), 3);  // the NUL counts
    EXPECT_EQ(platform::AnsiToWide("abc", 3, buffer, 2), 0);   // too small
    EXPECT_EQ(platform::AnsiToWide("abc", 3, buffer, 8), 3);
    char narrow[8];
    // Two bytes for the character and one for the NUL, which -1 includes.
    EXPECT_EQ(platform::WideToAnsi(u"漢", -1, narrow, 8), 3);
    EXPECT_EQ(std::string(narrow), "\x8A\xBF");
}

TEST(Codepage, UnmappableAndBrokenInput) {
    EXPECT_EQ(ToNarrow(u"\U0001F600"), "??");                  // two surrogates, no narrow code
    EXPECT_EQ(ToWide(std::string("\x81", 1)), u"\u30FB");      // lead byte without trail
    EXPECT_EQ(ToWide(std::string("\x85\x40", 2)), u"\u30FB");  // undefined double-byte code
}

TEST(Codepage, Utf8BothWays) {
    EXPECT_EQ(platform::WideToUtf8(u"a漢\U0001F600"), "a\xE6\xBC\xA2\xF0\x9F\x98\x80");
    EXPECT_EQ(platform::Utf8ToWide("a\xE6\xBC\xA2\xF0\x9F\x98\x80"), u"a漢\U0001F600");
    // Each of the two stray bytes gets its own replacement character, not one for the whole
    // sequence.
    EXPECT_EQ(platform::Utf8ToWide("\xE6\xBC"), u"\uFFFD\uFFFD");  // truncated sequence
    EXPECT_EQ(platform::AnsiToUtf8("\x8A\xBF"), "\xE6\xBC\xA2");
    EXPECT_EQ(platform::Utf8ToAnsi("\xE6\xBC\xA2"), "\x8A\xBF");
}
