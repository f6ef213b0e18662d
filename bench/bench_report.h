// The console report of a benchmark program that also keeps each run's measures by name, so that
// after the table the program can print how ours compares with what a user would pick instead, or
// a SIMD form with its scalar reference.
#pragma once
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

// Over repeated runs (--benchmark_repetitions), the best of each figure: the highest rates, the
// lowest times and other counters, as a busy machine disturbs them least.
struct BenchMeasure {
    double rate = 0;      // items per second, else bytes per second
    double cpuTime = 0;   // per iteration, in the run's unit
    double realTime = 0;  // per iteration, in the run's unit
    std::map<std::string, double> counters;
};
// By benchmark name, without the "/iterations:" and "/real_time" suffixes that some runs carry.
using BenchMeasures = std::map<std::string, BenchMeasure>;
using BenchComparison = std::function<void(const BenchMeasures&)>;

class BenchReporter : public benchmark::ConsoleReporter {
public:
    explicit BenchReporter(BenchComparison compare) : compare_(std::move(compare)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // The mean, median and spread rows of repeated runs carry the same name.
            if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
            std::string name = run.benchmark_name();
            for (const char* suffix : {"/iterations:", "/real_time"})
                name = name.substr(0, name.find(suffix));
            const bool first = measures_.count(name) == 0;
            BenchMeasure& measure = measures_[name];
            const auto lower = [first](double& kept, double value) {
                if (first || value < kept) kept = value;
            };
            lower(measure.cpuTime, run.GetAdjustedCPUTime());
            lower(measure.realTime, run.GetAdjustedRealTime());
            for (const auto& [counter, value] : run.counters) {
                const bool seen = measure.counters.count(counter) != 0;
                double& kept = measure.counters[counter];
                // A rate counter (per second) is best when highest; a time or size when lowest.
                const bool higherIsBetter = (value.flags & benchmark::Counter::kIsRate) != 0 &&
                                            (value.flags & benchmark::Counter::kInvert) == 0;
                if (!seen || (higherIsBetter ? value.value > kept : value.value < kept)) kept = value.value;
            }
            for (const char* counter : {"bytes_per_second", "items_per_second"}) {
                const auto rate = run.counters.find(counter);
                if (rate != run.counters.end()) measure.rate = std::max(measure.rate, rate->second.value);
            }
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        if (compare_) compare_(measures_);
    }

private:
    BenchComparison compare_;
    BenchMeasures measures_;
};

// For every run named "…vector_sse2…" whose "…vector_scalar…" partner ran too, the SSE2 form's
// speed over that scalar reference.
inline void PrintSse2OverScalar(const BenchMeasures& measures) {
    for (const auto& [name, measure] : measures) {
        const std::size_t at = name.find("vector_sse2");
        if (at == std::string::npos) continue;
        const auto scalar = measures.find(name.substr(0, at) + "vector_scalar" + name.substr(at + 11));
        if (scalar == measures.end() || scalar->second.rate == 0) continue;
        std::printf("%-40s SSE2 / scalar reference: %.2fx\n", name.substr(0, at).c_str(),
                    measure.rate / scalar->second.rate);
    }
}

// Runs the registered benchmarks through the reporter, then the comparison; the exit status.
inline int RunBenchmarks(int argc, char** argv, BenchComparison compare) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    BenchReporter reporter(std::move(compare));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
