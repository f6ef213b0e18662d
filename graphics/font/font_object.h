// The font object: a font description in the Windows record's fields and the font made from it.
// The face name is system (Shift-JIS) text.
#pragma once
#include <cstdint>
#include <memory>

#include "foundation/object/object.h"
#include "graphics/font/log_font.h"
#include "platform/font.h"

class VFontObject : public TZKObject {
    TZK_DECLARE_CLASS(VFontObject, TZKObject)
public:
    // Everything cleared but the character set.
    VFontObject();
    // The face name may be null (none).
    static VFontObject* VFontObjectFromParams(std::int32_t height, std::int32_t width,
                                              std::int32_t escapement, std::int32_t orientation,
                                              std::int32_t weight, std::uint8_t italic,
                                              std::uint8_t underline, std::uint8_t strikeOut,
                                              std::uint8_t charSet, std::uint8_t outPrecision,
                                              std::uint8_t clipPrecision, std::uint8_t quality,
                                              std::uint8_t pitchAndFamily, const char* faceName);
    static VFontObject* VFontObjectFromLogFont(const VLogFont& logFont);

    std::int32_t GetSize(std::int32_t* width) const;
    void SetSize(std::int32_t height, std::int32_t width);
    std::int32_t GetWeight() const { return m_logFont.lfWeight; }
    void SetWeight(std::int32_t weight) { m_logFont.lfWeight = weight; }
    bool IsItalic() const { return m_logFont.lfItalic != 0; }
    void SetItalic(bool italic) { m_logFont.lfItalic = italic ? 1 : 0; }
    bool IsUnderline() const { return m_logFont.lfUnderline != 0; }
    void SetUnderline(bool underline) { m_logFont.lfUnderline = underline ? 1 : 0; }
    bool IsStrikeOut() const { return m_logFont.lfStrikeOut != 0; }
    void SetStrikeOut(bool strikeOut) { m_logFont.lfStrikeOut = strikeOut ? 1 : 0; }
    std::uint8_t GetCharSet() const { return m_logFont.lfCharSet; }
    void SetCharSet(std::uint8_t charSet) { m_logFont.lfCharSet = charSet; }
    std::uint8_t GetPitchAndFamily() const { return m_logFont.lfPitchAndFamily; }
    void SetPitchAndFamily(std::uint8_t pitchAndFamily) { m_logFont.lfPitchAndFamily = pitchAndFamily; }
    // The name's storage: kFaceNameSize bytes, terminated.
    char* GetFaceName() { return m_logFont.lfFaceName; }
    // Null clears the name; a longer name is cut to fit (never inside a double-byte character).
    void SetFaceName(const char* faceName);
    const VLogFont& GetLogFont() const { return m_logFont; }

    // Makes the font of the description, after deleting the one made before; null when no face
    // can be found.
    platform::Font* CreateFont();
    void DeleteFont() { m_font.reset(); }
    platform::Font* GetFont() const { return m_font.get(); }

private:
    std::unique_ptr<platform::Font> m_font;
    VLogFont m_logFont;
};
