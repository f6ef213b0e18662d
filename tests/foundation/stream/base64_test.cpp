/*
 * Checks conversion between bytes and Base64 text in both directions, where decoding appends to a
 * stream queue and encoding replaces a string. Small helpers wrap the two calls so that the tables
 * can compare plain strings. Decoding answers 0 for success and 1 for faulty text, and encoding
 * answers null or an error code.
 */
#include "foundation/stream/base64.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

std::string Drain(VStreamBuffer& queue) {
    std::string bytes(queue.GetLength(), '\0');
    bytes.resize(queue.Read(bytes.data(), static_cast<std::uint32_t>(bytes.size())));
    return bytes;
}

// Decodes from an exactly sized copy of the text, so that the sanitizer sees any read past it.
int Decode(const std::string& text, std::string* bytes) {
    // A std::string may have spare room behind its text; the vector holds the characters and the
    // terminator, with nothing readable promised after it.
    std::vector<char> input(text.begin(), text.end());
    input.push_back('\0');
    VStreamBuffer queue;
    const int result = DecodeBase64(queue, input.data());
    *bytes = Drain(queue);
    return result;
}

std::string Encode(const std::string& bytes) {
    // The old text shows whether encoding replaces the string or appends to it.
    VString out("previous");
    EXPECT_EQ(EncodeBase64(out, bytes.data(), static_cast<std::uint32_t>(bytes.size())), nullptr);
    return std::string(out.GetText(), static_cast<std::size_t>(out.GetLength()));
}

// Faults are found group by group, so groups decoded before a bad one remain in the queue while
// the bad group adds nothing. In "+/8=" the values 62, 63 and 60 give the bits 11111011 11111111,
// followed by unused zeros. The 8-bit character matters because it is negative where char is
// signed and must not index a table as it is.
TEST(Base64, Decodes) {
    struct Case {
        const char* name;
        std::string text;
        int result;
        std::string bytes;  // what the queue holds afterwards
    };
    const Case cases[] = {
        {"three bytes", "QUJD", 0, "ABC"},
        {"one padding", "QUI=", 0, "AB"},
        {"two paddings", "QQ==", 0, "A"},
        {"several groups", "QUJDQUI=", 0, "ABCAB"},
        {"whole alphabet", "+/8=", 0, "\xFB\xFF"},
        {"blanks between groups", "  QUJD\r\n\tQUJD \n", 0, "ABCABC"},
        {"stops after a padded group", "QUI=QUJD", 0, "AB"},
        {"empty", "", 0, ""},
        {"blanks only", " \r\n", 0, ""},
        {"text ends inside a group", "Q", 1, ""},
        {"padding cut short", "QQ=", 1, ""},
        {"character outside the alphabet", "QU?D", 1, ""},
        {"bytes before the fault stay", "QUJDQU?D", 1, "ABC"},
        {"blank inside a group", "QUJ D", 1, ""},
        {"8-bit character", "QUJ\xA4", 1, ""},
    };
    for (const Case& c : cases) {
        std::string bytes;
        EXPECT_EQ(Decode(c.text, &bytes), c.result) << c.name;
        EXPECT_EQ(bytes, c.bytes) << c.name;
    }
}

TEST(Base64, AppendsToTheQueue) {
    VStreamBuffer queue;
    ASSERT_EQ(queue.Write("xy", 2), 2u);
    EXPECT_EQ(DecodeBase64(queue, "QUJD"), 0);
    // A null text counts as empty: success, with nothing added.
    EXPECT_EQ(DecodeBase64(queue, nullptr), 0);
    EXPECT_EQ(Drain(queue), "xyABC");

    // A long text goes through in more than one write.
    std::string text;
    // 3000 groups of four characters give 9000 bytes.
    for (int i = 0; i < 3000; ++i) text += "QUJD";
    std::string bytes;
    ASSERT_EQ(Decode(text, &bytes), 0);
    EXPECT_EQ(bytes.size(), 9000u);
    EXPECT_EQ(bytes.find_first_not_of("ABC"), std::string::npos);
}

TEST(Base64, Encodes) {
    struct Case {
        std::string bytes, text;
    };
    // The zero bytes need an explicit length, since a string built from the literal alone would
    // end at its first zero.
    const Case cases[] = {{"ABC", "QUJD"}, {"A", "QQ=="},        {"AB", "QUI="},
                          {"", ""},        {"\xFB\xFF", "+/8="}, {std::string("\0\0\0\0", 4), "AAAAAA=="}};
    for (const Case& c : cases) EXPECT_EQ(Encode(c.bytes), c.text) << c.text;
}

TEST(Base64, EveryByteAndLengthRoundTrips) {
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    // Seven lengths in a row cover each remainder of a division by three, and so each form of
    // padding: 250 leaves one byte over, 251 two and 252 none. Only length 256 includes every byte
    // value.
    for (std::size_t length = 250; length <= 256; ++length) {
        const std::string bytes = all.substr(0, length);
        std::string back;
        ASSERT_EQ(Decode(Encode(bytes), &back), 0);
        EXPECT_EQ(back, bytes) << length;
    }
}

// Null is refused only if bytes were promised. With a count of 0 it is valid input and empties the
// string.
TEST(Base64, MissingBytesAreAnError) {
    VString out("keep");
    EXPECT_EQ(EncodeBase64(out, nullptr, 3), MakeErrorCode(kErrorCodeInvalidParameter));
    EXPECT_STREQ(out.GetText(), "keep");
    EXPECT_EQ(EncodeBase64(out, nullptr, 0), nullptr);
    EXPECT_STREQ(out.GetText(), "");
}

}  // namespace
