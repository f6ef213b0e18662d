/*
 * Turns the drawing parameters into a prepared transfer block, a matrix and two rectangles, which
 * drawing, hit mapping and redraw reports then share. UpdateTransform is the one place that
 * derives them, so a method that changes the image or the geometry ends with it. Moving or
 * replacing the parameters first reports the old bounding rectangle, because UpdateTransform
 * overwrites it and reports only the new one. Methods that bring in a new image also adapt the
 * transfer flags to its pixel format before that last step.
 */
#include "sprite/base/image_sprite.h"

#include <bit>
#include <cmath>

#include "render3d/context/render_context.h"
#include "render3d/math/sprite_matrix.h"

namespace {

// The tolerance of every identity test.
constexpr float kIdentityTolerance = 0.00001f;

bool Near(float a, float b) {
    return std::fabs(a - b) <= kIdentityTolerance;
}

}  // namespace

VImageSprite::VImageSprite() {
    // Makes the transfer match the default parameters while there is no image; with no owner yet,
    // nothing is reported.
    UpdateTransform();
}

bool VImageSprite::IsVisible() const {
    return IsVisibleFlag() && m_param.nTransparency < 256;
}

// Replaces the whole flag word, including a kTransferFixed the caller had set. A grey image also
// gets both ramp colours reset to white.
void VImageSprite::SetFlagsFromFormat(std::uint32_t formatType) {
    if (formatType == kImageFormatAlphaRGB) {
        m_param.nFlags = kTransferAlpha;
    } else if (formatType == kImageFormatGrey) {
        m_param.nFlags = kTransferAlpha | kTransferRamp;
        m_param.rgbDimColor = m_param.rgbLightColor = 0xFFFFFF;
    } else {
        m_param.nFlags = 0;
    }
}

void VImageSprite::UpdateTransform() {
    const ImageBuffer* image = GetImage();
    const std::int32_t w = image != nullptr ? image->width : 0;
    const std::int32_t h = image != nullptr ? image->height : 0;
    m_transfer.flags = m_param.nFlags;
    std::int32_t position[2] = {m_param.ptDstPos.x, m_param.ptDstPos.y};
    std::int32_t centre[2] = {m_param.ptRevCenter.x, m_param.ptRevCenter.y};
    const bool identity = Near(m_param.rHorzUnit, 1.0f) && Near(m_param.rVertUnit, 1.0f) &&
                          Near(m_param.rRevAngle, 0.0f) && Near(m_param.rCrossingAngle, 90.0f);
    // Positions are whole pixels unless kTransferFixed marks them as 16.16 values. A real
    // transform needs the fraction, so position and centre are both converted before the matrix is
    // made; they must share one unit.
    if ((m_transfer.flags & kTransferFixed) == 0 && !identity) {
        m_transfer.flags |= kTransferFixed;
        for (int i = 0; i < 2; ++i) {
            position[i] = static_cast<std::int32_t>(static_cast<std::uint32_t>(position[i]) << 16);
            centre[i] = static_cast<std::int32_t>(static_cast<std::uint32_t>(centre[i]) << 16);
        }
    }
    MakeSpriteMatrix(m_matrix, position, centre, m_param.rHorzUnit, m_param.rVertUnit, m_param.rRevAngle,
                     m_param.rCrossingAngle, 0);
    // An untransformed position is still in whole pixels here and is converted now, 5 becoming
    // 327680. From here on m_transfer.x and y are 16.16 in every case, which the shifts below rely
    // on.
    if ((m_transfer.flags & kTransferFixed) == 0) {
        m_transfer.flags |= kTransferFixed;
        for (std::int32_t& p : position) p = static_cast<std::int32_t>(static_cast<std::uint32_t>(p) << 16);
    }
    m_transfer.x = position[0];
    m_transfer.y = position[1];
    m_transfer.source = image;
    m_transfer.sourceRect = nullptr;
    m_transfer.colour1 = m_param.rgbDimColor;
    m_transfer.colour2 = m_param.rgbLightColor;
    m_transfer.transparency = static_cast<std::uint32_t>(m_param.nTransparency);
    m_transfer.depthReference = std::bit_cast<std::uint32_t>(m_param.rZOrder);
    m_transfer.colour = m_param.rgbColorParam1;
    m_transfer.matrix = m_matrix;
    if (Near(m_matrix[0], m_matrix[3]) && Near(m_matrix[1], m_matrix[2]) && Near(m_matrix[0], 1.0f) &&
        Near(m_matrix[1], 0.0f)) {
        // A null matrix marks a pure move, which GetOpaqueRect requires. m_matrix itself stays
        // filled for PointToImage.
        m_transfer.matrix = nullptr;
        const std::int32_t floorX = m_transfer.x >> 16, floorY = m_transfer.y >> 16;
        // Adding 0xFFFF before the shift rounds up. At x = 10.5 with width 20, floor is 10 and
        // ceil 11: the bounding rectangle runs from 10 to 31 to cover partly touched pixels, the
        // opaque one only from 11 to 29.
        const std::int32_t ceilX = (m_transfer.x + 0xFFFF) >> 16, ceilY = (m_transfer.y + 0xFFFF) >> 16;
        m_rBounding = ImageRect{floorX, floorY, ceilX + w, ceilY + h};
        m_rOpaque = ImageRect{ceilX, ceilY, floorX + w - 1, floorY + h - 1};
    } else {
        TransformSpriteRect(&m_rBounding, ImageRect{0, 0, w, h}, m_transfer);
    }
    if (IsAttachedAndVisible()) ReportToOwner(m_rBounding);
}

bool VImageSprite::GetOpaqueRect(ImageRect* rect) const {
    const ImageBuffer* image = GetImage();
    // m_rOpaque is not refreshed while a matrix is in use, so it must not be handed out then.
    // Alpha, key colour and grey images are refused below because single pixels may let the
    // background through.
    if (image == nullptr || m_transfer.flags > 0xFFFF || m_transfer.matrix != nullptr ||
        m_transfer.transparency != 0 || !IsVisibleFlag()) {
        return false;
    }
    if ((image->formatType & (kImageFormatAlpha | kImageFormatKeyColour)) != 0 ||
        image->formatType == kImageFormatGrey) {
        return false;
    }
    *rect = m_rOpaque;
    return true;
}

void VImageSprite::Draw(VRenderContext* context) {
    if (GetImage() == nullptr) return;
    ImageDrawContext* draw = context->operations.getDrawContext(context);
    if (draw->operations.prepareTransfer(draw, &m_transfer) == kDrawDone) draw->operations.transfer(draw);
}

bool VImageSprite::Invalidate(ImageRect* rect) {
    if (!IsAttachedAndVisible()) return false;
    // m_rBounding is already in owner coordinates; only a caller's rectangle has to be mapped from
    // the image.
    if (rect == nullptr) return ReportToOwner(m_rBounding);
    ImageRect mapped;
    TransformSpriteRect(&mapped, *rect, m_transfer);
    return ReportToOwner(mapped);
}

TZKError VImageSprite::LoadImage(TZKFileObject* file) {
    const TZKError error = LoadJVKImage(file, nullptr, 0);
    if (error == nullptr && GetImage() != nullptr) SetFlagsFromFormat(GetImage()->formatType);
    // Runs after a failed load too, so that the transfer refers to the image held now.
    UpdateTransform();
    return error;
}

void VImageSprite::SetPosition(std::int32_t x, std::int32_t y) {
    if (IsAttachedAndVisible()) ReportToOwner(m_rBounding);
    m_param.ptDstPos = ImagePoint{x, y};
    UpdateTransform();
}

// The flags are replaced along with the rest, so a caller that wants to keep those set for the
// image format starts from GetParameter.
void VImageSprite::SetParameter(const VSpriteParam& param) {
    if (IsAttachedAndVisible()) ReportToOwner(m_rBounding);
    m_param = param;
    UpdateTransform();
}

void VImageSprite::SetTransparency(std::int32_t transparency) {
    // Any value that hides the sprite reports the area it leaves, not only 256 itself.
    if (transparency >= 256 && IsAttachedAndVisible()) ReportToOwner(m_rBounding);
    m_param.nTransparency = transparency;
    // Fading leaves the geometry alone, so patching the prepared transfer is enough and
    // UpdateTransform is not needed.
    m_transfer.transparency = static_cast<std::uint32_t>(transparency);
    if (IsAttachedAndVisible()) ReportToOwner(m_rBounding);
}

// Solves the 2x2 matrix for the point's offset from the position, then adds the revolve centre.
// With a scale of 2, position (100, 100) and centre (8, 8), the point (110, 100) has dx 10 and d
// 4, so u is 2 * 10 / 4 = 5 and the result (13, 8).
ImagePoint VImageSprite::PointToImage(std::int32_t x, std::int32_t y) const {
    const double d = double{m_matrix[0]} * m_matrix[3] - double{m_matrix[2]} * m_matrix[1];
    // A sprite scaled to nothing maps every point onto its revolve centre.
    if (d == 0.0) return m_param.ptRevCenter;
    // The parameter flags are asked, not m_transfer.flags, where UpdateTransform has always set
    // kTransferFixed.
    const bool fixed = (m_param.nFlags & kTransferFixed) != 0;
    const double dx = x - (fixed ? m_param.ptDstPos.x >> 16 : m_param.ptDstPos.x);
    const double dy = y - (fixed ? m_param.ptDstPos.y >> 16 : m_param.ptDstPos.y);
    const double u = (m_matrix[3] * dx - m_matrix[2] * dy) / d;
    const double v = (m_matrix[0] * dy - m_matrix[1] * dx) / d;
    const std::int32_t cx = fixed ? m_param.ptRevCenter.x >> 16 : m_param.ptRevCenter.x;
    const std::int32_t cy = fixed ? m_param.ptRevCenter.y >> 16 : m_param.ptRevCenter.y;
    return ImagePoint{static_cast<std::int32_t>(std::nearbyint(u)) + cx,
                      static_cast<std::int32_t>(std::nearbyint(v)) + cy};
}

void VImageSprite::AttachImage(ImageBuffer* image) {
    // The old image's area must be reported before the swap, while m_rBounding still describes it.
    Invalidate(nullptr);
    VZRImage::AttachImage(image);
    if (image != nullptr) {
        if (image->formatType == kImageFormatAlphaRGB) {
            m_param.nFlags = (m_param.nFlags & ~kTransferRamp) | kTransferAlpha;
        } else if (image->formatType == kImageFormatGrey) {
            m_param.nFlags |= kTransferAlpha | kTransferRamp;
        }
    }
    UpdateTransform();
}

void VImageSprite::CreateClipImage(const ImageBufferInfo* source, const ImageRect* rect) {
    Invalidate(nullptr);
    VZRImage::CreateClipImage(source, rect);
    if (source != nullptr) {
        if (source->formatType == kImageFormatAlphaRGB) {
            m_param.nFlags = (m_param.nFlags & ~kTransferRamp) | kTransferAlpha;
        } else if (source->formatType == kImageFormatGrey) {
            m_param.nFlags = kTransferAlpha | kTransferRamp;
        }
    }
    UpdateTransform();
}

ImageBuffer* VImageSprite::CreateImage(std::uint32_t formatType, std::int32_t width, std::int32_t height,
                                       std::uint32_t bitsPerPixel, std::uint32_t flags) {
    ImageBuffer* image = VZRImage::CreateImage(formatType, width, height, bitsPerPixel, flags);
    // CreateImage goes by the requested format, CopyImage by the format of the copy it got.
    SetFlagsFromFormat(formatType);
    UpdateTransform();
    return image;
}

ImageBuffer* VImageSprite::CopyImage(const ImageBufferInfo* source, std::uint32_t flags) {
    ImageBuffer* image = VZRImage::CopyImage(source, flags);
    if (image != nullptr) SetFlagsFromFormat(image->formatType);
    UpdateTransform();
    return image;
}
