#include "foundation/text/text_encoding.h"

#include <climits>
#include <cstdint>

#include "foundation/text/char_codes.h"
#include "foundation/text/text_builder.h"
#include "foundation/text/text_codecs.h"
#include "foundation/core/text_compare.h"

namespace {

// Searched in this order; the index is the encoding.
constexpr const char* kEncodingNames[] = {"shift_jis", "utf-8", "iso-2022-jp", "euc-jp", "utf-16"};
constexpr int kEncodingCount = 5;
constexpr int kNamedEncodings = 4;  // UTF-16 is found by name but has none to give

const char kInvalidEncodingMessage[] = "不正な文字エンコーディングが指定されました。";

// Shift-JIS and UTF-16 in the form of the other codecs: whole texts, counting with a null output.
std::uint64_t DecodeShiftJIS(const std::uint8_t* bytes, std::size_t count, char16_t* out) {
    const int n = static_cast<int>(count);  // strings stay below 2 GB
    return static_cast<std::uint64_t>(ShiftJISToUTF16(reinterpret_cast<const char*>(bytes), n, out, n));
}

std::uint64_t EncodeShiftJIS(const char16_t* text, std::size_t count, char* out) {
    // Written into a buffer sized by the counting pass, which the conversion fills exactly.
    return static_cast<std::uint64_t>(UTF16ToShiftJIS(text, static_cast<int>(count), out, INT_MAX));
}

std::uint64_t DecodeUTF16(const std::uint8_t* bytes, std::size_t count, char16_t* out) {
    if (out != nullptr) {
        for (std::size_t i = 0; i + 1 < count; i += 2)
            *out++ = static_cast<char16_t>(bytes[i] | bytes[i + 1] << 8);
    }
    return count / 2;
}

std::uint64_t EncodeUTF16(const char16_t* text, std::size_t count, char* out) {
    if (out != nullptr) {
        for (std::size_t i = 0; i < count; ++i) {
            *out++ = static_cast<char>(text[i] & 0xFF);
            *out++ = static_cast<char>(text[i] >> 8);
        }
    }
    return static_cast<std::uint64_t>(count) * 2;
}

using Decoder = std::uint64_t (*)(const std::uint8_t*, std::size_t, char16_t*);
using Encoder = std::uint64_t (*)(const char16_t*, std::size_t, char*);
constexpr Decoder kDecoders[kEncodingCount] = {DecodeShiftJIS, DecodeUTF8, DecodeISO2022JP, DecodeEUCJP,
                                               DecodeUTF16};
constexpr Encoder kEncoders[kEncodingCount] = {EncodeShiftJIS, EncodeUTF8, EncodeISO2022JP, EncodeEUCJP,
                                               EncodeUTF16};

// out becomes the conversion of length input units: counted first, then written.
template <typename String, typename Unit, typename Convert>
TZKError ConvertText(String& out, const Unit* input, std::int32_t length, Convert convert) {
    const auto n = static_cast<std::size_t>(length);
    return StoreBuiltText(out, convert(input, n, nullptr), [&](auto* buffer) { convert(input, n, buffer); });
}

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
    if (index < 0 || index >= kEncodingCount) return kInvalidEncodingMessage;
    return ConvertText(out, reinterpret_cast<const std::uint8_t*>(bytes.GetText()), bytes.GetLength(),
                       kDecoders[index]);
}

TZKError EncodeTextEncoding(VString& out, const VWideString& text, int index) {
    if (index < 0 || index >= kEncodingCount) return kInvalidEncodingMessage;
    return ConvertText(out, text.GetText(), text.GetLength(), kEncoders[index]);
}
