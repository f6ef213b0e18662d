// The lossless image frame on a 1920 x 1080 32-bit image, photo-like and flat, beside libpng at
// its default compression on the same pixels: milliseconds to encode and decode, and the coded
// size. The decode-time and size ratios to libpng are printed after the table.
#include <benchmark/benchmark.h>
#include <png.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <utility>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_report.h"
#include "codec/image/decoder.h"
#include "codec/image/encoder.h"
#include "foundation/file/memory_file.h"
#include "foundation/system/processor.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::int32_t kWidth = 1920;
constexpr std::int32_t kHeight = 1080;
// Rows follow each other without padding, 7680 bytes apart. The PNG row loops and the image
// descriptions both rely on this.
constexpr std::int32_t kPitch = kWidth * 4;

// Photo-like: gradients with noise; flat: large areas of one colour with a few edges.
const Bytes& Pixels(int content) {
    // Each picture is made on first use and kept, an empty entry meaning not yet made. Adding the
    // second picture leaves references to the first valid, since a map does not move its elements.
    static std::map<int, Bytes> cache;
    Bytes& pixels = cache[content];
    if (!pixels.empty()) return pixels;
    pixels.resize(static_cast<std::size_t>(kPitch) * kHeight);
    std::mt19937 random(7);
    for (std::int32_t y = 0; y < kHeight; ++y)
        for (std::int32_t x = 0; x < kWidth; ++x) {
            std::uint8_t* p = &pixels[static_cast<std::size_t>(y) * kPitch + 4 * x];
            if (content == 0) {
                const std::uint32_t noise = random() % 7;
                // The sums may pass 255 and the cast keeps the low byte, so the gradients wrap: x
                // 1600, y 1000 and noise 3 give 200 + 200 + 3 = 403, stored as 147. One noise
                // value, 0 to 6, serves all three channels of a pixel.
                p[0] = static_cast<std::uint8_t>(x / 8 + y / 5 + noise);
                p[1] = static_cast<std::uint8_t>(128 + (x - y) / 9 + noise);
                p[2] = static_cast<std::uint8_t>((x * y) / 4000 + noise);
            } else {
                // Tiles of 240 x 270 pixels, eight across and four down, numbered 0 to 31. At x
                // 500, y 300 the number is 2 + 8 * 1 = 10, and the bytes become 34, 18 and 185
                // after wrapping.
                const int region = (x / 240) + 8 * (y / 270);
                p[0] = static_cast<std::uint8_t>(region * 29);
                p[1] = static_cast<std::uint8_t>(region * 53);
                p[2] = static_cast<std::uint8_t>(255 - region * 7);
            }
            p[3] = 255;
        }
    return pixels;
}

// The record only points into the vector, which must outlive it and keep its size. The const_cast
// lets one function serve both directions: DecodeOurs passes a vector that is itself writable, so
// the decoder may store through the pointer.
ImageBufferInfo Describe(const Bytes& pixels) {
    ImageBufferInfo info{};
    info.recordSize = kImageBufferInfoSize;
    info.formatType = 1;
    info.pixels = const_cast<std::uint8_t*>(pixels.data());
    info.width = kWidth;
    info.height = kHeight;
    info.bitsPerPixel = 32;
    info.pitch = kPitch;
    return info;
}

// 0 libpng, else the architecture of our frame.
JVKImageInfo Info(std::int32_t architecture) {
    // Encoder and decoder are both initialised from this description, not from anything read out
    // of the coded bytes. The architecture given for decoding must therefore be the one used for
    // encoding.
    JVKImageInfo info{};
    info.version = kJVKFileVersion;
    info.transformation = kJVKLossless;
    info.architecture = architecture;
    info.formatType = 1;
    info.width = kWidth;
    info.height = kHeight;
    info.bitsPerPixel = 32;
    info.blockingDegree = 3;
    return info;
}

// Encoder, file and context are built anew in each call, so EncodeBench times their set-up and the
// copy out of the file along with the coding.
Bytes EncodeOurs(const Bytes& pixels, std::int32_t architecture) {
    JVKOPEncoder encoder;
    const JVKImageInfo info = Info(architecture);
    encoder.Initialize(&info);
    VMemoryFile file;
    // Room for the whole frame: the memory file grows in small steps beyond its capacity.
    file.Create(static_cast<std::uint32_t>(pixels.size() * 2));
    {
        // The inner braces end the context, which refers to the file, before the file's length is
        // taken and its bytes are read back.
        JVKOPEncodeContext context(65536);
        context.SetOutputFile(&file);
        const ImageBufferInfo image = Describe(pixels);
        encoder.EncodeImage(&image, &context, 0);
    }
    Bytes coded(file.GetLength());
    // Writing left the position at the end of the file, so it goes back to the start before the
    // read.
    file.Seek(0, kSeekBegin);
    file.Read(coded.data(), static_cast<std::uint32_t>(coded.size()));
    return coded;
}

// pixels must already hold a full frame of kPitch * kHeight bytes, as the image description states
// fixed dimensions and nothing here resizes the vector. True means that DecodeImage returned 0.
bool DecodeOurs(const Bytes& coded, Bytes* pixels, std::int32_t architecture) {
    JVKOPDecoder decoder;
    const JVKImageInfo info = Info(architecture);
    decoder.Initialize(&info);
    VMemoryFile file;
    file.Open(coded.data(), static_cast<std::uint32_t>(coded.size()));
    JVKOPDecodeContext context(65536);
    context.SetInputFile(&file);
    const ImageBufferInfo image = Describe(*pixels);
    return decoder.DecodeImage(&image, &context, 0) == 0;
}

// libpng calls this with each piece of output; the pointer given to png_set_write_fn comes back
// through png_get_io_ptr.
void WriteToVector(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Memory needs no flushing, but a null pointer in its place would make libpng use its own flush,
// which takes the io pointer for a FILE.
void NoFlush(png_structp) {}

Bytes EncodePng(const Bytes& pixels) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, WriteToVector, NoFlush);
    png_set_IHDR(png, info, kWidth, kHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // The rows are blue, green, red and a fourth byte, while the file holds three channels: these
    // two calls swap the order and drop the filler. They follow png_write_info, which sets up the
    // pixel layout they modify.
    png_set_bgr(png);
    png_set_filler(png, 0, PNG_FILLER_AFTER);
    for (std::int32_t y = 0; y < kHeight; ++y)
        png_write_row(png, const_cast<png_bytep>(pixels.data() + static_cast<std::size_t>(y) * kPitch));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// The read callback must remember how far it has come between calls; the writing side needs no
// such record because it appends.
struct PngInput {
    const Bytes* data;
    std::size_t position;
};

void ReadFromVector(png_structp png, png_bytep data, png_size_t length) {
    auto* in = static_cast<PngInput*>(png_get_io_ptr(png));
    // png_error does not return, so the copy below is not reached when fewer bytes are left than
    // libpng asks for.
    if (in->position + length > in->data->size()) png_error(png, "short");
    std::memcpy(data, in->data->data() + in->position, length);
    in->position += length;
}

bool DecodePng(const Bytes& coded, Bytes* pixels) {
    PngInput input{&coded, 0};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_read_fn(png, &input, ReadFromVector);
    png_read_info(png, info);
    png_set_bgr(png);
    // Adds a fourth byte of 255 to each pixel. Without it a row would be 5760 bytes of packed
    // triples instead of the 7680 that the other code expects.
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    // One pass over the rows is enough because EncodePng writes without interlacing.
    for (std::int32_t y = 0; y < kHeight; ++y)
        png_read_row(png, pixels->data() + static_cast<std::size_t>(y) * kPitch, nullptr);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

void EncodeBench(benchmark::State& state, int content, std::int32_t ours) {
    const Bytes& pixels = Pixels(content);
    Bytes coded;
    for (auto _ : state) {
        coded = ours != 0 ? EncodeOurs(pixels, ours) : EncodePng(pixels);
        benchmark::DoNotOptimize(coded.data());
    }
    state.counters["coded_bytes"] = static_cast<double>(coded.size());
}

// The frame is coded once before the timing and the output vector is reused, so the loop measures
// decoding alone.
void DecodeBench(benchmark::State& state, int content, std::int32_t ours) {
    const Bytes& pixels = Pixels(content);
    const Bytes coded = ours != 0 ? EncodeOurs(pixels, ours) : EncodePng(pixels);
    Bytes out(pixels.size());
    for (auto _ : state) {
        const bool decoded = ours != 0 ? DecodeOurs(coded, &out, ours) : DecodePng(coded, &out);
        benchmark::DoNotOptimize(decoded);
    }
    // Checks the output of the last iteration, outside the timing. Three of every four bytes are
    // compared, as the fourth is filler and carries no picture.
    for (std::size_t i = 0; i < out.size(); i += 4)
        if (std::memcmp(&out[i], &pixels[i], 3) != 0) {
            state.SkipWithError("decoded pixels differ");
            break;
        }
    // Compare takes the size from the decode runs, so the counter is needed here as well as in
    // EncodeBench.
    state.counters["coded_bytes"] = static_cast<double>(coded.size());
}

// Our decode time (processor time, steadier on a shared machine) and coded size as multiples of
// libpng's for each content and code.
void Compare(const BenchMeasures& measures) {
    // The names built here must match those registered in main. A run left out by a filter is
    // passed over, and a libpng time or size of zero is skipped because both serve as divisors.
    // With 30 ms against 20 ms the line shows x1.50.
    for (const char* content : {"photo", "flat"}) {
        const auto png = measures.find(std::string("decode/") + content + "/libpng");
        if (png == measures.end() || png->second.cpuTime == 0) continue;
        const double pngSize =
            png->second.counters.count("coded_bytes") ? png->second.counters.at("coded_bytes") : 0;
        if (pngSize == 0) continue;
        for (const char* code : {"arithmetic", "huffman", "gamma"}) {
            const auto ours = measures.find(std::string("decode/") + content + "/" + code);
            if (ours == measures.end()) continue;
            const double size =
                ours->second.counters.count("coded_bytes") ? ours->second.counters.at("coded_bytes") : 0;
            std::printf("%-6s %-10s decode time x%.2f of libpng, coded size x%.2f of libpng\n", content, code,
                        ours->second.cpuTime / png->second.cpuTime, size / pngSize);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    // The routines the program itself picks for this processor.
    DetectProcessorType(0);
    for (int content = 0; content < 2; ++content) {
        const std::string name = content == 0 ? "photo" : "flat";
        // The second value goes to the benchmarks as ours, where 0 selects libpng; the three
        // architecture codes must therefore differ from 0.
        const std::pair<const char*, std::int32_t> coders[] = {{"arithmetic", kJVKArithmeticCode},
                                                               {"huffman", kJVKHuffmanCode},
                                                               {"gamma", kJVKGammaCode},
                                                               {"libpng", 0}};
        for (const auto& [who, ours] : coders) {
            benchmark::RegisterBenchmark(("encode/" + name + "/" + who).c_str(), EncodeBench, content, ours)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("decode/" + name + "/" + who).c_str(), DecodeBench, content, ours)
                ->Unit(benchmark::kMillisecond);
        }
    }
    return RunBenchmarks(argc, argv, Compare);
}
