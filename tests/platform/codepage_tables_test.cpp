// The CP932 tables compiled into the program against the system converter they were made from:
// every code the converter knows decodes to the same character, and every such character encodes
// back to the converter's own choice of code.
#include <gtest/gtest.h>

#include <iconv.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/codepage.h"

namespace {

class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter() {
        if (IsOpen()) iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool IsOpen() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    // The converted bytes, or empty when the converter refuses the input.
    std::string Convert(const std::string& input) {
        std::string in = input;
        char out[16];
        char* ip = in.data();
        char* op = out;
        std::size_t il = in.size();
        std::size_t ol = sizeof out;
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd_, &ip, &il, &op, &ol) == static_cast<std::size_t>(-1) || il != 0) return std::string();
        return std::string(out, static_cast<std::size_t>(op - out));
    }

private:
    iconv_t cd_;
};

// Every single byte and every lead/trail pair of the code page.
std::vector<std::string> AllCodes() {
    std::vector<std::string> codes;
    for (int b = 0; b < 256; ++b) {
        if (platform::IsAnsiLeadByte(static_cast<unsigned char>(b))) {
            for (int t = 0x40; t <= 0xFC; ++t) {
                if (t != 0x7F) codes.push_back({static_cast<char>(b), static_cast<char>(t)});
            }
        } else if (b != 0) {
            codes.push_back(std::string(1, static_cast<char>(b)));
        }
    }
    return codes;
}

TEST(CodepageTables, AgreeWithTheSystemConverter) {
    Converter decoder("UTF-16LE", "CP932");
    Converter encoder("CP932", "UTF-16LE");
    ASSERT_TRUE(decoder.IsOpen() && encoder.IsOpen()) << "the system converter does not know CP932";
    int decoded = 0;
    for (const std::string& code : AllCodes()) {
        const std::string utf16 = decoder.Convert(code);
        if (utf16.size() != 2) continue;  // unknown to the converter: the program's own rules
        const char16_t expected = static_cast<char16_t>(static_cast<unsigned char>(utf16[0]) |
                                                        static_cast<unsigned char>(utf16[1]) << 8);
        char16_t wide[2] = {};
        ASSERT_EQ(platform::AnsiToWide(code.data(), static_cast<int>(code.size()), wide, 2), 1);
        ASSERT_EQ(wide[0], expected) << std::hex
                                     << static_cast<unsigned>(static_cast<unsigned char>(code[0]));
        const std::string back = encoder.Convert(utf16);
        if (!back.empty()) {
            char narrow[4] = {};
            const int n = platform::WideToAnsi(wide, 1, narrow, 4);
            ASSERT_EQ(std::string(narrow, static_cast<std::size_t>(n)), back)
                << std::hex << static_cast<unsigned>(expected);
        }
        ++decoded;
    }
    EXPECT_GT(decoded, 7000);  // the whole of JIS X 0208 and the vendor extensions
}

}  // namespace
