// Pattern replacement over a 70,000-character settings text: every "name = number" pair becomes
// "name:number". Beside it the same replacement with std::regex_replace, the tool a C++ user
// would reach for; the time of ours against it is printed at the end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "bench/bench_report.h"
#include "foundation/format/stream_wide_string.h"
#include "foundation/system/library.h"

namespace {

constexpr std::size_t kTextLength = 70000;

const char* const kPieces[] = {
    "width = 640, ", "height=480; ", "title = \"demo\" ", "depth =  32\r\n", "fps = 60, ", "x?1 = -7 ",
};

// An optional "$" before the name, as settings texts sometimes mark names; this one never does.
const char16_t kPattern[] = u"[$](%t) = (%n)";
const char16_t kTemplate[] = u"%0%:%1%";
// The same for this text: a name of word characters (and "?" and "@"), blanks, "=", blanks, a
// number with an optional sign.
const char kRegex[] = R"(\$?([A-Za-z0-9_?@]+)[ \t]*=[ \t]*([-+]?[ \t]*[0-9]+))";
const char kRegexFormat[] = "$1:$2";

std::string SettingsText() {
    std::string text;
    for (std::size_t i = 0; text.size() < kTextLength; ++i) text += kPieces[i % std::size(kPieces)];
    return text;
}

std::u16string Widen(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

std::string ReplaceWithPattern(const std::u16string& text) {
    VStreamWideString stream(text.c_str());
    VStreamWideString pattern(kPattern);
    VWideString result;
    if (stream.ReplaceFormat(&result, &pattern, kTemplate, kFormatStepScan) != nullptr) return std::string();
    return std::string(result.GetText(), result.GetText() + result.GetLength());
}

void ReplaceFormatPairs(benchmark::State& state) {
    const std::string text = SettingsText();
    const std::u16string wide = Widen(text);
    if (ReplaceWithPattern(wide) != std::regex_replace(text, std::regex(kRegex), kRegexFormat)) {
        state.SkipWithError("the two replacements differ");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(ReplaceWithPattern(wide));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size() * sizeof(char16_t)));
}
BENCHMARK(ReplaceFormatPairs)->Unit(benchmark::kMillisecond);

void RegexReplacePairs(benchmark::State& state) {
    const std::string text = SettingsText();
    const std::regex pairs(kRegex);
    for (auto _ : state) benchmark::DoNotOptimize(std::regex_replace(text, pairs, kRegexFormat));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(RegexReplacePairs)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    zrmInitializeLibrary();
    const int status = RunBenchmarks(argc, argv, [](const BenchMeasures& measures) {
        const auto ours = measures.find("ReplaceFormatPairs");
        const auto regex = measures.find("RegexReplacePairs");
        if (ours == measures.end() || regex == measures.end() || regex->second.realTime <= 0) return;
        std::printf("ReplaceFormatPairs / RegexReplacePairs time: %.3f\n",
                    ours->second.realTime / regex->second.realTime);
    });
    zrmCloseLibrary();
    return status;
}
