// One block of image holders for a parse, and whether an image lies in it.
#pragma once
#include <array>

#include "sprite/style/image_holders.h"

struct Holders {
    std::array<ImageBufferInfo, kImageHolderBlock> storage{};
    VImageHolders cursor{storage};
    bool Owns(const ImageBufferInfo* image) const {
        return image >= storage.data() && image < storage.data() + storage.size();
    }
};
