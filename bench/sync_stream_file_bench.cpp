// Throughput of a producer-consumer stream: one thread writes pieces while the
// benchmark thread reads them, held in memory or spilled to a memory backing
// file.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "foundation/file/raw_file.h"
#include "foundation/file/sync_stream_file.h"

namespace {

// Passes 8 MB through a VSyncStreamFile per iteration, with a producer thread writing pieces and
// the benchmark thread reading until Read returns 0. The arguments give the piece size and whether
// a backing file is used. Creating the stream and starting and joining the thread are part of the
// measured time.
constexpr std::uint32_t kStreamBytes = 8u << 20;

void SyncStreamTransfer(benchmark::State &state) {
    const auto piece = static_cast<std::uint32_t>(state.range(0));
    const bool spill = state.range(1) != 0;
    std::vector<std::uint8_t> out(piece, 0x5A);
    std::vector<std::uint8_t> in(piece);
    const std::string path = (std::filesystem::temp_directory_path() / "qurello-stream-bench").string();
    for (auto _ : state) {
        VRawFile backing;
        if (spill && backing.Open(path.c_str(), kFileCreate | kFileRead | kFileWrite) != 0) {
            state.SkipWithError("no backing file");
            break;
        }
        // Declared after the backing file, so it is destroyed first and never outlives the file it
        // points to.
        VSyncStreamFile stream;
        stream.Initialize(kStreamBytes, spill ? &backing : nullptr);
        std::thread producer([&] {
            for (std::uint32_t at = 0; at < kStreamBytes; at += piece) stream.Write(out.data(), piece);
            // Signals the end of the data; the reading loop relies on it to stop.
            stream.Finish();
        });
        while (stream.Read(in.data(), piece) != 0) {
        }
        producer.join();
    }
    std::filesystem::remove(path);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kStreamBytes));
}
// Wall-clock time is used because the work is split between two threads.
BENCHMARK(SyncStreamTransfer)
    ->Args({512, 0})
    ->Args({16384, 0})
    ->Args({512, 1})
    ->Args({16384, 1})
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
