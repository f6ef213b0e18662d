// A message: dialogue text shown one character sprite at a time. The text is read with its inline
// tags (message_tags.h) under a style that the tags edit; each glyph becomes a coloured character
// sprite with shadow and border, added as a child of the host (the message sprite), and the
// characters fade in on the host's clock, the whole text scrolling up while a shown character
// reaches the bottom of the host's image.
//
// Ownership: the host owns every character as its child; the character list only points at them.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/description/description.h"
#include "foundation/format/stream_wide_string.h"
#include "foundation/text/wide_string.h"
#include "graphics/font/font_object.h"
#include "script/objects/visual/message/message_char_cache.h"
#include "script/objects/visual/message/message_char_sprite.h"
#include "script/objects/visual/message/message_tags.h"
#include "sprite/font/real_font_image.h"
#include "sprite/server/sprite_server.h"
#include "sprite/style/style_records.h"

class VFormResourceManager;

// The layout's "no limit" for the area's bottom and for a host without an image.
constexpr std::int32_t kMessageNoLimit = 0x7FFF;

// How characters come into view: they start moved by (dx, dy), zoomed and turned, and ease to rest.
struct VMessageEffect {
    double dx = 0.0;
    double dy = 0.0;
    double zoomX = 1.0;
    double zoomY = 1.0;
    double rotation = 0.0;  // degrees
};

class VMessageText {
public:
    // The host (not owned) holds the characters as children and must outlive the message.
    explicit VMessageText(VSpriteServer& host);
    virtual ~VMessageText();
    VMessageText(const VMessageText&) = delete;
    VMessageText& operator=(const VMessageText&) = delete;

    // --- style ---
    // The source of named styles and inline images (not owned; null: none).
    void SetStyleSource(VFormResourceManager* source) { m_pStyleSource = source; }
    VFormResourceManager* GetStyleSource() const { return m_pStyleSource; }
    // Keeps the name and looks the style up; when found it becomes the current style. Whether found.
    bool AttachStyle(const VWideString& name);
    // The named style (empty: the attached style's name) becomes the current style: 0, or 1
    // when there is no source or no such style.
    std::int32_t SetFontStyle(const VWideString& name);
    // Parses the current style and makes the fonts and the layout from it: 0.
    std::int32_t RealizeStyle();
    void SetFaceName(const VWideString& face);
    void SetTextColors(std::uint32_t text, const std::uint32_t* shadow);
    void SetLineHeight(std::int32_t lineHeight);
    // Only with an attached style: its face (the shared element) and the current style's.
    void SetFontFace(const VWideString& face);
    void SetShadowTransparency(std::int32_t transparency);
    void SetBordering(bool bordering);
    bool IsBordering() const { return m_bBordering; }
    const VWideString& GetStyleName() const { return m_styleName; }
    void SetStyleName(const VWideString& name) { m_styleName = name; }
    const VDescription* GetAttachedStyle() const { return m_pAttachedStyle; }
    const VDescription& GetCurrentStyle() const { return m_currentStyle; }
    // Replaces the current style by a copy (tag emptied) and realises it.
    void ReplaceCurrentStyle(const VDescription& style);
    const StaticTextStyle& GetRealizedStyle() const { return m_style; }
    bool IsSyntheticBold() const { return m_bSyntheticBold; }

    // --- area ---
    // The layout area (right and bottom are limits) and the clip flag; the cursor is not moved.
    void SetArea(const ImageRect& area, bool clip);
    const ImageRect& GetArea() const { return m_layout.m_rArea; }
    bool IsClip() const { return m_bClip; }
    ImagePoint GetCursor() const { return m_layout.m_ptPosition; }
    void MoveCursor(std::int32_t x, std::int32_t y) { m_layout.m_ptPosition = {x, y}; }

    // --- text ---
    // Lays out the text: the count of characters consumed (the length when all fitted).
    std::int32_t ParseMessage(const VWideString& text);
    const VWideString& GetMessageText() const { return m_messageText; }
    void SetMessageText(const VWideString& text) { m_messageText = text; }

    // --- timing ---
    // delay × ratio / 256 becomes the current delay.
    void SetDefaultSpeed(std::int32_t delay, std::int32_t duration, std::int32_t ratio);
    void SetDelays(std::int32_t defaultDelay, std::int32_t delay, std::int32_t defaultDuration,
                   std::int32_t duration);
    std::int32_t GetDefaultDelay() const { return m_nDefaultDelay; }
    std::int32_t GetDelay() const { return m_nDelay; }
    std::int32_t GetDefaultDuration() const { return m_nDefaultDuration; }
    std::int32_t GetDuration() const { return m_nDuration; }
    void SetEffect(const VMessageEffect& effect) { m_effect = effect; }
    const VMessageEffect& GetEffect() const { return m_effect; }
    // The appearance step of one tick.
    void AdvanceTime(std::int32_t milliseconds);
    // Every pending character at rest at once: 0.
    std::int32_t FlushCharacters();
    // Deletes every character and puts the cursor at the area's start: 0.
    std::int32_t ClearCharacters();
    // Deletes every character; the cursor stays.
    void DeleteCharacters() { DeleteCharactersFrom(0); }
    // Forgets the characters without deleting them (the host let go of its children).
    void ForgetCharacters() { m_characters.clear(); }
    bool IsPending() const { return m_nFirstPending < GetCharacterCount(); }
    std::int32_t GetCharacterCount() const { return static_cast<std::int32_t>(m_characters.size()); }
    VMsgImageSprite* GetCharacter(std::int32_t index) const { return m_characters[index]; }
    std::int32_t GetScrollOffset() const { return m_nScrollOffset; }
    std::int32_t GetElapsedTime() const { return m_nElapsed; }

protected:
    // The platform font of the font description, owned by the description or by this object;
    // null when none can be made.
    virtual platform::Font* CreateStyleFont(VFontObject& font);
    // Whether the face has a bold form of its own (else bold is drawn twice, a pixel apart).
    virtual bool HasBoldFace(const char* face);

private:
    // A font made for a style: tags switch back and forth between a few, and making a font
    // means finding its face.
    struct VStyleFont {
        VLogFont logFont;
        std::unique_ptr<VFontObject> object;
        platform::Font* font;  // made by CreateStyleFont
        bool syntheticBold;
    };

    // message_style.cpp
    // The font of the description, made once.
    const VStyleFont* FindFont(const VLogFont& logFont);

    // message_parse.cpp
    // One tag; false when the area is full and parsing must stop at the tag.
    bool RunTag(const VMessageTag& tag);
    bool OutputGroup(const std::vector<VWideString>& segments);
    bool OutputImage(const VWideString& id);
    void EditStyleInteger(const char16_t* path, const char16_t* name, std::int32_t value);
    void EditStyleFlag(const char16_t* name, bool on);
    std::int32_t CurrentSize() const;
    // An attribute of the attached style, else the default.
    std::int32_t AttachedInteger(const char16_t* path, const char16_t* name, std::int32_t defaultValue) const;

    // message_placement.cpp
    // The count of characters laid out.
    std::int32_t OutputRun(const char16_t* run);
    std::unique_ptr<VMsgImageSprite> CreateCharSprite(const VImageSprite* glyph);
    std::int32_t OutputRuby(const VWideString& base, const VWideString& ruby);
    std::int32_t PlaceInlineSprite(std::unique_ptr<VMsgImageSprite> sprite, std::int32_t count);
    // Hands a new character to the host (hidden, invisible until its turn) and lists it.
    void AddCharacter(std::unique_ptr<VMsgImageSprite> sprite);
    // Deletes the characters from the index on.
    void DeleteCharactersFrom(std::int32_t index);
    VRenderContext* DrawingTarget();

    // message_timing.cpp
    std::int32_t SurfaceHeight() const;
    // Moves every character up; those that end above the top are deleted.
    void ScrollUp(std::int32_t pixels);
    void ShowAtRest(VMsgImageSprite* sprite) const;

    VSpriteServer& m_host;
    VFormResourceManager* m_pStyleSource = nullptr;
    VWideString m_styleName;
    const VDescription* m_pAttachedStyle = nullptr;
    VDescription m_currentStyle;
    StaticTextStyle m_style{};
    std::vector<VStyleFont> m_fonts;  // the fonts made so far
    platform::Font* m_pMainFont = nullptr;
    platform::Font* m_pRubyFont = nullptr;
    bool m_bSyntheticBold = false;
    bool m_bBordering = false;
    bool m_bClip = false;
    std::int32_t m_nAlign = kAlignLeft;  // a pending "\center:" or "\right:" until glyphs come
    std::int32_t m_nDefaultDelay = 0;
    std::int32_t m_nDelay = 0;
    std::int32_t m_nSpeedRatio = 256;
    std::int32_t m_nDefaultDuration = 0;
    std::int32_t m_nDuration = 0;
    std::int32_t m_nNextStart = 0;
    VRealFontImage m_layout;
    VRenderContextPtr m_drawingTarget;
    VCharImageCache m_charImages;  // of every style drawn in
    std::vector<VMsgImageSprite*> m_characters;
    std::int32_t m_nElapsed = 0;
    std::int32_t m_nFirstPending = 0;
    std::int32_t m_nScrollOffset = 0;
    VMessageEffect m_effect;
    VWideString m_messageText;
};
