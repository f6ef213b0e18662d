/*
 * Copies up to nine piece images, lays them out as corners, edges and repeated centre tiles in one
 * composite image, and attaches that image as the control's picture. SetFrameImages fills the
 * stored copies and hands over to BuildFrame, which measures, allocates and draws before it
 * replaces the stored geometry and the shown panel. BuildFrame can also be called alone to resize,
 * since it works from the copies. HitFramePart reads the same geometry back, so a point is classed
 * by the last layout that was built successfully.
 */
#include "sprite/progress/static_frame_sprite.h"

#include <algorithm>
#include <limits>

#include "sprite/progress/piece_canvas.h"

namespace {

// The piece's width or height, 0 without the piece.
std::int32_t Width(const ImageBufferInfo* piece) {
    return piece != nullptr ? piece->width : 0;
}
std::int32_t Height(const ImageBufferInfo* piece) {
    return piece != nullptr ? piece->height : 0;
}

// Which third of the panel an offset along one axis falls in: 0 the first edge, 1 the repeated
// middles, 2 the last edge; -1 outside.
std::int32_t Third(std::int32_t offset, std::int32_t first, std::int32_t middles, std::int32_t total) {
    // With first 10, middles 60 and total 80, offsets 0 to 9 give 0, 10 to 69 give 1 and 70 to 79
    // give 2. When middles is 0 no offset gives 1.
    if (offset < 0 || offset >= total) return -1;
    if (offset < first) return 0;
    return offset < first + middles ? 1 : 2;
}

}  // namespace

VStaticFrameSprite::~VStaticFrameSprite() {
    // The shown panel goes away with the composite: the control forgets it without reporting.
    VZRImage::AttachImage(nullptr);
}

const ImageBufferInfo* VStaticFrameSprite::Piece(std::int32_t part) const {
    return m_pieces[static_cast<std::size_t>(part)].GetImage();
}

std::int32_t VStaticFrameSprite::SetFrameImages(const FrameImages& images, std::int32_t width,
                                                std::int32_t height) {
    // Checked before anything is copied, so a refusal leaves the earlier pieces and panel as they
    // were.
    if (images.images[kFramePane] == nullptr) return 1;
    for (std::int32_t part = 0; part < kFramePieceCount; ++part) {
        VZRImage& copy = m_pieces[static_cast<std::size_t>(part)];
        if (images.images[part] == nullptr) {
            // Clears the copy an earlier call left, so a piece the new set lacks is not drawn from
            // the old one.
            copy.DeleteImage();
        } else if (copy.CopyImage(images.images[part], 0) == nullptr) {
            return 1;
        }
    }
    return BuildFrame(width, height);
}

std::int32_t VStaticFrameSprite::BuildFrame(std::int32_t width, std::int32_t height) {
    const ImageBufferInfo* pane = Piece(kFramePane);
    if (pane == nullptr || pane->width <= 0 || pane->height <= 0) return 1;
    const ImageBufferInfo* upperLeft = Piece(kFrameUpperLeft);
    const ImageBufferInfo* underRight = Piece(kFrameUnderRight);
    // The upper left and under right corners set the margins. An edge piece's size counts only
    // when its corner is absent, and with neither the margin is 0.
    const std::int32_t left = upperLeft != nullptr ? upperLeft->width : Width(Piece(kFrameLeft));
    const std::int32_t top = upperLeft != nullptr ? upperLeft->height : Height(Piece(kFrameUpper));
    const std::int32_t right = underRight != nullptr ? underRight->width : Width(Piece(kFrameRight));
    const std::int32_t bottom = underRight != nullptr ? underRight->height : Height(Piece(kFrameUnder));
    const std::int32_t middleWidth = pane->width;
    const std::int32_t middleHeight = pane->height;
    // Division drops a partial tile: width 100 with margins of 10 and a pane 30 wide gives 80 / 30
    // = 2 tiles and a panel 80 wide. If the margins alone exceed the asked size the count is 0 and
    // the panel is larger than asked.
    const std::int64_t horzCount =
        std::max<std::int64_t>((std::int64_t{width} - left - right) / middleWidth, 0);
    const std::int64_t vertCount =
        std::max<std::int64_t>((std::int64_t{height} - top - bottom) / middleHeight, 0);
    const std::int64_t panelWidth = left + middleWidth * horzCount + right;
    const std::int64_t panelHeight = top + middleHeight * vertCount + bottom;
    // Tested in 64 bits, before the sizes are narrowed for CreateImage and the positions for Draw.
    if (panelWidth <= 0 || panelHeight <= 0 || panelWidth > std::numeric_limits<std::int32_t>::max() ||
        panelHeight > std::numeric_limits<std::int32_t>::max())
        return 1;

    bool alpha = false;
    for (const VZRImage& piece : m_pieces)
        alpha =
            alpha || (piece.GetImage() != nullptr && (piece.GetImage()->formatType & kImageFormatAlpha) != 0);
    // Built in a local, so a failed creation leaves the old panel and its geometry in use.
    auto composite = std::make_unique<VZRImage>();
    if (composite->CreateImage(alpha ? kImageFormatAlphaRGB : kImageFormatRGB,
                               static_cast<std::int32_t>(panelWidth), static_cast<std::int32_t>(panelHeight),
                               32, 0) == nullptr)
        return 1;
    ImageFill(composite->GetImage(), 0);
    VPieceCanvas canvas(composite->GetImage());
    // Maps a grid index to its third: with count 2, index 0 gives 0, 1 and 2 give 1, and 3 gives
    // 2. With count 0, index 1 is already the last edge.
    const auto part = [](std::int64_t index, std::int64_t count) -> std::int32_t {
        return index == 0 ? 0 : index <= count ? 1 : 2;
    };
    for (std::int64_t j = 0; j <= vertCount + 1; ++j) {
        // At j = vertCount + 1 this gives top + vertCount * middleHeight, exactly where the bottom
        // edge starts.
        const auto y = static_cast<std::int32_t>(j == 0 ? 0 : top + (j - 1) * middleHeight);
        for (std::int64_t k = 0; k <= horzCount + 1; ++k) {
            const auto x = static_cast<std::int32_t>(k == 0 ? 0 : left + (k - 1) * middleWidth);
            canvas.Draw(Piece(part(j, vertCount) * 3 + part(k, horzCount)), x, y, 0);
        }
    }

    // Stored only past the last failure return, so HitFramePart's numbers and the composite belong
    // to the same layout.
    m_nLeftWidth = left;
    m_nTopHeight = top;
    m_nMiddleWidth = middleWidth;
    m_nMiddleHeight = middleHeight;
    m_nHorzCount = static_cast<std::int32_t>(horzCount);
    m_nVertCount = static_cast<std::int32_t>(vertCount);
    // The control lets go of the old panel before it is released.
    AttachImage(composite->GetImage());
    m_composite = std::move(composite);
    return 0;
}

std::int32_t VStaticFrameSprite::HitFramePart(std::int32_t x, std::int32_t y) const {
    if (m_composite == nullptr || m_composite->GetImage() == nullptr) return kFramePartOutside;
    const ImageBuffer* panel = m_composite->GetImage();
    const std::int32_t column = Third(x, m_nLeftWidth, m_nMiddleWidth * m_nHorzCount, panel->width);
    const std::int32_t row = Third(y, m_nTopHeight, m_nMiddleHeight * m_nVertCount, panel->height);
    if (column < 0 || row < 0) return kFramePartOutside;
    // Row 2, column 1 gives 7. The results run from 0 to 8, which leaves 9 free to mean outside.
    return row * 3 + column;
}
