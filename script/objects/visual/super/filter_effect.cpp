/*
 * Builds tone tables from an effect number and a degree, and copies an image into a draw context
 * through them. The two functions meet only in the filter object, whose tables must be made before
 * drawing and made again when the degree changes. Drawing first cuts the work down to the visible
 * part, then goes straight to the target or by way of a temporary buffer.
 */
#include "script/objects/visual/super/filter_effect.h"

#include <algorithm>

#include "graphics/tone/tone_table.h"
#include "script/objects/visual/super/super_effect.h"
#include "script/objects/visual/tone/qs_tone_filter.h"

void MakeFilterTables(VQSToneFilter* filter, std::int32_t effect, std::int32_t degree) {
    std::int32_t parameter = 0, type = kToneScale;
    switch (effect) {
        case kEffectFilterWhite:
            parameter = degree;
            break;
        case kEffectFilterLight:
            parameter = degree, type = kToneShift;
            break;
        case kEffectFilterBlack:
            parameter = -degree;
            break;
        case kEffectFilterDark:
            parameter = -degree, type = kToneShift;
            break;
        default:
            return;
    }
    // One parameter and type serve blue, green and red alike. At degree 64, White passes 64 with
    // kToneScale, while Dark passes -64 with kToneShift.
    filter->MakeGeneralTone(parameter, type, parameter, type, parameter, type, 0, kToneScale, 0);
}

void DrawFilteredImage(ImageDrawContext* ctx, const VSuperDrawSource& source, const VQSToneFilter& filter) {
    const ImageBufferInfo* image = source.image;
    if (image == nullptr || ctx->target == nullptr) return;
    const ImagePoint at{source.placed.x + ctx->origin.x, source.placed.y + ctx->origin.y};
    const std::int32_t left = std::max(at.x, ctx->clip.left), top = std::max(at.y, ctx->clip.top);
    // The clip's right and bottom are inclusive, hence the - 1 here and the + 1 in the sizes
    // below. An image 100 wide at x = -20, with a clip from 0 to 63, gives left 0, right 63 and
    // width 64, read from image column 20.
    const std::int32_t right = std::min(at.x + image->width - 1, ctx->clip.right);
    const std::int32_t bottom = std::min(at.y + image->height - 1, ctx->clip.bottom);
    if (left > right || top > bottom) return;
    const ImageArea into{left, top, right - left + 1, bottom - top + 1};
    const ImageArea from{left - at.x, top - at.y, into.width, into.height};
    ImageBufferInfo target{}, part{};
    if (ImageMakeSubImage(&target, ctx->target, &into) != 0 || ImageMakeSubImage(&part, image, &from) != 0)
        return;
    const std::uint8_t* blue = filter.GetTable(kToneBlue);
    const std::uint8_t* green = filter.GetTable(kToneGreen);
    const std::uint8_t* red = filter.GetTable(kToneRed);
    const std::uint8_t* alpha = filter.GetTable(kToneAlpha);
    if (part.bitsPerPixel == target.bitsPerPixel) {
        ImageApplyToneTables(&target, &part, blue, green, red, alpha);
        return;
    }
    // The tables work on like depths: the part is first brought to the target's.
    ImageBuffer* copy =
        ImageCreateBuffer(target.formatType, target.width, target.height, target.bitsPerPixel, 0);
    if (copy == nullptr) return;
    ImageDrawContextPointer converter{ImageCreateDrawContext()};
    // Without a converter, or when it refuses the copy as its target, nothing is drawn and the
    // copy is only released.
    if (converter != nullptr &&
        converter->operations.setTarget(converter.get(), copy, nullptr, nullptr) == 0) {
        ImageTransferParam param{};
        param.source = &part;
        if (converter->operations.prepareTransfer(converter.get(), &param) == kDrawDone)
            converter->operations.transfer(converter.get());
        ImageApplyToneTables(&target, copy, blue, green, red, alpha);
    }
    ImageRelease(copy);
}
