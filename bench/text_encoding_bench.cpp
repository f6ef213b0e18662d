// Shift-JIS <-> UTF-16 over 10 MB of Japanese text: the engine's own converters against the C
// library's iconv on the same text, and the whole-string conversions that files go through.
#include <benchmark/benchmark.h>
#include <iconv.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "foundation/text/char_codes.h"
#include "foundation/text/text_encoding.h"

namespace {

// Converts one generated Japanese text between Shift-JIS and UTF-16 with the engine's buffer
// converters and with iconv, then through the whole-string functions, which also cover UTF-8. The
// text is built once, on the first call to Text(), and shared by the benchmarks, which fetch it
// before their timed loops. The buffer benchmarks allocate their output beforehand, while the
// string ones start with an empty result on each pass.
constexpr std::size_t kTextBytes = 10u << 20;

// Novel-like text: mostly kana and kanji with punctuation, some ASCII words and line ends.
struct Corpus {
    std::string sjis;
    std::u16string utf16;

    // Generates the UTF-16 form first and derives the Shift-JIS form from it, so both hold the
    // same text. The fixed seed gives the same text on every run, which keeps results comparable.
    Corpus() {
        std::mt19937 random(12345);
        std::vector<char16_t> common;
        for (char16_t c = u'\u3041'; c <= u'\u3093'; ++c) common.push_back(c);  // hiragana
        for (char16_t c = u'\u30A1'; c <= u'\u30F3'; ++c) common.push_back(c);  // katakana
        std::vector<char16_t> kanji;
        // Tries 31 rows of 94 cells. The row is the high byte, so row 0x30 and cell 0x21 give
        // 0x3021; codes without a positive result are unassigned and dropped.
        for (int row = 0x30; row <= 0x4E; ++row) {  // the first level of kanji
            for (int cell = 0x21; cell <= 0x7E; ++cell) {
                const int unit = JISToUTF16(static_cast<std::uint16_t>(row << 8 | cell));
                if (unit > 0) kanji.push_back(static_cast<char16_t>(unit));
            }
        }
        const char16_t punctuation[] = u"\u3001\u3002\u300C\u300D\uFF01\uFF1F";
        std::size_t bytes = 0;
        while (bytes < kTextBytes) {
            // Ranges of pick set the mix: 45% kana, 35% kanji, 5% punctuation, 13% ASCII letters
            // and 2% line ends.
            const unsigned pick = random() % 100;
            if (pick < 45) {
                utf16 += common[random() % common.size()];
                // Counts Shift-JIS bytes, not UTF-16 units: two for a Japanese character, one for
                // an ASCII letter. The text therefore ends at most one byte past kTextBytes.
                bytes += 2;
            } else if (pick < 80) {
                utf16 += kanji[random() % kanji.size()];
                bytes += 2;
            } else if (pick < 85) {
                // The array also holds a terminating zero, which the modulus of 6 keeps out of the
                // text.
                utf16 += punctuation[random() % 6];
                bytes += 2;
            } else if (pick < 98) {
                utf16 += static_cast<char16_t>(u'a' + random() % 26);
                bytes += 1;
            } else {
                utf16 += u"\r\n";
                bytes += 2;
            }
        }
        // The first call has no output buffer and only returns the length needed; the second fills
        // the string resized to it.
        sjis.resize(static_cast<std::size_t>(
            UTF16ToShiftJIS(utf16.data(), static_cast<int>(utf16.size()), nullptr, 0)));
        UTF16ToShiftJIS(utf16.data(), static_cast<int>(utf16.size()), sjis.data(),
                        static_cast<int>(sjis.size()));
    }
};

const Corpus& Text() {
    static const Corpus corpus;
    return corpus;
}

void ShiftJISToUTF16Engine(benchmark::State& state) {
    const Corpus& text = Text();
    // The exact result length is known from the corpus, so one buffer serves all passes.
    std::u16string out(text.utf16.size(), u'\0');
    for (auto _ : state) {
        const int n = ShiftJISToUTF16(text.sjis.data(), static_cast<int>(text.sjis.size()), out.data(),
                                      static_cast<int>(out.size()));
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.sjis.size()));
}
BENCHMARK(ShiftJISToUTF16Engine)->Unit(benchmark::kMillisecond);

void UTF16ToShiftJISEngine(benchmark::State& state) {
    const Corpus& text = Text();
    std::string out(text.sjis.size(), '\0');
    for (auto _ : state) {
        const int n = UTF16ToShiftJIS(text.utf16.data(), static_cast<int>(text.utf16.size()), out.data(),
                                      static_cast<int>(out.size()));
        benchmark::DoNotOptimize(n);
    }
    // Both directions count Shift-JIS bytes, so their rates can be compared directly.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.sjis.size()));
}
BENCHMARK(UTF16ToShiftJISEngine)->Unit(benchmark::kMillisecond);

// One iconv pass over the whole input into a buffer large enough for it.
void RunIconv(benchmark::State& state, const char* to, const char* from, const char* input,
              std::size_t length, std::size_t outputBytes) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        state.SkipWithError("no such converter");
        return;
    }
    std::string out(outputBytes, '\0');
    std::size_t inLeft = 0;
    for (auto _ : state) {
        // Returns the converter to its initial state, so a pass doesn't depend on where the
        // previous one ended.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        // iconv advances the pointers and lowers the counts it is given, so all four are set again
        // for each pass. The cast only satisfies its signature.
        char* in = const_cast<char*>(input);
        inLeft = length;
        char* o = out.data();
        std::size_t outLeft = out.size();
        benchmark::DoNotOptimize(iconv(cd, &in, &inLeft, &o, &outLeft));
    }
    // Bytes left after the last pass mean that iconv hit an unconvertible character or ran out of
    // output space, so the time wouldn't cover the full text.
    if (inLeft != 0) state.SkipWithError("iconv stopped before the end of the text");
    iconv_close(cd);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(Text().sjis.size()));
}

void ShiftJISToUTF16Iconv(benchmark::State& state) {
    const Corpus& text = Text();
    // Naming the byte order keeps iconv from writing a byte order mark, so two bytes per UTF-16
    // unit are enough.
    RunIconv(state, "UTF-16LE", "CP932", text.sjis.data(), text.sjis.size(), text.utf16.size() * 2);
}
BENCHMARK(ShiftJISToUTF16Iconv)->Unit(benchmark::kMillisecond);

void UTF16ToShiftJISIconv(benchmark::State& state) {
    const Corpus& text = Text();
    RunIconv(state, "CP932", "UTF-16LE", reinterpret_cast<const char*>(text.utf16.data()),
             text.utf16.size() * 2, text.sjis.size());
}
BENCHMARK(UTF16ToShiftJISIconv)->Unit(benchmark::kMillisecond);

// The string conversions that text files go through, allocation included.
void DecodeShiftJISString(benchmark::State& state) {
    const VString bytes =
        VString::VStringFromText(Text().sjis.data(), static_cast<std::int32_t>(Text().sjis.size()));
    for (auto _ : state) {
        VWideString out;
        benchmark::DoNotOptimize(DecodeTextEncoding(out, bytes, kTextEncodingShiftJIS));
    }
    state.SetBytesProcessed(state.iterations() * bytes.GetLength());
}
BENCHMARK(DecodeShiftJISString)->Unit(benchmark::kMillisecond);

void EncodeShiftJISString(benchmark::State& state) {
    // The source string is built once outside the loop, so only the encoding and its result are
    // timed.
    const VWideString text = VWideString::VWideStringWithLength(
        Text().utf16.data(), static_cast<std::int32_t>(Text().utf16.size()));
    for (auto _ : state) {
        VString out;
        benchmark::DoNotOptimize(EncodeTextEncoding(out, text, kTextEncodingShiftJIS));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(Text().sjis.size()));
}
BENCHMARK(EncodeShiftJISString)->Unit(benchmark::kMillisecond);

void DecodeUTF8String(benchmark::State& state) {
    VString bytes;
    EncodeTextEncoding(bytes,
                       VWideString::VWideStringWithLength(Text().utf16.data(),
                                                          static_cast<std::int32_t>(Text().utf16.size())),
                       kTextEncodingUTF8);
    for (auto _ : state) {
        VWideString out;
        benchmark::DoNotOptimize(DecodeTextEncoding(out, bytes, kTextEncodingUTF8));
    }
    // The rate counts UTF-8 bytes, where kana and kanji take three bytes instead of two, so it
    // isn't directly comparable with the Shift-JIS rates.
    state.SetBytesProcessed(state.iterations() * bytes.GetLength());
}
BENCHMARK(DecodeUTF8String)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
