// Decoding of lossy key frames at 640 x 480 and 1280 x 720 on one core, beside libjpeg-turbo
// decoding the same pictures as JPEG of about the same quality (the JPEG quality whose PSNR is
// nearest to ours is chosen once per size). Frames per second of each, the PSNRs, and our speed
// as a multiple of libjpeg-turbo's are printed after the table. Our frames come from the tests'
// float key-frame coder (fixed steps), so their size is not a measure of the encoder.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_report.h"
#include "bench/jpeg_frames.h"
#include "codec/image/decoder.h"
#include "foundation/system/processor.h"
#include "tests/codec/lossy_fixtures.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Each benchmark takes a synthetic picture, codes it before the timed loop and times only the
// decoding into one reused 32-bit image; the PSNR is taken afterwards from what the last pass left
// there. JpegBench first asks MatchingQuality for a JPEG quality, and that in turn decodes one of
// our frames through OurPSNR. main registers the cases under names made of the size and the kind,
// and Compare builds the same names again to find the results, so both must be changed together.
struct Size {
    std::int32_t width, height;
};
const Size kSizes[] = {{640, 480}, {1280, 720}};

// Photo-like: soft shapes and gradients with fine texture and a little noise.
TestImage& Picture(Size size) {
    // The key is the width alone, so the entries of kSizes need different widths. References into
    // a map stay valid when another size is added, which lets callers hold the returned picture.
    static std::map<std::int32_t, TestImage> cache;
    const auto found = cache.find(size.width);
    if (found != cache.end()) return found->second;
    TestImage& image = cache.emplace(size.width, TestImage(size.width, size.height, 32)).first->second;
    // The fixed seed gives the same noise in each run, so PSNRs and coded sizes can be compared
    // between runs.
    std::mt19937 random(11);
    for (std::int32_t y = 0; y < size.height; ++y)
        for (std::int32_t x = 0; x < size.width; ++x) {
            std::uint8_t* p = image.Pixel(x, y);
            const double shape =
                60 * std::sin(x / 37.0) * std::cos(y / 23.0) + 20 * std::sin((x + 2 * y) / 5.0);
            // The remainder 0 to 8 becomes -4 to 4. One value serves all three colours of a pixel,
            // so the noise changes brightness rather than hue.
            const int noise = static_cast<int>(random() % 9) - 4;
            // The sum can leave the byte range, and converting such a double would be undefined:
            // near the right edge at 1280 wide, 120 + 80 + 79.9 + 4 is about 284 and is clamped to
            // 255.
            p[0] = static_cast<std::uint8_t>(std::clamp(120 + shape + x / 16.0 + noise, 0.0, 255.0));
            p[1] = static_cast<std::uint8_t>(std::clamp(100 + shape / 2 + y / 8.0 + noise, 0.0, 255.0));
            p[2] = static_cast<std::uint8_t>(std::clamp(140 - shape + noise, 0.0, 255.0));
            p[3] = 255;
        }
    return image;
}

JVKImageInfo Info(Size size, std::uint32_t transformation, std::uint32_t sampling) {
    return LossyInfo(size.width, size.height, 32, 1, transformation, sampling);
}

// The transformation and chroma choice shape both the coded frame and the image info given to the
// decoder; the flags act on decoding alone. The name ends the benchmark's name.
struct OursCase {
    const char* name;
    std::uint32_t transformation;
    bool halfChroma;
    std::uint32_t flags;
};
// The first two rows code identical frames and differ in the decode flags, so the gap between them
// shows what the flags gain in speed and cost in PSNR.
const OursCase kOurs[] = {
    {"dct_half_chroma", kJVKLossyDCT, true, 0},
    {"dct_half_chroma_fast", kJVKLossyDCT, true, kDecodeFastLossy | kDecodeNoSmoothing},
    {"lapped_full_chroma", kJVKLossyLapped, false, 0},
};
// A coarse step for the DC, fine steps for the rest and a dead zone, as an encoder would choose.
constexpr std::uint32_t kStep = 4;
constexpr float kDeadZone = 1.2f;

// A file and a context are made for each call, so their setup is part of the measured time, while
// the decoder and the output image are kept by the caller. True means that DecodeImage returned 0.
bool DecodeOurs(JVKOPDecoder& decoder, const Bytes& frame, TestImage& out, std::uint32_t flags) {
    VMemoryFile file;
    file.Open(frame.data(), static_cast<std::uint32_t>(frame.size()));
    JVKOPDecodeContext context(65536);
    context.SetInputFile(&file);
    return decoder.DecodeImage(&out.info, &context, flags) == 0;
}

// Codes and decodes with the same settings as the dct_half_chroma case, without decode flags. The
// JPEG quality is therefore matched to that case, not to the fast or lapped ones.
double OurPSNR(Size size) {
    TestImage& source = Picture(size);
    JVKOPDecoder decoder;
    const JVKImageInfo info = Info(size, kJVKLossyDCT, 0x00040101);
    decoder.Initialize(&info);
    TestImage out(size.width, size.height, 32);
    DecodeOurs(decoder, WriteLossyFrame(CodeKeyFrame(source, 3, kJVKLossyDCT, kStep, true, kDeadZone)), out,
               0);
    return PeakSignalToNoise(source, out, 3);
}

// The JPEG quality whose PSNR is nearest to our half-chroma frame's.
int MatchingQuality(Size size) {
    TestImage& source = Picture(size);
    const double ours = OurPSNR(size);
    int best = 75;
    double bestGap = 1e9;
    // Thirty qualities are tried, 40 to 98 in steps of two, each with a full encode and decode.
    for (int quality = 40; quality <= 98; quality += 2) {
        TestImage out(size.width, size.height, 32);
        DecodeJpeg(EncodeJpeg(source, quality), out);
        const double gap = std::fabs(PeakSignalToNoise(source, out, 3) - ours);
        // The strict comparison keeps the lower quality when two are equally near.
        if (gap < bestGap) bestGap = gap, best = quality;
    }
    return best;
}

void OursBench(benchmark::State& state, Size size, OursCase which) {
    TestImage& source = Picture(size);
    const Bytes frame =
        WriteLossyFrame(CodeKeyFrame(source, 3, which.transformation, kStep, which.halfChroma, kDeadZone));
    JVKOPDecoder decoder;
    // The sampling value has to agree with the chroma choice passed to CodeKeyFrame above:
    // 0x00040101 goes with half chroma, 0x00040404 with full.
    const JVKImageInfo info = Info(size, which.transformation, which.halfChroma ? 0x00040101 : 0x00040404);
    decoder.Initialize(&info);
    TestImage out(size.width, size.height, 32);
    for (auto _ : state) benchmark::DoNotOptimize(DecodeOurs(decoder, frame, out, which.flags));
    state.SetItemsProcessed(state.iterations());
    state.counters["psnr"] = PeakSignalToNoise(source, out, 3);
    state.counters["coded_bytes"] = static_cast<double>(frame.size());
}

void JpegBench(benchmark::State& state, Size size) {
    TestImage& source = Picture(size);
    // The search stays outside the timed loop. It runs again whenever the benchmark library calls
    // this function anew to settle the number of iterations.
    const int quality = MatchingQuality(size);
    const Bytes coded = EncodeJpeg(source, quality);
    TestImage out(size.width, size.height, 32);
    for (auto _ : state) {
        DecodeJpeg(coded, out);
        // The pixels are not read inside the loop, so this makes the compiler treat them as used.
        benchmark::ClobberMemory();
    }
    // One item is one decoded frame, which makes the item rate the frames per second that Compare
    // prints.
    state.SetItemsProcessed(state.iterations());
    state.counters["psnr"] = PeakSignalToNoise(source, out, 3);
    state.counters["quality"] = quality;
    state.counters["coded_bytes"] = static_cast<double>(coded.size());
}

std::string SizeName(Size size) {
    return std::to_string(size.width) + "x" + std::to_string(size.height);
}

void Compare(const BenchMeasures& measures) {
    for (const Size& size : kSizes) {
        const auto jpeg = measures.find("decode/" + SizeName(size) + "/libjpeg_turbo");
        // A run filtered to some benchmarks may lack the JPEG result, and a zero rate cannot be
        // divided by; the whole size is then left out. A missing case of ours drops just its own
        // line.
        if (jpeg == measures.end() || jpeg->second.rate == 0) continue;
        std::printf("%s: libjpeg-turbo %.0f frames/s at PSNR %.1f dB\n", SizeName(size).c_str(),
                    jpeg->second.rate, jpeg->second.counters.at("psnr"));
        for (const OursCase& which : kOurs) {
            const auto ours = measures.find("decode/" + SizeName(size) + "/" + which.name);
            if (ours == measures.end()) continue;
            // The multiple is our rate over JPEG's, so 150 against 300 frames/s prints x0.50. The
            // target is judged for the 640-wide size, and exactly 120 counts as missed.
            std::printf(
                "  %-22s %6.0f frames/s at PSNR %.1f dB, x%.2f of libjpeg-turbo%s\n", which.name,
                ours->second.rate, ours->second.counters.at("psnr"), ours->second.rate / jpeg->second.rate,
                size.width == 640 ? (ours->second.rate > 120 ? " (target 120: met)" : " (target 120: missed)")
                                  : "");
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    DetectProcessorType(0);
    for (const Size& size : kSizes) {
        // The size and case are passed by value and the library copies the name, so the temporary
        // string may go at the end of the statement.
        for (const OursCase& which : kOurs)
            benchmark::RegisterBenchmark(("decode/" + SizeName(size) + "/" + which.name).c_str(), OursBench,
                                         size, which)
                ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("decode/" + SizeName(size) + "/libjpeg_turbo").c_str(), JpegBench, size)
            ->Unit(benchmark::kMillisecond);
    }
    return RunBenchmarks(argc, argv, Compare);
}
