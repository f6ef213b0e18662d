#include "platform/codepage.h"

#include <array>
#include <cstdint>
#include <iconv.h>
#include <memory>
#include <mutex>

namespace platform {

namespace {

constexpr char16_t kUndefinedWide = 0x30FB;
constexpr char kUndefinedNarrow = '?';

// CP932 as two tables built once from the system converter: code -> UTF-16 for every single
// byte and every lead/trail pair, and UTF-16 -> code for the way back.
struct Cp932Tables {
    std::array<char16_t, 256> single{};
    std::array<bool, 256> lead{};
    std::unique_ptr<char16_t[]> pair{new char16_t[256 * 256]()};           // [lead << 8 | trail]
    std::unique_ptr<std::uint16_t[]> reverse{new std::uint16_t[65536]()};  // 0: no code

    Cp932Tables() {
        iconv_t cd = iconv_open("UTF-16LE", "CP932");
        auto decode = [&](const unsigned char* bytes, std::size_t n) -> char16_t {
            if (cd == reinterpret_cast<iconv_t>(-1)) return 0;
            char in[2] = {static_cast<char>(bytes[0]), n > 1 ? static_cast<char>(bytes[1]) : '\0'};
            char out[8];
            char* ip = in;
            char* op = out;
            std::size_t il = n;
            std::size_t ol = sizeof out;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            if (iconv(cd, &ip, &il, &op, &ol) == static_cast<std::size_t>(-1) || il != 0 || op - out != 2) {
                return 0;
            }
            return static_cast<char16_t>(static_cast<unsigned char>(out[0]) |
                                         (static_cast<unsigned char>(out[1]) << 8));
        };
        for (int b = 0; b < 256; ++b) {
            lead[b] = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
            if (lead[b]) continue;
            const unsigned char byte = static_cast<unsigned char>(b);
            char16_t w = b < 0x80 ? static_cast<char16_t>(b) : decode(&byte, 1);
            // Bytes the system converter leaves out map as the Windows code page maps them.
            if (w == 0 && b != 0) {
                if (b == 0x80)
                    w = 0x0080;
                else if (b == 0xA0)
                    w = 0xF8F0;
                else if (b >= 0xFD)
                    w = static_cast<char16_t>(0xF8F1 + (b - 0xFD));
            }
            single[b] = w;
        }
        for (int l = 0; l < 256; ++l) {
            if (!lead[l]) continue;
            for (int t = 0x40; t <= 0xFC; ++t) {
                if (t == 0x7F) continue;
                const unsigned char bytes[2] = {static_cast<unsigned char>(l), static_cast<unsigned char>(t)};
                pair[l << 8 | t] = decode(bytes, 2);
            }
        }
        if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
        // The way back: the first code met for a character wins, except that the system
        // converter's own choice is preferred where it gives one.
        for (int b = 0xFF; b >= 0; --b) {
            if (!lead[b] && (single[b] != 0 || b == 0))
                reverse[single[b]] = static_cast<std::uint16_t>(b == 0 ? 0 : b);
        }
        for (int code = 0xFCFC; code >= 0x8140; --code) {
            const char16_t w = pair[code];
            if (w != 0 && lead[code >> 8]) reverse[w] = static_cast<std::uint16_t>(code);
        }
        iconv_t back = iconv_open("CP932", "UTF-16LE");
        if (back != reinterpret_cast<iconv_t>(-1)) {
            for (int code = 0x8140; code <= 0xFCFC; ++code) {
                const char16_t w = pair[code];
                if (w == 0 || !lead[code >> 8]) continue;
                char in[2] = {static_cast<char>(w & 0xFF), static_cast<char>(w >> 8)};
                char out[4];
                char* ip = in;
                char* op = out;
                std::size_t il = 2, ol = sizeof out;
                iconv(back, nullptr, nullptr, nullptr, nullptr);
                if (iconv(back, &ip, &il, &op, &ol) != static_cast<std::size_t>(-1) && op - out == 2) {
                    reverse[w] = static_cast<std::uint16_t>(static_cast<unsigned char>(out[0]) << 8 |
                                                            static_cast<unsigned char>(out[1]));
                }
            }
            iconv_close(back);
        }
    }
};

const Cp932Tables& Tables() {
    static const Cp932Tables tables;
    return tables;
}

}  // namespace

bool IsAnsiLeadByte(unsigned char byte) {
    return Tables().lead[byte];
}

int AnsiToWide(const char* source, int sourceLength, char16_t* destination, int capacity) {
    if (source == nullptr) return 0;
    const Cp932Tables& t = Tables();
    std::size_t n = 0;
    if (sourceLength < 0) {
        while (source[n] != '\0') ++n;
        ++n;  // the NUL is converted too
    } else {
        n = static_cast<std::size_t>(sourceLength);
    }
    int count = 0;
    for (std::size_t i = 0; i < n;) {
        const unsigned char b = static_cast<unsigned char>(source[i]);
        ++count;
        i += (t.lead[b] && i + 1 < n) ? 2 : 1;
    }
    if (destination == nullptr || capacity == 0) return count;
    if (count > capacity) return 0;
    int out = 0;
    for (std::size_t i = 0; i < n;) {
        const unsigned char b = static_cast<unsigned char>(source[i]);
        char16_t w;
        if (t.lead[b]) {
            if (i + 1 < n) {
                w = t.pair[b << 8 | static_cast<unsigned char>(source[i + 1])];
                i += 2;
            } else {
                w = 0;
                i += 1;
            }
            if (w == 0) w = kUndefinedWide;
        } else {
            w = t.single[b];
            if (w == 0 && b != 0) w = kUndefinedWide;
            i += 1;
        }
        destination[out++] = w;
    }
    return out;
}

int WideToAnsi(const char16_t* source, int sourceLength, char* destination, int capacity) {
    if (source == nullptr) return 0;
    const Cp932Tables& t = Tables();
    std::size_t n = 0;
    if (sourceLength < 0) {
        while (source[n] != 0) ++n;
        ++n;
    } else {
        n = static_cast<std::size_t>(sourceLength);
    }
    int count = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint16_t code = source[i] == 0 ? 0 : t.reverse[source[i]];
        count += code > 0xFF ? 2 : 1;
    }
    if (destination == nullptr || capacity == 0) return count;
    if (count > capacity) return 0;
    int out = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint16_t code = source[i] == 0 ? 0 : t.reverse[source[i]];
        if (code > 0xFF) {
            destination[out++] = static_cast<char>(code >> 8);
            destination[out++] = static_cast<char>(code & 0xFF);
        } else if (code == 0 && source[i] != 0) {
            destination[out++] = kUndefinedNarrow;
        } else {
            destination[out++] = static_cast<char>(code);
        }
    }
    return out;
}

std::string WideToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::uint32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;  // a lone surrogate has no UTF-8 form
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::u16string Utf8ToWide(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        int extra = b < 0x80             ? 0
                    : (b & 0xE0) == 0xC0 ? 1
                    : (b & 0xF0) == 0xE0 ? 2
                    : (b & 0xF8) == 0xF0 ? 3
                                         : -1;
        std::uint32_t c = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
        bool ok = extra >= 0 && i + static_cast<std::size_t>(extra) < text.size();
        for (int k = 1; ok && k <= extra; ++k) {
            const unsigned char t = static_cast<unsigned char>(text[i + k]);
            if ((t & 0xC0) != 0x80)
                ok = false;
            else
                c = c << 6 | (t & 0x3F);
        }
        if (!ok) {
            out += static_cast<char16_t>(0xFFFD);
            ++i;
            continue;
        }
        i += static_cast<std::size_t>(extra) + 1;
        if (c >= 0x10000) {
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    return out;
}

std::string AnsiToUtf8(std::string_view text) {
    std::u16string wide(
        static_cast<std::size_t>(AnsiToWide(text.data(), static_cast<int>(text.size()), nullptr, 0)), u'\0');
    if (!wide.empty())
        AnsiToWide(text.data(), static_cast<int>(text.size()), wide.data(), static_cast<int>(wide.size()));
    return WideToUtf8(wide);
}

std::string Utf8ToAnsi(std::string_view text) {
    const std::u16string wide = Utf8ToWide(text);
    std::string out(
        static_cast<std::size_t>(WideToAnsi(wide.data(), static_cast<int>(wide.size()), nullptr, 0)), '\0');
    if (!out.empty())
        WideToAnsi(wide.data(), static_cast<int>(wide.size()), out.data(), static_cast<int>(out.size()));
    return out;
}

}  // namespace platform
