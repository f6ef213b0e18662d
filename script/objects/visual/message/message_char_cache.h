// Character images already drawn, found again by how they were drawn and their glyph's levels: a
// page repeats its characters, and its tags switch back and forth between a few styles, while
// drawing one takes two transfers and an outline. Characters show the images they were found
// with through views, so nothing may draw into a character's image.
#pragma once
#include <cstdint>
#include <vector>

#include "foundation/image/image_buffer.h"

// Everything besides the glyph that the drawing of a character image depends on.
struct VCharImageKey {
    std::uint32_t textColor;
    std::int32_t textTransparency;
    std::uint32_t shadowColor;
    std::int32_t shadowTransparency;
    std::int32_t shadowX;
    std::int32_t shadowY;
    bool syntheticBold;
    bool border;
    std::uint32_t borderColor;  // 0 without a border

    bool operator==(const VCharImageKey&) const = default;
};

class VCharImageCache {
public:
    // The image drawn before under the key from the same glyph levels; null when there is none.
    const ImageBuffer* Find(const VCharImageKey& key, const ImageBuffer& glyph);
    // Keeps a reference on the image drawn under the key from the glyph that the last Find was
    // given.
    void Add(const VCharImageKey& key, const ImageBuffer& glyph, ImageBuffer* image);

private:
    struct Entry {
        VCharImageKey key;
        std::int32_t width;
        std::int32_t height;
        std::uint64_t hash;
        std::vector<std::uint8_t> levels;
        ImageReference image;
    };
    // A page has a few hundred distinct characters at most; beyond this the oldest go.
    static constexpr std::size_t kMaxEntries = 512;

    std::vector<Entry> m_entries;
    std::uint64_t m_lastHash = 0;  // of the glyph of the last Find
};
