/*
 * Builds 256-entry tone curves and replaces each channel byte of an image by its table entry.
 * ImageAdjustBrightness joins the two steps: it makes four scale tables on the stack and hands
 * them to ImageApplyToneTables, which checks the images and does the lookups.
 */
#include "graphics/tone/tone_table.h"

#include <algorithm>

#include "foundation/image/image_buffer_layout.h"

std::int32_t ImageMakeToneTable(std::uint8_t table[256], std::int32_t parameter, std::int32_t type) {
    // Zero gives the identity table, even for an unknown type. It also keeps 0 out of the
    // towards-white branch, where p - 1 would be negative. Contrast is excluded because its
    // identity is at -256.
    if (type != kToneContrast && parameter == 0) {
        for (std::int32_t i = 0; i < 256; ++i) table[i] = static_cast<std::uint8_t>(i);
        return 0;
    }
    switch (type) {
        case kToneScale:
            if (parameter < 0) {
                const std::int32_t p = std::max(parameter, -256);
                // With p = -128 each value is halved, so 200 becomes 100, and -256 or below gives
                // all black.
                for (std::int32_t i = 0; i < 256; ++i)
                    table[i] = static_cast<std::uint8_t>(i * (256 + p) / 256);
            } else {
                const std::int32_t p = std::min(parameter, 256);
                // With p = 128, value 0 becomes 127 and 100 becomes (32512 + 12800) / 256 = 177.
                // At 256 or above every entry is 255.
                for (std::int32_t i = 0; i < 256; ++i)
                    table[i] = static_cast<std::uint8_t>(((p - 1) * 256 + i * (256 - p)) / 256);
            }
            return 0;
        case kToneContrast: {
            // The curve has slope -p / 256 and starts at s. For p = -128, s is -64 + 128 = 64, so
            // 0 maps to 64 and 255 to 49024 >> 8 = 191, which is half the contrast.
            const std::int32_t p = std::clamp(parameter, -256, 256);
            // floor(p / 2), then the middle value that keeps both ends in range.
            const std::int32_t s = (p >> 1) + (p >= 0 ? 127 : 128);
            for (std::int32_t i = 0; i < 256; ++i)
                table[i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(256 * s - i * p) >> 8);
            return 0;
        }
        case kToneShift:
            for (std::int32_t i = 0; i < 256; ++i)
                table[i] = static_cast<std::uint8_t>(std::clamp(i + parameter, 0, 255));
            return 0;
        default:
            return 1;
    }
}

std::int32_t ImageApplyToneTables(ImageBufferInfo* dst, const ImageBufferInfo* src, const std::uint8_t* blue,
                                  const std::uint8_t* green, const std::uint8_t* red,
                                  const std::uint8_t* alpha) {
    if (dst == nullptr || src == nullptr || dst->width != src->width || dst->height != src->height) return 1;
    const std::uint32_t depth = src->bitsPerPixel;
    if (dst->bitsPerPixel != depth || (depth != 8 && depth != 24 && depth != 32)) return 1;
    if (blue == nullptr || (depth >= 24 && (green == nullptr || red == nullptr)) ||
        (depth == 32 && alpha == nullptr))
        return 1;
    // The order is that of the channel bytes in memory, so k picks the table directly. An 8-bit
    // image uses only the first entry, and the others may then be null.
    const std::uint8_t* tables[4] = {blue, green, red, alpha};
    const std::int32_t channels = static_cast<std::int32_t>(depth / 8);
    for (std::int32_t y = 0; y < src->height; ++y) {
        const std::uint8_t* in = ImageRow(src, y);
        std::uint8_t* out = ImageRow(dst, y);
        // Each byte is read before its place is written, which is what lets dst and src be the
        // same image.
        for (std::int32_t x = 0; x < src->width; ++x)
            for (std::int32_t k = 0; k < channels; ++k, ++in, ++out) *out = tables[k][*in];
    }
    return 0;
}

std::int32_t ImageAdjustBrightness(ImageBufferInfo* dst, const ImageBufferInfo* src, std::int32_t blue,
                                   std::int32_t green, std::int32_t red, std::int32_t alpha) {
    std::uint8_t tables[4][256];
    const std::int32_t parameters[4] = {blue, green, red, alpha};
    // The return value can be ignored because kToneScale succeeds for every parameter. All four
    // tables are filled whatever the depth, and the unneeded ones are not read.
    for (std::int32_t k = 0; k < 4; ++k) ImageMakeToneTable(tables[k], parameters[k], kToneScale);
    return ImageApplyToneTables(dst, src, tables[0], tables[1], tables[2], tables[3]);
}
