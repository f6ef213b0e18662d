// Encoding lossy frames of a 640 x 480 32-bit picture sequence (a smooth textured scene panning
// by a few pixels a frame) beside libjpeg-turbo compressing the same frames as baseline JPEG at
// quality 85 with the same chroma sampling: seconds per 100 frames for key frames with the DCT
// and with the lapped transform, difference frames with their motion search, and JPEG. The
// ratios to JPEG are printed after the table.
#include <benchmark/benchmark.h>
// jpeglib.h needs size_t and FILE declared before it.
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_report.h"
#include "codec/image/encoder.h"
#include "foundation/file/memory_file.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::int32_t kWidth = 640;
constexpr std::int32_t kHeight = 480;
constexpr std::int32_t kPitch = kWidth * 4;
constexpr int kFrames = 8;
constexpr int kJpegQuality = 85;

std::uint32_t Hash(std::int32_t x, std::int32_t y, std::uint32_t salt) {
    std::uint32_t h = static_cast<std::uint32_t>(x) * 0x9E3779B1u ^
                      static_cast<std::uint32_t>(y) * 0x85EBCA77u ^ salt * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    return h ^ (h >> 13);
}

// A smooth random field (corners every 16 pixels) with light noise, panned 3 pixels right and
// 1 down per frame.
const std::vector<Bytes>& Frames() {
    static std::vector<Bytes> frames;
    if (!frames.empty()) return frames;
    for (int f = 0; f < kFrames; ++f) {
        Bytes pixels(static_cast<std::size_t>(kPitch) * kHeight);
        for (std::int32_t y = 0; y < kHeight; ++y)
            for (std::int32_t x = 0; x < kWidth; ++x)
                for (std::uint32_t c = 0; c < 4; ++c) {
                    const std::int32_t sx = x + 3 * f, sy = y + f;
                    const std::int32_t gx = sx >> 4, gy = sy >> 4, fx = sx & 15, fy = sy & 15;
                    const auto corner = [&](std::int32_t a, std::int32_t b) {
                        return static_cast<std::int32_t>(Hash(a, b, c) % 220);
                    };
                    const std::int32_t top = corner(gx, gy) * (16 - fx) + corner(gx + 1, gy) * fx;
                    const std::int32_t bottom = corner(gx, gy + 1) * (16 - fx) + corner(gx + 1, gy + 1) * fx;
                    pixels[static_cast<std::size_t>(y) * kPitch + 4 * x + c] = static_cast<std::uint8_t>(
                        16 + (top * (16 - fy) + bottom * fy) / 256 + Hash(sx, sy, 9 + c) % 6);
                }
        frames.push_back(std::move(pixels));
    }
    return frames;
}

ImageBufferInfo Describe(Bytes& pixels) {
    ImageBufferInfo info{};
    info.recordSize = kImageBufferInfoSize;
    info.formatType = 1;
    info.pixels = pixels.data();
    info.width = kWidth;
    info.height = kHeight;
    info.bitsPerPixel = 32;
    info.pitch = kPitch;
    return info;
}

JVKImageInfo LossyInfo(std::uint32_t transformation) {
    JVKImageInfo info{};
    info.version = kJVKFileVersion;
    info.transformation = transformation;
    info.architecture = kJVKGammaCode;
    info.formatType = 1;
    info.width = kWidth;
    info.height = kHeight;
    info.bitsPerPixel = 32;
    info.samplingFlags = 0x00040101;
    info.blockingDegree = 3;
    return info;
}

// Codes one frame into the memory file: the coded bytes.
std::size_t EncodeFrame(JVKOPEncoder& encoder, const ImageBufferInfo& image, std::uint32_t flags) {
    VMemoryFile file;
    file.Create(1u << 20);
    {
        JVKOPEncodeContext context(65536);
        context.SetOutputFile(&file);
        if (encoder.EncodeImage(&image, &context, flags) != 0) return 0;
    }
    return file.GetLength();
}

// 1 DCT key frames, 5 lapped key frames, 0 difference frames from the previous frame.
void OursBench(benchmark::State& state, std::uint32_t kind) {
    const std::vector<Bytes>& frames = Frames();
    JVKOPEncoder encoder;
    const JVKImageInfo info = LossyInfo(kind == 0 ? kJVKLossyDCT : kind);
    if (encoder.Initialize(&info) != 0) {
        state.SkipWithError("Initialize failed");
        return;
    }
    std::vector<Bytes> work(frames);
    std::size_t bytes = 0;
    int f = 0;
    for (auto _ : state) {
        const int i = 1 + f++ % (kFrames - 1);
        ImageBufferInfo image = Describe(work[i]);
        if (kind == 0) {
            state.PauseTiming();
            work[i] = frames[i];
            Bytes previous = frames[i - 1];
            state.ResumeTiming();
            const ImageBufferInfo reference = Describe(previous);
            std::int32_t measure = 0;
            encoder.EstimateMotion(&image, &reference, &measure, nullptr);
        }
        bytes = EncodeFrame(encoder, image, kind == 0 ? kEncodeDifference : 0);
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["coded_bytes"] = static_cast<double>(bytes);
    state.counters["s_per_100_frames"] =
        benchmark::Counter(static_cast<double>(state.iterations()) / 100,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void JpegBench(benchmark::State& state) {
    const std::vector<Bytes>& frames = Frames();
    jpeg_compress_struct compress{};
    jpeg_error_mgr error{};
    compress.err = jpeg_std_error(&error);
    jpeg_create_compress(&compress);
    compress.image_width = kWidth;
    compress.image_height = kHeight;
    compress.input_components = 4;
    compress.in_color_space = JCS_EXT_BGRX;
    jpeg_set_defaults(&compress);
    jpeg_set_quality(&compress, kJpegQuality, TRUE);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    int f = 0;
    for (auto _ : state) {
        const Bytes& pixels = frames[1 + f++ % (kFrames - 1)];
        jpeg_mem_dest(&compress, &out, &size);
        jpeg_start_compress(&compress, TRUE);
        while (compress.next_scanline < compress.image_height) {
            JSAMPROW row = const_cast<JSAMPROW>(pixels.data() +
                                                static_cast<std::size_t>(compress.next_scanline) * kPitch);
            jpeg_write_scanlines(&compress, &row, 1);
        }
        jpeg_finish_compress(&compress);
        benchmark::DoNotOptimize(out);
    }
    jpeg_destroy_compress(&compress);
    std::free(out);
    state.counters["coded_bytes"] = static_cast<double>(size);
    state.counters["s_per_100_frames"] =
        benchmark::Counter(static_cast<double>(state.iterations()) / 100,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Processor time per frame of each of our kinds as a multiple of JPEG's.
void Compare(const BenchMeasures& measures) {
    const auto jpeg = measures.find("encode_640x480/jpeg_q85");
    if (jpeg == measures.end() || jpeg->second.cpuTime == 0) return;
    for (const char* kind : {"key_dct", "key_lapped", "difference_with_motion"}) {
        const auto ours = measures.find(std::string("encode_640x480/") + kind);
        if (ours == measures.end()) continue;
        std::printf("%-24s %.2f s per 100 frames, x%.2f the time of libjpeg-turbo (%.2f s)\n", kind,
                    ours->second.cpuTime * 100 / 1000, ours->second.cpuTime / jpeg->second.cpuTime,
                    jpeg->second.cpuTime * 100 / 1000);
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::RegisterBenchmark("encode_640x480/key_dct", OursBench, kJVKLossyDCT)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("encode_640x480/key_lapped", OursBench, kJVKLossyLapped)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("encode_640x480/difference_with_motion", OursBench, 0u)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("encode_640x480/jpeg_q85", JpegBench)->Unit(benchmark::kMillisecond);
    return RunBenchmarks(argc, argv, Compare);
}
