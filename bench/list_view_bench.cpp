// Filling a list view and sorting it by a column beside std::stable_sort over the same texts, what
// a program would otherwise do: the list's exchange sort compares every pair of rows, so its cost
// grows with the square of the rows.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_report.h"
#include "foundation/core/text_compare.h"
#include "sprite/list/list_view_sprite.h"

namespace {

// Row texts of 4 to 11 lower-case letters from a fixed sequence.
std::vector<std::u16string> RowTexts(std::int64_t count) {
    std::vector<std::u16string> texts;
    std::uint32_t seed = 7;
    for (std::int64_t i = 0; i < count; ++i) {
        seed = seed * 1664525u + 1013904223u;
        std::u16string text(4 + (seed >> 29), u'a');
        for (char16_t& c : text) {
            seed = seed * 1664525u + 1013904223u;
            c = static_cast<char16_t>(u'a' + (seed >> 16) % 26);
        }
        texts.push_back(std::move(text));
    }
    return texts;
}

// Fonts matter only to drawing, which the benchmark leaves out: none are opened.
class FontlessList : public VListViewSprite {
protected:
    platform::Font* MakeStateFont(VFontObject&) override { return nullptr; }
};

ListViewStyle Style() {
    ListViewStyle style{};
    style.width = 200;
    style.height = 160;
    style.lineHeight = 16;
    return style;
}

void ListViewFillAndSort(benchmark::State& state) {
    const std::vector<std::u16string> texts = RowTexts(state.range(0));
    for (auto _ : state) {
        FontlessList list;
        list.Create(Style());
        for (std::size_t i = 0; i < texts.size(); ++i)
            list.InsertItem(VWideString(texts[i].c_str()), static_cast<std::int32_t>(i), 0, -1);
        list.Sort(-1, 0);
        benchmark::DoNotOptimize(list.GetItemText(0, 0));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void StableSortFillAndSort(benchmark::State& state) {
    const std::vector<std::u16string> texts = RowTexts(state.range(0));
    for (auto _ : state) {
        std::vector<std::u16string> rows;
        for (const std::u16string& text : texts) rows.push_back(text);
        std::stable_sort(rows.begin(), rows.end(), [](const std::u16string& a, const std::u16string& b) {
            return CompareWideText(a.c_str(), b.c_str()) < 0;
        });
        benchmark::DoNotOptimize(rows.front());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void Compare(const BenchMeasures& measures) {
    for (const char* rows : {"100", "1000", "10000"}) {
        const auto ours = measures.find(std::string("ListViewFillAndSort/") + rows);
        const auto theirs = measures.find(std::string("StableSortFillAndSort/") + rows);
        if (ours == measures.end() || theirs == measures.end() || theirs->second.realTime <= 0) continue;
        std::printf("%6s rows: list view %.3f ms, std::stable_sort %.3f ms: %.1fx\n", rows,
                    ours->second.realTime, theirs->second.realTime,
                    ours->second.realTime / theirs->second.realTime);
    }
}

}  // namespace

BENCHMARK(ListViewFillAndSort)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(StableSortFillAndSort)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return RunBenchmarks(argc, argv, Compare);
}
