#include <cstdint>

#include "foundation/text/text_builder.h"
#include "foundation/text/text_codecs.h"

namespace {

bool IsHighSurrogate(char16_t u) {
    return u >= 0xD800 && u <= 0xDBFF;
}
bool IsLowSurrogate(char16_t u) {
    return u >= 0xDC00 && u <= 0xDFFF;
}

// A decoded value beyond 16 bits that is a character becomes a surrogate pair; anything larger
// is cut to 16 bits.
template <typename Sink>
void PutValue(std::uint64_t value, Sink& sink) {
    if (value >= 0x10000 && value <= 0x10FFFF) {
        value -= 0x10000;
        sink.Put(static_cast<char16_t>(0xD800 + (value >> 10)));
        sink.Put(static_cast<char16_t>(0xDC00 + (value & 0x3FF)));
    } else {
        sink.Put(static_cast<char16_t>(value & 0xFFFF));
    }
}

}  // namespace

int UTF8ContinuationCount(std::uint8_t lead) {
    int run = 0;
    while (run < 6 && ((lead >> (5 - run)) & 1) != 0) ++run;
    return run + 1;
}

std::uint64_t DecodeUTF8(const std::uint8_t* bytes, std::size_t count, char16_t* out) {
    return CountOrWrite(out, [&](auto& sink) {
        std::size_t i = 0;
        while (i < count) {
            const std::uint8_t lead = bytes[i++];
            if (lead < 0x80) {
                sink.Put(lead);
                continue;
            }
            // The start byte gives its bits below the run of 1 bits and the 0 bit that ends it;
            // each following byte that is there gives its low 6 bits.
            const int continuation = UTF8ContinuationCount(lead);
            const int valueBits = 6 - continuation;
            std::uint64_t value = valueBits > 0 ? lead & ((1u << valueBits) - 1) : 0;
            for (int k = 0; k < continuation && i < count; ++k) value = value << 6 | (bytes[i++] & 0x3F);
            PutValue(value, sink);
        }
    });
}

std::uint64_t EncodeUTF8(const char16_t* text, std::size_t count, char* out) {
    return CountOrWrite(out, [&](auto& sink) {
        auto put = [&](std::uint32_t byte) { sink.Put(static_cast<char>(byte)); };
        for (std::size_t i = 0; i < count; ++i) {
            const char16_t unit = text[i];
            if (unit < 0x80) {
                put(unit);
            } else if (unit < 0x800) {
                put(0xC0 | unit >> 6);
                put(0x80 | (unit & 0x3F));
            } else if (IsHighSurrogate(unit) && i + 1 < count && IsLowSurrogate(text[i + 1])) {
                const std::uint32_t c = 0x10000 + ((unit - 0xD800u) << 10) + (text[++i] - 0xDC00u);
                put(0xF0 | c >> 18);
                put(0x80 | ((c >> 12) & 0x3F));
                put(0x80 | ((c >> 6) & 0x3F));
                put(0x80 | (c & 0x3F));
            } else {
                // Lone surrogates too, so that no unit of the text is lost.
                put(0xE0 | unit >> 12);
                put(0x80 | ((unit >> 6) & 0x3F));
                put(0x80 | (unit & 0x3F));
            }
        }
    });
}
