// Character images already drawn in the current style, found again by their glyph's levels: a
// page repeats its characters, and drawing one takes two transfers and an outline.
#pragma once
#include <cstdint>
#include <vector>

#include "foundation/image/image_buffer.h"

class VCharImageCache {
public:
    // The pixels drawn before from the same glyph levels; null when there are none.
    const std::vector<std::uint32_t>* Find(const ImageBuffer& glyph);
    // Keeps the drawn 32-bit image under the levels that the last Find was given.
    void Add(const ImageBuffer& image);
    void Clear() { m_entries.clear(); }

private:
    struct Entry {
        std::int32_t width;
        std::int32_t height;
        std::uint64_t hash;
        std::vector<std::uint8_t> levels;
        std::vector<std::uint32_t> pixels;
    };
    // A page has a few hundred distinct characters at most; beyond this the oldest go.
    static constexpr std::size_t kMaxEntries = 256;

    std::vector<Entry> m_entries;
    Entry m_last{};  // the glyph of the last Find
};
