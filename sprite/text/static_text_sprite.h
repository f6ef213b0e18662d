// The static text sprite: a label that lays its text out by a static text style, renders it once
// into a text image of its own and shows a window of it as tall as the control, scrolled
// vertically when the text is taller. Never hit: clicks go to what lies below.
#pragma once
#include <cstdint>
#include <memory>

#include "foundation/core/error.h"
#include "foundation/text/wide_string.h"
#include "graphics/font/font_object.h"
#include "graphics/image/vzr_image.h"
#include "sprite/font/real_font_image.h"
#include "sprite/interface/sprite_interface.h"
#include "sprite/style/font_face.h"
#include "sprite/style/style_records.h"

inline constexpr const char* kImageBufferFailedText = "画像バッファの作成に失敗しました。";
inline constexpr const char* kStaticTextNotCreatedText = "静テキストオブジェクトが作成されていません。";

// The style's text laid out into the font image, whose font the caller has set; with `size`, one
// more than the largest right and bottom of the glyphs (0 by 0 without glyphs).
void LayoutStaticText(VRealFontImage& fontImage, const StaticTextStyle& style, ImageSize* size);
// Draws the laid-out glyphs onto the context's target: shadow, border, then the text.
void DrawStaticText(ImageDrawContext* context, const VRealFontImage& fontImage, const StaticTextStyle& style);

class VStaticTextSprite : public VSpriteInterface {
    TZK_DECLARE_CLASS(VStaticTextSprite, VSpriteInterface)
public:
    // The catalog (not owned) resolves face lists and must outlive the control.
    explicit VStaticTextSprite(const VFontFaceCatalog& catalog) : m_catalog(catalog) {}
    ~VStaticTextSprite() override;

    // Lays out the style's text and shows its top: null, 1 when no font can be made, or
    // kImageBufferFailedText. Width and height are the control's; the height is the visible one.
    TZKError CreateStaticText(const StaticTextStyle& style, std::int32_t width, std::int32_t height);
    // Rebuilds with the stored style: null, or kStaticTextNotCreatedText before creation.
    TZKError ReplaceText(const VWideString& text);

    bool HitTest(std::int32_t, std::int32_t) override { return false; }
    VWideString GetText() const override { return m_text; }
    void SetText(const VWideString& text) override;
    // The face list (";"-separated, first TrueType face wins) becomes the style's face name.
    void SetFontFace(const VWideString& face) override;
    std::int32_t SendCommand(const VDescription& description) override;
    std::int32_t GetVertScrollPos() const override { return m_nScrollPos; }
    // At most the range; a change shows the rows from the position on.
    void SetVertScrollPos(std::int32_t position) override;
    std::int32_t GetVertScrollRange() const override { return m_nScrollRange; }

    bool IsCreated() const { return m_textImage.GetImage() != nullptr; }
    const StaticTextStyle& GetStyle() const { return m_style; }
    const VZRImage& GetTextImage() const { return m_textImage; }

protected:
    // The font of the style's description, owned by the control until the next call; null when
    // none can be made.
    virtual platform::Font* CreateStyleFont(const VLogFont& logFont);

private:
    // Lays out and renders the text with the style into a new text image.
    TZKError Build(const StaticTextStyle& style, const VWideString& text);
    void StoreFace(const VString& faceList);

    const VFontFaceCatalog& m_catalog;
    std::unique_ptr<VFontObject> m_font;
    VZRImage m_textImage;
    std::int32_t m_nWidth = 0;
    std::int32_t m_nHeight = 0;
    std::int32_t m_nScrollRange = 0;
    std::int32_t m_nScrollPos = 0;
    StaticTextStyle m_style{};  // its text pointer is never kept
    VWideString m_text;
};
