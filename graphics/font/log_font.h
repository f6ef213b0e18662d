// A font description in the fields of the Windows font record; the face name is system
// (Shift-JIS) text of at most kFaceNameSize - 1 bytes and a NUL.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr std::size_t kFaceNameSize = 32;
constexpr std::uint8_t kDefaultCharSet = 1;

struct VLogFont {
    std::int32_t lfHeight;
    std::int32_t lfWidth;
    std::int32_t lfEscapement;
    std::int32_t lfOrientation;
    std::int32_t lfWeight;
    std::uint8_t lfItalic;
    std::uint8_t lfUnderline;
    std::uint8_t lfStrikeOut;
    std::uint8_t lfCharSet;
    std::uint8_t lfOutPrecision;
    std::uint8_t lfClipPrecision;
    std::uint8_t lfQuality;
    std::uint8_t lfPitchAndFamily;
    char lfFaceName[kFaceNameSize];
};

// Stores at most kFaceNameSize - 1 bytes of the face and a NUL, never ending inside a
// double-byte character; null clears the name.
void StoreFaceName(VLogFont& font, const char* face);
