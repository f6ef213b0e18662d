// Placing what a message shows: plain runs glyph by glyph, ruby over its base, inline images, and
// the coloured character image made from each glyph.
#include <algorithm>
#include <cassert>

#include "foundation/image/image_buffer.h"
#include "graphics/draw/draw_context.h"
#include "render3d/renderer/render_context_create.h"
#include "script/objects/visual/message/message_text.h"

namespace {

// Character images are drawn as at the screen's origin, one to one.
constexpr float kImageScreen[3] = {0.0f, 0.0f, 1.0f};

// The glyph's grey levels in one colour onto the target at (x, y); twice, a pixel apart, for
// synthesised bold. Invisible colours draw nothing.
void TransferGlyph(ImageDrawContext* draw, const ImageBuffer* glyph, std::uint32_t colour,
                   std::int32_t transparency, std::int32_t x, std::int32_t y, bool bold) {
    if (transparency >= kStyleInvisible) return;
    // The second pass lands one pixel to the right, so the strokes come out a pixel wider.
    for (std::int32_t pass = 0; pass < (bold ? 2 : 1); ++pass) {
        ImageTransferParam param{};
        param.flags = kTransferAlpha | kTransferRamp;
        param.x = x + pass;
        param.y = y;
        param.source = const_cast<ImageBuffer*>(glyph);
        // Both ramp colours are the same, which keeps the glyph to one colour whatever its grey
        // levels.
        param.colour1 = colour;
        param.colour2 = colour;
        param.transparency = static_cast<std::uint32_t>(transparency);
        if (draw->operations.prepareTransfer(draw, &param) == kDrawDone) draw->operations.transfer(draw);
    }
}

std::unique_ptr<VMsgImageSprite> NewCharacter() {
    return std::unique_ptr<VMsgImageSprite>(new VMsgImageSprite);
}

}  // namespace

VRenderContext* VMessageText::DrawingTarget() {
    // Made on first use and shared by all later drawing, so it may still point at another canvas:
    // set the target before drawing. If making it fails, null is returned and the next call tries
    // again.
    if (m_drawingTarget == nullptr) m_drawingTarget.reset(CreateRenderContext());
    return m_drawingTarget.get();
}

// The rest position is kept without scrolling, so the current scroll offset is taken off here: a
// rest y of 120 with 40 pixels scrolled is placed at 80. The raw pointer is taken before release()
// gives the sprite to the host; from then on the list must not outlive the host's child.
void VMessageText::AddCharacter(std::unique_ptr<VMsgImageSprite> sprite) {
    VSpriteParam param;
    sprite->GetParameter(&param);
    param.ptDstPos.y = sprite->m_nRestY - m_nScrollOffset;
    param.nTransparency = kStyleInvisible;
    sprite->SetParameter(param);
    VMsgImageSprite* character = sprite.get();
    m_host.AddSprite(0, sprite.release());
    m_characters.push_back(character);
}

// Goes from the last character down, then drops the pointers the host has just made stale. The
// first pending index is pulled back to the new count: with 10 characters, 8 of them started,
// deleting from 5 leaves both at 5 and nothing pending.
void VMessageText::DeleteCharactersFrom(std::int32_t index) {
    for (std::int32_t i = GetCharacterCount() - 1; i >= index; --i) m_host.DeleteSprite(m_characters[i]);
    m_characters.resize(static_cast<std::size_t>(std::max(index, 0)));
    m_nFirstPending = std::min(m_nFirstPending, GetCharacterCount());
}

std::int32_t VMessageText::OutputRun(const char16_t* run) {
    // A pending "\center:" or "\right:" moves the cursor before every run until glyphs come.
    // Vertical writing has no such alignment: its columns start at the area's right.
    if (m_nAlign != kAlignLeft && m_nAlign != kAlignTop) {
        // With the area's right at 400, the cursor at 100 and a run 200 wide, the room is 300:
        // centring moves the cursor to 150, right alignment to 200. A run wider than the room
        // starts at the cursor as it is.
        const std::int32_t width = m_layout.GetTextWidth(run);
        const std::int32_t room = m_layout.m_rArea.right - m_layout.m_ptPosition.x;
        if (width <= room) {
            m_layout.m_ptPosition.x = m_nAlign == kAlignCenter ? m_layout.m_ptPosition.x + (room - width) / 2
                                                               : m_layout.m_rArea.right - width;
        }
    }
    const std::int32_t count = m_layout.OutputText(run);
    // A run that gave no glyph images leaves the alignment waiting for the next one.
    if (m_layout.GetCharImageCount() > 0) m_nAlign = kAlignLeft;
    for (std::int32_t i = 0; i < m_layout.GetCharImageCount(); ++i) {
        std::unique_ptr<VMsgImageSprite> sprite = CreateCharSprite(m_layout.GetCharImage(i));
        // A glyph without a sprite takes no start time, so it leaves no pause in the appearance.
        // With a delay of 50 the sprites made start at 0, 50, 100 and so on. The returned count is
        // the layout's and does not shrink for skipped glyphs.
        if (sprite == nullptr) continue;
        sprite->m_nStartTime = m_nNextStart;
        m_nNextStart += m_nDelay;
        AddCharacter(std::move(sprite));
    }
    m_layout.DeleteAllCharImages();
    return count;
}

// Turns one laid-out glyph into a finished character: clip test, frame measurement, then a cached
// picture or a new drawing. Null means there is nothing to show or that a step failed; callers
// skip it and go on.
std::unique_ptr<VMsgImageSprite> VMessageText::CreateCharSprite(const VImageSprite* glyph) {
    const ImageBuffer* image = glyph != nullptr ? glyph->GetImage() : nullptr;
    if (image == nullptr) return nullptr;
    ImagePoint at;
    glyph->GetPosition(&at);
    // Columns advance to the left, so vertical text leaves the area below x 0, while horizontal
    // text leaves it past the bottom. A glyph exactly on the bottom edge still passes.
    if (m_bClip && (m_layout.m_bVertical ? at.x < 0 : at.y > m_layout.m_rArea.bottom)) return nullptr;
    const VCharDrawing drawing{&m_style, m_bSyntheticBold, m_bBordering};
    const VCharFrame frame = MeasureCharFrame(drawing, image->width, image->height);
    std::unique_ptr<VMsgImageSprite> sprite = NewCharacter();
    VRenderContext* target = DrawingTarget();
    if (sprite == nullptr || target == nullptr) return nullptr;
    sprite->m_nDuration = m_nDuration;
    const bool border = HasCharBorder(drawing);
    // Without the style's own border flag the outline takes the shadow's colour.
    const std::uint32_t borderColour =
        (m_style.flags & kStaticTextBorder) != 0 ? m_style.borderColor : m_style.shadowColor;
    // The border colour counts as 0 when no border is drawn, so styles that differ only in an
    // unused border colour share their pictures. Anything new that changes the drawn pixels must
    // join this key, or a stale picture would be found.
    const VCharImageKey key{
        m_style.textColor,        m_style.textTransparency, m_style.shadowColor, m_style.shadowTransparency,
        m_style.shadowX,          m_style.shadowY,          m_bSyntheticBold,    border,
        border ? borderColour : 0};
    // The key holds all that sizes the frame, so a hit has the frame's size; the character shows
    // it through a view.
    if (const ImageBuffer* drawn = m_charImages.Find(key, *image)) {
        assert(drawn->width == frame.width && drawn->height == frame.height);
        // The pixels belong to the cache and may be shown by several characters, so they must not
        // be drawn on through this sprite.
        sprite->CreateClipImage(drawn, nullptr);
        if (sprite->GetImage() == nullptr) return nullptr;
    } else {
        ImageBuffer* canvas = sprite->CreateImage(kImageFormatAlphaRGB, frame.width, frame.height, 32, 0);
        if (canvas == nullptr) return nullptr;
        ImageFill(canvas, 0);
        target->operations.setTarget(target, canvas, nullptr, nullptr, kImageScreen);
        ImageDrawContext* draw = target->operations.getDrawContext(target);
        // Shadow first, so that the text covers it where they overlap. The border comes last
        // because it is worked out on the finished canvas; its top byte is forced to FF, making
        // 00112233 into FF112233.
        TransferGlyph(draw, image, m_style.shadowColor, m_style.shadowTransparency,
                      frame.padLeft + m_style.shadowX, frame.padTop + m_style.shadowY, m_bSyntheticBold);
        TransferGlyph(draw, image, m_style.textColor, m_style.textTransparency, frame.padLeft, frame.padTop,
                      m_bSyntheticBold);
        if (border) DrawCharBorder(canvas, borderColour | 0xFF000000u);
        m_charImages.Add(key, *image, canvas);
    }
    // Taking off the padding keeps the glyph itself where the layout put it: at x 50 with 2 pixels
    // of left padding the sprite starts at 48.
    sprite->PlaceAt(at.x - frame.padLeft, at.y - frame.padTop);
    return sprite;
}

std::int32_t VMessageText::OutputRuby(const VWideString& base, const VWideString& ruby) {
    const std::int32_t width = m_layout.GetTextWidth(base.GetText());
    // Measuring comes first and the images are cleared after it, so the list then holds just the
    // base and its ruby.
    m_layout.DeleteAllCharImages();
    m_layout.OutputJustifiedText(base.GetText(), 0, 0, width);
    // The layout's font is swapped for this one call and must be put back, since later runs use
    // whatever font is set there. The ruby is spread over the width of the base, not its own.
    m_layout.m_pFont = m_pRubyFont;
    m_layout.OutputJustifiedText(ruby.GetText(), 0, -m_style.font.lfHeight, width);
    m_layout.m_pFont = m_pMainFont;
    std::unique_ptr<VMsgImageSprite> composed = NewCharacter();
    if (composed == nullptr) {
        m_layout.DeleteAllCharImages();
        return 1;
    }
    ImageBuffer* canvas = composed->CreateImage(kImageFormatAlphaRGB, width, m_layout.m_nLineHeight, 32, 0);
    VRenderContext* target = DrawingTarget();
    if (canvas != nullptr && target != nullptr) {
        ImageFill(canvas, 0);
        for (std::int32_t i = 0; i < m_layout.GetCharImageCount(); ++i) {
            std::unique_ptr<VMsgImageSprite> character = CreateCharSprite(m_layout.GetCharImage(i));
            if (character == nullptr) continue;
            character->SetVisible(true);
            // Set again for each character, because CreateCharSprite may have pointed the shared
            // target at the character's own canvas.
            target->operations.setTarget(target, canvas, nullptr, nullptr, kImageScreen);
            character->Draw(target);
        }
    }
    m_layout.DeleteAllCharImages();
    // The whole group appears as one sprite but takes the time of its base: three base characters
    // at a delay of 50 put the next start 150 later.
    return PlaceInlineSprite(std::move(composed), base.GetLength());
}

// Gives 1 when there is no sprite or the clipped area is full, and 0 when the sprite was placed or
// has no image to place. The start time is used up before the clip test, so a clipped sprite
// advances it too.
std::int32_t VMessageText::PlaceInlineSprite(std::unique_ptr<VMsgImageSprite> sprite, std::int32_t count) {
    if (sprite == nullptr) return 1;
    const ImageBuffer* image = sprite->GetImage();
    if (image == nullptr) return 0;
    sprite->m_nStartTime = m_nNextStart;
    m_nNextStart += count * m_nDelay;
    sprite->m_nDuration = m_nDuration;
    const ImageRect& area = m_layout.m_rArea;
    // A reference, so the tests and placement after BreakLine see the moved cursor. The line is
    // broken once at most; an image larger than the area is placed all the same.
    ImagePoint& cursor = m_layout.m_ptPosition;
    const bool vertical = m_layout.m_bVertical;
    if (vertical ? area.bottom < cursor.y + image->height : area.right < cursor.x + image->width)
        m_layout.BreakLine(m_layout.m_nIndentWidth);
    if (m_bClip && (vertical ? cursor.x < 0 : area.bottom < cursor.y)) return 1;
    // The image stands on the bottom of the line: 16 pixels high in a line of 24, it starts 8
    // below the line's top; a taller one reaches above the line.
    sprite->PlaceAt(cursor.x, cursor.y + m_layout.m_nLineHeight - image->height);
    cursor.x += image->width;
    AddCharacter(std::move(sprite));
    return 0;
}
