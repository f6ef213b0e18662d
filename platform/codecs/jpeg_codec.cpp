// JPEG through libjpeg-turbo, decoded straight into BGRX rows; library errors return through a
// jump out of its error handler.
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

#include "platform/image_codec.h"

namespace platform {
namespace {

// Reads a JPEG held in memory into rows that the PictureSink supplies, and compresses a
// four-byte-per-pixel picture onto the end of a byte vector. Both directions return 0 for success
// and 1 for failure, and a fatal library error lands at their setjmp, which releases the library's
// state. The sink's picture begins once the header is known and ends after the last row, so a
// decode that fails between the two leaves it begun but not ended.
constexpr int kJpegQuality = 90;

// The manager must stay the first member: the library hands back only its address, and JumpOut
// casts that to the whole struct to reach the jump buffer.
struct JumpingError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

void JumpOut(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JumpingError*>(info->err)->jump, 1);
}

// Warnings are dropped, so damaged data that the library can work around still decodes as a
// success.
void Quiet(j_common_ptr, int) {}

void InstallErrorHandler(jpeg_common_struct* info, JumpingError& error) {
    // jpeg_std_error fills in every hook, so the two replacements have to follow it.
    info->err = jpeg_std_error(&error.manager);
    error.manager.error_exit = JumpOut;
    error.manager.emit_message = Quiet;
}

// The work between setjmp and the end of the decompressor, kept free of objects with destructors
// so that a jump out of the library leaves nothing behind.
int DecodeRows(jpeg_decompress_struct& info, PictureSink& sink) {
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) return 1;
    // Reading the header picks a default output colour space, so this must come after it and
    // before decompression starts.
    info.out_color_space = JCS_EXT_BGRX;
    const PictureFormat format{static_cast<std::int32_t>(info.image_width),
                               static_cast<std::int32_t>(info.image_height), PicturePixels::kBgrx, nullptr,
                               0};
    const PictureRows rows = sink.BeginPicture(format);
    if (rows.first == nullptr) return 1;
    jpeg_start_decompress(&info);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = rows.first + static_cast<std::ptrdiff_t>(info.output_scanline) * rows.pitch;
        // Each call advances output_scanline, which ends the loop.
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    sink.EndPicture();
    return 0;
}

class JpegImageCodec final : public ImageCodec {
public:
    bool Recognises(const std::uint8_t* data, std::size_t size) const override {
        return size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
    }

    int Decode(const std::uint8_t* data, std::size_t size, PictureSink& sink) const override {
        jpeg_decompress_struct info;
        JumpingError error;
        InstallErrorHandler(reinterpret_cast<jpeg_common_struct*>(&info), error);
        jpeg_create_decompress(&info);
        if (setjmp(error.jump) != 0) {
            jpeg_destroy_decompress(&info);
            return 1;
        }
        jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
        const int result = DecodeRows(info, sink);
        jpeg_destroy_decompress(&info);
        return result;
    }

    int Encode(const PictureSource& picture, std::vector<std::uint8_t>& out) const override {
        if (picture.format.pixels == PicturePixels::kIndexed) return 1;
        jpeg_compress_struct info;
        JumpingError error;
        InstallErrorHandler(reinterpret_cast<jpeg_common_struct*>(&info), error);
        jpeg_create_compress(&info);
        // The library keeps the output block in these two through their addresses.
        unsigned char* buffer = nullptr;
        unsigned long size = 0;
        jpeg_mem_dest(&info, &buffer, &size);
        if (setjmp(error.jump) != 0) {
            jpeg_destroy_compress(&info);
            // The output block belongs to the caller, so destroying the compressor does not free
            // it.
            std::free(buffer);
            return 1;
        }
        info.image_width = static_cast<JDIMENSION>(picture.format.width);
        info.image_height = static_cast<JDIMENSION>(picture.format.height);
        info.input_components = 4;
        info.in_color_space = JCS_EXT_BGRX;
        // The defaults depend on the input colour space set above, and would overwrite a quality
        // set earlier.
        jpeg_set_defaults(&info);
        jpeg_set_quality(&info, kJpegQuality, TRUE);
        jpeg_start_compress(&info, TRUE);
        while (info.next_scanline < info.image_height) {
            JSAMPROW row = const_cast<JSAMPROW>(
                picture.first + static_cast<std::ptrdiff_t>(info.next_scanline) * picture.pitch);
            jpeg_write_scanlines(&info, &row, 1);
        }
        jpeg_finish_compress(&info);
        // The size is final only after jpeg_finish_compress; earlier failures leave the caller's
        // bytes as they were.
        out.insert(out.end(), buffer, buffer + size);
        jpeg_destroy_compress(&info);
        std::free(buffer);
        return 0;
    }

    bool CanEncode() const override { return true; }
};

}  // namespace

const ImageCodec& JpegCodec() {
    static const JpegImageCodec codec;
    return codec;
}

}  // namespace platform
