/*
 * Copies images onto one target through a draw context bound once in the constructor. If binding
 * fails the context is dropped, and Draw then returns false.
 */
#include "sprite/progress/piece_canvas.h"

VPieceCanvas::VPieceCanvas(ImageBufferInfo* target) : m_context(ImageCreateDrawContext()) {
    if (m_context != nullptr && ImageDrawSetTarget(m_context.get(), target, nullptr, nullptr) != 0)
        m_context.reset();
}

bool VPieceCanvas::Draw(const ImageBufferInfo* source, std::int32_t x, std::int32_t y, std::uint32_t flags,
                        const ImageRect* sourceRect) {
    if (m_context == nullptr || source == nullptr) return false;
    ImageTransferParam param{};
    param.flags = flags;
    param.x = x;
    param.y = y;
    param.source = source;
    param.sourceRect = sourceRect;
    // The transfer runs only after its preparation on the same context succeeds.
    if (m_context->operations.prepareTransfer(m_context.get(), &param) != 0) return false;
    m_context->operations.transfer(m_context.get());
    return true;
}
