// Playback of a 640 x 480 lossy animation with held (bidirectional) frames: frames decoded per
// second by the animation reader on one core (records read on demand) and with its prefetch
// thread, beside libjpeg-turbo decoding the same frames stored one JPEG each at about the same
// quality (the JPEG quality whose mean PSNR is nearest to the reader's). The frames per second,
// the PSNRs and our speed as a multiple of libjpeg-turbo's are printed after the table.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_report.h"
#include "bench/jpeg_frames.h"
#include "foundation/system/processor.h"
#include "tests/codec/animation_fixtures.h"

namespace {

constexpr std::int32_t kWidth = 640;
constexpr std::int32_t kHeight = 480;
constexpr std::uint32_t kFrames = 30;
constexpr double kTargetFramesPerSecond = 60;

// Built on the first call and then shared by the animation writer, the JPEG encoder and the PSNR
// sums, so both codecs are measured on the same pictures.
std::vector<TestImage>& Frames() {
    static std::vector<TestImage> frames = PanningFrames(kWidth, kHeight, 32, kFrames);
    return frames;
}

// Coded once, on the first call. The benchmarks fetch it before their timed loops, so the cost of
// writing the animation stays out of the rates.
const std::vector<std::uint8_t>& Animation() {
    static const std::vector<std::uint8_t> bytes = [] {
        AnimationSettings settings{LossyInfo(kWidth, kHeight, 32, 1, kJVKLossyDCT, 0x00040101)};
        settings.keyFrameInterval = 15;
        settings.group = 3;
        settings.threaded = true;
        return WriteAnimation(Frames(), settings);
    }();
    return bytes;
}

// The mean PSNR of the frames the reader shows.
double PlaybackPSNR() {
    const std::vector<std::uint8_t>& bytes = Animation();
    VMemoryFile file;
    file.Open(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    JVKAnimation reader;
    reader.Open(&file, 0, 0);
    double sum = 0;
    // The picture is compared before the reader steps on, so the first frame after Open is
    // included. The reader's own index picks the source frame, and the modulo keeps that index
    // inside the 30 frames.
    for (std::uint32_t i = 0; i < kFrames; ++i) {
        TestImage shown = Shown(reader);
        sum += PeakSignalToNoise(shown, Frames()[reader.GetCurrentFrameIndex() % kFrames], 3);
        reader.SeekToNextFrame(0);
    }
    return sum / kFrames;
}

// The prefetch argument comes from the registrations in main: 0 for the one-core run and 8 for the
// run with the thread. Opening happens once, ahead of the timed loop, so only playback is
// measured.
void PlaybackBench(benchmark::State& state, std::int32_t prefetch) {
    const std::vector<std::uint8_t>& bytes = Animation();
    VMemoryFile file;
    file.Open(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    JVKAnimation reader;
    if (reader.Open(&file, prefetch, 0) != nullptr) {
        state.SkipWithError("the animation does not open");
        return;
    }
    for (auto _ : state) {
        reader.SeekToBegin();
        // SeekToBegin accounts for the first frame, so counting from 1 adds 29 steps and makes up
        // the 30 frames that SetItemsProcessed credits to each iteration.
        for (std::uint32_t i = 1; i < kFrames; ++i) reader.SeekToNextFrame(0);
        benchmark::DoNotOptimize(reader.GetCurrentFrameImage());
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
    // Measured after the timed loop, because it plays the whole animation again through a reader
    // of its own.
    state.counters["psnr"] = PlaybackPSNR();
    state.counters["coded_bytes"] = static_cast<double>(bytes.size());
}

// Tries qualities 40, 44 and so on up to 96 on the first frame alone and keeps the one whose PSNR
// lies nearest the target. The strict comparison keeps the lower quality on a tie. The initial 75
// survives only if no gap falls below 1e9, as with an infinite target.
int MatchingQuality(double target) {
    int best = 75;
    double bestGap = 1e9;
    for (int quality = 40; quality <= 98; quality += 4) {
        TestImage out(kWidth, kHeight, 32);
        DecodeJpeg(EncodeJpeg(Frames()[0], quality), out);
        const double gap = std::fabs(PeakSignalToNoise(Frames()[0], out, 3) - target);
        if (gap < bestGap) bestGap = gap, best = quality;
    }
    return best;
}

// Choosing the quality and coding all frames happen before the timed loop, which therefore
// measures decoding alone. One output image is reused, so allocating it is not timed either.
void JpegBench(benchmark::State& state) {
    const int quality = MatchingQuality(PlaybackPSNR());
    std::vector<std::vector<std::uint8_t>> coded;
    std::size_t bytes = 0;
    for (TestImage& frame : Frames()) {
        coded.push_back(EncodeJpeg(frame, quality));
        bytes += coded.back().size();
    }
    TestImage out(kWidth, kHeight, 32);
    for (auto _ : state)
        for (const std::vector<std::uint8_t>& frame : coded) {
            DecodeJpeg(frame, out);
            // Each decode overwrites the last one's pixels; this makes the compiler assume memory
            // is read in between, so those stores cannot be dropped.
            benchmark::ClobberMemory();
        }
    state.SetItemsProcessed(state.iterations() * kFrames);
    // The quality is summed in a second, untimed pass, since the timed loop keeps only the last
    // picture.
    double sum = 0;
    for (std::uint32_t i = 0; i < kFrames; ++i) {
        DecodeJpeg(coded[i], out);
        sum += PeakSignalToNoise(Frames()[i], out, 3);
    }
    state.counters["psnr"] = sum / kFrames;
    state.counters["quality"] = quality;
    state.counters["coded_bytes"] = static_cast<double>(bytes);
}

// Looks runs up by the names without "/real_time", as the reporter stores them. When a filter left
// out the JPEG run there is nothing to divide by and nothing is printed; a missing run of ours
// drops only its own line.
void Compare(const BenchMeasures& measures) {
    const auto jpeg = measures.find("playback/640x480/libjpeg_turbo");
    if (jpeg == measures.end() || jpeg->second.rate == 0) return;
    std::printf("640x480: libjpeg-turbo %.0f frames/s at PSNR %.1f dB\n", jpeg->second.rate,
                jpeg->second.counters.at("psnr"));
    for (const char* name : {"one_core", "prefetch"}) {
        const auto ours = measures.find(std::string("playback/640x480/") + name);
        if (ours == measures.end()) continue;
        // The verdict uses the unrounded rate: 59.6 frames/s prints as 60 and still counts as
        // missed.
        std::printf("  %-9s %6.0f frames/s at PSNR %.1f dB, x%.2f of libjpeg-turbo (target %.0f: %s)\n", name,
                    ours->second.rate, ours->second.counters.at("psnr"),
                    ours->second.rate / jpeg->second.rate, kTargetFramesPerSecond,
                    ours->second.rate >= kTargetFramesPerSecond ? "met" : "missed");
    }
}

}  // namespace

int main(int argc, char** argv) {
    DetectProcessorType(0);
    benchmark::RegisterBenchmark("playback/640x480/one_core", PlaybackBench, 0)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    // By default the rate is worked out from the CPU time of the benchmark's own thread, which
    // would leave out decoding done on a prefetch thread. Wall-clock time covers both, and the
    // one-core run uses it too so that the two compare.
    benchmark::RegisterBenchmark("playback/640x480/prefetch", PlaybackBench, 8)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("playback/640x480/libjpeg_turbo", JpegBench)->Unit(benchmark::kMillisecond);
    return RunBenchmarks(argc, argv, Compare);
}
