/*
 * Lays a styled text out as glyph sprites, renders them into an image and shows a clipped window
 * of that image. CreateStaticText runs the whole chain: make the font, lay out, size and clear the
 * image, draw, then scroll to the top. The later changes of text, face or style go through Build
 * once an image exists, which repeats the chain at the stored control size. The stored style never
 * keeps a text pointer; the text itself lives in m_text.
 */
#include "sprite/text/static_text_sprite.h"

#include <algorithm>
#include <cstring>

#include "graphics/draw/draw_context.h"
#include "graphics/draw/image_transfer.h"
#include "sprite/style/style_attributes.h"

namespace {

// The layout's "no vertical limit".
constexpr std::int32_t kNoBottomLimit = 0x7FFF;
constexpr std::int32_t kBoldWeight = 700;
constexpr std::int32_t kNormalWeight = 400;

// The alignment words, by alignment.
constexpr const char16_t* kAlignWords[] = {u"left", u"top", u"right", u"center", u"accordance"};

// The five places a border is drawn at, around and under the glyph.
constexpr ImagePoint kBorderOffsets[] = {{0, 0}, {1, 0}, {-1, 0}, {0, 1}, {0, -1}};

// Every glyph in one colour, moved by the offset.
void TransferGlyphs(ImageDrawContext* context, const VRealFontImage& fontImage, std::uint32_t colour,
                    std::int32_t transparency, ImagePoint offset) {
    for (std::int32_t i = 0; i < fontImage.GetCharImageCount(); ++i) {
        const VImageSprite* glyph = fontImage.GetCharImage(i);
        if (glyph->GetImage() == nullptr) continue;
        ImagePoint at;
        glyph->GetPosition(&at);
        ImageTransferParam param{};
        param.flags = kTransferAlpha | kTransferRamp;
        param.x = at.x + offset.x;
        param.y = at.y + offset.y;
        param.source = glyph->GetImage();
        // Equal ends make the ramp one flat colour.
        param.colour1 = colour;
        param.colour2 = colour;
        param.transparency = static_cast<std::uint32_t>(transparency);
        // A glyph whose transfer cannot be prepared is passed over; the remaining ones are still
        // drawn.
        if (context->operations.prepareTransfer(context, &param) == kDrawDone) {
            context->operations.transfer(context);
        }
    }
}

}  // namespace

void LayoutStaticText(VRealFontImage& fontImage, const StaticTextStyle& style, ImageSize* size) {
    const ImageRect& area = style.layout;
    const char16_t* text = style.text != nullptr ? style.text : u"";
    fontImage.DeleteAllCharImages();
    // Only left-aligned text runs without a bottom limit. Area, line height, indent and direction
    // are set before the switch because the measuring and output there work on this same font
    // image.
    fontImage.m_rArea = {area.left, area.top, area.right,
                         style.align != kAlignLeft ? area.bottom : kNoBottomLimit};
    fontImage.m_nLineHeight = style.lineHeight;
    fontImage.m_nIndentWidth = style.indent;
    fontImage.m_bVertical = style.align == kAlignTop;
    switch (style.align) {
        case kAlignTop:
            // The layout's right edge is inclusive, hence the + 1: with right 199 and line height
            // 20 the first column starts at 180 and takes 180 to 199.
            fontImage.m_ptPosition = {area.right - style.lineHeight + 1, area.top};
            fontImage.OutputText(text);
            break;
        case kAlignRight:
            // With right 199 and a text 50 wide the line starts at 150, so its last pixel falls on
            // 199.
            fontImage.m_ptPosition = {area.right - fontImage.GetTextWidth(text) + 1, area.top};
            fontImage.OutputText(text);
            break;
        case kAlignCenter:
            // Half of the spare width goes to the left: with left 0, right 199 and a text 50 wide,
            // 150 is spare and the line starts at 75.
            fontImage.m_ptPosition = {
                area.left + (area.right - area.left - fontImage.GetTextWidth(text) + 1) / 2, area.top};
            fontImage.OutputText(text);
            break;
        case kAlignAccordance:
            fontImage.OutputJustifiedText(text, area.left, area.top, area.right - area.left + 1);
            break;
        default:
            fontImage.m_ptPosition = {area.left, area.top};
            fontImage.OutputText(text);
            break;
    }
    if (size == nullptr) return;
    *size = {0, 0};
    // Measured from the origin, not from the layout's corner, so the left and top margins count: a
    // glyph at x 150 that is 50 wide gives a width of 200.
    for (std::int32_t i = 0; i < fontImage.GetCharImageCount(); ++i) {
        const VImageSprite* glyph = fontImage.GetCharImage(i);
        if (glyph->GetImage() == nullptr) continue;
        ImagePoint at;
        glyph->GetPosition(&at);
        size->width = std::max(size->width, at.x + glyph->GetImage()->width);
        size->height = std::max(size->height, at.y + glyph->GetImage()->height);
    }
}

void DrawStaticText(ImageDrawContext* context, const VRealFontImage& fontImage,
                    const StaticTextStyle& style) {
    // The passes run from back to front, so each one paints over those before it. A shadow at 256
    // is fully invisible and its pass is skipped.
    if (style.shadowTransparency < kStyleInvisible) {
        TransferGlyphs(context, fontImage, style.shadowColor, style.shadowTransparency,
                       {style.shadowX, style.shadowY});
    }
    if ((style.flags & kStaticTextBorder) != 0) {
        for (const ImagePoint offset : kBorderOffsets) {
            TransferGlyphs(context, fontImage, style.borderColor, style.borderTransparency, offset);
        }
    }
    TransferGlyphs(context, fontImage, style.textColor, style.textTransparency, {0, 0});
}

VStaticTextSprite::~VStaticTextSprite() = default;

platform::Font* VStaticTextSprite::CreateStyleFont(const VLogFont& logFont) {
    // Replacing m_font drops the font object of the previous call, so a font pointer from that
    // call must not be used any more. CreateStaticText keeps the pointer only in its local font
    // image.
    m_font.reset(VFontObject::VFontObjectFromLogFont(logFont));
    return m_font != nullptr ? m_font->CreateFont() : nullptr;
}

TZKError VStaticTextSprite::CreateStaticText(const StaticTextStyle& style, std::int32_t width,
                                             std::int32_t height) {
    VRealFontImage fontImage;
    fontImage.m_pFont = CreateStyleFont(style.font);
    if (fontImage.m_pFont == nullptr) return MakeErrorCode(kErrorCodeGeneral);
    ImageSize laidOut;
    LayoutStaticText(fontImage, style, &laidOut);
    // The image is at least as large as the control, which keeps the scroll range from going
    // negative: a text 100 high in a control 40 high gives range 60, a text 25 high gives range 0.
    const std::int32_t imageWidth = std::max(laidOut.width, width);
    const std::int32_t imageHeight = std::max(laidOut.height, height);
    ImageBuffer* image = m_textImage.CreateImage(kImageFormatAlphaRGB, imageWidth, imageHeight, 32, 0);
    if (image == nullptr) return kImageBufferFailedText;
    // The sizes and the text change only once there is an image to show them.
    m_nWidth = width;
    m_nHeight = height;
    // style.text may point into m_text itself, as when SetFontFace rebuilds with the current text.
    // The temporary copies it before the assignment; after this line style.text may dangle and
    // must not be read. Drawing needs only the glyphs already laid out.
    m_text = VWideString(style.text != nullptr ? style.text : u"");
    ImageFill(image, 0);
    const ImageDrawContextPointer context(ImageCreateDrawContext());
    if (context == nullptr) {
        // The image is still blank here, so it is deleted rather than left in place without its
        // text.
        m_textImage.DeleteImage();
        return kImageBufferFailedText;
    }
    if (ImageDrawSetTarget(context.get(), image, nullptr, nullptr) == 0)
        DrawStaticText(context.get(), fontImage, style);
    m_nScrollRange = imageHeight - height;
    // SetVertScrollPos returns early when the position is unchanged; -1 makes the call with 0
    // count as a change, so the new image gets its clip window.
    m_nScrollPos = -1;
    SetVertScrollPos(0);
    m_style = style;
    m_style.text = nullptr;
    return nullptr;
}

// Works on a copy of the style, so m_style can be passed in without ever holding the text pointer.
// Width and height come from the last creation, so callers check IsCreated first.
TZKError VStaticTextSprite::Build(const StaticTextStyle& style, const VWideString& text) {
    StaticTextStyle withText = style;
    withText.text = text.GetText();
    return CreateStaticText(withText, m_nWidth, m_nHeight);
}

TZKError VStaticTextSprite::ReplaceText(const VWideString& text) {
    if (!IsCreated()) return kStaticTextNotCreatedText;
    return Build(m_style, text);
}

void VStaticTextSprite::SetText(const VWideString& text) {
    if (IsCreated()) {
        Build(m_style, text);
    } else {
        // Without an image the text is only stored; a later CreateStaticText replaces it with the
        // text of its own style.
        m_text = text;
    }
}

void VStaticTextSprite::StoreFace(const VString& faceList) {
    StoreFaceName(m_style.font, ResolveFontFace(faceList, m_catalog).GetText());
}

void VStaticTextSprite::SetFontFace(const VWideString& face) {
    StoreFace(VString::VStringFromWideText(face.GetText(), face.GetLength()));
    if (IsCreated()) Build(m_style, m_text);
}

void VStaticTextSprite::SetVertScrollPos(std::int32_t position) {
    const std::int32_t limited = std::min(position, m_nScrollRange);
    if (limited == m_nScrollPos) return;
    m_nScrollPos = limited;
    ImageBuffer* image = m_textImage.GetImage();
    if (image == nullptr) return;
    // Both edges are inclusive: at position 60 with control height 40 the window shows rows 60 to
    // 99.
    const ImageRect window{0, limited, image->width - 1, limited + m_nHeight - 1};
    CreateClipImage(image, &window);
}

// Applies a partial style: each reader gets the current value as its default, so what the
// description leaves out stays as it is. The description goes on to the base class in every case,
// and the base's answer is returned.
std::int32_t VStaticTextSprite::SendCommand(const VDescription& description) {
    if (const VDescription* style = description.GetChildByTag(0, u"style")) {
        if (const VDescription* arrange = style->GetChildByTag(0, u"arrange")) {
            // The words are indexed by the alignment constants, so both must keep the same order:
            // "center" matches at index 3, kAlignCenter. An absent or unknown word matches none
            // and leaves the alignment alone.
            for (std::int32_t align = kAlignLeft; align <= kAlignAccordance; ++align) {
                if (AttributeIs(*arrange, u"align", u"", kAlignWords[align])) m_style.align = align;
            }
            m_style.lineHeight = ReadExtent(*arrange, u"line_height", m_style.lineHeight);
            m_style.indent = ReadCoordinate(*arrange, u"indent", m_style.indent);
        }
        if (const VDescription* font = style->GetChildByTag(0, u"font")) {
            m_style.font.lfHeight =
                ReadBounded(*font, u"size", m_style.font.lfHeight, -kMaxStyleFontSize, kMaxStyleFontSize);
            // The current face serves as the default, so a font element without a face resolves
            // the present name again.
            const VWideString current = VWideString::VWideStringFromNarrowText(m_style.font.lfFaceName, -1);
            StoreFace(ReadNarrow(*font, u"face", current.GetText()));
            // "true" and "false" are tested separately so that an absent or different word changes
            // nothing; one test with an else would reset the weight.
            if (AttributeIs(*font, u"bold", u"", u"true")) m_style.font.lfWeight = kBoldWeight;
            if (AttributeIs(*font, u"bold", u"", u"false")) m_style.font.lfWeight = kNormalWeight;
            if (AttributeIs(*font, u"italic", u"", u"true")) m_style.font.lfItalic = 1;
            if (AttributeIs(*font, u"italic", u"", u"false")) m_style.font.lfItalic = 0;
        }
        if (const VDescription* text = style->GetChildByTag(0, u"text")) {
            m_style.textColor = ReadColour(*text, u"color", m_style.textColor);
            m_style.textTransparency = ReadTransparency(*text, u"transparency", m_style.textTransparency);
        }
        if (const VDescription* shadow = style->GetChildByTag(0, u"shadow")) {
            m_style.shadowX = ReadCoordinate(*shadow, u"x", m_style.shadowX);
            m_style.shadowY = ReadCoordinate(*shadow, u"y", m_style.shadowY);
            m_style.shadowColor = ReadColour(*shadow, u"color", m_style.shadowColor);
            m_style.shadowTransparency =
                ReadTransparency(*shadow, u"transparency", m_style.shadowTransparency);
        }
        // One rebuild after all the elements are read, so several changes cost a single layout and
        // rendering.
        if (IsCreated()) Build(m_style, m_text);
    }
    return VSpriteInterface::SendCommand(description);
}
