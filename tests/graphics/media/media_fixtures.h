// Files for the media tests, made byte by byte: bitmaps, layered documents, GIF animations (with a
// plain LZW coder that never widens its codes) and AVI video; and engine images to compare.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "foundation/file/memory_file.h"
#include "foundation/image/image_buffer.h"
#include "foundation/image/image_buffer_layout.h"

// Builds test files in memory as exact byte sequences. Bytes is the shared builder: its methods
// append to data and return the builder, so fields are chained in file order, and parts whose
// length must be written ahead of them get a Bytes of their own. MemoryInput and MemoryOutput
// connect such bytes to VMemoryFile, while TestBuffer, FillPattern and SamePixels make and compare
// pictures. Counts and row lengths are written as given, without a check against the data.
struct Bytes {
    std::vector<std::uint8_t> data;

    Bytes& Text(const char* text) {
        data.insert(data.end(), text, text + std::strlen(text));
        return *this;
    }
    Bytes& U8(std::uint32_t v) {
        data.push_back(static_cast<std::uint8_t>(v));
        return *this;
    }
    // U8 keeps the low eight bits, so shifted values need no mask: Le32(0x12345678) gives 78 56 34
    // 12, and Be32 the reverse.
    Bytes& Le16(std::uint32_t v) { return U8(v).U8(v >> 8); }
    Bytes& Le32(std::uint32_t v) { return Le16(v).Le16(v >> 16); }
    Bytes& Be16(std::uint32_t v) { return U8(v >> 8).U8(v); }
    Bytes& Be32(std::uint32_t v) { return Be16(v >> 16).Be16(v); }
    Bytes& Append(const std::vector<std::uint8_t>& more) {
        data.insert(data.end(), more.begin(), more.end());
        return *this;
    }
    Bytes& Fill(std::size_t count, std::uint8_t value) {
        data.insert(data.end(), count, value);
        return *this;
    }
};

struct MemoryInput {
    explicit MemoryInput(std::vector<std::uint8_t> bytes) : data(std::move(bytes)) {
        // Opened on the member, since the parameter has been moved from. data is declared before
        // file and so is destroyed after it.
        file.Open(data.data(), static_cast<std::uint32_t>(data.size()));
    }
    std::vector<std::uint8_t> data;
    VMemoryFile file;
};

struct MemoryOutput {
    MemoryOutput() { file.Create(64); }
    // The copy ends at the file's length, not at the 64 given to Create, and stays valid after the
    // output is gone.
    std::vector<std::uint8_t> Data() {
        const std::uint8_t* begin = file.GetBuffer();
        return std::vector<std::uint8_t>(begin, begin + file.GetLength());
    }
    VMemoryFile file;
};

// An engine image in the engine's row order (row 0 the top line, bottom-up in memory).
struct TestBuffer {
    TestBuffer(std::uint32_t format, std::int32_t width, std::int32_t height, std::uint32_t bits)
        : image(ImageCreateBuffer(format, width, height, bits, 0)) {
        ImageFlipVertical(image);
    }
    ~TestBuffer() { ImageRelease(image); }
    // A copy would release the same image a second time.
    TestBuffer(const TestBuffer&) = delete;
    TestBuffer& operator=(const TestBuffer&) = delete;
    ImageBuffer* image;
};

// A value for every pixel that differs between neighbours and channels.
inline std::uint32_t PatternPixel(std::int32_t x, std::int32_t y, std::uint32_t seed) {
    // The casts come first so that the products wrap as unsigned numbers; signed overflow would be
    // undefined.
    std::uint32_t v =
        static_cast<std::uint32_t>(x) * 2654435761u ^ static_cast<std::uint32_t>(y) * 40503u ^ seed * 977u;
    v ^= v >> 13;
    // The product is formed before the shift, so the top byte of the result is zero: a caller that
    // wants alpha has to add it.
    return v * 0x9E3779B1u >> 8;
}

inline void FillPattern(ImageBufferInfo* image, std::uint32_t seed, std::uint32_t mask) {
    for (std::int32_t y = 0; y < image->height; ++y)
        for (std::int32_t x = 0; x < image->width; ++x)
            ImageSetPixel(image, x, y, PatternPixel(x, y, seed) & mask);
}

// True when both images show the same pixels (after the mask) at every position.
inline ::testing::AssertionResult SamePixels(const ImageBufferInfo* a, const ImageBufferInfo* b,
                                             std::uint32_t mask = 0xFFFFFFFF) {
    if (a == nullptr || b == nullptr) return ::testing::AssertionFailure() << "missing image";
    // Checked before the loops, which use a's size for both images and would otherwise read
    // outside a smaller b.
    if (a->width != b->width || a->height != b->height)
        return ::testing::AssertionFailure()
               << "size " << a->width << "x" << a->height << " vs " << b->width << "x" << b->height;
    // Pixels are fetched by coordinates, so images of different pitch or row order can still
    // match. The first difference ends the search and is printed unmasked.
    for (std::int32_t y = 0; y < a->height; ++y)
        for (std::int32_t x = 0; x < a->width; ++x)
            if ((ImageGetPixel(a, x, y) & mask) != (ImageGetPixel(b, x, y) & mask))
                return ::testing::AssertionFailure()
                       << "pixel " << x << "," << y << ": " << std::hex << ImageGetPixel(a, x, y) << " vs "
                       << ImageGetPixel(b, x, y);
    return ::testing::AssertionSuccess();
}

// A Windows bitmap: rows given top line first as stored bytes (already padded), written
// bottom-up unless topDown (negative height).
inline std::vector<std::uint8_t> BmpFile(std::int32_t width, std::int32_t height, std::uint32_t depth,
                                         bool topDown, const std::vector<std::uint32_t>& palette,
                                         const std::vector<std::vector<std::uint8_t>>& rowsTopFirst,
                                         std::uint32_t compression = 0) {
    Bytes info;
    info.Le32(40)
        .Le32(static_cast<std::uint32_t>(width))
        .Le32(static_cast<std::uint32_t>(topDown ? -height : height));
    info.Le16(1)
        .Le16(depth)
        .Le32(compression)
        .Le32(0)
        .Le32(0)
        .Le32(0)
        .Le32(static_cast<std::uint32_t>(palette.size()));
    info.Le32(0);
    // An entry 0x00RRGGBB becomes the bytes BB GG RR 00, the order of a bitmap palette.
    for (std::uint32_t entry : palette) info.Le32(entry);
    Bytes pixels;
    // In a bottom-up file, i = 0 picks the last row given. Padding is the caller's task: a 24-bit
    // row of 2 pixels needs 6 bytes and 2 more.
    for (std::size_t i = 0; i < rowsTopFirst.size(); ++i)
        pixels.Append(rowsTopFirst[topDown ? i : rowsTopFirst.size() - 1 - i]);
    Bytes file;
    // The file header takes 14 bytes and the information header 40, so pixels start at 54 plus 4
    // for each palette entry.
    const auto offset = static_cast<std::uint32_t>(14 + info.data.size());
    file.Text("BM").Le32(static_cast<std::uint32_t>(offset + pixels.data.size())).Le32(0).Le32(offset);
    return file.Append(info.data).Append(pixels.data).data;
}

// One frame of a GIF: its rectangle, optional colour table, transparent index (-1 none), disposal
// and the index of every pixel, top line first.
struct GifFrame {
    std::int32_t left, top, width, height;
    std::vector<std::uint32_t> colours;  // local table (0x00RRGGBB), or empty for the global one
    int transparent;
    // Stored in three bits: 2 clears the frame's rectangle before the next frame, 3 brings back
    // what was there before.
    int disposal;
    std::vector<std::uint8_t> indices;
};

// Every index as its own 8-bit code (7-bit minimum code size), with a clear code often enough that
// the code width never grows: valid LZW without compression.
inline std::vector<std::uint8_t> GifLzw(const std::vector<std::uint8_t>& indices) {
    std::vector<std::uint8_t> bytes;
    std::uint32_t bits = 0, count = 0;
    // With 8-bit codes each call completes one byte and leaves count at 0, so nothing has to be
    // flushed at the end.
    const auto put = [&](std::uint32_t code) {
        bits |= code << count;
        count += 8;
        while (count >= 8) {
            bytes.push_back(static_cast<std::uint8_t>(bits));
            bits >>= 8;
            count -= 8;
        }
    };
    for (std::size_t i = 0; i < indices.size(); ++i) {
        // The clear code 128 comes first and again after each 100 pixels. A decoder adds an entry
        // for each pixel code after the first, from 130 on, so its next free entry reaches 229 at
        // most; at 256 it would start to read 9-bit codes.
        if (i % 100 == 0) put(128);
        // The mask keeps a pixel from being read as the clear code or the end code 129.
        put(indices[i] & 0x7F);
    }
    put(129);
    Bytes blocks;
    blocks.U8(7);
    // A sub-block states its length in one byte, hence at most 255, and a zero length ends the
    // sequence. Twelve pixels give 14 codes, stored as 07 0E, the 14 bytes and 00.
    for (std::size_t at = 0; at < bytes.size(); at += 255) {
        const std::size_t n = std::min<std::size_t>(255, bytes.size() - at);
        blocks.U8(static_cast<std::uint32_t>(n));
        blocks.data.insert(blocks.data.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                           bytes.begin() + static_cast<std::ptrdiff_t>(at + n));
    }
    return blocks.U8(0).data;
}

inline void GifColourTable(Bytes& out, const std::vector<std::uint32_t>& colours) {
    // Writes 128 entries whatever is passed, to match the size bits in GifFile's flags, 2^(6+1):
    // missing colours become black, further ones are dropped.
    for (std::size_t i = 0; i < 128; ++i) {
        const std::uint32_t c = i < colours.size() ? colours[i] : 0;
        out.U8(c >> 16).U8(c >> 8).U8(c);
    }
}

inline std::vector<std::uint8_t> GifFile(std::int32_t width, std::int32_t height,
                                         const std::vector<std::uint32_t>& colours,
                                         const std::vector<GifFrame>& frames) {
    Bytes out;
    out.Text("GIF89a").Le16(static_cast<std::uint32_t>(width)).Le16(static_cast<std::uint32_t>(height));
    out.U8(0x80 | 0x66).U8(0).U8(0);  // global table of 128 entries
    GifColourTable(out, colours);
    for (const GifFrame& frame : frames) {
        out.U8(0x21).U8(0xF9).U8(4);
        // Disposal 2 gives 8 without a transparent index and 9 with one. The delay is in
        // hundredths of a second.
        out.U8(frame.disposal << 2 | (frame.transparent >= 0 ? 1 : 0))
            .Le16(7)
            .U8(frame.transparent >= 0 ? frame.transparent : 0);
        out.U8(0);
        out.U8(0x2C).Le16(static_cast<std::uint32_t>(frame.left)).Le16(static_cast<std::uint32_t>(frame.top));
        out.Le16(static_cast<std::uint32_t>(frame.width)).Le16(static_cast<std::uint32_t>(frame.height));
        // The flag has to agree with the next line, or a decoder would take compressed data for
        // colours or the reverse.
        out.U8(frame.colours.empty() ? 0 : 0x86);
        if (!frame.colours.empty()) GifColourTable(out, frame.colours);
        out.Append(GifLzw(frame.indices));
    }
    return out.U8(0x3B).data;
}

// A layered document with raw channel data. Each layer: rectangle, channels (id and the bytes
// of its rows), blend key, opacity and extra data.
struct PsdChannel {
    std::int16_t id;
    std::vector<std::uint8_t> data;  // compression word and data, as stored
};
struct PsdLayer {
    std::int32_t top, left, bottom, right;
    std::vector<PsdChannel> channels;
    // Has to be four characters, as PsdFile writes it without length or padding.
    const char* blendKey = "norm";
    std::uint8_t opacity = 255;
    std::vector<std::uint8_t> extra;  // mask data, ranges and name
};

// The word 0 marks uncompressed data. PsdFile counts these two bytes in the channel's length.
inline std::vector<std::uint8_t> RawChannel(const std::vector<std::uint8_t>& bytes) {
    Bytes out;
    return out.Be16(0).Append(bytes).data;
}

inline std::vector<std::uint8_t> PsdLayerExtra(const std::vector<std::uint8_t>& mask, const char* name) {
    Bytes out;
    out.Be32(static_cast<std::uint32_t>(mask.size())).Append(mask).Be32(0);
    out.U8(static_cast<std::uint32_t>(std::strlen(name))).Text(name);
    return out.data;
}

inline std::vector<std::uint8_t> PsdFile(std::uint16_t channels, std::uint32_t width, std::uint32_t height,
                                         const std::vector<PsdLayer>& layers, std::int16_t layerCount,
                                         const std::vector<std::uint8_t>& merged) {
    Bytes out;
    out.Text("8BPS").Be16(1).Fill(6, 0).Be16(channels).Be32(height).Be32(width).Be16(8).Be16(3);
    out.Be32(0).Be32(0);
    // Kept apart because the format has the records of all layers first and then their channel
    // data, in the same order.
    Bytes records;
    Bytes data;
    for (const PsdLayer& layer : layers) {
        records.Be32(static_cast<std::uint32_t>(layer.top)).Be32(static_cast<std::uint32_t>(layer.left));
        records.Be32(static_cast<std::uint32_t>(layer.bottom)).Be32(static_cast<std::uint32_t>(layer.right));
        records.Be16(static_cast<std::uint32_t>(layer.channels.size()));
        for (const PsdChannel& channel : layer.channels) {
            records.Be16(static_cast<std::uint16_t>(channel.id))
                .Be32(static_cast<std::uint32_t>(channel.data.size()));
            data.Append(channel.data);
        }
        records.Text("8BIM").Text(layer.blendKey).U8(layer.opacity).U8(0).U8(0).U8(0);
        records.Be32(static_cast<std::uint32_t>(layer.extra.size())).Append(layer.extra);
    }
    // layerCount is written as given and may differ from layers.size(); in this format a negative
    // count says that the merged picture's first alpha channel holds its transparency. With no
    // layers and count 0 the section is just a zero length.
    if (layers.empty() && layerCount == 0) {
        out.Be32(0);
    } else {
        // The 2 is for the count itself, and the section adds 4 for the info length field: no
        // layers with count -1 give 2 and 6.
        const auto info = static_cast<std::uint32_t>(2 + records.data.size() + data.data.size());
        out.Be32(info + 4)
            .Be32(info)
            .Be16(static_cast<std::uint16_t>(layerCount))
            .Append(records.data)
            .Append(data.data);
    }
    return out.Append(merged).data;
}

// An AVI file with one video stream: the DIB header (and palette) and the frame chunks as given.
inline std::vector<std::uint8_t> AviFile(const std::vector<std::uint8_t>& format, std::uint32_t frameCount,
                                         const std::vector<std::vector<std::uint8_t>>& chunks,
                                         const char* chunkId = "00db") {
    const auto chunk = [](Bytes& out, const char* id, const std::vector<std::uint8_t>& body) {
        // The stated size leaves out the padding byte: a body of 3 bytes is written as size 3, the
        // bytes and one zero.
        out.Text(id).Le32(static_cast<std::uint32_t>(body.size())).Append(body);
        if (body.size() % 2 != 0) out.U8(0);
    };
    const auto list = [](Bytes& out, const char* type, const std::vector<std::uint8_t>& body) {
        // The 4 is for the list type. Padding is not needed, as the bodies here are built from
        // chunks padded to even length.
        out.Text("LIST").Le32(static_cast<std::uint32_t>(body.size() + 4)).Text(type).Append(body);
    };
    Bytes avih;
    // Both headers state about 15 frames a second, here as 66666 microseconds and in strh as rate
    // 15 over scale 1. frameCount goes into these headers alone, so the number of chunks may
    // differ from it.
    avih.Le32(66666).Fill(12, 0).Le32(frameCount).Le32(0).Le32(1).Fill(28, 0);
    Bytes strh;
    strh.Text("vids").Fill(16, 0).Le32(1).Le32(15).Le32(0).Le32(frameCount).Fill(20, 0);
    Bytes strl;
    chunk(strl, "strh", strh.data);
    chunk(strl, "strf", format);
    Bytes hdrl;
    chunk(hdrl, "avih", avih.data);
    list(hdrl, "strl", strl.data);
    Bytes movi;
    for (const auto& body : chunks) chunk(movi, chunkId, body);
    Bytes riff;
    riff.Text("AVI ");
    list(riff, "hdrl", hdrl.data);
    list(riff, "movi", movi.data);
    Bytes out;
    out.Text("RIFF").Le32(static_cast<std::uint32_t>(riff.data.size())).Append(riff.data);
    return out.data;
}

// The information header of a DIB of the size and depth, with its palette.
inline std::vector<std::uint8_t> DibHeader(std::int32_t width, std::int32_t height, std::uint32_t depth,
                                           const std::vector<std::uint32_t>& palette,
                                           const char* compression = nullptr) {
    Bytes out;
    out.Le32(40)
        .Le32(static_cast<std::uint32_t>(width))
        .Le32(static_cast<std::uint32_t>(height))
        .Le16(1)
        .Le16(depth);
    // The name is a four-character code stored as text; another length would break the 40 bytes of
    // the header.
    if (compression != nullptr)
        out.Text(compression);
    else
        out.Le32(0);
    out.Le32(0).Le32(0).Le32(0).Le32(static_cast<std::uint32_t>(palette.size())).Le32(0);
    for (std::uint32_t entry : palette) out.Le32(entry);
    return out.data;
}
