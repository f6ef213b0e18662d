/*
 * Keeps a font's description in a VLogFont record and opens a platform font from it on request.
 * The factory that takes single parameters builds a record and goes through the one that takes a
 * record. Changing the size or face name edits the record alone, so an open font stays as it was
 * until CreateFont is called again.
 */
#include "graphics/font/font_object.h"

#include "platform/codepage.h"

VFontObject::VFontObject() : m_logFont{} {
    m_logFont.lfCharSet = kDefaultCharSet;
}

VFontObject* VFontObject::VFontObjectFromParams(std::int32_t height, std::int32_t width,
                                                std::int32_t escapement, std::int32_t orientation,
                                                std::int32_t weight, std::uint8_t italic,
                                                std::uint8_t underline, std::uint8_t strikeOut,
                                                std::uint8_t charSet, std::uint8_t outPrecision,
                                                std::uint8_t clipPrecision, std::uint8_t quality,
                                                std::uint8_t pitchAndFamily, const char* faceName) {
    // Filled by position, so the order must match the fields of VLogFont. The name starts empty
    // and is set once the object exists.
    VLogFont logFont{height,    width,   escapement,   orientation,   weight,  italic,         underline,
                     strikeOut, charSet, outPrecision, clipPrecision, quality, pitchAndFamily, {}};
    VFontObject* font = VFontObjectFromLogFont(logFont);
    if (font != nullptr) font->SetFaceName(faceName);
    return font;
}

VFontObject* VFontObject::VFontObjectFromLogFont(const VLogFont& logFont) {
    VFontObject* font = new VFontObject;
    if (font == nullptr) return nullptr;
    font->m_logFont = logFont;
    // A record from elsewhere may fill the name field to the end.
    font->m_logFont.lfFaceName[kFaceNameSize - 1] = '\0';
    return font;
}

std::int32_t VFontObject::GetSize(std::int32_t* width) const {
    if (width != nullptr) *width = m_logFont.lfWidth;
    return m_logFont.lfHeight;
}

void VFontObject::SetSize(std::int32_t height, std::int32_t width) {
    m_logFont.lfHeight = height;
    m_logFont.lfWidth = width;
}

void VFontObject::SetFaceName(const char* faceName) {
    StoreFaceName(m_logFont, faceName);
}

platform::Font* VFontObject::CreateFont() {
    // The old font is released first, so a pointer from an earlier call must not be used after
    // this one. The object keeps the new font and lends out the pointer.
    m_font.reset();
    // Name, height, width, weight and italic are passed on; escapement, underline, character set
    // and the other fields stay in the record.
    platform::FontRequest request;
    request.faceName = platform::AnsiToUtf8(m_logFont.lfFaceName);
    request.height = m_logFont.lfHeight;
    request.width = m_logFont.lfWidth;
    request.weight = m_logFont.lfWeight;
    request.italic = m_logFont.lfItalic != 0;
    m_font = platform::OpenFont(request);
    return m_font.get();
}
