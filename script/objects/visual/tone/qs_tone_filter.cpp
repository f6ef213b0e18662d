/*
 * Keeps four byte-to-byte lookup tables and a flag word, and runs images through them in place.
 * The tables start as identity and are then replaced from tone curves, from caller arrays or by
 * blending two filters. Replacing them from curves or arrays also stores the flags and then
 * applies the zero-first-entry rule, while a blend takes over the first filter's flags.
 * ApplyToImage reads tables and flags without changing them, so one filter can process many
 * images.
 */
#include "script/objects/visual/tone/qs_tone_filter.h"

#include <algorithm>
#include <cstring>

#include "graphics/convert/colour_models.h"
#include "graphics/convert/format_convert.h"
#include "graphics/tone/alpha_compose.h"
#include "graphics/tone/tone_table.h"

namespace {

constexpr std::uint32_t kModelMask = 0xFFFFFF;

// The record of the whole image in the luma/colour-difference model, over the same pixels.
bool MakeLumaView(ImageBufferInfo* view, const ImageBufferInfo* image) {
    // The sub-image shares the pixel memory; only the colour model bits of the format differ, so
    // converting between the two records rewrites the pixels in place.
    if (ImageMakeSubImage(view, image, nullptr) != 0) return false;
    view->formatType = (image->formatType & ~kModelMask) | kImageModelYuv;
    return true;
}

}  // namespace

VQSToneFilter::VQSToneFilter() {
    for (auto& table : tables_)
        for (std::int32_t i = 0; i < 256; ++i) table[i] = static_cast<std::uint8_t>(i);
}

void VQSToneFilter::CopyFrom(const VQSToneFilter& other) {
    flags_ = other.flags_;
    std::memcpy(tables_, other.tables_, sizeof tables_);
}

// Must run after both the tables and flags_ are set, since it tests the new flags and overwrites
// entry 0 of the new tables.
void VQSToneFilter::ApplyZeroFirstEntry() {
    if ((flags_ & kZeroFirstEntry) == 0) return;
    for (auto& table : tables_) table[0] = 0;
}

void VQSToneFilter::GetToneTables(std::uint8_t* red, std::uint8_t* green, std::uint8_t* blue,
                                  std::uint8_t* alpha) const {
    // Parameters come red first but the tables are stored blue first; this array does the
    // reordering.
    std::uint8_t* const out[kToneChannels] = {blue, green, red, alpha};
    for (std::int32_t k = 0; k < kToneChannels; ++k)
        if (out[k] != nullptr) std::memcpy(out[k], tables_[k], 256);
}

void VQSToneFilter::MakeGeneralTone(std::int32_t redParameter, std::int32_t redType,
                                    std::int32_t greenParameter, std::int32_t greenType,
                                    std::int32_t blueParameter, std::int32_t blueType,
                                    std::int32_t alphaParameter, std::int32_t alphaType,
                                    std::uint32_t flags) {
    ImageMakeToneTable(tables_[kToneRed], redParameter, redType);
    ImageMakeToneTable(tables_[kToneGreen], greenParameter, greenType);
    ImageMakeToneTable(tables_[kToneBlue], blueParameter, blueType);
    ImageMakeToneTable(tables_[kToneAlpha], alphaParameter, alphaType);
    flags_ = flags;
    ApplyZeroFirstEntry();
}

void VQSToneFilter::SetToneTables(const std::uint8_t* red, const std::uint8_t* green,
                                  const std::uint8_t* blue, const std::uint8_t* alpha, std::uint32_t flags) {
    const std::uint8_t* const in[kToneChannels] = {blue, green, red, alpha};
    // memmove, because a source may be one of this filter's own tables, as GetTable hands out.
    for (std::int32_t k = 0; k < kToneChannels; ++k)
        if (in[k] != nullptr) std::memmove(tables_[k], in[k], 256);
    flags_ = flags;
    ApplyZeroFirstEntry();
}

void VQSToneFilter::MorphTables(const VQSToneFilter& a, const VQSToneFilter& b, std::int32_t degree) {
    // Through the unsigned cast a negative degree becomes huge and is held at 256, which gives b
    // alone.
    const std::int32_t d = static_cast<std::int32_t>(std::min(static_cast<std::uint32_t>(degree), 256u));
    // Two scale curves: a's share (towards black by d) and b's (by 256 − d).
    std::uint8_t share[2][256];
    ImageMakeToneTable(share[0], -d, kToneScale);
    ImageMakeToneTable(share[1], d - 256, kToneScale);
    // Blended aside because a or b may be this filter, whose entries are still being read. With d
    // 64, an entry of 200 in a and 100 in b gives 150 + 25 = 175. The two shares never add up to
    // more than 255, so the byte cannot wrap.
    std::uint8_t blended[kToneChannels][256];
    for (std::int32_t k = 0; k < kToneChannels; ++k)
        for (std::int32_t i = 0; i < 256; ++i)
            blended[k][i] = static_cast<std::uint8_t>(share[0][a.tables_[k][i]] + share[1][b.tables_[k][i]]);
    flags_ = a.flags_;
    std::memcpy(tables_, blended, sizeof tables_);
}

std::int32_t VQSToneFilter::ApplyToImage(ImageBufferInfo* image) const {
    if (image == nullptr) return 1;
    ImageBufferInfo luma{};
    // The luma form needs 24 or 32 bits per pixel; at other depths the tables work on the pixels
    // as they are.
    const bool lumaForm = (flags_ & kLumaForm) != 0 &&
                          (image->bitsPerPixel == 24 || image->bitsPerPixel == 32) &&
                          MakeLumaView(&luma, image);
    if (lumaForm) ImageConvertFormat(&luma, image, 0);
    std::int32_t result = ImageApplyToneTables(image, image, tables_[kToneBlue], tables_[kToneGreen],
                                               tables_[kToneRed], tables_[kToneAlpha]);
    // The pixels must return to the image's own model before the premultiplication, which works on
    // its colours.
    if (lumaForm) result = ImageConvertFormat(image, &luma, 0);
    if ((flags_ & kPremultiply) != 0 && (image->formatType & kImageFormatAlpha) != 0)
        result = ImageComposeAlpha(image, nullptr, nullptr, 0, 0, 0);
    return result;
}

VQSToneFilter* VQSToneFilterCast(VQSObject* object) {
    return TZKDynamicCast<VQSToneFilter>(object, "VQSToneFilter");
}
