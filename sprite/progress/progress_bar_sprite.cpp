/*
 * Lays the frame and the bar out once as strips, then composes the control image from them
 * whenever the range or position changes. CreateProgressBar builds both strips and resets the
 * values; before it succeeds, UpdateBar has nothing to draw. StoreRange and StorePosition clamp
 * and report a change, and their callers repaint only then, keeping 0 <= position <= range for
 * UpdateBar.
 */
#include "sprite/progress/progress_bar_sprite.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <limits>
#include <memory>

#include "sprite/progress/piece_canvas.h"

namespace {

// Three pieces in drawing order. The pointers are borrowed from the style and used only while the
// strips are built.
struct Strip {
    const ImageBufferInfo* first;
    const ImageBufferInfo* way;
    const ImageBufferInfo* last;
};

std::int32_t Along(const ImageBufferInfo* piece, bool horizontal) {
    return horizontal ? piece->width : piece->height;
}

std::int32_t Across(const ImageBufferInfo* piece, bool horizontal) {
    return horizontal ? piece->height : piece->width;
}

// A strip's extent along the axis with `count` way pieces; -1 when it does not fit an int32.
std::int32_t StripLength(const Strip& strip, std::int64_t count, bool horizontal) {
    // Summed in 64 bits because the count times the way piece can pass an int32. The -1 for a
    // length too large is then refused by MakeStripImage.
    const std::int64_t length = std::int64_t{Along(strip.first, horizontal)} +
                                count * Along(strip.way, horizontal) + Along(strip.last, horizontal);
    return length <= std::numeric_limits<std::int32_t>::max() ? static_cast<std::int32_t>(length) : -1;
}

// A transparent true-colour image with alpha of that size along and across the axis, or null.
std::unique_ptr<VZRImage> MakeStripImage(std::int32_t along, std::int32_t across, bool horizontal) {
    auto image = std::make_unique<VZRImage>();
    if (along <= 0 || across <= 0 ||
        image->CreateImage(kImageFormatAlphaRGB, horizontal ? along : across, horizontal ? across : along, 32,
                           0) == nullptr)
        return nullptr;
    // Pieces may be narrower across than the strip, and what they leave uncovered has to stay
    // transparent.
    ImageFill(image->GetImage(), 0);
    return image;
}

// Lays the strip out from the first piece on, each piece right after the previous one: from the
// left when horizontal, from the top when vertical (where the strip's `first` is its top piece).
void DrawStrip(VZRImage* image, const Strip& strip, std::int64_t count, bool horizontal) {
    VPieceCanvas canvas(image->GetImage());
    std::int32_t offset = 0;
    auto place = [&](const ImageBufferInfo* piece) {
        // Flags 0 suffice, as pieces sit side by side and never overlap; each starts at 0 across
        // the axis.
        canvas.Draw(piece, horizontal ? offset : 0, horizontal ? 0 : offset, 0);
        offset += Along(piece, horizontal);
    };
    place(strip.first);
    for (std::int64_t i = 0; i < count; ++i) place(strip.way);
    place(strip.last);
}

}  // namespace

std::int32_t VProgressBarSprite::CreateProgressBar(const ProgressBarStyle& style) {
    const bool horizontal = style.horizontal != 0;
    const std::array<const ImageBufferInfo*, 6> pieces = {style.frameLeft, style.frameRight, style.frameWay,
                                                          style.barLeft,   style.barRight,   style.barWay};
    // Comes first because Along and Across read the pieces without a null check.
    if (std::any_of(pieces.begin(), pieces.end(), [](const ImageBufferInfo* p) { return p == nullptr; }))
        return 1;
    // A way piece without extent could never fill the size.
    const std::int32_t way = Along(style.frameWay, horizontal);
    if (way <= 0) return 1;
    const std::int64_t size = horizontal ? style.width : style.height;
    // Whole way pieces only, and at least one: width 100 with ends of 10 and a way of 15 gives 80
    // / 15 = 5, a strip of 95.
    const std::int64_t count = std::max<std::int64_t>(
        (size - Along(style.frameLeft, horizontal) - Along(style.frameRight, horizontal)) / way, 1);

    // A vertical strip runs from its right (top) piece down to its left (bottom) piece.
    const Strip frame = horizontal ? Strip{style.frameLeft, style.frameWay, style.frameRight}
                                   : Strip{style.frameRight, style.frameWay, style.frameLeft};
    const Strip bar = horizontal ? Strip{style.barLeft, style.barWay, style.barRight}
                                 : Strip{style.barRight, style.barWay, style.barLeft};
    const std::int32_t barAcross =
        std::max({Across(style.barLeft, horizontal), Across(style.barWay, horizontal),
                  Across(style.barRight, horizontal)});
    const std::int32_t frameLength = StripLength(frame, count, horizontal);
    std::unique_ptr<VZRImage> frameImage =
        MakeStripImage(frameLength, horizontal ? style.height : style.width, horizontal);
    std::unique_ptr<VZRImage> barImage =
        MakeStripImage(StripLength(bar, count, horizontal), barAcross, horizontal);
    if (frameImage == nullptr || barImage == nullptr) return 1;
    const ImageBuffer* frameBuffer = frameImage->GetImage();
    // The control takes the frame strip's size, which can differ from the style's. This is the
    // last step that can fail, so the members below are replaced only once everything exists.
    if (CreateImage(kImageFormatAlphaRGB, frameBuffer->width, frameBuffer->height, 32, 0) == nullptr)
        return 1;
    SetBackFill(false);
    DrawStrip(frameImage.get(), frame, count, horizontal);
    DrawStrip(barImage.get(), bar, count, horizontal);

    m_bHorizontal = horizontal;
    m_frameImage = std::move(frameImage);
    m_barImage = std::move(barImage);
    m_nBarX = style.barX;
    m_nBarY = style.barY;
    // The left piece is where growth starts in both directions, as a vertical strip has it at the
    // bottom.
    m_nStartMargin = Along(style.barLeft, horizontal);
    m_nEndMargin = Along(style.barRight, horizontal);
    m_nRange = 100;
    m_nPosition = 0;
    UpdateBar();
    return 0;
}

bool VProgressBarSprite::StoreRange(std::int32_t range) {
    range = std::max(range, 0);
    if (range == m_nRange) return false;
    m_nRange = range;
    // A shrinking range takes the position along: 80 of 100 becomes 50 of 50.
    m_nPosition = std::min(m_nPosition, m_nRange);
    return true;
}

bool VProgressBarSprite::StorePosition(std::int32_t position) {
    // Needs a range of 0 or more, which StoreRange guarantees.
    position = std::clamp(position, 0, m_nRange);
    if (position == m_nPosition) return false;
    m_nPosition = position;
    return true;
}

void VProgressBarSprite::SetRange(std::int32_t range) {
    if (!StoreRange(range)) return;
    UpdateBar();
    Invalidate(nullptr);
}

void VProgressBarSprite::SetPos(std::int32_t position) {
    if (!StorePosition(position)) return;
    UpdateBar();
    Invalidate(nullptr);
}

std::int32_t VProgressBarSprite::SendCommand(const VDescription& description) {
    if (const VDescription* bar = description.GetChildByTag(0, u"bar"); bar != nullptr) {
        // The range goes first because the position is clamped to it: from a range of 100, storing
        // position 150 before range 200 would cut it to 100.
        const bool rangeChanged = StoreRange(bar->GetInteger(u"range", 0));
        const bool positionChanged = StorePosition(bar->GetInteger(u"pos", 0));
        if (rangeChanged || positionChanged) UpdateBar();
    }
    return VSpriteInterface::SendCommand(description);
}

void VProgressBarSprite::UpdateBar() {
    ImageBuffer* control = GetImage();
    if (control == nullptr || m_frameImage == nullptr || m_barImage == nullptr) return;
    assert(m_nPosition >= 0 && m_nPosition <= m_nRange);
    VPieceCanvas canvas(control);
    // The frame covers the whole control image and wipes the bar drawn before, without which a
    // falling position would leave the old bar showing.
    canvas.Draw(m_frameImage->GetImage(), 0, 0, 0);
    if (m_nPosition <= 0 || m_nRange <= 0) return;
    const ImageBuffer* bar = m_barImage->GetImage();
    // The full bar is a case of its own, as the share computed below leaves the end piece out.
    if (m_nPosition >= m_nRange) {
        canvas.Draw(bar, m_nBarX, m_nBarY, kTransferAlpha);
        return;
    }
    // The shown length along the axis: the start piece and the position's share of the way part,
    // so the end piece appears only when the bar is full.
    const std::int32_t length = m_bHorizontal ? bar->width : bar->height;
    // A length of 100 with margins of 10 at position 50 of 200 shows 10 + 80 * 50 / 200 = 30. The
    // product is taken in 64 bits to avoid overflow.
    const auto shown = static_cast<std::int32_t>(
        m_nStartMargin + std::int64_t{length - m_nStartMargin - m_nEndMargin} * m_nPosition / m_nRange);
    if (shown <= 0) return;
    if (m_bHorizontal) {
        const ImageRect part{0, 0, shown - 1, bar->height - 1};
        canvas.Draw(bar, m_nBarX, m_nBarY, kTransferAlpha, &part);
    } else {
        // Cuts from the top and moves the target down equally, so the bottom stays fixed: 30 of
        // 100 takes source rows 70 to 99 and draws them 70 below m_nBarY.
        const std::int32_t top = bar->height - shown;
        const ImageRect part{0, top, bar->width - 1, bar->height - 1};
        canvas.Draw(bar, m_nBarX, m_nBarY + top, kTransferAlpha, &part);
    }
}
