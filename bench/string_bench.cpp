// Growth by single characters and the everyday string operations.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "foundation/text/narrow_string.h"
#include "foundation/text/wide_string.h"

namespace {

// Times single string operations on VString and VWideString: growth one character at a time,
// number formatting, comparison, search, path splitting and conversion between the two types.
// Inputs that stay fixed are prepared before the timed loop, and results go to DoNotOptimize so
// the compiler can't drop the work. The growth benchmarks also report a byte rate.
constexpr std::int32_t kOneMegabyte = 1 << 20;

void NarrowGrowthByCharacter(benchmark::State& state) {
    for (auto _ : state) {
        VString s;
        for (std::int32_t i = 0; i < kOneMegabyte; ++i) s.AppendChar(static_cast<char>('a' + i % 26));
        benchmark::DoNotOptimize(s.GetData());
    }
    state.SetBytesProcessed(state.iterations() * kOneMegabyte);
}
BENCHMARK(NarrowGrowthByCharacter)->Unit(benchmark::kMillisecond);

void WideGrowthByCharacter(benchmark::State& state) {
    for (auto _ : state) {
        VWideString s;
        // A char16_t takes two bytes, so half as many characters fill the same megabyte: 524288 ×
        // 2 = 1048576. That makes the byte rate comparable with the narrow benchmark.
        for (std::int32_t i = 0; i < kOneMegabyte / 2; ++i)
            s.AppendChar(static_cast<char16_t>(u'a' + i % 26));
        benchmark::DoNotOptimize(s.GetData());
    }
    state.SetBytesProcessed(state.iterations() * kOneMegabyte);
}
BENCHMARK(WideGrowthByCharacter)->Unit(benchmark::kMillisecond);

void IntegerText(benchmark::State& state) {
    std::int32_t value = -123456789;
    for (auto _ : state) {
        // The number changes on every pass, so the conversion can't be computed once and reused.
        VString s = VString::VStringFromInteger(value++, 0);
        benchmark::DoNotOptimize(s.GetData());
    }
}
BENCHMARK(IntegerText);

void RealText(benchmark::State& state) {
    double value = 3.14159;
    for (auto _ : state) {
        VWideString s = VWideString::VWideStringFromReal(value, 0);
        value += 0.001;
        benchmark::DoNotOptimize(s.GetData());
    }
}
BENCHMARK(RealText);

void CompareEqualNames(benchmark::State& state) {
    const VWideString a(u"VQSStructureMemberName");
    for (auto _ : state) benchmark::DoNotOptimize(a.Compare(u"VQSStructureMemberName"));
}
BENCHMARK(CompareEqualNames);

void FindInLongText(benchmark::State& state) {
    VString text;
    // 4096 × 8 = 32768 characters come before the only match, so Find has to get through the whole
    // text.
    for (int i = 0; i < 4096; ++i) text.AppendText("abcdefgh");
    text.AppendText("needle");
    for (auto _ : state) benchmark::DoNotOptimize(text.Find("needle"));
}
BENCHMARK(FindInLongText);

void FileNameOfJapanesePath(benchmark::State& state) {
    VString path("C:\\ゲーム\\ソフト\\データ\\表示設定.xml");
    for (auto _ : state) benchmark::DoNotOptimize(path.ParseFileTitle());
}
BENCHMARK(FileNameOfJapanesePath);

void NarrowToWideAndBack(benchmark::State& state) {
    const char* text = "日本語のテキストを変換します。Script text, 1234.";
    for (auto _ : state) {
        VWideString wide = VWideString::VWideStringFromNarrowText(text, -1);
        VString narrow = VString::VStringFromWideText(wide.GetText(), wide.GetLength());
        benchmark::DoNotOptimize(narrow.GetData());
    }
}
BENCHMARK(NarrowToWideAndBack);

}  // namespace

BENCHMARK_MAIN();
