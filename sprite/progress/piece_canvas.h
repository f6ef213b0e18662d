// Draws skin pieces into one target image through a draw context made once for all of them.
#pragma once
#include <cstdint>
#include <memory>

#include "graphics/draw/image_transfer.h"

class VPieceCanvas {
public:
    // Without a usable target (or context) nothing is drawn: IsReady says so.
    explicit VPieceCanvas(ImageBufferInfo* target);
    bool IsReady() const { return m_context != nullptr; }
    // The source (or its inclusive rectangle) with its top-left corner at (x, y); flags as a
    // transfer's (kTransferAlpha composites). True when drawn; a null source is skipped (false).
    bool Draw(const ImageBufferInfo* source, std::int32_t x, std::int32_t y, std::uint32_t flags,
              const ImageRect* sourceRect = nullptr);

private:
    ImageDrawContextPointer m_context;
};
