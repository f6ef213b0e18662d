// Icon and cursor files built byte by byte: bitmaps of double height with their masks, PNG
// pictures, and the directory that lists them.
#pragma once
#include <cstdint>
#include <vector>

namespace icon_test {

inline void Put16(std::vector<std::uint8_t>& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}
inline void Put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

// A stored bitmap: the information header (height doubled), the palette, the colour rows and the
// mask rows as given (bottom line first, each already padded to four bytes).
inline std::vector<std::uint8_t> Dib(int width, int height, int depth,
                                     const std::vector<std::uint32_t>& palette,
                                     const std::vector<std::uint8_t>& colourRows,
                                     const std::vector<std::uint8_t>& maskRows) {
    std::vector<std::uint8_t> out;
    Put32(out, 40);
    Put32(out, static_cast<std::uint32_t>(width));
    Put32(out, static_cast<std::uint32_t>(height * 2));
    Put16(out, 1);
    Put16(out, static_cast<std::uint32_t>(depth));
    Put32(out, 0);  // uncompressed
    Put32(out, static_cast<std::uint32_t>(colourRows.size() + maskRows.size()));
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, static_cast<std::uint32_t>(palette.size()));
    Put32(out, 0);
    for (std::uint32_t colour : palette) Put32(out, colour);
    out.insert(out.end(), colourRows.begin(), colourRows.end());
    out.insert(out.end(), maskRows.begin(), maskRows.end());
    return out;
}

struct Picture {
    int width, height;  // as the directory says (256 stored as 0)
    int planesOrHotX, bitsOrHotY;
    std::vector<std::uint8_t> data;
};

// The header (type 1 icon, 2 cursor), the directory and the pictures one after another.
inline std::vector<std::uint8_t> IconFile(int type, const std::vector<Picture>& pictures) {
    std::vector<std::uint8_t> out;
    Put16(out, 0);
    Put16(out, static_cast<std::uint32_t>(type));
    Put16(out, static_cast<std::uint32_t>(pictures.size()));
    std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * pictures.size());
    for (const Picture& picture : pictures) {
        out.push_back(static_cast<std::uint8_t>(picture.width));
        out.push_back(static_cast<std::uint8_t>(picture.height));
        out.push_back(0);
        out.push_back(0);
        Put16(out, static_cast<std::uint32_t>(picture.planesOrHotX));
        Put16(out, static_cast<std::uint32_t>(picture.bitsOrHotY));
        Put32(out, static_cast<std::uint32_t>(picture.data.size()));
        Put32(out, offset);
        offset += static_cast<std::uint32_t>(picture.data.size());
    }
    for (const Picture& picture : pictures) out.insert(out.end(), picture.data.begin(), picture.data.end());
    return out;
}

// A 2 × 2 cursor of 32 bits with its own alpha, hot spot (1, 0): top row red (opaque) and half
// transparent green, bottom row blue and clear; the mask is all clear.
inline std::vector<std::uint8_t> AlphaCursor() {
    const std::vector<std::uint8_t> colours = {
        0xFF, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00,  // bottom: blue, clear
        0x00, 0x00, 0xFF, 0xFF, 0x00, 0xFF, 0x00, 0x80,  // top: red, half green
    };
    const std::vector<std::uint8_t> mask(8, 0);
    return IconFile(2, {{2, 2, 1, 0, Dib(2, 2, 32, {}, colours, mask)}});
}

}  // namespace icon_test
