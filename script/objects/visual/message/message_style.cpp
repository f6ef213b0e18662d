// The style behind a message: the current style element that tags and members edit, and what is
// made from it (the parsed record, the main and ruby fonts, the layout's settings).
#include <algorithm>
#include <cstring>

#include "platform/codepage.h"
#include "platform/font.h"
#include "script/objects/visual/message/message_text.h"
#include "sprite/skin/form_resource_manager.h"
#include "sprite/style/style_parsers.h"

namespace {

// Weights above this count as bold when a font is made.
constexpr std::int32_t kNormalWeight = 400;
constexpr std::int32_t kDefaultSize = 16;
constexpr std::size_t kMaxStyleFonts = 16;

// Face lists resolve against the system's faces when there is no style source.
class VSystemFaceCatalog : public VFontFaceCatalog {
public:
    bool IsTrueTypeFace(const char* face) const override {
        // The face name arrives in the ANSI code page, while the platform call is given UTF-8.
        return platform::IsOutlineFace(platform::AnsiToUtf8(face));
    }
};

// Colours are kept as "0" + upper-case hexadecimal + "H".
VWideString ColourText(std::uint32_t colour) {
    // The leading zero keeps a value that begins with a letter readable as a number: FFFF8000
    // becomes "0FFFF8000H".
    VWideString text(u"0");
    text.Append(VWideString::VWideStringFromHex(colour, 0));
    text.MakeUpper();
    text.AppendChar(u'H');
    return text;
}

}  // namespace

VMessageText::VMessageText(VSpriteServer& host) : m_host(host) {}

VMessageText::~VMessageText() {
    // Takes the characters out of the host, which must therefore still be alive here.
    ClearCharacters();
}

platform::Font* VMessageText::CreateStyleFont(VFontObject& font) {
    return font.CreateFont();
}

bool VMessageText::HasBoldFace(const char* face) {
    return platform::HasBoldFace(platform::AnsiToUtf8(face));
}

// Every style edit ends here: the element is parsed again as a whole, then the fonts and layout
// settings are taken from the record. Characters already made keep their look.
std::int32_t VMessageText::RealizeStyle() {
    if (m_pStyleSource != nullptr) {
        ParseStaticTextStyle(m_style, m_currentStyle, *m_pStyleSource);
    } else {
        ParseStaticTextStyle(m_style, m_currentStyle, VSystemFaceCatalog());
    }
    // A style change cancels a pending centring.
    m_nAlign = m_style.align;
    const VStyleFont* main = FindFont(m_style.font);
    // The values are copied out at once, because the second FindFont below may change the list and
    // leave this entry's pointer stale. Setting the main font before that call also keeps it from
    // being the one dropped.
    m_pMainFont = main != nullptr ? main->font : nullptr;
    m_bSyntheticBold = main != nullptr && main->syntheticBold;
    m_layout.m_pFont = m_pMainFont;
    m_layout.m_bVertical = m_style.align == kAlignTop;
    m_layout.m_nLineHeight = m_style.lineHeight;
    m_layout.m_nIndentWidth = m_style.indent;
    VLogFont ruby = m_style.font;
    // Ruby is two fifths of the main height in whole numbers: 20 gives 8, 24 gives 9. A width of 0
    // lets the font choose its width from the new height; face, weight and slant stay those of the
    // main font.
    ruby.lfHeight = 2 * m_style.font.lfHeight / 5;
    ruby.lfWidth = 0;
    const VStyleFont* rubyFont = FindFont(ruby);
    m_pRubyFont = rubyFont != nullptr ? rubyFont->font : nullptr;
    return 0;
}

// Searches by height, width, weight, slant and exact face name; other fields of the description do
// not tell fonts apart. The result points into the list and holds only until a later call adds or
// drops a font.
const VMessageText::VStyleFont* VMessageText::FindFont(const VLogFont& logFont) {
    for (const VStyleFont& known : m_fonts) {
        const VLogFont& k = known.logFont;
        if (k.lfHeight == logFont.lfHeight && k.lfWidth == logFont.lfWidth &&
            k.lfWeight == logFont.lfWeight && k.lfItalic == logFont.lfItalic &&
            std::strcmp(k.lfFaceName, logFont.lfFaceName) == 0)
            return &known;
    }
    std::unique_ptr<VFontObject> object(VFontObject::VFontObjectFromLogFont(logFont));
    if (object == nullptr) return nullptr;
    // A text of many sizes lets the oldest fonts go; the main font just chosen stays.
    if (m_fonts.size() >= kMaxStyleFonts) {
        // The list is in order of making, so the first entry that is not the main font is the
        // oldest. Being used again does not move a font back in the order.
        const auto unused = std::find_if(m_fonts.begin(), m_fonts.end(),
                                         [&](const VStyleFont& known) { return known.font != m_pMainFont; });
        if (unused != m_fonts.end()) m_fonts.erase(unused);
    }
    platform::Font* font = CreateStyleFont(*object);
    const bool syntheticBold = logFont.lfWeight > kNormalWeight && !HasBoldFace(logFont.lfFaceName);
    // The description moves into the list along with its font, which it may own. A null font is
    // listed as well, so a failed attempt is not repeated while the entry stays.
    m_fonts.push_back({logFont, std::move(object), font, syntheticBold});
    return &m_fonts.back();
}

// No new parse is needed: the flag is read when a character is drawn, so it affects those made
// afterwards.
void VMessageText::SetBordering(bool bordering) {
    m_bBordering = bordering;
}

void VMessageText::ReplaceCurrentStyle(const VDescription& style) {
    // The message works on its own copy, so edits by tags do not reach the shared style.
    m_currentStyle.CopyFrom(style);
    m_currentStyle.SetTag(u"");
    RealizeStyle();
}

bool VMessageText::AttachStyle(const VWideString& name) {
    // The name is kept even when the lookup fails, so that SetFontStyle with an empty name can try
    // it again later. On failure the attached style becomes null but the current style stays as it
    // was.
    m_styleName = name;
    m_pAttachedStyle = m_pStyleSource != nullptr ? m_pStyleSource->FindStyle(name) : nullptr;
    if (m_pAttachedStyle == nullptr) return false;
    ReplaceCurrentStyle(*m_pAttachedStyle);
    return true;
}

std::int32_t VMessageText::SetFontStyle(const VWideString& name) {
    if (m_pStyleSource == nullptr) return 1;
    // The attached style is left alone here, so attributes restored from it still come from the
    // one attached before.
    const VDescription* style = m_pStyleSource->FindStyle(name.IsEmpty() ? m_styleName : name);
    if (style == nullptr) return 1;
    ReplaceCurrentStyle(*style);
    return 0;
}

void VMessageText::SetFaceName(const VWideString& face) {
    m_currentStyle.SetPathString(u"font", u"face", face.GetText());
    RealizeStyle();
}

void VMessageText::SetTextColors(std::uint32_t text, const std::uint32_t* shadow) {
    m_currentStyle.SetPathString(u"text", u"color", ColourText(text).GetText());
    // Without a shadow colour the existing one stays.
    if (shadow != nullptr) m_currentStyle.SetPathString(u"shadow", u"color", ColourText(*shadow).GetText());
    RealizeStyle();
}

void VMessageText::SetLineHeight(std::int32_t lineHeight) {
    m_currentStyle.SetPathInteger(u"arrange", u"line_height", lineHeight);
    RealizeStyle();
}

void VMessageText::SetFontFace(const VWideString& face) {
    if (m_pAttachedStyle == nullptr) return;
    // The element is shared: every message attached to the style takes the face from now on.
    const_cast<VDescription*>(m_pAttachedStyle)->SetPathString(u"font", u"face", face.GetText());
    // The message's current style is a separate copy, so it needs the face too; this also realises
    // the change.
    SetFaceName(face);
}

void VMessageText::SetShadowTransparency(std::int32_t transparency) {
    m_currentStyle.SetPathInteger(u"shadow", u"transparency", transparency);
    RealizeStyle();
}

void VMessageText::EditStyleInteger(const char16_t* path, const char16_t* name, std::int32_t value) {
    m_currentStyle.SetPathInteger(path, name, value);
    RealizeStyle();
}

void VMessageText::EditStyleFlag(const char16_t* name, bool on) {
    m_currentStyle.SetPathString(u"font", name, on ? u"true" : u"false");
    RealizeStyle();
}

std::int32_t VMessageText::AttachedInteger(const char16_t* path, const char16_t* name,
                                           std::int32_t defaultValue) const {
    // The default serves both for a missing style and for a style without the attribute.
    return m_pAttachedStyle != nullptr ? m_pAttachedStyle->GetPathInteger(path, name, defaultValue)
                                       : defaultValue;
}

std::int32_t VMessageText::CurrentSize() const {
    // Read from the editable element rather than the parsed record, so it follows the latest edit;
    // 16 when no size is written.
    return m_currentStyle.GetPathInteger(u"font", u"size", kDefaultSize);
}
