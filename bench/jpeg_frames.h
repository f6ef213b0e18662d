// Frames coded as JPEG with libjpeg-turbo, the lossy format a user would otherwise pick, for the
// benchmarks that set our lossy coding beside it.
#pragma once
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <vector>

// After <cstdio>: the header uses FILE and size_t without declaring them.
#include <jpeglib.h>

#include "tests/codec/image_fixtures.h"

// Returns the coded bytes in a vector of their own. image is read row by row as four-byte pixels,
// so it must be a 32-bit picture.
inline std::vector<std::uint8_t> EncodeJpeg(TestImage& image, int quality) {
    jpeg_compress_struct compress{};
    jpeg_error_mgr error{};
    compress.err = jpeg_std_error(&error);
    jpeg_create_compress(&compress);
    unsigned char* buffer = nullptr;
    unsigned long length = 0;
    // With a null buffer libjpeg allocates one and enlarges it as needed. Pointer and length are
    // final only after jpeg_finish_compress, so the copy waits until then.
    jpeg_mem_dest(&compress, &buffer, &length);
    compress.image_width = static_cast<JDIMENSION>(image.info.width);
    compress.image_height = static_cast<JDIMENSION>(image.info.height);
    compress.input_components = 4;
    compress.in_color_space = JCS_EXT_BGRX;
    // The defaults depend on the input colour space, so that is set first; the quality then
    // replaces the default tables.
    jpeg_set_defaults(&compress);
    jpeg_set_quality(&compress, quality, TRUE);
    jpeg_start_compress(&compress, TRUE);
    while (compress.next_scanline < compress.image_height) {
        JSAMPROW row = image.Pixel(0, static_cast<std::int32_t>(compress.next_scanline));
        jpeg_write_scanlines(&compress, &row, 1);
    }
    jpeg_finish_compress(&compress);
    std::vector<std::uint8_t> coded(buffer, buffer + length);
    jpeg_destroy_compress(&compress);
    // Destroying the compressor does not release the output buffer, which belongs to the caller.
    std::free(buffer);
    return coded;
}

// out must already have at least the coded picture's dimensions, because rows are written straight
// into it.
inline void DecodeJpeg(const std::vector<std::uint8_t>& coded, TestImage& out) {
    jpeg_decompress_struct decompress{};
    jpeg_error_mgr error{};
    decompress.err = jpeg_std_error(&error);
    jpeg_create_decompress(&decompress);
    jpeg_mem_src(&decompress, coded.data(), static_cast<unsigned long>(coded.size()));
    jpeg_read_header(&decompress, TRUE);
    // Reading the header chooses a default output colour space, so the override comes after it and
    // before decompression starts.
    decompress.out_color_space = JCS_EXT_BGRX;
    jpeg_start_decompress(&decompress);
    while (decompress.output_scanline < decompress.output_height) {
        JSAMPROW row = out.Pixel(0, static_cast<std::int32_t>(decompress.output_scanline));
        jpeg_read_scanlines(&decompress, &row, 1);
    }
    jpeg_finish_decompress(&decompress);
    jpeg_destroy_decompress(&decompress);
}
