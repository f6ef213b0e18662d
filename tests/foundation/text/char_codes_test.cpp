#include "foundation/text/char_codes.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/text/jis_mapping_data.h"

namespace {

std::uint16_t CodeOf(int row, int cell) {
    return static_cast<std::uint16_t>(row << 8 | cell);
}

// Runs ShiftJISToUTF16 over an exactly sized copy of the bytes, so that a read past them is seen.
std::u16string FromShiftJIS(const std::string& bytes, int capacity = 64) {
    std::vector<char> input(bytes.begin(), bytes.end());
    std::u16string out(static_cast<std::size_t>(capacity), u'\xFFFF');
    const int n = ShiftJISToUTF16(input.data(), static_cast<int>(input.size()), out.data(), capacity);
    out.resize(static_cast<std::size_t>(n));
    return out;
}

std::string ToShiftJIS(const std::u16string& text, int capacity = 64) {
    std::vector<char16_t> input(text.begin(), text.end());
    std::string out(static_cast<std::size_t>(capacity), '\xFF');
    const int n = UTF16ToShiftJIS(input.data(), static_cast<int>(input.size()), out.data(), capacity);
    out.resize(static_cast<std::size_t>(n));
    return out;
}

TEST(CharCodes, ShiftJISAndJISCodeArithmetic) {
    struct Case {
        std::uint16_t sjis, jis;
    };
    const Case cases[] = {
        {0x8140, 0x2121},                    // first cell
        {0x817E, 0x215F},                    // last trail byte before the gap at 0x7F
        {0x8180, 0x2160},                    // first trail byte after it
        {0x819E, 0x217E},                    // last cell of an odd row
        {0x819F, 0x2221},                    // first cell of the even row in the same lead byte
        {0x82A0, 0x2422},                    // hiragana a
        {0x9FFC, 0x5E7E},                    // the two ends of the lead-byte gap 0xA0-0xDF are neighbours
        {0xE040, 0x5F21}, {0xEAA4, 0x7426},  // last JIS X 0208 character
        {0x0041, 0x0041},                    // single bytes are left alone
        {0x00B1, 0x00B1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ShiftJISToJIS(c.sjis), c.jis) << std::hex << c.sjis;
        EXPECT_EQ(JISToShiftJIS(c.jis), c.sjis) << std::hex << c.jis;
    }
    for (int row = 0x21; row <= 0x7E; ++row) {
        for (int cell = 0x21; cell <= 0x7E; ++cell) {
            ASSERT_EQ(ShiftJISToJIS(JISToShiftJIS(CodeOf(row, cell))), CodeOf(row, cell))
                << row << " " << cell;
        }
    }
}

TEST(CharCodes, EUCCodeArithmetic) {
    struct Case {
        std::uint16_t from, to;
    };
    const Case toJIS[] = {
        {0xA4A2, 0x2422}, {0x8EB1, 0x00B1}, {0x0041, 0x0041}, {0xA441, 0xA441}, {0xB0A1, 0x3021}};
    for (const Case& c : toJIS) EXPECT_EQ(EUCToJIS(c.from), c.to) << std::hex << c.from;
    const Case toEUC[] = {
        {0x2422, 0xA4A2}, {0x00B1, 0x8EB1}, {0x00A0, 0x8EA0}, {0x0041, 0x0041}, {0x00E0, 0x00E0}};
    for (const Case& c : toEUC) EXPECT_EQ(JISToEUC(c.from), c.to) << std::hex << c.from;
}

TEST(CharCodes, SingleCharacterMappings) {
    struct Case {
        std::uint16_t jis;
        int unit;  // JISToUTF16 (jis)
    };
    const Case forward[] = {
        {0x0041, 0x0041}, {0x005C, 0x005C}, {0x007E, 0x007E},
        {0x00B1, 0xFF71}, {0x00DF, 0xFF9F}, {0x00A0, -1},      // no character at 0xA0
        {0x213D, 0x2014}, {0x2141, 0xFF5E}, {0x215D, 0xFF0D},  // the engine's own forms
        {0x2140, 0xFF3C}, {0x2422, 0x3042}, {0x3021, 0x4E9C},
        {0x7426, 0x7199}, {0x222F, 0x02D8},  // an empty JIS X 0208 cell that carries the JIS X 0212 character
        {0x2237, -1},                        // ... but not the tilde, which 0x2141 already has
        {0x2D21, -1},                        // no vendor rows
        {0x7427, -1},     {0x7521, -1},     {0x3020, -1},
    };
    for (const Case& c : forward) EXPECT_EQ(JISToUTF16(c.jis), c.unit) << std::hex << c.jis;

    struct Back {
        char16_t unit;
        int jis;  // UTF16ToJIS (unit)
    };
    const Back backward[] = {
        {u'A', 0x41},
        {u'\\', 0x5C},
        {u'\u00A5', 0x5C},
        {u'\u203E', 0x7E},
        {u'\uFF71', 0xB1},
        {u'\uFF5E', 0x2141},
        {u'\u301C', 0x2141},
        {u'\u2212', 0x215D},
        {u'\uFF0D', 0x215D},
        {u'\u2014', 0x213D},
        {u'\u02D8', 0x222F},
        {u'\u4E02', 0x3021},  // a JIS X 0212 kanji: its code names the JIS X 0208 kanji of that cell
        {u'\u2015', -1},
        {u'\u0080', -1},
        {u'\xD83D', -1},
        {u'\uAC00', -1},
    };
    for (const Back& c : backward) EXPECT_EQ(UTF16ToJIS(c.unit), c.jis) << std::hex << int(c.unit);
}

// The tables against the converter's rows they are built from: every JIS X 0208 character as the
// converter gives it (but for the three engine forms), JIS X 0212 characters only in the empty
// cells of the shared rows, and every character back to its own code.
TEST(CharCodes, TablesFollowTheConverterData) {
    const int sharedRows[] = {0x22, 0x26, 0x27, 0x29, 0x2A, 0x2B, 0x4F};
    auto shared = [&](int row) {
        for (int r : sharedRows) {
            if (r == row) return true;
        }
        return false;
    };
    auto x0212 = [](int row, int cell) -> int {
        if (row < kJISX0212FirstRow || row > kJISX0212LastRow) return 0;
        return kJISX0212Rows[row - kJISX0212FirstRow][cell - kJISFirstCell];
    };
    int filled = 0;
    for (int row = 0x21; row <= 0x7E; ++row) {
        for (int cell = 0x21; cell <= 0x7E; ++cell) {
            const std::uint16_t code = CodeOf(row, cell);
            int expected =
                row <= kJISX0208LastRow ? kJISX0208Rows[row - kJISX0208FirstRow][cell - kJISFirstCell] : 0;
            if (code == 0x213D) expected = 0x2014;
            if (code == 0x2141) expected = 0xFF5E;
            if (code == 0x215D) expected = 0xFF0D;
            if (expected == 0 && shared(row) && code != 0x2237) {
                expected = x0212(row, cell);
                if (expected != 0) ++filled;
            }
            const int unit = JISToUTF16(code);
            ASSERT_EQ(unit, expected != 0 ? expected : -1) << std::hex << code;
            if (unit >= 0) {
                ASSERT_EQ(UTF16ToJIS(static_cast<char16_t>(unit)), code) << std::hex << code;
            }
        }
    }
    EXPECT_EQ(filled, 308);

    int x0212Only = 0;
    for (int row = kJISX0212FirstRow; row <= kJISX0212LastRow; ++row) {
        for (int cell = 0x21; cell <= 0x7E; ++cell) {
            const int unit = x0212(row, cell);
            if (unit == 0 || unit == 0xFF5E) continue;
            EXPECT_EQ(UTF16ToJIS(static_cast<char16_t>(unit)), CodeOf(row, cell));
            if (JISToUTF16(CodeOf(row, cell)) != unit) ++x0212Only;
        }
    }
    EXPECT_EQ(x0212Only, 5758);
}

// JIS X 0208 text from the ANSI code page reads the same through the engine's own tables, except
// in the few cells where the code page has its own forms.
TEST(CharCodes, ShiftJISAgreesWithTheAnsiCodePage) {
    const std::uint16_t ownForms[] = {0x213D, 0x2142, 0x2171, 0x2172, 0x224C};
    for (int row = 0x21; row <= kJISX0208LastRow; ++row) {
        for (int cell = 0x21; cell <= 0x7E; ++cell) {
            const std::uint16_t code = CodeOf(row, cell);
            if (kJISX0208Rows[row - kJISX0208FirstRow][cell - kJISFirstCell] == 0) continue;
            const int unit = JISToUTF16(code);
            const std::uint16_t sjis = JISToShiftJIS(code);
            const char bytes[2] = {static_cast<char>(sjis >> 8), static_cast<char>(sjis & 0xFF)};
            char16_t ansi = 0;
            ASSERT_EQ(AnsiToWide(bytes, 2, &ansi, 1), 1);
            bool own = false;
            for (std::uint16_t c : ownForms) own = own || c == code;
            if (own) {
                EXPECT_NE(ansi, unit) << std::hex << code;
            } else {
                ASSERT_EQ(ansi, unit) << std::hex << code;
            }
        }
    }
}

TEST(CharCodes, ShiftJISTextToUTF16) {
    struct Case {
        const char* name;
        std::string bytes;
        std::u16string expected;
    };
    const Case cases[] = {
        {"ascii and hiragana", "A\x82\xA0z", u"A\u3042z"},
        {"half-width katakana", "\xB1\xDF", u"\uFF71\uFF9F"},
        {"0xA0 has no character", "\xA0", u"?"},
        {"vendor row", "\x87\x40", u"?"},
        {"wave dash", "\x81\x60", u"\uFF5E"},
        {"yen stays a backslash", "\x5C", u"\\"},
        {"lead byte at the end", "A\x82", u"A?"},
        {"trail byte taken whatever it is",
         "\x82\x0A"
         "B",
         u"?B"},
        {"NUL inside the count",
         std::string("\x00"
                     "A",
                     2),
         std::u16string(u"\0A", 2)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FromShiftJIS(c.bytes), c.expected) << c.name;
        EXPECT_EQ(ShiftJISToUTF16(c.bytes.data(), static_cast<int>(c.bytes.size()), nullptr, 0),
                  static_cast<int>(c.expected.size()))
            << c.name;
    }
}

TEST(CharCodes, ShiftJISTextCountsAndLimits) {
    // Through the NUL: it is converted, and never taken as the trail of a lead byte.
    const char terminated[] = "A\x82";
    EXPECT_EQ(ShiftJISToUTF16(terminated, -1, nullptr, 0), 3);
    char16_t out[4] = {1, 1, 1, 1};
    ASSERT_EQ(ShiftJISToUTF16(terminated, -1, out, 4), 3);
    EXPECT_EQ(std::u16string(out, 3), std::u16string(u"A?\0", 3));

    EXPECT_EQ(FromShiftJIS("AB\x82\xA0", 2), u"AB");  // stops when the buffer is full
    EXPECT_EQ(FromShiftJIS("AB", 0), u"");
    EXPECT_EQ(ShiftJISToUTF16(nullptr, 3, out, 4), 0);
}

TEST(CharCodes, UTF16TextToShiftJIS) {
    struct Case {
        const char* name;
        std::u16string text;
        std::string expected;
    };
    const Case cases[] = {
        {"hiragana and ascii", u"\u3042A",
         "\x82\xA0"
         "A"},
        {"both wave dashes", u"\uFF5E\u301C", "\x81\x60\x81\x60"},
        {"yen sign and backslash", u"\u00A5\\", "\x5C\x5C"},
        {"half-width katakana", u"\uFF71", "\xB1"},
        {"JIS X 0212 kanji", u"\u4E02", "\x88\x9F"},
        {"no Shift-JIS character", u"\uAC00\xD83D\xDE00", "???"},
        {"NUL inside the count", std::u16string(u"\0A", 2), std::string("\0A", 2)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ToShiftJIS(c.text), c.expected) << c.name;
        EXPECT_EQ(UTF16ToShiftJIS(c.text.data(), static_cast<int>(c.text.size()), nullptr, 0),
                  static_cast<int>(c.expected.size()))
            << c.name;
    }
}

TEST(CharCodes, UTF16TextLimitsNeverSplitACharacter) {
    EXPECT_EQ(ToShiftJIS(u"A\u3042B", 2), "A");
    EXPECT_EQ(ToShiftJIS(u"\u3042", 1), "");
    EXPECT_EQ(ToShiftJIS(u"\u3042B", 3),
              "\x82\xA0"
              "B");
    const char16_t terminated[] = u"\u3042";
    char out[4] = {1, 1, 1, 1};
    EXPECT_EQ(UTF16ToShiftJIS(terminated, -1, nullptr, 0), 3);
    ASSERT_EQ(UTF16ToShiftJIS(terminated, -1, out, 4), 3);
    EXPECT_EQ(std::string(out, 3), std::string("\x82\xA0\0", 3));
}

}  // namespace
