// The text stream's tokenizer over a large script-like text, and a compiled If-statement pattern
// searched and matched over many lines.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <iterator>
#include <string>

#include "foundation/format/format_node.h"
#include "foundation/text/narrow_string.h"
#include "foundation/format/stream_wide_string.h"

namespace {

// Five sample lines are repeated to build the input, and two benchmarks walk it through a
// VStreamWideString. One reads tokens up to kTokenNone; the other compiles a pattern once, then
// alternates a search for a start with a match at that start. Both rewind the stream at the top of
// a round, because the previous round has moved it, and both add up their counts over the rounds
// to report a rate.
const char16_t* const kLines[] = {
    u"\tIf count >= 10 Then total := total + value(3) ; tally\r\n",
    u"\tsprite.Draw(x, y, \"name\") ; draw it\r\n",
    u"\tFor i = 0 To 99 : list[i] := i * 2 : Next\r\n",
    u"\tif ready then Start() else Wait(100)\r\n",
    u"\tmessage := \"\u6587\u5b57\u5217\" + 0FFH + 101B\r\n",
};

// Appends whole lines, so the text reaches at least the wanted length and passes it by less than
// one line.
std::u16string ScriptText(std::size_t units) {
    std::u16string text;
    for (std::size_t i = 0; text.size() < units; ++i) text += kLines[i % std::size(kLines)];
    return text;
}

void TokenizeScript(benchmark::State& state) {
    const std::u16string text = ScriptText(5u << 20);  // 5 M characters
    VStreamWideString stream(text.c_str());
    std::int64_t tokens = 0;
    for (auto _ : state) {
        stream.SetPosition(0);
        std::int32_t kind = 0;
        for (;;) {
            const VWideString token = stream.GetToken(&kind);
            if (kind == kTokenNone) break;
            ++tokens;
        }
    }
    state.counters["tokens"] = benchmark::Counter(static_cast<double>(tokens), benchmark::Counter::kIsRate);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size() * sizeof(char16_t)));
}
BENCHMARK(TokenizeScript)->Unit(benchmark::kMillisecond);

void SearchIfStatements(benchmark::State& state) {
    std::u16string text;
    for (int i = 0; i < 100000; ++i) text += kLines[i % std::size(kLines)];
    VStreamWideString stream(text.c_str());
    VStreamWideString pattern(u"&!if& (%x) &!then&");
    VFormatNode root;
    VString error;
    if (stream.CompileFormat(&root, &pattern, &error) != 0) {
        state.SkipWithError("pattern");
        return;
    }
    std::int64_t matches = 0;
    for (auto _ : state) {
        stream.SetPosition(0);
        for (;;) {
            const std::int32_t found = stream.SearchNodeList(&root, 0, kFormatStepScan);
            if (found < 0) break;
            // The match is tried at the stream's position, so the stream is put on the hit first.
            // After a success the next search goes on from where the match left it.
            stream.SetPosition(static_cast<std::uint32_t>(found));
            VCaptureArray captures;
            if (stream.MatchNodeList(&root, 0, &error, &captures) == nullptr) {
                ++matches;
            } else {
                // Steps one character past the failed start; a search from the same place would
                // return the same hit again and the loop would not end.
                stream.SetPosition(static_cast<std::uint32_t>(found) + 1);
            }
        }
    }
    state.counters["matches"] = benchmark::Counter(static_cast<double>(matches), benchmark::Counter::kIsRate);
}
BENCHMARK(SearchIfStatements)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
