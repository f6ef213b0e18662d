/*
 * Turns XML entities and decimal references into their units and back. Each direction is written
 * once against a sink, and BuildText runs it twice, first to count and then to store, so the scan
 * state must start afresh inside the lambda and both runs must put the same units. The text is
 * replaced only after the second run, which lets decoding read the string it is about to
 * overwrite.
 */
#include <cstdint>

#include "foundation/text/text_builder.h"
#include "foundation/text/text_escapes.h"

namespace {

struct Entity {
    const char16_t* name;
    std::int32_t length;
    char16_t unit;
};

// Names are compared over exactly length units, case included, so each length must match its name.
constexpr Entity kEntities[] = {
    {u"lt", 2, '<'}, {u"gt", 2, '>'}, {u"quot", 4, '"'}, {u"amp", 3, '&'}, {u"nbsp", 4, ' '},
};

bool IsBlank(char16_t c) {
    return c <= 32;
}

// The unit that the text between "&" and ";" stands for, or -1 when it is no entity.
int EntityUnit(const char16_t* t, std::int32_t start, std::int32_t end) {
    while (start < end && IsBlank(t[start])) ++start;
    while (end > start && IsBlank(t[end - 1])) --end;
    if (start < end && t[start] == '#') {
        // Digits end at the first other unit. Wrap-around on a long number leaves the low 16 bits
        // right, and the cut keeps the result apart from -1: 65601 (0x10041) gives 65.
        std::uint32_t value = 0;
        for (std::int32_t i = start + 1; i < end && t[i] >= '0' && t[i] <= '9'; ++i)
            value = value * 10 + (t[i] - '0');
        return static_cast<int>(value & 0xFFFF);
    }
    for (const Entity& entity : kEntities) {
        if (end - start != entity.length) continue;
        std::int32_t k = 0;
        while (k < entity.length && t[start + k] == entity.name[k]) ++k;
        if (k == entity.length) return entity.unit;
    }
    return -1;
}

// Puts the decimal digits of value.
template <typename Sink>
void PutDecimal(Sink& sink, std::uint32_t value) {
    // Ten digits hold the largest 32-bit value. They are found lowest first and put in reverse;
    // the do loop gives 0 its one digit.
    char16_t digits[10];
    int count = 0;
    do {
        digits[count++] = static_cast<char16_t>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (count > 0) sink.Put(digits[--count]);
}

template <typename Sink>
void PutText(Sink& sink, const char16_t* text) {
    while (*text != 0) sink.Put(*text++);
}

}  // namespace

TZKError DecodeXMLEntities(VWideString& text) {
    const char16_t* t = text.GetText();
    const std::int32_t n = text.GetLength();
    return BuildText(text, [&](auto& sink) {
        std::int32_t semicolon = -1;  // the next ";" at or after the scan (n when there is none)
        std::int32_t i = 0;
        while (i < n) {
            const char16_t c = t[i++];
            if (c != '&') {
                sink.Put(c);
                continue;
            }
            // The ";" found is kept until the scan passes it, so several "&" can share it: in "a &
            // b &lt;" the first "&" fails on "b &lt" and stays, the second gives "<".
            if (semicolon < i) {
                semicolon = i;
                while (semicolon < n && t[semicolon] != ';') ++semicolon;
            }
            const int unit = semicolon < n ? EntityUnit(t, i, semicolon) : -1;
            if (unit < 0) {
                sink.Put(c);  // no entity: the "&" stays and the scan goes on after it
                continue;
            }
            sink.Put(static_cast<char16_t>(unit));
            // The unit just put is not scanned again, so "&amp;lt;" gives "&lt;" and not "<".
            i = semicolon + 1;
        }
    });
}

TZKError EncodeXMLEntities(VWideString& out, const VWideString& text, std::int32_t depth) {
    const char16_t* t = text.GetText();
    const std::int32_t n = text.GetLength();
    return BuildText(out, [&](auto& sink) {
        for (std::int32_t i = 0; i < n; ++i) {
            const char16_t c = t[i];
            switch (c) {
                case '<':
                    PutText(sink, u"&lt;");
                    continue;
                case '>':
                    PutText(sink, u"&gt;");
                    continue;
                case '"':
                    PutText(sink, u"&quot;");
                    continue;
                case '&':
                    PutText(sink, u"&amp;");
                    continue;
                default:
                    break;
            }
            if (c > 32) {
                sink.Put(c);
                continue;
            }
            PutText(sink, u"&#");
            PutDecimal(sink, c);
            sink.Put(u';');
            // Decoding keeps the units added here, so a text with inner line feeds comes back
            // unchanged only when depth is negative.
            if (c == '\n' && i + 1 < n && depth >= 0) {
                sink.Put(u'\r');
                sink.Put(u'\n');
                for (std::int32_t k = 0; k < depth; ++k) sink.Put(u'\t');
            }
        }
    });
}
