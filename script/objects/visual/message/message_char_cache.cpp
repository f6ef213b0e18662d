#include "script/objects/visual/message/message_char_cache.h"

#include <cstring>

const std::vector<std::uint32_t>* VCharImageCache::Find(const VCharImageKey& key, const ImageBuffer& glyph) {
    m_last.key = key;
    m_last.width = glyph.width;
    m_last.height = glyph.height;
    m_last.levels.resize(static_cast<std::size_t>(glyph.width) * glyph.height);
    std::uint64_t hash = 14695981039346656037u;
    for (std::int32_t y = 0; y < glyph.height; ++y) {
        const std::uint8_t* row = glyph.pixels + static_cast<std::ptrdiff_t>(y) * glyph.pitch;
        std::memcpy(&m_last.levels[static_cast<std::size_t>(y) * glyph.width], row,
                    static_cast<std::size_t>(glyph.width));
        for (std::int32_t x = 0; x < glyph.width; ++x) hash = (hash ^ row[x]) * 1099511628211u;
    }
    m_last.hash = hash;
    for (const Entry& entry : m_entries) {
        if (entry.hash == hash && entry.key == key && entry.width == glyph.width &&
            entry.height == glyph.height && entry.levels == m_last.levels)
            return &entry.pixels;
    }
    return nullptr;
}

void VCharImageCache::Add(const ImageBuffer& image) {
    if (m_entries.size() >= kMaxEntries) m_entries.erase(m_entries.begin());
    Entry entry = m_last;
    entry.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
    for (std::int32_t y = 0; y < image.height; ++y)
        std::memcpy(&entry.pixels[static_cast<std::size_t>(y) * image.width],
                    image.pixels + static_cast<std::ptrdiff_t>(y) * image.pitch,
                    static_cast<std::size_t>(image.width) * 4);
    m_entries.push_back(std::move(entry));
}
