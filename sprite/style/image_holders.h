// Image holders for the images that a style parse resolves to rectangles of resource images:
// a parse takes them one by one, in the order it reads the image attributes.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "foundation/image/image_buffer.h"

// The most holders that one part of a style uses (a scroll bar: two buttons of eight, then two
// per thumb state).
constexpr std::int32_t kImageHolderBlock = 32;

class VImageHolders {
public:
    explicit VImageHolders(std::span<ImageBufferInfo> holders) : holders_(holders) {}
    // The next free holder; null once all are taken (the image then resolves to nothing).
    ImageBufferInfo* Take() { return next_ < holders_.size() ? &holders_[next_++] : nullptr; }
    std::size_t GetTakenCount() const { return next_; }

private:
    std::span<ImageBufferInfo> holders_;
    std::size_t next_ = 0;
};

// Blocks of kImageHolderBlock holders that stay where they are until the store goes away.
class VImageHolderStore {
public:
    VImageHolders TakeBlock() {
        blocks_.push_back(std::make_unique<Block>());
        return VImageHolders(*blocks_.back());
    }
    std::size_t GetBlockCount() const { return blocks_.size(); }

private:
    using Block = std::array<ImageBufferInfo, kImageHolderBlock>;
    std::vector<std::unique_ptr<Block>> blocks_;
};
