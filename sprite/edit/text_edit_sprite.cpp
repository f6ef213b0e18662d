/*
 * Builds the edit from a style, takes its options and settings, and links edits that show the same
 * text. Create empties the document, applies the style, builds the images and only then attaches
 * the sprites; the style must come before the frame, which uses its line height. Settings that
 * alter line breaks are stored and then lead to a full layout. An edit with an owner is a view:
 * Document follows the owner links to the edit that is laid out, and layout changes travel back
 * down to the views.
 */
#include "sprite/edit/text_edit_sprite.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>

#include "foundation/text/char_codes.h"
#include "graphics/window/window.h"
#include "platform/clock.h"
#include "platform/window.h"
#include "sprite/edit/char_class.h"
#include "sprite/window/window_sprite_interface.h"

namespace {

// The renderer lays single characters out in an area that never breaks them.
constexpr std::int32_t kRendererArea = 0xFFFF;
// The tokens of the "deny" and "accept" options and the flags they stand for.
struct OptionToken {
    std::u16string_view name;
    std::uint32_t flag;
};
// "return" and "tab" are absent because they work the other way round: their flags permit, so
// denying clears them, while these flags forbid and are set.
constexpr OptionToken kDenyTokens[] = {{u"alphabet", kEditDenyAlphabet},
                                       {u"number", kEditDenyNumber},
                                       {u"8bit_char", kEditDenySingleByte},
                                       {u"mbchar", kEditDenyDoubleByte}};

// The value's words: runs of letters, digits and underscores.
std::vector<std::u16string_view> Tokens(const VWideString& value) {
    // The views point into the value's own buffer, so they last only as long as it stays
    // unchanged. "tab, number;8bit_char" gives three tokens.
    std::vector<std::u16string_view> tokens;
    const std::u16string_view text(value.GetText(), static_cast<std::size_t>(value.GetLength()));
    std::size_t i = 0;
    auto isWordChar = [](char16_t c) {
        return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
    };
    while (i < text.size()) {
        while (i < text.size() && !isWordChar(text[i])) ++i;
        const std::size_t start = i;
        while (i < text.size() && isWordChar(text[i])) ++i;
        if (i > start) tokens.push_back(text.substr(start, i - start));
    }
    return tokens;
}

}  // namespace

VTextEditSprite::VTextEditSprite() : m_punctuation(kDefaultEditPunctuation) {
    m_caret.SetColor(0xFF000000u);
    // Calls the base directly, so the timer flag that this class's own SetAttributeFlags adds is
    // not set until Create.
    VSpriteInterface::SetAttributeFlags(GetAttributeFlags() | kAttributeTabStop);
}

VTextEditSprite::~VTextEditSprite() {
    // Both directions are unlinked, or the owner would keep a pointer to a dead view and the views
    // one to a dead owner. The views become their own documents.
    if (m_pDocumentOwner != nullptr) m_pDocumentOwner->DetachView(this);
    for (VTextEditSprite* view : m_views) view->m_pDocumentOwner = nullptr;
    // The frame, text and caret sprites are members: the server must not delete them.
    DetachAllSprites();
}

// A view of a view ends at the topmost edit. The owner links must never form a ring, as the walk
// stops only where there is no owner.
VTextEditSprite* VTextEditSprite::Document() {
    VTextEditSprite* document = this;
    while (document->m_pDocumentOwner != nullptr) document = document->m_pDocumentOwner;
    return document;
}

// The member keeps the new font object and drops the previous one, so the caller must store the
// returned font in m_fontImage at once. Null if no font object could be made.
platform::Font* VTextEditSprite::CreateEditFont(const VLogFont& logFont) {
    m_fontObject.reset(VFontObject::VFontObjectFromLogFont(logFont));
    return m_fontObject != nullptr ? m_fontObject->CreateFont() : nullptr;
}

// The font height may be negative, as in -12 for characters 12 high, so its size counts. A height
// of 0 falls back to the line height.
std::int32_t VTextEditSprite::FontHeight() const {
    const std::int32_t height = std::abs(m_logFont.lfHeight);
    return height > 0 ? height : m_nLineHeight;
}

// Lines, cache and the ASCII table go together, because glyph entries and table hold plain
// pointers to cached sprites. The undo records go too: their positions refer to the lost text.
void VTextEditSprite::EmptyDocument() {
    m_lines.clear();
    m_fontImage.DeleteAllCharImages();
    m_glyphCache.clear();
    m_asciiGlyphs.fill(nullptr);
    m_undo.clear();
    m_redo.clear();
}

// Sets colours, caret, font and line height but touches neither lines nor images. A caret width or
// height of 0 has a meaning in PlaceCaret: the width of the character, or the full line height.
void VTextEditSprite::ApplyStyle(const EditTextStyle& style) {
    m_nCaretWidth = std::max(style.caretWidth, 0);
    m_nCaretHeight = std::max(style.caretHeight, 0);
    m_nBlinkInterval = static_cast<std::uint32_t>(std::max(style.caretInterval, 0));
    m_rgbText = style.textColor;
    m_rgbSelection = style.selectionColor;
    m_rgbCaret = style.caretColor;
    m_logFont = style.font;
    m_fontImage.DeleteAllCharImages();
    m_fontImage.m_pFont = CreateEditFont(m_logFont);
    m_fontImage.m_ptPosition = {0, 0};
    m_fontImage.m_rgbColor = m_rgbText;
    m_fontImage.m_rArea = {0, 0, kRendererArea, kRendererArea};
    m_fontImage.SetProhibitedChars(nullptr);
    // A skin whose text rows are upside down still gets a line of one pixel.
    m_nLineHeight = std::max(style.textBottom - style.textTop + 1, 1);
    m_fontImage.m_nLineHeight = m_nLineHeight;
    m_caret.SetColor(m_rgbCaret);
}

// Returns 0, or 1 if the images can't be made, and then no sprite is attached. Detaching first
// lets it be called again without adding the member sprites twice. Flags and limit are reset;
// wrap, tab width and left space are kept.
std::int32_t VTextEditSprite::Create(const EditTextStyle& style) {
    DetachAllSprites();
    EmptyDocument();
    m_nFlags = 0;
    m_nLimit = 0;
    m_nMultiline = style.multiline != 0 ? 1 : 0;
    ApplyStyle(style);
    if (BuildFrame(style) != 0) return 1;
    m_nScrollX = 0;
    m_nFirstLine = 0;
    m_nAnchor = m_nCaret = 0;
    AddSprite(16, &m_frameSprite);
    AddSprite(0, &m_textSprite);
    AddSprite(-16, &m_caret);
    m_frameSprite.SetVisible(true);
    m_textSprite.SetVisible(true);
    m_caret.SetVisible(false);
    // Passing the current flags looks idle, but the override adds the timer flag to them.
    SetAttributeFlags(GetAttributeFlags());
    UpdateSelection(0, 0);
    return 0;
}

void VTextEditSprite::ChangeStyle(const EditTextStyle& style) {
    ApplyStyle(style);
    // A view has no text of its own to set again.
    if (m_pDocumentOwner != nullptr) return;
    const std::int32_t scrollX = m_nScrollX, firstLine = m_nFirstLine;
    const std::int32_t anchor = m_nAnchor, caret = m_nCaret;
    // Setting the same text again rebuilds it with the new font. Scroll and selection are saved
    // before and put back after. The frame and the multiline setting stay as they were.
    const std::u16string text = GetTextString();
    SetTextString(&text);
    m_nScrollX = scrollX;
    m_nFirstLine = firstLine;
    SetSelection(anchor, caret);
    RedrawText(true);
}

// With all three pieces, the middle one is repeated between the ends and the text image is one
// line high. Otherwise the text image takes the whole size and there is no frame. Returns 1 when
// an image or the drawing context can't be had.
std::int32_t VTextEditSprite::BuildFrame(const EditTextStyle& style) {
    const ImageBufferInfo* left = style.frameLeft;
    const ImageBufferInfo* right = style.frameRight;
    const ImageBufferInfo* way = style.frameWay;
    const std::int32_t textHeight = m_nLineHeight;
    if (left != nullptr && right != nullptr && way != nullptr && way->width > 0) {
        const std::int32_t a = way->width;
        const std::int32_t b = left->width + right->width;
        // Only whole middle pieces are used, at least one, so the width can differ from the
        // style's. A width of 200 with ends of 30 and a middle of 40 gives n = 4 and 190 in all.
        const std::int32_t n = std::max(1, (style.width - b) / a);
        const std::int32_t h = std::max({style.height, left->height, right->height, way->height});
        const std::int32_t width = b + a * n;
        if (CreateImage(kImageFormatAlphaRGB, width, h, 32, 0) == nullptr ||
            m_frameSprite.CreateImage(kImageFormatAlphaRGB, width, h, 32, 0) == nullptr ||
            m_textSprite.CreateImage(kImageFormatAlphaRGB, a * n, textHeight, 32, 0) == nullptr)
            return 1;
        m_textSprite.SetPosition(left->width, style.textTop);
        if (m_drawContext == nullptr) m_drawContext.reset(ImageCreateDrawContext());
        if (m_drawContext == nullptr ||
            ImageDrawSetTarget(m_drawContext.get(), m_frameSprite.GetImage(), nullptr, nullptr) != 0)
            return 1;
        auto put = [this](const ImageBufferInfo* piece, std::int32_t x) {
            ImageTransferParam param{};
            param.x = x;
            param.source = piece;
            if (m_drawContext->operations.prepareTransfer(m_drawContext.get(), &param) == 0)
                m_drawContext->operations.transfer(m_drawContext.get());
        };
        put(left, 0);
        for (std::int32_t i = 0; i < n; ++i) put(way, left->width + a * i);
        put(right, left->width + a * n);
    } else {
        if (style.width <= 0 || style.height <= 0 ||
            CreateImage(kImageFormatAlphaRGB, style.width, style.height, 32, 0) == nullptr ||
            m_textSprite.CreateImage(kImageFormatAlphaRGB, style.width, style.height, 32, 0) == nullptr)
            return 1;
        m_frameSprite.DeleteImage();
        m_textSprite.SetPosition(0, 0);
    }
    // Here the wrap width comes from the text image just made, so the lines must be broken again;
    // otherwise they still hold and drawing is enough.
    if (m_nWrap < 0) {
        LayoutLines(-1, true);
        UpdateSelection(m_nAnchor, m_nCaret);
    } else {
        RedrawText(false);
    }
    return 0;
}

VWideString VTextEditSprite::GetText() const {
    const std::u16string text = const_cast<VTextEditSprite*>(this)->GetTextString();
    return VWideString::VWideStringWithLength(text.data(), static_cast<std::int32_t>(text.size()));
}

void VTextEditSprite::SetText(const VWideString& text) {
    const std::u16string value(text.GetText(), static_cast<std::size_t>(text.GetLength()));
    // A string without data is passed on as null, distinct from an empty text.
    SetTextString(text.GetData() != nullptr ? &value : nullptr);
}

void VTextEditSprite::SetFontFace(const VWideString& face) {
    char narrow[sizeof(m_logFont.lfFaceName) * 2] = {};
    // The buffer is zeroed and its last byte held back, so the name is always terminated.
    WideToAnsi(face.GetText(), face.GetLength(), narrow, static_cast<int>(sizeof(narrow) - 1));
    VFontObject description;
    description.SetFaceName(narrow);
    // Only the face is copied; height and the other font values stay.
    std::copy(std::begin(description.GetLogFont().lfFaceName), std::end(description.GetLogFont().lfFaceName),
              std::begin(m_logFont.lfFaceName));
    m_fontImage.DeleteAllCharImages();
    m_fontImage.m_pFont = CreateEditFont(m_logFont);
    const std::u16string text = GetTextString();
    Document()->SetTextString(&text);
}

// Absent attributes differ: limit, tab and the two indent options keep their present value, while
// left_space and wordwrap go back to 0 and -1 with each option element. The description goes on to
// the base class either way.
std::int32_t VTextEditSprite::SendCommand(const VDescription& description) {
    const VDescription* option = description.GetChildByTag(0, u"option");
    if (option != nullptr) {
        m_nLimit = option->GetInteger(u"limit", m_nLimit);
        VWideString words;
        option->GetString(words, u"deny", nullptr);
        for (const std::u16string_view token : Tokens(words)) {
            if (token == u"return") m_nFlags &= ~kEditReturn;
            if (token == u"tab") m_nFlags &= ~kEditTab;
            for (const OptionToken& entry : kDenyTokens)
                if (token == entry.name) m_nFlags |= entry.flag;
        }
        // Comes after deny, so a token named in both ends up accepted.
        option->GetString(words, u"accept", nullptr);
        for (const std::u16string_view token : Tokens(words)) {
            if (token == u"return") m_nFlags |= kEditReturn;
            if (token == u"tab") m_nFlags |= kEditTab;
        }
        auto bit = [this, option](const char16_t* name, std::uint32_t flag) {
            const bool on = option->GetInteger(name, (m_nFlags & flag) != 0 ? 1 : 0) != 0;
            m_nFlags = on ? m_nFlags | flag : m_nFlags & ~flag;
        };
        bit(u"line_tab_indent", kEditLineTabIndent);
        bit(u"auto_indent", kEditAutoIndent);
        // Set before the word wrap, whose layout takes the left space off the width.
        SetLeftSpace(option->GetInteger(u"left_space", 0));
        SetWordWrap(option->GetInteger(u"wordwrap", -1));
        SetTabWidth(option->GetInteger(u"tab", m_nTabWidth));
    }
    return VSpriteInterface::SendCommand(description);
}

std::uint32_t VTextEditSprite::SetAttributeFlags(std::uint32_t flags) {
    return VSpriteInterface::SetAttributeFlags(flags | kAttributeTimer);
}

void VTextEditSprite::SetEditFlags(std::uint32_t flags) {
    m_nFlags = flags;
    RedrawText(true);
}

void VTextEditSprite::SetTabWidth(std::int32_t pixels) {
    if (pixels == m_nTabWidth) return;
    // 0 switches tab stops off: the layout then leaves a tab's advance alone.
    m_nTabWidth = std::max(pixels, 0);
    Document()->LayoutLines(-1, true);
}

void VTextEditSprite::SetLeftSpace(std::int32_t pixels) {
    if (pixels == m_nLeftSpace) return;
    m_nLeftSpace = pixels;
    UpdateSelection(m_nAnchor, m_nCaret);
}

void VTextEditSprite::SetWordWrap(std::int32_t setting) {
    if (setting == m_nWrap) return;
    m_nWrap = setting;
    Document()->LayoutLines(-1, true);
}

bool VTextEditSprite::IsPunctuation(char16_t character) const {
    return m_punctuation.find(character) != std::u16string::npos;
}

void VTextEditSprite::RelayoutAll() {
    Document()->LayoutLines(-1, true);
}

void VTextEditSprite::AttachView(VTextEditSprite* view) {
    if (view == nullptr || view == this) return;
    // A view has one owner at a time. Leaving the old one first also keeps it from being listed
    // twice when attached again to the same edit.
    if (view->m_pDocumentOwner != nullptr) view->m_pDocumentOwner->DetachView(view);
    view->m_pDocumentOwner = this;
    m_views.push_back(view);
    // The owner is already set here, so the view measures its lines and takes over its selection.
    view->UpdateSelection(m_nAnchor, m_nCaret);
    view->RedrawText(false);
}

// Does nothing for an edit that isn't a view of this one. The view's selection and picture are
// left as they are.
void VTextEditSprite::DetachView(VTextEditSprite* view) {
    const auto it = std::find(m_views.begin(), m_views.end(), view);
    if (it == m_views.end()) return;
    view->m_pDocumentOwner = nullptr;
    m_views.erase(it);
}

// Each view passes the call on to its own, so views of views hear of it too.
void VTextEditSprite::OnLayoutChanged() {
    for (VTextEditSprite* view : m_views) view->OnLayoutChanged();
}

// Reaches the direct views but not this edit. The operation must not attach or detach views, as
// that would change the list during the loop.
void VTextEditSprite::ForEachView(void (VTextEditSprite::*operation)(bool), bool argument) {
    for (VTextEditSprite* view : m_views) (view->*operation)(argument);
}

VTextEditSprite* VTextEditSpriteCast(VSpriteInterface* control) {
    return control != nullptr ? static_cast<VTextEditSprite*>(control->DynamicCast("VTextEditSprite"))
                              : nullptr;
}
