// Skin archives made by the tests: a "system.inf" description beside bitmaps and a WAVE file, all
// written byte by byte, and a skin that keeps every message it is given.
#pragma once
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "sprite/skin/form_resource_manager.h"
#include "tests/codec/archive_test_support.h"
#include "tests/sound/wave_fixtures.h"

// The bytes of the text, without its NUL.
inline Bytes TextEntry(const char* text) {
    return Bytes(text, text + std::strlen(text));
}

// A 32-bit Windows bitmap (rows stored bottom-up) whose pixel (x, y) is colour(x, y) as 0xRRGGBB.
inline Bytes BitmapEntry(std::int32_t width, std::int32_t height,
                         const std::function<std::uint32_t(std::int32_t, std::int32_t)>& colour) {
    Bytes bytes = {'B', 'M'};
    const auto pixelBytes = static_cast<std::uint32_t>(width * height * 4);
    Append32(&bytes, 54 + pixelBytes);
    Append32(&bytes, 0);
    Append32(&bytes, 54);
    for (const std::uint32_t v : {40u, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)})
        Append32(&bytes, v);
    Append16(&bytes, 1);
    Append16(&bytes, 32);
    for (int i = 0; i < 6; ++i) Append32(&bytes, i == 1 ? pixelBytes : 0);
    for (std::int32_t y = height - 1; y >= 0; --y)
        for (std::int32_t x = 0; x < width; ++x) Append32(&bytes, 0xFF000000u | colour(x, y));
    return bytes;
}

inline Bytes SolidBitmap(std::int32_t width, std::int32_t height, std::uint32_t colour) {
    return BitmapEntry(width, height, [colour](std::int32_t, std::int32_t) { return colour; });
}

// A short 16-bit mono PCM sound.
inline Bytes ClickWave() {
    const WaveFormat format = MakePcmFormat(22050, 1, 16);
    Bytes samples;
    for (std::uint32_t i = 0; i < 64; ++i) Append16(&samples, (i * 997u) & 0xFFFFu);
    return RiffFile({Chunk("fmt ", FormatRecord(format, false)), Chunk("data", samples)});
}

// An archive holding the description as "system.inf" and the other entries; scrambled entries
// are written with the key.
inline Bytes SkinArchive(const char* description, std::vector<ArchiveItem> entries = {},
                         const char* key = nullptr) {
    entries.insert(entries.begin(), FileItem("system.inf", kJVKOPEncodingCode, TextEntry(description)));
    return WriteArchive(entries, key);
}

// Keeps every message.
class RecordingSkin : public VFormResourceManager {
public:
    void OnError(const char* message) override { errors.emplace_back(message); }
    std::vector<std::string> errors;
};

// A skin loaded from the archive's bytes.
struct LoadedSkin {
    explicit LoadedSkin(Bytes archive) : bytes(std::move(archive)) {
        file.Open(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        result = skin.LoadResource(&file, &description);
    }
    // Loads another archive into the same skin.
    TZKError Load(const Bytes& archive) {
        VMemoryFile other;
        other.Open(archive.data(), static_cast<std::uint32_t>(archive.size()));
        VDescription document;
        return skin.LoadResource(&other, &document);
    }
    // Builds the form of the id into the sprite interface: CreateFormPage's result, or -1 when
    // the skin has no such form.
    std::int32_t Build(const char16_t* id, VSpriteInterface* form) {
        const VDescription* page = skin.FindPage(VWideString(id));
        if (page == nullptr) return -1;
        const std::int32_t made = skin.CreateFormPage(form, *page);
        if (made == 0) skin.CreateControls(form, *page);
        return made;
    }

    Bytes bytes;
    VMemoryFile file;
    VDescription description;
    RecordingSkin skin;
    TZKError result = nullptr;
};
