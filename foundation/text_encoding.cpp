/*
 * Finds an encoding by name and converts whole texts between its bytes and UTF-16. The index
 * selects a converter, which is asked for the size of its result first and then fills a buffer of
 * that size through StoreBuiltText. The output string is replaced only after the fill, so the
 * input pointers taken at the start stay usable through both steps.
 */
#include "foundation/text_encoding.h"

#include <cstdint>

#include "foundation/char_codes.h"
#include "foundation/text_builder.h"
#include "foundation/text_codecs.h"
#include "foundation/text_compare.h"

namespace {

// Searched in this order; the index is the encoding.
constexpr const char* kEncodingNames[] = {"shift_jis", "utf-8", "iso-2022-jp", "euc-jp", "utf-16"};
// The order of the names must match the kTextEncoding constants, because the name search returns
// the position as the index.
constexpr int kEncodingCount = 5;
constexpr int kNamedEncodings = 4;  // UTF-16 is found by name but has none to give

const char kInvalidEncodingMessage[] = "不正な文字エンコーディングが指定されました。";

}  // namespace

int FindTextEncoding(const char* name) {
    for (int index = 0; index < kEncodingCount; ++index) {
        if (name != nullptr && CompareTextNoCase(name, kEncodingNames[index]) == 0) return index;
    }
    return kTextEncodingShiftJIS;
}

const char* GetTextEncodingName(int index) {
    return index >= 0 && index < kNamedEncodings ? kEncodingNames[index] : nullptr;
}

TZKError DecodeTextEncoding(VWideString& out, const VString& bytes, int index) {
    const auto* b = reinterpret_cast<const std::uint8_t*>(bytes.GetText());
    const auto n = static_cast<std::size_t>(bytes.GetLength());
    // Runs decode twice over the same bytes. Both runs must give the same number of units, as the
    // first alone sizes the buffer.
    auto decodeWith = [&](std::uint64_t (*decode)(const std::uint8_t*, std::size_t, char16_t*)) {
        return StoreBuiltText(out, decode(b, n, nullptr), [&](char16_t* buffer) { decode(b, n, buffer); });
    };
    switch (index) {
        case kTextEncodingShiftJIS: {
            const char* text = bytes.GetText();
            const int count = bytes.GetLength();
            // This converter takes int lengths and an output limit, so it does not fit decodeWith;
            // the null output makes the first call a count.
            return StoreBuiltText(out, static_cast<std::uint64_t>(ShiftJISToUTF16(text, count, nullptr, 0)),
                                  [&](char16_t* buffer) { ShiftJISToUTF16(text, count, buffer, count); });
        }
        case kTextEncodingUTF8:
            return decodeWith(DecodeUTF8);
        case kTextEncodingISO2022JP:
            return decodeWith(DecodeISO2022JP);
        case kTextEncodingEUCJP:
            return decodeWith(DecodeEUCJP);
        case kTextEncodingUTF16:
            // An odd last byte is left out of both the size and the loop: 5 bytes give 2 units,
            // and i stops at 4. Low bytes come first, so 0x41 0x30 gives 0x3041. A leading byte
            // order mark is kept as a unit.
            return StoreBuiltText(out, n / 2, [&](char16_t* buffer) {
                for (std::size_t i = 0; i + 1 < n; i += 2)
                    *buffer++ = static_cast<char16_t>(b[i] | b[i + 1] << 8);
            });
        default:
            return kInvalidEncodingMessage;
    }
}

TZKError EncodeTextEncoding(VString& out, const VWideString& text, int index) {
    const char16_t* t = text.GetText();
    const auto n = static_cast<std::size_t>(text.GetLength());
    auto encodeWith = [&](std::uint64_t (*encode)(const char16_t*, std::size_t, char*)) {
        return StoreBuiltText(out, encode(t, n, nullptr), [&](char* buffer) { encode(t, n, buffer); });
    };
    switch (index) {
        case kTextEncodingShiftJIS: {
            const int count = text.GetLength();
            // The counted size serves as the buffer length and as the output limit of the writing
            // call.
            const int needed = UTF16ToShiftJIS(t, count, nullptr, 0);
            return StoreBuiltText(out, static_cast<std::uint64_t>(needed),
                                  [&](char* buffer) { UTF16ToShiftJIS(t, count, buffer, needed); });
        }
        case kTextEncodingUTF8:
            return encodeWith(EncodeUTF8);
        case kTextEncodingISO2022JP:
            return encodeWith(EncodeISO2022JP);
        case kTextEncodingEUCJP:
            return encodeWith(EncodeEUCJP);
        case kTextEncodingUTF16:
            // Doubled in 64 bits so that StoreBuiltText sees the true size: 0x40000000 units need
            // 0x80000000 bytes, which it refuses.
            return StoreBuiltText(out, static_cast<std::uint64_t>(n) * 2, [&](char* buffer) {
                for (std::size_t i = 0; i < n; ++i) {
                    *buffer++ = static_cast<char>(t[i] & 0xFF);
                    *buffer++ = static_cast<char>(t[i] >> 8);
                }
            });
        default:
            return kInvalidEncodingMessage;
    }
}
