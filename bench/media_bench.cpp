// The media loader: a 2048 × 2048 layered document of five layers loaded three ways, and PNG and
// JPEG pictures of 1920 × 1080 decoded through the loader beside libpng and libjpeg-turbo called
// directly, which shows what the loader adds (its engine buffer, size checks and row order).
#include <benchmark/benchmark.h>

#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <vector>

#include <jpeglib.h>
#include <png.h>

#include "bench/bench_report.h"
#include "foundation/file/memory_file.h"
#include "foundation/image/image_buffer_layout.h"
#include "graphics/media/media_loader.h"
#include "graphics/psd/psd_file.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The inputs are painted in engine images and encoded on first use, ahead of the timed loops, then
// kept as static byte arrays. LoadDocument and ThroughLoader read them through VZRMediaLoader,
// while the two direct benchmarks decode the same PNG and JPEG bytes into a plain four-byte pixel
// array. Each pair thus differs in the decoding path and not in the data. Compare finds the
// results by the literal names given in main and prints ratios of processor time.
constexpr std::int32_t kWidth = 1920, kHeight = 1080;
constexpr std::int32_t kDocumentSide = 2048;
// The side and the layer count are also spelled out in the benchmark names and in the text Compare
// prints, which have to follow a change here.
constexpr int kLayers = 5;

// A picture with smooth gradients and some detail, as photographs and game art have.
void Paint(ImageBuffer* image, std::uint32_t seed, bool alpha) {
    for (std::int32_t y = 0; y < image->height; ++y) {
        std::uint8_t* row = ImageRow(image, y);
        for (std::int32_t x = 0; x < image->width; ++x) {
            // A multiplicative hash: the product wraps at 32 bits and the shift keeps its top
            // three bits, giving noise of 0 to 7 that looks irregular but is the same in each run.
            const std::uint32_t noise =
                (static_cast<std::uint32_t>(x * 7 + y * 13) * 2654435761u + seed) >> 29;
            // Sums over 255 wrap in the cast instead of being clamped: at x = 2047, 255 + 7 is
            // stored as 6. That adds hard edges to the gradients.
            row[4 * x] = static_cast<std::uint8_t>(x / 8 + noise);
            // The seed shows mostly here, as a shift of 40 in this channel for each step, which
            // tells the layers apart.
            row[4 * x + 1] = static_cast<std::uint8_t>(y / 5 + seed * 40);
            row[4 * x + 2] = static_cast<std::uint8_t>((x + y) / 12 + noise);
            // With alpha, every 256 columns hold 65 transparent ones (0 to 64) and 191 opaque
            // ones, with no partial values between.
            row[4 * x + 3] = alpha ? static_cast<std::uint8_t>(x % 256 > 64 ? 255 : 0) : 255;
        }
    }
}

// The caller has to release the returned image. It has 32 bits per pixel even without alpha,
// because Paint writes four bytes for each pixel.
ImageBuffer* Picture(std::int32_t width, std::int32_t height, std::uint32_t seed, bool alpha) {
    ImageBuffer* image = ImageCreateBuffer(alpha ? kImageFormatAlpha | kImageFormatRGB : kImageFormatRGB,
                                           width, height, 32, 0);
    // Flipped while still unpainted, so the painted picture itself is not turned over.
    ImageFlipVertical(image);
    Paint(image, seed, alpha);
    return image;
}

// Copies the bytes out, because the file is a local of the builder that calls this and is gone
// once it returns.
Bytes Contents(VMemoryFile& file) {
    return Bytes(file.GetBuffer(), file.GetBuffer() + file.GetLength());
}

const Bytes& Document() {
    static const Bytes document = [] {
        ImageBuffer* base = Picture(kDocumentSide, kDocumentSide, 0, false);
        VMemoryFile out;
        out.Create(1 << 20);
        PSD::File writer;
        // The writer is begun with the base picture, then takes the layers, and the bytes are
        // collected after EndWrite. The base is held until then, while a layer is released right
        // after it has been added.
        writer.BeginWrite(&out, base);
        for (int i = 0; i < kLayers; ++i) {
            // Each layer is 256 smaller than the one before and moved in by 128, so all are
            // centred: the last is 1024 wide at 512, leaving 512 on the other side. Layer 0 covers
            // the document and is opaque; the others have transparent stripes. More than eight
            // layers would bring the side to zero.
            ImageBuffer* layer = Picture(kDocumentSide - 256 * i, kDocumentSide - 256 * i, i + 1, i > 0);
            // The four letters are packed with n in the top byte and spell the PSD key of the
            // normal blend mode.
            writer.AddLayer({layer, nullptr, 128 * i, 128 * i, 0, 'n' << 24 | 'o' << 16 | 'r' << 8 | 'm'});
            ImageRelease(layer);
        }
        writer.EndWrite();
        ImageRelease(base);
        return Contents(out);
    }();
    return document;
}

const Bytes& Encoded(const char16_t* mime) {
    // Both encodings are made on the first call, whichever type is asked for, and later calls just
    // pick one.
    static const Bytes png = [] {
        ImageBuffer* picture = Picture(kWidth, kHeight, 3, false);
        VZRMediaLoader loader;
        loader.AttachImage(picture);
        VMemoryFile out;
        out.Create(1 << 20);
        loader.SaveForeignStream(&out, u"image/png");
        loader.DeleteImage();
        ImageRelease(picture);
        return Contents(out);
    }();
    static const Bytes jpeg = [] {
        // The same size and seed as for the PNG, so both formats hold the same picture.
        ImageBuffer* picture = Picture(kWidth, kHeight, 3, false);
        VZRMediaLoader loader;
        loader.AttachImage(picture);
        VMemoryFile out;
        out.Create(1 << 20);
        loader.SaveForeignStream(&out, u"image/jpeg");
        loader.DeleteImage();
        ImageRelease(picture);
        return Contents(out);
    }();
    // Index 6 is the first letter after "image/". Anything but p there selects the JPEG, and the
    // string must be long enough to have that letter.
    return mime[6] == u'p' ? png : jpeg;
}

// The limit selects the way of loading: main passes 0 for the composed document, kLayers for
// separate layers and -1 for the merged image.
void LoadDocument(benchmark::State& state, std::int32_t layerLimit) {
    const Bytes& document = Document();
    VZRMediaLoader loader;
    for (auto _ : state) {
        // A new file for each pass starts reading at the beginning again, while the loader is
        // kept. LoadPSD returns null on success.
        VMemoryFile file;
        file.Open(document.data(), static_cast<std::uint32_t>(document.size()));
        if (loader.LoadPSD(&file, 0, 0, layerLimit, 0) != nullptr)
            state.SkipWithError("the document did not load");
        benchmark::DoNotOptimize(loader.GetImage());
    }
    state.SetItemsProcessed(state.iterations());
}

void ThroughLoader(benchmark::State& state, const char16_t* mime) {
    const Bytes& data = Encoded(mime);
    VZRMediaLoader loader;
    for (auto _ : state) {
        VMemoryFile file;
        file.Open(data.data(), static_cast<std::uint32_t>(data.size()));
        if (loader.LoadForeignStream(&file, 0, 0) != nullptr) state.SkipWithError("the picture did not load");
        benchmark::DoNotOptimize(loader.GetImage());
    }
    // Counts decoded pixels, 1920 * 1080 * 4 = 8294400 bytes a pass, not the coded size, so that
    // PNG and JPEG rates can be set side by side.
    state.SetBytesProcessed(state.iterations() * std::int64_t{kWidth} * kHeight * 4);
}

void LibpngDirectly(benchmark::State& state) {
    const Bytes& data = Encoded(u"image/png");
    Bytes pixels(std::size_t{kWidth} * kHeight * 4);
    for (auto _ : state) {
        png_image image;
        // libpng's simplified interface requires a cleared structure with the version set before
        // reading begins.
        std::memset(&image, 0, sizeof image);
        image.version = PNG_IMAGE_VERSION;
        png_image_begin_read_from_memory(&image, data.data(), data.size());
        // Has to stand between the two calls: the first fills in the file's own format, and the
        // second converts to the one found here.
        image.format = PNG_FORMAT_BGRA;
        // A stride of 0 means tightly packed rows, which fits the buffer of kWidth * 4 bytes a
        // row. No background is needed, since the output keeps an alpha channel.
        if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
            state.SkipWithError("libpng failed");
        png_image_free(&image);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t{kWidth} * kHeight * 4);
}

// The manager must stay the first member, because JumpOut turns libjpeg's pointer to it back into
// a pointer to the whole structure.
struct JumpingError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// libjpeg requires that this handler does not return, and its default one ends the process. The
// jump brings control back to the setjmp in LibjpegDirectly.
void JumpOut(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JumpingError*>(info->err)->jump, 1);
}

void LibjpegDirectly(benchmark::State& state) {
    const Bytes& data = Encoded(u"image/jpeg");
    Bytes pixels(std::size_t{kWidth} * kHeight * 4);
    for (auto _ : state) {
        jpeg_decompress_struct info;
        JumpingError error;
        info.err = jpeg_std_error(&error.manager);
        // Set after jpeg_std_error, which fills the manager with the default handlers and would
        // overwrite it.
        error.manager.error_exit = JumpOut;
        jpeg_create_decompress(&info);
        // Gives 0 when first passed and 1 after a jump from JumpOut; the decompressor is then
        // destroyed and the loop left.
        if (setjmp(error.jump) != 0) {
            jpeg_destroy_decompress(&info);
            state.SkipWithError("libjpeg failed");
            break;
        }
        jpeg_mem_src(&info, data.data(), static_cast<unsigned long>(data.size()));
        jpeg_read_header(&info, TRUE);
        // Reading the header sets a default colour space, so the choice comes after it and before
        // decompression starts. This libjpeg-turbo format has four bytes a pixel, as the buffer
        // expects.
        info.out_color_space = JCS_EXT_BGRX;
        jpeg_start_decompress(&info);
        while (info.output_scanline < info.output_height) {
            // The library advances output_scanline by the rows it delivered, so the target is
            // worked out from it on each pass.
            JSAMPROW row = pixels.data() + std::size_t{info.output_scanline} * kWidth * 4;
            jpeg_read_scanlines(&info, &row, 1);
        }
        jpeg_finish_decompress(&info);
        jpeg_destroy_decompress(&info);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t{kWidth} * kHeight * 4);
}

// The loader's decode time as a multiple of the library's own, and the document's load times.
void Compare(const BenchMeasures& measures) {
    for (const char* format : {"png", "jpeg"}) {
        const auto loader = measures.find(std::string("decode/") + format + "/loader");
        const auto direct = measures.find(std::string("decode/") + format + "/library");
        // Both results are needed for a ratio. Above 1 the loader is slower: 12 ms against 10 ms
        // prints x1.20.
        if (loader == measures.end() || direct == measures.end() || direct->second.cpuTime == 0) continue;
        std::printf("%-5s 1920x1080 through the loader: x%.2f of the library called directly\n", format,
                    loader->second.cpuTime / direct->second.cpuTime);
    }
    const auto composed = measures.find("psd/2048x2048x5/composed");
    const auto merged = measures.find("psd/2048x2048x5/merged");
    if (composed != measures.end() && merged != measures.end() && merged->second.cpuTime != 0)
        std::printf("psd   five layers composed: %.1f ms, x%.2f of reading the merged image alone\n",
                    composed->second.cpuTime, composed->second.cpuTime / merged->second.cpuTime);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::RegisterBenchmark("psd/2048x2048x5/composed", LoadDocument, 0)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("psd/2048x2048x5/per_layer", LoadDocument, kLayers)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("psd/2048x2048x5/merged", LoadDocument, -1)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("decode/png/loader", ThroughLoader, u"image/png")
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("decode/png/library", LibpngDirectly)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("decode/jpeg/loader", ThroughLoader, u"image/jpeg")
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("decode/jpeg/library", LibjpegDirectly)->Unit(benchmark::kMillisecond);
    return RunBenchmarks(argc, argv, Compare);
}
