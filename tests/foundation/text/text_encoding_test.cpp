/*
 * Runs tables of byte strings and UTF-16 texts through the conversions between an encoding, picked
 * by index, and wide strings, and checks name lookup and detection as well. A conversion fills its
 * output argument and returns null, or returns a message and leaves the output as it was. Decode
 * and Encode wrap that protocol: they build the input, expect null and hand back a standard string
 * for comparison. The expected values also pin down how malformed input is read.
 */
#include "foundation/text/text_encoding.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Passes the length on, since a UTF-16 result such as 41 00 42 30 holds a NUL that would end a
// plain C string after one byte.
std::string Text(const VString& s) {
    return std::string(s.GetText(), static_cast<std::size_t>(s.GetLength()));
}
std::u16string Wide(const VWideString& s) {
    return std::u16string(s.GetText(), static_cast<std::size_t>(s.GetLength()));
}
VWideString MakeWide(const std::u16string& text) {
    return VWideString::VWideStringWithLength(text.data(), static_cast<std::int32_t>(text.size()));
}

// Bytes in a string that borrows an exactly sized buffer of the C++ heap (the bytes and a NUL),
// so that the sanitizer sees any read past them. Texts holding a NUL go into an owned string.
class Input {
public:
    // The NUL is appended before the pointer is handed over, because push_back may move the
    // buffer.
    explicit Input(const std::string& bytes) : storage_(bytes.begin(), bytes.end()) {
        storage_.push_back('\0');
        // AttachText gets a pointer without a length, so a NUL inside the bytes would cut the text
        // short.
        if (bytes.find('\0') == std::string::npos) {
            string_.AttachText(storage_.data());
        } else {
            string_ = VString::VStringFromText(bytes.data(), static_cast<std::int32_t>(bytes.size()));
        }
    }
    const VString& Get() const { return string_; }

private:
    // Declared before string_, so it is destroyed after it and the borrowed buffer outlives its
    // borrower.
    std::vector<char> storage_;
    VString string_;
};

std::u16string Decode(const std::string& bytes, int index) {
    Input input(bytes);
    VWideString out;
    EXPECT_EQ(DecodeTextEncoding(out, input.Get(), index), nullptr);
    return Wide(out);
}

std::string Encode(const std::u16string& text, int index) {
    VString out;
    EXPECT_EQ(EncodeTextEncoding(out, MakeWide(text), index), nullptr);
    return Text(out);
}

constexpr int kSJIS = kTextEncodingShiftJIS;
constexpr int kUTF8 = kTextEncodingUTF8;
constexpr int kJIS = kTextEncodingISO2022JP;
constexpr int kEUC = kTextEncodingEUCJP;
constexpr int kUTF16 = kTextEncodingUTF16;

TEST(TextEncoding, NamesAndIndexes) {
    struct Case {
        const char* name;
        int index;
    };
    // Matching ignores case but wants the exact spelling: a missing hyphen or a trailing blank is
    // a miss. A miss, an empty name and null give 0, the index of shift_jis, so the result does
    // not tell them apart.
    const Case cases[] = {
        {"shift_jis", 0}, {"SHIFT_JIS", 0}, {"UTF-8", 1}, {"Iso-2022-JP", 2}, {"euc-jp", 3}, {"utf-16", 4},
        {"UTF-16", 4},    {"latin1", 0},    {"utf8", 0},  {"utf-8 ", 0},      {"", 0},       {nullptr, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(FindTextEncoding(c.name), c.index) << (c.name ? c.name : "null");

    const char* names[] = {"shift_jis", "utf-8", "iso-2022-jp", "euc-jp"};
    // Stops before 4: utf-16 is found by name, yet index 4 has no name to return.
    for (int index = 0; index < 4; ++index) {
        EXPECT_STREQ(GetTextEncodingName(index), names[index]);
        EXPECT_EQ(FindTextEncoding(GetTextEncodingName(index)), index);
    }
    for (int index : {-1, 4, 5}) EXPECT_EQ(GetTextEncodingName(index), nullptr) << index;
}

TEST(TextEncoding, DecodesEachEncoding) {
    struct Case {
        const char* name;
        int index;
        std::string bytes;
        std::u16string expected;
    };
    // UTF-8 decoding takes the sequence length from the lead byte and the low six bits of what
    // follows. E9 0A 41 gives 9 << 12 | 0A << 6 | 01 = 9281, swallowing the line feed, and 80 41
    // counts as a two-byte sequence worth 1. A sequence cut by the end is built from the bytes
    // there are: E3 81 gives 3 << 6 | 1 = C1. F0 9F 98 80 is 1F600; less 10000 it splits into D83D
    // and DE00.
    const Case cases[] = {
        {"shift-jis", kSJIS, "\x82\xA0\x41\xB1", u"\u3042A\uFF71"},
        {"shift-jis lead byte at the end", kSJIS, "A\x82", u"A?"},
        {"utf-8 up to three bytes", kUTF8, "A\xC3\xA9\xE3\x81\x82", u"A\u00E9\u3042"},
        {"utf-8 four bytes give a surrogate pair", kUTF8, "\xF0\x9F\x98\x80\x41", u"\xD83D\xDE00\x41"},
        {"utf-8 highest character", kUTF8, "\xF4\x8F\xBF\xBF", u"\xDBFF\xDFFF"},
        {"utf-8 surrogates in three bytes each", kUTF8, "\xED\xA0\xBD\xED\xB8\x80", u"\xD83D\xDE00"},
        {"utf-8 lone surrogate", kUTF8, "\xED\xA0\xBD\x41", u"\xD83D\x41"},
        {"utf-8 beyond the last character is cut to 16 bits", kUTF8, "\xF7\xBF\xBF\xBF", u"\xFFFF"},
        {"utf-8 sequences are not validated", kUTF8, "\xE9\x0A\x41\x42", u"\x9281\x42"},
        {"utf-8 stray continuation byte", kUTF8, "\x80\x41", u"\x0001"},
        {"utf-8 sequence cut by the end", kUTF8, "A\xE3\x81", u"A\u00C1"},
        {"utf-8 four-byte sequence cut by the end", kUTF8, "\xF0\x9F\x98", u"\u07D8"},
        {"iso-2022-jp", kJIS, "\x1B$B\x30\x21\x1B(BA", u"\u4E9CA"},
        {"iso-2022-jp roman set", kJIS, "\x1B(JA", u"A"},
        {"iso-2022-jp old escape", kJIS, "\x1B$@\x24\x22", u"\u3042"},
        {"iso-2022-jp unmapped code", kJIS, "\x1B$B\x2D\x21", u"?"},
        {"iso-2022-jp half a code at the end", kJIS, "\x1B$B\x24\x22\x24", u"\u3042?"},
        {"iso-2022-jp escape cut by the end", kJIS, "A\x1B$", u"A\x1B$"},
        {"iso-2022-jp unknown escape", kJIS, "\x1B(IA", u"\x1B(IA"},
        {"iso-2022-jp half-width katakana byte", kJIS, "\xB1\xE0", u"\uFF71\u00E0"},
        {"euc-jp", kEUC, "\xA4\xA2\x41\x8E\xB1", u"\u3042A\uFF71"},
        {"euc-jp lone byte at the end", kEUC, "A\xA4", u"A\u00A4"},
        {"euc-jp pair with a low second byte", kEUC, "\xA4\x0A\x41", u"?A"},
        {"utf-16", kUTF16, std::string("A\0\x42\x30", 4), u"A\u3042"},
        {"utf-16 odd last byte", kUTF16, std::string("A\0B", 3), u"A"},
        {"empty", kUTF8, "", u""},
    };
    for (const Case& c : cases) EXPECT_EQ(Decode(c.bytes, c.index), c.expected) << c.name;
}

TEST(TextEncoding, EncodesEachEncoding) {
    struct Case {
        const char* name;
        int index;
        std::u16string text;
        std::string expected;
    };
    // ISO-2022-JP switches sets per run: two kana in a row share one ESC $ B, and ESC ( B follows
    // before ASCII or at the end. EUC-JP writes the same code with the high bits set, 24 22
    // becoming A4 A2, and puts 8E before a half-width katakana byte. A lone surrogate goes out as
    // a three-byte UTF-8 sequence, not as a question mark.
    const Case cases[] = {
        {"shift-jis", kSJIS, u"\u3042A", "\x82\xA0\x41"},
        {"utf-8", kUTF8, u"\u3042A", "\xE3\x81\x82\x41"},
        {"utf-8 length steps", kUTF8, u"\u007F\u0080\u07FF\u0800\uFFFF",
         "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF"},
        {"utf-8 surrogate pair", kUTF8, u"\xD83D\xDE00", "\xF0\x9F\x98\x80"},
        {"utf-8 lone surrogates", kUTF8, u"\xD83D\x41\xDE00", "\xED\xA0\xBD\x41\xED\xB8\x80"},
        {"utf-8 high surrogate at the end", kUTF8, u"A\xDBFF", "A\xED\xAF\xBF"},
        {"iso-2022-jp", kJIS, u"\u3042A", "\x1B$B\x24\x22\x1B(BA"},
        {"iso-2022-jp one escape per run", kJIS, u"\u3042\u3044A\u3046",
         "\x1B$B\x24\x22\x24\x24\x1B(BA\x1B$B\x24\x26\x1B(B"},
        {"iso-2022-jp half-width katakana", kJIS, u"\uFF71", "\xB1"},
        {"iso-2022-jp unmapped", kJIS, u"\uAC00", "?"},
        {"euc-jp", kEUC, u"\u3042A", "\xA4\xA2\x41"},
        {"euc-jp half-width katakana", kEUC, u"\uFF71", "\x8E\xB1"},
        {"euc-jp JIS X 0212 kanji", kEUC, u"\u4E02", "\xB0\xA1"},
        {"euc-jp unmapped", kEUC, u"\uAC00", "?"},
        {"utf-16", kUTF16, u"A\u3042", std::string("A\0\x42\x30", 4)},
        {"empty", kJIS, u"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Encode(c.text, c.index), c.expected) << c.name;
}

TEST(TextEncoding, TextsSurviveTheWayThereAndBack) {
    const std::u16string japanese = u"\u6F22\u5B57\u3068\u304B\u306A\u3001ASCII\uFF71\uFF72\uFF5E\r\n";
    for (int index = 0; index <= 4; ++index) {
        EXPECT_EQ(Decode(Encode(japanese, index), index), japanese) << index;
    }
    // Surrogates have no code in the three Japanese encodings, so this text goes through UTF-8 and
    // UTF-16 alone. The last unit is an unpaired D800, which must come back unchanged.
    const std::u16string beyond = u"a\xD83D\xDE00\x62\xDBFF\xDFFF\xD800";
    for (int index : {kUTF8, kUTF16}) EXPECT_EQ(Decode(Encode(beyond, index), index), beyond) << index;
}

TEST(TextEncoding, InvalidIndexLeavesTheOutputAlone) {
    const char* message = "不正な文字エンコーディングが指定されました。";
    for (int index : {-1, 5, 100}) {
        VWideString wide(u"keep");
        EXPECT_STREQ(DecodeTextEncoding(wide, VString("abc"), index), message);
        EXPECT_EQ(Wide(wide), u"keep");
        VString narrow("keep");
        EXPECT_STREQ(EncodeTextEncoding(narrow, VWideString(u"abc"), index), message);
        EXPECT_EQ(Text(narrow), "keep");
    }
}

TEST(TextEncoding, OutputIsReplacedWhole) {
    VWideString out(u"old text that is longer");
    ASSERT_EQ(DecodeTextEncoding(out, VString("new"), kSJIS), nullptr);
    EXPECT_EQ(Wide(out), u"new");
    EXPECT_EQ(out.GetText()[out.GetLength()], u'\0');
    EXPECT_GE(out.GetCapacity(), 4u);
}

TEST(TextEncoding, DetectsTheEncoding) {
    struct Case {
        std::string bytes;
        int expected;
    };
    // A single byte can tip the result: E3 81 82 gives 0, and with a line feed after it 1. A4 A2
    // A4 A4 also reads as four half-width katakana in Shift-JIS and gives 0. The expected -1 is no
    // encoding index.
    const Case cases[] = {
        {"plain ascii\r\n", 0},
        {"", 0},
        {"\xE3\x81\x82\x0A", 1},
        {"\xE3\x81\x82", 0},  // Shift-JIS is never ruled out
        {"\xF0\x9F\x98\x80\x0A", 1},
        {"\xA4\xA2\x41", 3},
        {"\xA4\xA2\xA4\xA4", 0},
        {"\x82\xA0", 0},
        {"\x82\xA0\x82\xA2\x0A", 0},
        {"\x1B$B\x24\x22\x1B(B", 2},
        {"\x1B$B\x24\x22\x1B(B\xA4\xA2\x0A", 3},  // an 8-bit byte is no ISO-2022-JP
        {"A\x1B$", 0},                            // an escape cut by the end is not remembered
        {"\xF0\x41", -1},
    };
    for (const Case& c : cases) {
        Input input(c.bytes);
        EXPECT_EQ(DetectTextEncoding(input.Get()), c.expected) << testing::PrintToString(c.bytes);
    }
}

}  // namespace
