// The image sprite: a sprite that shows one engine image placed, scaled, rotated, sheared, tinted
// and faded by its drawing parameters. The image-transfer block is prepared once per change, so
// drawing is two calls.
#pragma once
#include <cstdint>

#include "graphics/image/vzr_image.h"
#include "sprite/base/sprite.h"

// The grey image format: 8-bit values drawn through the two-colour ramp.
constexpr std::uint32_t kImageFormatGrey = 2;
constexpr std::uint32_t kImageFormatAlphaRGB = kImageFormatAlpha | kImageFormatRGB;

struct VSpriteParam {
    std::uint32_t nFlags = 0;      // transfer flags, passed through
    ImagePoint ptDstPos{0, 0};     // where the revolve centre lands, in owner coordinates
    ImagePoint ptRevCenter{0, 0};  // the revolve centre in image coordinates
    float rHorzUnit = 1.0f;
    float rVertUnit = 1.0f;
    float rRevAngle = 0.0f;        // degrees
    float rCrossingAngle = 90.0f;  // between the image's axes, degrees
    std::uint32_t rgbDimColor = 0;
    std::uint32_t rgbLightColor = 0xFFFFFF;
    std::int32_t nTransparency = 0;  // 0 opaque … 256 invisible
    float rZOrder = 0.0f;
    std::uint32_t rgbColorParam1 = 0;
};

class VImageSprite : public VSprite, public VZRImage {
    TZK_DECLARE_CLASS2(VImageSprite, VSprite, VZRImage)
public:
    VImageSprite();

    bool IsVisible() const override;
    void GetRect(ImageRect* rect) const override { *rect = m_rBounding; }
    bool GetOpaqueRect(ImageRect* rect) const override;
    void Draw(VRenderContext* context) override;
    // The rectangle is in image coordinates (null: the whole sprite).
    bool Invalidate(ImageRect* rect) override;
    virtual TZKError LoadImage(TZKFileObject* file);
    virtual void GetPosition(ImagePoint* point) const { *point = m_param.ptDstPos; }
    virtual void SetPosition(std::int32_t x, std::int32_t y);

    void AttachImage(ImageBuffer* image) override;
    void CreateClipImage(const ImageBufferInfo* source, const ImageRect* rect) override;
    ImageBuffer* CreateImage(std::uint32_t formatType, std::int32_t width, std::int32_t height,
                             std::uint32_t bitsPerPixel, std::uint32_t flags) override;
    ImageBuffer* CopyImage(const ImageBufferInfo* image, std::uint32_t flags) override;

    void GetParameter(VSpriteParam* param) const { *param = m_param; }
    void SetParameter(const VSpriteParam& param);
    std::int32_t GetTransparency() const { return m_param.nTransparency; }
    void SetTransparency(std::int32_t transparency);
    // An owner-coordinate point in image coordinates, through the last transform.
    ImagePoint PointToImage(std::int32_t x, std::int32_t y) const;
    // Prepares the transfer and the rectangles again, then reports the new rectangle.
    void UpdateTransform();

    const ImageTransferParam& GetTransfer() const { return m_transfer; }
    const float* GetMatrix() const { return m_matrix; }

protected:
    bool IsAttachedAndVisible() const { return GetOwner() != nullptr && IsVisible(); }
    // The opaque rectangle of an untransformed sprite, meaningful only while there is no matrix.
    const ImageRect& PreparedOpaqueRect() const { return m_rOpaque; }
    // nFlags for a new image of this format.
    void SetFlagsFromFormat(std::uint32_t formatType);

private:
    VSpriteParam m_param;
    ImageRect m_rBounding{0, 0, 0, 0};
    ImageRect m_rOpaque{0, 0, -1, -1};
    ImageTransferParam m_transfer{};
    float m_matrix[4] = {1.0f, 0.0f, 0.0f, 1.0f};
};
