/*
 * Keeps drawn character images in a list and finds them again by drawing key and glyph pixels. The
 * hash rejects entries cheaply and a full comparison of the levels decides, so two glyphs with the
 * same hash are not confused. Find leaves its hash behind and Add files the new entry under it, so
 * an Add for a different glyph would store an entry that later searches miss.
 */
#include "script/objects/visual/message/message_char_cache.h"

#include <cstring>

namespace {

// A hash of the glyph's levels, eight at a time.
std::uint64_t HashLevels(const ImageBuffer& glyph) {
    // The size seeds the hash, so glyphs of different shape start from different values even when
    // their bytes agree.
    std::uint64_t hash =
        static_cast<std::uint64_t>(glyph.width) << 32 | static_cast<std::uint32_t>(glyph.height);
    const auto mix = [&](std::uint64_t word) {
        hash = (hash ^ word) * 0x9E3779B97F4A7C15u;
        hash ^= hash >> 29;
    };
    for (std::int32_t y = 0; y < glyph.height; ++y) {
        const std::uint8_t* row = glyph.pixels + static_cast<std::ptrdiff_t>(y) * glyph.pitch;
        std::int32_t x = 0;
        for (; x + 8 <= glyph.width; x += 8) {
            std::uint64_t word;
            std::memcpy(&word, row + x, 8);
            mix(word);
        }
        // Zeroed so that the bytes beyond the row's end are the same each time. A row 20 wide
        // mixes two words and a tail of 4 bytes; a row 16 wide still mixes a zero tail.
        std::uint64_t tail = 0;
        std::memcpy(&tail, row + x, static_cast<std::size_t>(glyph.width - x));
        mix(tail);
    }
    return hash;
}

// The stored levels are packed at width bytes a row, while the glyph's rows lie pitch bytes apart.
// Find compares the sizes first, which keeps the index within levels.
bool SameLevels(const std::vector<std::uint8_t>& levels, const ImageBuffer& glyph) {
    const auto width = static_cast<std::size_t>(glyph.width);
    for (std::int32_t y = 0; y < glyph.height; ++y) {
        if (std::memcmp(&levels[y * width], glyph.pixels + static_cast<std::ptrdiff_t>(y) * glyph.pitch,
                        width) != 0)
            return false;
    }
    return true;
}

}  // namespace

const ImageBuffer* VCharImageCache::Find(const VCharImageKey& key, const ImageBuffer& glyph) {
    m_lastHash = HashLevels(glyph);
    for (const Entry& entry : m_entries) {
        if (entry.hash == m_lastHash && entry.key == key && entry.width == glyph.width &&
            entry.height == glyph.height && SameLevels(entry.levels, glyph))
            return entry.image.get();
    }
    // A miss leaves m_lastHash ready for the Add that follows the drawing.
    return nullptr;
}

void VCharImageCache::Add(const VCharImageKey& key, const ImageBuffer& glyph, ImageBuffer* image) {
    // An image that cannot be referenced is not kept; the next Find misses and the character is
    // drawn again.
    if (ImageAddRef(image) != 0) return;
    // Entries stand in the order they were added, so the front is the oldest, however recently it
    // was found.
    if (m_entries.size() >= kMaxEntries) m_entries.erase(m_entries.begin());
    std::vector<std::uint8_t> levels(static_cast<std::size_t>(glyph.width) * glyph.height);
    for (std::int32_t y = 0; y < glyph.height; ++y)
        std::memcpy(&levels[static_cast<std::size_t>(y) * glyph.width],
                    glyph.pixels + static_cast<std::ptrdiff_t>(y) * glyph.pitch,
                    static_cast<std::size_t>(glyph.width));
    m_entries.push_back(
        {key, glyph.width, glyph.height, m_lastHash, std::move(levels), ImageReference(image)});
}
