// Encoding lossy frames of a 640 x 480 32-bit picture sequence (a smooth textured scene panning
// by a few pixels a frame) beside libjpeg-turbo compressing the same frames as baseline JPEG at
// quality 85 with the same chroma sampling: seconds per 100 frames for key frames with the DCT
// and with the lapped transform, difference frames with their motion search, and JPEG, with the
// coded size and the quality of the last frame decoded again. The ratios to JPEG are printed
// after the table.
#include <benchmark/benchmark.h>
// jpeglib.h needs size_t and FILE declared before it.
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_report.h"
#include "codec/image/decoder.h"
#include "codec/image/encoder.h"
#include "foundation/file/memory_file.h"
#include "foundation/system/processor.h"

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

// Photo-like frames panned 3 pixels right and 1 down per frame.
const std::vector<Bytes>& Frames() {
    static std::vector<Bytes> frames;
    if (!frames.empty()) return frames;
    // A field of corners every 16 pixels, interpolated: 0..219.
    const auto field = [](std::int32_t sx, std::int32_t sy, std::uint32_t salt) {
        const std::int32_t gx = sx >> 4, gy = sy >> 4, fx = sx & 15, fy = sy & 15;
        const auto corner = [&](std::int32_t a, std::int32_t b) {
            return static_cast<std::int32_t>(Hash(a, b, salt) % 220);
        };
        const std::int32_t top = corner(gx, gy) * (16 - fx) + corner(gx + 1, gy) * fx;
        const std::int32_t bottom = corner(gx, gy + 1) * (16 - fx) + corner(gx + 1, gy + 1) * fx;
        return (top * (16 - fy) + bottom * fy) / 256;
    };
    for (int f = 0; f < kFrames; ++f) {
        Bytes pixels(static_cast<std::size_t>(kPitch) * kHeight);
        for (std::int32_t y = 0; y < kHeight; ++y)
            for (std::int32_t x = 0; x < kWidth; ++x) {
                const std::int32_t sx = x + 3 * f, sy = y + f;
                // Brightness shared by the channels, weaker colour of each, light noise.
                const std::int32_t brightness = field(sx, sy, 0);
                for (std::uint32_t c = 0; c < 4; ++c)
                    pixels[static_cast<std::size_t>(y) * kPitch + 4 * x + c] = static_cast<std::uint8_t>(
                        16 + (3 * brightness + field(sx, sy, 1 + c)) / 4 + Hash(sx, sy, 9 + c) % 6);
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

// Codes one frame: the coded bytes, empty on failure.
Bytes EncodeFrame(JVKOPEncoder& encoder, const ImageBufferInfo& image, std::uint32_t flags) {
    VMemoryFile file;
    file.Create(1u << 20);
    {
        JVKOPEncodeContext context(65536);
        context.SetOutputFile(&file);
        if (encoder.EncodeImage(&image, &context, flags) != 0) return {};
    }
    Bytes coded(file.GetLength());
    file.Seek(0, kSeekBegin);
    file.Read(coded.data(), static_cast<std::uint32_t>(coded.size()));
    return coded;
}

// Peak signal-to-noise ratio in dB over the blue, green and red bytes.
double PeakSignalToNoise(const Bytes& a, const Bytes& b) {
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (i % 4 != 3) sum += (static_cast<double>(a[i]) - b[i]) * (static_cast<double>(a[i]) - b[i]);
    return sum == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 * static_cast<double>(a.size()) * 3 / 4 / sum);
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
    Bytes coded;
    int f = 0, i = 1;
    for (auto _ : state) {
        i = 1 + f++ % (kFrames - 1);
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
        coded = EncodeFrame(encoder, image, kind == 0 ? kEncodeDifference : 0);
        benchmark::DoNotOptimize(coded.data());
    }
    // The last frame decoded again (a difference frame against the frame before it) for its quality.
    JVKOPDecoder decoder;
    decoder.Initialize(&info);
    Bytes previous = frames[i - 1], decoded(frames[i].size());
    const ImageBufferInfo reference = Describe(previous), out = Describe(decoded);
    decoder.SetReferenceImages(&reference, nullptr);
    VMemoryFile file;
    file.Open(coded.data(), static_cast<std::uint32_t>(coded.size()));
    JVKOPDecodeContext context(65536);
    context.SetInputFile(&file);
    if (coded.empty() || decoder.DecodeImage(&out, &context, kind == 0 ? kDecodeDifference : 0) != 0) {
        state.SkipWithError("the frame does not decode");
        return;
    }
    state.counters["psnr_db"] = PeakSignalToNoise(frames[i], decoded);
    state.counters["coded_bytes"] = static_cast<double>(coded.size());
    state.counters["s_per_100_frames"] =
        benchmark::Counter(static_cast<double>(state.iterations()) / 100,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The JPEG decoded back into 32-bit pixels.
Bytes DecodeJpeg(const unsigned char* data, unsigned long size) {
    jpeg_decompress_struct decompress{};
    jpeg_error_mgr error{};
    decompress.err = jpeg_std_error(&error);
    jpeg_create_decompress(&decompress);
    jpeg_mem_src(&decompress, data, size);
    jpeg_read_header(&decompress, TRUE);
    decompress.out_color_space = JCS_EXT_BGRX;
    jpeg_start_decompress(&decompress);
    Bytes pixels(static_cast<std::size_t>(kPitch) * kHeight);
    while (decompress.output_scanline < decompress.output_height) {
        JSAMPROW row = pixels.data() + static_cast<std::size_t>(decompress.output_scanline) * kPitch;
        jpeg_read_scanlines(&decompress, &row, 1);
    }
    jpeg_finish_decompress(&decompress);
    jpeg_destroy_decompress(&decompress);
    return pixels;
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
    int f = 0, i = 1;
    for (auto _ : state) {
        i = 1 + f++ % (kFrames - 1);
        const Bytes& pixels = frames[i];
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
    state.counters["psnr_db"] = PeakSignalToNoise(frames[i], DecodeJpeg(out, size));
    std::free(out);
    state.counters["coded_bytes"] = static_cast<double>(size);
    state.counters["s_per_100_frames"] =
        benchmark::Counter(static_cast<double>(state.iterations()) / 100,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Processor time per frame of each of our kinds as a multiple of JPEG's, with the qualities.
void Compare(const BenchMeasures& measures) {
    const auto jpeg = measures.find("encode_640x480/jpeg_q85");
    if (jpeg == measures.end() || jpeg->second.cpuTime == 0) return;
    for (const char* kind : {"key_dct", "key_lapped", "difference_with_motion"}) {
        const auto ours = measures.find(std::string("encode_640x480/") + kind);
        if (ours == measures.end()) continue;
        const auto quality = [](const BenchMeasure& m) {
            return m.counters.count("psnr_db") != 0 ? m.counters.at("psnr_db") : 0.0;
        };
        std::printf(
            "%-24s %.2f s per 100 frames, x%.2f the time of libjpeg-turbo (%.2f s); %.1f dB against %.1f "
            "dB\n",
            kind, ours->second.cpuTime * 100 / 1000, ours->second.cpuTime / jpeg->second.cpuTime,
            jpeg->second.cpuTime * 100 / 1000, quality(ours->second), quality(jpeg->second));
    }
}

}  // namespace

int main(int argc, char** argv) {
    // The program's start-up chooses the processor's vector forms.
    zrmEnableProcessorType(0);
    benchmark::RegisterBenchmark("encode_640x480/key_dct", OursBench, kJVKLossyDCT)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("encode_640x480/key_lapped", OursBench, kJVKLossyLapped)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("encode_640x480/difference_with_motion", OursBench, 0u)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("encode_640x480/jpeg_q85", JpegBench)->Unit(benchmark::kMillisecond);
    return RunBenchmarks(argc, argv, Compare);
}
