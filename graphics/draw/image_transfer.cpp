/*
 * Prepares one image transfer on a drawing context and leaves the drawing itself to the routine it
 * puts into slot 9. ImageDrawPrepareTransfer checks the parameter, settles the flags and chooses
 * between an untransformed path, which clips a rectangle, and a transformed path, which inverts
 * the matrix and clips a polygon into the context's span buffer. The untransformed path first
 * looks for a whole-row routine; otherwise both paths meet in FinishPreparation, which picks
 * fetch, colour stage, fade and store. The results live in the context, along with tables that are
 * kept between transfers, so a preparation must succeed before slot 9 can draw it.
 */
#include "graphics/draw/image_transfer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "foundation/image/image_buffer_layout.h"
#include "foundation/system/processor.h"
#include "graphics/clip/polygon_clip.h"
#include "graphics/draw/transfer_drivers.h"
#include "graphics/tone/tone_table.h"

namespace {

// Serves two tests: how far a matrix element may lie from the identity before the transfer counts
// as transformed, and the smallest determinant that is still drawn.
constexpr float kIdentityTolerance = 1.0f / 65536.0f;

// The processor forms that the flags word selects now.
struct Forms {
    TransferForm form;
    bool sse;   // the SSE routing (ramp over through the general route)
    bool sse2;  // our SSE2 routines
    bool avx2;  // our AVX2 routines
};

// Read anew for each preparation, so a change of the processor flags takes effect at the next one.
// The MMX bit alone decides between the vector and plain forms; the SSE bits only refine the
// choice of routine.
Forms CurrentForms() {
    const std::uint32_t flags = GetProcessorFlags();
    return Forms{(flags & kProcessorMMX) != 0 ? TransferForm::kVector : TransferForm::kPlain,
                 (flags & kProcessorSSE) != 0, (flags & kProcessorSSE2) != 0, (flags & kProcessorAVX2) != 0};
}

bool HasAlpha(const ImageBufferInfo* image) {
    return (image->formatType & kImageFormatAlpha) != 0;
}

// At least 2^−16 away from zero, by the bit patterns of the magnitudes (a NaN counts as far).
bool Significant(float value) {
    // Bit patterns of non-negative floats order like the values, and a NaN's pattern lies above
    // infinity's. A matrix with a NaN therefore goes to the transformed path, where the
    // determinant test turns it into a transfer that draws nothing.
    return std::bit_cast<std::uint32_t>(std::fabs(value)) >= std::bit_cast<std::uint32_t>(kIdentityTolerance);
}

// Saturates instead of wrapping, so a far-off coordinate stays far off on the same side and does
// not reappear inside the target.
std::int32_t ClampToInt32(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

// a × b / 65536, floored; positions reach 48 bits, so the product is formed in 128.
std::int64_t MultiplyShift16(std::int64_t a, std::int32_t b) {
    // The right shift of a negative product rounds down, not toward zero, so positions left of or
    // above the origin step as evenly as the others.
    return static_cast<std::int64_t>((static_cast<__int128>(a) * b) >> 16);
}

// For transfers that are valid but have no visible pixels: the caller gets success and slot 9
// draws nothing, unlike a refusal, after which slot 9 reports that it was not prepared.
std::int32_t Nothing(ImageDrawContext* ctx) {
    ctx->operations.transfer = ImageDrawTransferNothing;
    return kDrawDone;
}

void ClearMask(ImageDrawContext* ctx) {
    ctx->transferMask = ImageBufferInfo{};
}

// Most transfers repeat the last transparency: a scale table is rebuilt only for a new parameter.
void ScaleTable(std::uint8_t table[256], std::int32_t& builtFor, std::int32_t parameter) {
    // builtFor is the record stored beside the table and must change together with it. Code that
    // writes the table directly would leave a stale record, and the next transfer with that
    // parameter would use the wrong contents.
    if (builtFor == parameter) return;
    ImageMakeToneTable(table, parameter, kToneScale);
    builtFor = parameter;
}

// The source's palette as stored, 0 beyond it; grey levels for an 8-bit source without one.
void LoadPalette(TransferRowState& rows, const ImageBufferInfo* source) {
    for (std::uint32_t i = 0; i < 256; ++i) {
        // The grey level is repeated in the three colour bytes: index 128 gives 0xFF808080.
        if (source->palette == nullptr)
            rows.palette[i] = 0xFF000000u | i * 0x010101u;
        else
            rows.palette[i] = i < source->paletteCount ? source->palette[i] : 0;
    }
    // For a key colour image the flags field holds the transparent index. Without a key, -1 equals
    // no index from 0 to 255, so later comparisons need no separate test.
    rows.keyIndex =
        (source->formatType & kImageFormatKeyColour) != 0 ? static_cast<std::int32_t>(source->flags) : -1;
}

// The 8-bit fetch table of a palette source: opaque entries, the key index transparent.
void PaletteFetchTable(TransferRowState& rows) {
    // Needs LoadPalette first, for both the palette and the key index. The stored top byte is
    // overridden, so a palette whose entries have a zero top byte still comes out opaque.
    for (std::int32_t i = 0; i < 256; ++i)
        rows.colourTable[i] = i == rows.keyIndex ? 0 : rows.palette[i] | 0xFF000000u;
}

// The ramp from colour1 to colour2 at the transfer's transparency into the fetch table, built
// only when its inputs differ from the last ramp's.
void LoadRampTable(ImageDrawContext* ctx, std::uint32_t colour1, std::uint32_t colour2, TransferForm form) {
    // The transparency comes from the row state and is part of the cache key, so this has to run
    // before FinishPreparation sets it to 0 for the ramp.
    TransferRowState& rows = ctx->rows;
    ImageDrawContext::RampCache& ramp = ctx->ramp;
    if (!ramp.valid || ramp.colour1 != colour1 || ramp.colour2 != colour2 ||
        ramp.transparency != rows.transparency || ramp.form != form) {
        BuildRampTable(ramp.table, colour1, colour2, rows.transparency, form);
        ramp.valid = true;
        ramp.colour1 = colour1;
        ramp.colour2 = colour2;
        ramp.transparency = rows.transparency;
        ramp.form = form;
    }
    // Copied even on a cache hit, because palette transfers in between write the same fetch table.
    // FinishPreparation may also clear the alpha bytes of the copy, and the cached table must keep
    // them.
    std::memcpy(rows.colourTable, ramp.table, sizeof(ramp.table));
}

// The whole-row routines of an untransformed transfer without ramp, colour stage or store mode;
// null when the general route has to run.
DirectRow FastRoutine(ImageDrawContext* ctx, std::uint32_t flags, const Forms& forms) {
    // Expects the caller to have made the source view, set the transparency and settled the alpha
    // flag. For an 8-bit source it also fills the palette state that its routines need; when it
    // returns null, FinishPreparation loads the palette again.
    const ImageBufferInfo* source = &ctx->transferSource;
    const ImageBufferInfo* target = ctx->target;
    TransferRowState& rows = ctx->rows;
    const std::uint32_t sourceDepth = source->bitsPerPixel, targetDepth = target->bitsPerPixel;
    const bool key = (source->formatType & kImageFormatKeyColour) != 0;
    const std::int32_t t = rows.transparency;
    if (sourceDepth == 8) {
        LoadPalette(rows, source);
        if (targetDepth == 8) return key ? CopyKey8 : CopyBytes8;
        if (targetDepth != 24 && targetDepth != 32) return nullptr;
        if (t == 0) {
            if (targetDepth == 24) return key ? PaletteKey8To24 : Palette8To24;
            return key ? PaletteKey8To32 : Palette8To32;
        }
        std::uint8_t scale[256];
        // The transparency is worked into the 256 palette entries here, once per transfer, instead
        // of into each pixel. The local table scales the source colours for -t, while tone2 is
        // built for the complementary t - 256. The top byte of the entries stays 0.
        ImageMakeToneTable(scale, -t, kToneScale);
        ScaleTable(rows.tone2, rows.tone2Parameter, t - 256);
        for (std::int32_t i = 0; i < 256; ++i) {
            const std::uint32_t entry = rows.palette[i];
            rows.colourTable[i] = std::uint32_t{scale[entry & 0xFF]} |
                                  std::uint32_t{scale[(entry >> 8) & 0xFF]} << 8 |
                                  std::uint32_t{scale[(entry >> 16) & 0xFF]} << 16;
        }
        if (!key) rows.keyIndex = -1;
        return targetDepth == 24 ? PaletteFaded8To24 : PaletteFaded8To32;
    }
    // Fading, composing by alpha and testing a depth mask all need more than a conversion of
    // source pixels, so they go to the general route.
    if (t != 0 || (flags & (kTransferAlpha | kTransferDepthMask)) != 0) return nullptr;
    if (sourceDepth == targetDepth) {
        switch (sourceDepth) {
            case 16:
                return CopyBytes16;
            case 24:
                return CopyBytes24;
            case 32:
                // The fourth byte of a source without alpha carries no meaning, but the target's
                // does, so a plain byte copy would put arbitrary alpha values into the target.
                if (!HasAlpha(source) && HasAlpha(target))
                    return forms.sse2 ? CopyOpaque32Sse2 : CopyOpaque32;
                return CopyBytes32;
            default:
                return nullptr;
        }
    }
    if (sourceDepth == 24 && targetDepth == 32) return Convert24To32;
    if (sourceDepth == 32 && targetDepth == 24) return Convert32To24;
    return nullptr;
}

// Fetch routines by source depth; null for a depth without one.
FetchRow RowFetch(std::uint32_t depth) {
    switch (depth) {
        case 32:
            return FetchRow32;
        case 24:
            return FetchRow24;
        case 16:
            return FetchRow16;
        case 8:
            return FetchRow8;
        default:
            return nullptr;
    }
}

// Bilinear sampling needs a 32-bit source, the vector form and kDrawSmooth, and kDrawNearest
// overrides it. In the other cases the depth's nearest-pixel sampler is used.
FetchRow Sampler(std::uint32_t depth, std::uint32_t flags, const Forms& forms) {
    switch (depth) {
        case 32:
            if (forms.form == TransferForm::kVector && (flags & kDrawSmooth) != 0 &&
                (flags & kDrawNearest) == 0)
                return forms.sse2 ? SampleBilinear32Sse2 : SampleBilinear32;
            return SampleNearest32;
        case 24:
            return SampleNearest24;
        case 16:
            return SampleNearest16;
        case 8:
            return SampleNearest8;
        default:
            return nullptr;
    }
}

// An unknown mode gives null, which FinishPreparation does not refuse: it treats it as an empty
// stage that still fades.
ColourStage StageRoutine(std::uint32_t mode, TransferForm form) {
    const bool vector = form == TransferForm::kVector;
    switch (mode) {
        case kStageAddColour:
            return vector ? StageAddColourVector : StageAddColour;
        case kStageMultiply:
            return vector ? StageMultiplyVector : StageMultiply;
        case kStageAlphaMultiply:
            return StageAlphaMultiply;
        case kStageKeyColour:
            return StageKeyColour;
        default:
            return nullptr;
    }
}

// The standard store for the destination depth; null for a depth without one.
StoreRow StandardStore(std::uint32_t depth, std::uint32_t flags, std::int32_t t, const Forms& forms) {
    // The order of the tests is a priority: a depth mask decides before a transparency, and a
    // transparency before alpha. An 8-bit target has one store for all of these. The transparency
    // passed in is 0 for a staged transfer, so a stage never leads to the faded store.
    const bool masked = (flags & kTransferDepthMask) != 0, alpha = (flags & kTransferAlpha) != 0;
    switch (depth) {
        case 32:
            if (masked) return forms.sse2 ? StoreMasked32Sse2 : StoreMasked32;
            if (t > 0) return forms.sse2 ? StoreFaded32Sse2 : StoreFaded32;
            if (alpha) return forms.sse2 ? StoreOver32Sse2 : StoreOver32;
            return StoreCopy32;
        case 24:
            if (masked) return StoreMasked24;
            if (t > 0) return StoreFaded24;
            return alpha ? StoreOver24 : StoreCopy24;
        case 8:
            return StoreGrey8;
        default:
            return nullptr;
    }
}

// The one-pass routine for a sampler and store pair that has one; null otherwise. The SSE2 stores
// give the plain stores' bytes, and on the short spans of transformed transfers the one pass is
// the faster, except nearest sampling against the SSE2 faded store: its four pixels at a time
// outrun the faded blend of the one pass even with the fetch before it.
SampleStoreRow SampleStore(FetchRow fetch, StoreRow store, const Forms& forms) {
    // Both the plain and SSE2 stores count as the same operation here. Only the nearest sampler's
    // faded case names the plain store alone, which leaves the SSE2 faded store to run after a
    // separate fetch.
    const bool over = store == StoreOver32 || store == StoreOver32Sse2;
    const bool faded = store == StoreFaded32 || store == StoreFaded32Sse2;
    if (fetch == SampleNearest32) {
        if (store == StoreCopy32) return SampleNearestCopy32;
        if (over) return SampleNearestOver32;
        if (store == StoreFaded32) return SampleNearestFaded32;
    } else if (fetch == SampleBilinear32Sse2) {
        if (store == StoreCopy32) return forms.avx2 ? SampleBilinearCopy32Avx2 : SampleBilinearCopy32Sse2;
        if (over) return forms.avx2 ? SampleBilinearOver32Avx2 : SampleBilinearOver32Sse2;
        if (faded) return forms.avx2 ? SampleBilinearFaded32Avx2 : SampleBilinearFaded32Sse2;
    }
    return nullptr;
}

// What both paths share: the tables, the routines and slot 9 (a transformed one has its stepping).
std::int32_t FinishPreparation(ImageDrawContext* ctx, const ImageTransferParam* param, std::uint32_t flags,
                               bool transformed, const Forms& forms) {
    // Expects the source view to be made and, for a transformed transfer, the spans and stepping
    // as well. The flags are a local copy that is adjusted on the way down, so the order of the
    // steps matters: ramp and alpha first, then stage, then store.
    TransferRowState& rows = ctx->rows;
    const ImageBufferInfo* source = &ctx->transferSource;
    const ImageBufferInfo* target = ctx->target;
    const std::uint32_t targetDepth = target->bitsPerPixel;
    rows.depthReference = param->depthReference;
    rows.alphaFill = HasAlpha(source) ? 0 : 0xFF000000u;
    bool paletteTable = true;
    if ((flags & kTransferRamp) != 0) {
        // The ramp is a table of 256 entries indexed by the source byte, so no other source depth
        // can use it.
        if (source->bitsPerPixel != 8) return kDrawRefused;
        LoadRampTable(ctx, param->colour1, param->colour2, forms.form);
        paletteTable = false;
        if (!transformed && (targetDepth == 24 || targetDepth == 32)) {
            const bool alpha = (flags & kTransferAlpha) != 0;
            DirectRow routine = nullptr;
            // With SSE the routine stays null here on purpose, and composing the ramp continues in
            // the general route below.
            if ((alpha && targetDepth == 32) || HasAlpha(target)) {
                if (!forms.sse) routine = targetDepth == 32 ? RampOver32 : RampOver24;
            } else if (alpha) {
                routine = RampOver24;
            } else {
                routine = targetDepth == 24 ? RampAdd24 : forms.sse2 ? RampAdd32Sse2 : RampAdd32;
            }
            if (routine != nullptr) {
                ctx->direct = routine;
                ctx->operations.transfer = ImageDrawTransferWhole;
                return kDrawDone;
            }
        }
        // The general route adds the ramp unless it is composed by its alpha.
        if ((flags & kTransferAlpha) == 0) {
            // An entry with alpha 0 takes nothing away from the destination when composed, so
            // composing becomes adding: 0x80402010 turns into 0x00402010. This is why the alpha
            // flag is then set although the caller did not ask for it.
            for (std::uint32_t& entry : rows.colourTable) entry &= 0x00FFFFFFu;
            flags |= kTransferAlpha;
        }
        // The ramp table was already built with the transparency; leaving it set would fade the
        // pixels a second time in the stage or the store.
        rows.transparency = 0;
    } else if ((flags & kTransferAlpha) != 0) {
        if (!HasAlpha(source) && !transformed) flags &= ~kTransferAlpha;
    } else if (HasAlpha(source) && !HasAlpha(target)) {
        // A target without alpha cannot keep the source's, so the source is composed even when not
        // requested. Between two images with alpha and without the flag, the pixels are stored
        // with their alpha instead.
        flags |= kTransferAlpha;
    }
    // Other target depths have no stores here. An untransformed transfer is handed to the
    // converting routine, with the fetch, stage and store left unset; a transformed one is
    // refused.
    if (targetDepth != 8 && targetDepth != 24 && targetDepth != 32) {
        if (transformed) return kDrawRefused;
        ctx->operations.transfer = ImageDrawTransferConverted;
        return kDrawDone;
    }
    // Skipped for a ramp, which already occupies the fetch table that PaletteFetchTable would
    // overwrite.
    if (source->bitsPerPixel == 8 && paletteTable) {
        LoadPalette(rows, source);
        PaletteFetchTable(rows);
    }
    std::int32_t (*driver)(ImageDrawContext*) = ImageDrawTransferRows;
    if (transformed) {
        ctx->fetch = Sampler(source->bitsPerPixel, flags, forms);
        driver = ImageDrawTransferTransformed;
    } else {
        ctx->fetch = RowFetch(source->bitsPerPixel);
        // Both the first address and the pitch have to be multiples of 4 for every row to start on
        // a 4-byte boundary. The direct driver is also limited to 32-bit sources with alpha and no
        // stage or store mode.
        const bool aligned =
            reinterpret_cast<std::uintptr_t>(source->pixels) % 4 == 0 && source->pitch % 4 == 0;
        if (source->bitsPerPixel == 32 && HasAlpha(source) && (flags & 0xFFFF0000u) == 0 && aligned)
            driver = ImageDrawTransferDirect;
    }
    if (ctx->fetch == nullptr) return kDrawRefused;

    // The colour stage; an empty one still applies the transparency.
    rows.colour = param->colour;
    ctx->stage = nullptr;
    ctx->fade = nullptr;
    const bool staged = (flags & kTransferStageBits) != 0;
    if (staged) {
        ctx->stage = StageRoutine((flags >> 16) & 0x7F, forms.form);
        // Compares the whole stage byte, not the 7-bit mode used above: 0x89 is mode 9 with the
        // top bit set, and mode 9 without that bit leaves the alpha flag alone.
        if (((flags >> 16) & 0xFF) == 0x89) flags |= kTransferAlpha;
    }
    const std::int32_t t = rows.transparency;
    // The vector multiply is the one stage that gets no separate fade after it; the plain multiply
    // still needs one.
    const bool fadeIncluded = ctx->stage == StageMultiplyVector;
    // tone1 and tone2 are built for parameters that add up to -256 unless a stage takes over the
    // transparency: for t = 64, tone1 gets -64 and tone2 gets -192.
    ScaleTable(rows.tone2, rows.tone2Parameter, t - 256);
    if ((flags & kTransferStoreBits) == 0) {
        // A stage applies the transparency itself; the store then composes as if there were none.
        const std::int32_t storeT = staged ? 0 : t;
        // With a stage and t = 64 the fade runs after the stage, storeT is 0, and the standard
        // store is a copy or an over, not a faded one. Passing t on to the store too would apply
        // it twice.
        if (staged && t > 0 && !fadeIncluded) ctx->fade = forms.sse2 ? StageFadeSse2 : StageFade;
        ScaleTable(rows.tone1, rows.tone1Parameter, -storeT);
        rows.storeTransparency = storeT;
        ctx->store = StandardStore(targetDepth, flags, storeT, forms);
    } else {
        const std::uint32_t mode = (flags >> 24) & 0x7F;
        // White leaves the destination unchanged under multiplication, so a multiplied source has
        // to fade toward white; fading it toward black would darken the destination instead.
        if (t > 0 && !fadeIncluded)
            ctx->fade = mode == kStoreMultiply ? StageFadeTowardWhite
                        : forms.sse2           ? StageFadeSse2
                                               : StageFade;
        ScaleTable(rows.tone1, rows.tone1Parameter, -t);
        rows.storeTransparency = t;
        // Store modes exist for 32-bit and 8-bit targets only, so a 24-bit target with a mode is
        // refused just below.
        ctx->store = targetDepth == 32  ? StoreModeRoutine32(mode)
                     : targetDepth == 8 ? StoreModeRoutine8(mode)
                                        : nullptr;
    }
    if (ctx->store == nullptr) return kDrawRefused;
    if ((flags & kTransferDepthMask) == 0) ClearMask(ctx);
    // A one-pass routine leaves no place between sampling and storing, so it is considered only
    // when neither a stage nor a fade has to run there.
    ctx->sampleStore = transformed && ctx->stage == nullptr && ctx->fade == nullptr
                           ? SampleStore(ctx->fetch, ctx->store, forms)
                           : nullptr;
    ctx->transferFlags = flags;
    ctx->operations.transfer = driver;
    return kDrawDone;
}

std::int32_t PrepareUntransformed(ImageDrawContext* ctx, const ImageTransferParam* param, std::uint32_t flags,
                                  const Forms& forms) {
    const ImageBufferInfo* source = param->source;
    if (source == nullptr) return kDrawRefused;
    std::int64_t x = param->x, y = param->y;
    // Fixed-point positions reach this path only with zero fractions, since a fraction makes the
    // transfer transformed. The shift therefore loses nothing: 0x00050000 becomes 5.
    if ((flags & kTransferFixed) != 0) {
        x >>= 16;
        y >>= 16;
    }
    const ImagePoint position{ClampToInt32(x + ctx->origin.x), ClampToInt32(y + ctx->origin.y)};
    const ImageSize size{source->width, source->height};
    ImageArea part;
    if (ImageClipRect(&part, &ctx->clip, param->sourceRect, &position, &size) == nullptr) return Nothing(ctx);
    // The position belongs to the corner of the source rectangle, with negative edges taken as 0.
    // What clipping cut off at the left is part.x - cornerX: for a rectangle starting at 10, a
    // position of -5 and a visible part starting at 15, the destination column is 15 - 10 - 5 = 0.
    const std::int64_t cornerX = param->sourceRect != nullptr ? std::max(param->sourceRect->left, 0) : 0;
    const std::int64_t cornerY = param->sourceRect != nullptr ? std::max(param->sourceRect->top, 0) : 0;
    const ImageArea destination{ClampToInt32(part.x - cornerX + position.x),
                                ClampToInt32(part.y - cornerY + position.y), part.width, part.height};
    if (ImageMakeSubImage(&ctx->transferSource, source, &part) != 0 ||
        ImageMakeSubImage(&ctx->transferTarget, ctx->target, &destination) != 0)
        return kDrawRefused;
    ClearMask(ctx);
    // The mask view is cut with the same rectangle as the target view, so that equal rows and
    // columns of the two belong together.
    if ((flags & kTransferDepthMask) != 0 &&
        ImageMakeSubImage(&ctx->transferMask, ctx->mask, &destination) != 0)
        return kDrawRefused;

    // Only transfers without ramp, stage or store mode try the whole-row routines. The alpha flag
    // is settled first because FastRoutine turns most composed transfers away, and a needless flag
    // would cost an opaque source its quick copy.
    if ((flags & (kTransferRamp | 0xFFFF0000u)) == 0) {
        if (!HasAlpha(source))
            flags &= ~kTransferAlpha;
        else if (!HasAlpha(ctx->target))
            flags |= kTransferAlpha;
        if (DirectRow routine = FastRoutine(ctx, flags, forms); routine != nullptr) {
            ctx->direct = routine;
            ctx->operations.transfer = ImageDrawTransferWhole;
            return kDrawDone;
        }
    }
    return FinishPreparation(ctx, param, flags, false, forms);
}

// The source row table of the visible part, in the context heap; kept while transfers read the
// same rows, as the pieces of one image drawn one after another do.
bool BuildRowTable(ImageDrawContext* ctx) {
    // The table holds row addresses, not pixels, so it stays valid when the image's contents
    // change, and the width need not match. A shorter part starting at the same row reuses the
    // beginning of a longer table.
    const ImageBufferInfo& part = ctx->transferSource;
    if (part.pixels == ctx->sourceRowsFirst && part.pitch == ctx->sourceRowsPitch &&
        part.height <= ctx->sourceRowsCount)
        return true;
    // Forgets the old contents before anything can fail, so a table that was freed or half
    // replaced is not taken for a match by a later transfer.
    ctx->sourceRowsCount = 0;
    if (part.height > ctx->sourceRowCapacity) {
        if (ctx->sourceRowTable != nullptr) tzkHeapFree(ctx->heap, ctx->sourceRowTable, 0);
        // Together with the null pointer after a failed allocation, a capacity of 0 makes the next
        // call try again instead of writing through the old address.
        ctx->sourceRowCapacity = 0;
        const std::uint64_t bytes =
            std::uint64_t{static_cast<std::uint32_t>(part.height)} * sizeof(std::uint8_t*);
        // The heap takes a 32-bit size; with 8-byte pointers the limit is passed at 536870912
        // rows.
        ctx->sourceRowTable = bytes > UINT32_MAX ? nullptr
                                                 : static_cast<std::uint8_t**>(tzkHeapAllocate(
                                                       ctx->heap, static_cast<std::uint32_t>(bytes), 0));
        if (ctx->sourceRowTable == nullptr) return false;
        ctx->sourceRowCapacity = part.height;
    }
    for (std::int32_t i = 0; i < part.height; ++i) ctx->sourceRowTable[i] = ImageRow(&part, i);
    ctx->sourceRowsFirst = part.pixels;
    ctx->sourceRowsPitch = part.pitch;
    ctx->sourceRowsCount = part.height;
    return true;
}

// The destination polygon: the point list moved by the origin, or the parallelogram of the
// source part, each edge one destination pixel shorter than the scaled source.
std::int32_t ClipShape(ImageDrawContext* ctx, const ImageTransferParam* param, std::uint32_t flags,
                       const float m[4], std::int64_t positionX, std::int64_t positionY) {
    // Returns 1 with the spans in the context's span buffer, 0 when nothing is visible and -1 when
    // the point copy cannot be allocated. A point list replaces only the outline; the matrix and
    // position still decide which source pixel lands where.
    if ((flags & kTransferPoints) != 0) {
        const std::uint64_t bytes = std::uint64_t{param->pointCount} * 8;
        if (bytes > UINT32_MAX) return -1;
        auto* points = static_cast<float*>(tzkHeapAllocate(ctx->heap, static_cast<std::uint32_t>(bytes), 0));
        if (points == nullptr) return -1;
        for (std::uint32_t i = 0; i < param->pointCount; ++i) {
            points[2 * i] = param->points[2 * i] + static_cast<float>(ctx->origin.x);
            points[2 * i + 1] = param->points[2 * i + 1] + static_cast<float>(ctx->origin.y);
        }
        void* spans =
            ImageClipPolygon(ctx->spanBuffer, &ctx->clip, param->pointCount, points, nullptr, nullptr);
        tzkHeapFree(ctx->heap, points, 0);
        return spans != nullptr ? 1 : 0;
    }
    const float x0 = static_cast<float>(static_cast<double>(positionX) / 65536.0);
    const float y0 = static_cast<float>(static_cast<double>(positionY) / 65536.0);
    // la and lc are the lengths that one source pixel gets along a row and down a column. A matrix
    // with a zero row has determinant 0 and is turned away before this, so the divisions below do
    // not meet one.
    const float la = std::sqrt(m[0] * m[0] + m[1] * m[1]), lc = std::sqrt(m[2] * m[2] + m[3] * m[3]);
    // The corners are pixel positions, with the last pixel included: a source 100 pixels wide at
    // scale 2 gives ex = 199, so the edge runs from x0 to x0 + 199 and covers 200 pixels.
    const float ex = la * static_cast<float>(ctx->transferSource.width) - 1.0f;
    const float ey = lc * static_cast<float>(ctx->transferSource.height) - 1.0f;
    const float ax = m[0] / la * ex, ay = m[1] / la * ex, cx = m[2] / lc * ey, cy = m[3] / lc * ey;
    const float points[8] = {x0, y0, x0 + ax, y0 + ay, x0 + ax + cx, y0 + ay + cy, x0 + cx, y0 + cy};
    return ImageClipPolygon(ctx->spanBuffer, &ctx->clip, 4, points, nullptr, nullptr) != nullptr ? 1 : 0;
}

std::int32_t PrepareTransformed(ImageDrawContext* ctx, const ImageTransferParam* param, std::uint32_t flags,
                                const float m[4], const Forms& forms) {
    // Set first so that each early return with kDrawDone below means a successful transfer that
    // draws nothing. FinishPreparation replaces it once there is something to draw.
    ctx->operations.transfer = ImageDrawTransferNothing;
    const double det = static_cast<double>(m[0]) * m[3] - static_cast<double>(m[1]) * m[2];
    // The negated comparison also catches a NaN determinant. A matrix that flattens the image to
    // almost no area is not an error, only invisible.
    if (!(std::fabs(det) >= kIdentityTolerance)) return kDrawDone;
    const double k = 65536.0 / det;
    // The clamp keeps the value inside the 64-bit range before it is converted, and ClampToInt32
    // then saturates it to a 16.16 step.
    auto step = [](double v) { return ClampToInt32(RoundDoubleToInt64(std::clamp(v, -4.0e18, 4.0e18))); };
    TransferRowState& rows = ctx->rows;
    // The steps are the inverse matrix in 16.16: how far the source position moves per destination
    // column and row. At scale 2 the determinant is 4 and k is 16384, so du = 2 × 16384 = 32768,
    // half a source pixel per column.
    rows.du = step(m[3] * k);
    rows.dv = step(-m[1] * k);
    ctx->stepUY = step(-m[2] * k);
    ctx->stepVY = step(m[0] * k);

    // The whole target, not a clipped part, because the spans count rows and columns from the
    // target's own corner.
    ImageMakeSubImage(&ctx->transferTarget, ctx->target, nullptr);
    ClearMask(ctx);
    if ((flags & kTransferDepthMask) != 0) ImageMakeSubImage(&ctx->transferMask, ctx->mask, nullptr);

    const ImageBufferInfo* source = param->source;
    if (source == nullptr) return kDrawRefused;
    ImageArea part{0, 0, source->width, source->height};
    if (const ImageRect* r = param->sourceRect; r != nullptr) {
        if (r->left >= source->width || r->top >= source->height) return kDrawDone;
        part.x = std::max(r->left, 0);
        part.y = std::max(r->top, 0);
        // The right and bottom edges are inclusive, so right equal to left is still one pixel wide
        // and only a smaller value is empty.
        if (r->right < part.x || r->bottom < part.y) return kDrawDone;
        // Formed in 64 bits because right + 1 would overflow for a rectangle reaching INT32_MAX.
        // With left 10 and right 19 in a wide enough source the width is min(20, width) - 10 = 10.
        part.width = ClampToInt32(std::min<std::int64_t>(std::int64_t{r->right} + 1, source->width) - part.x);
        part.height =
            ClampToInt32(std::min<std::int64_t>(std::int64_t{r->bottom} + 1, source->height) - part.y);
    }
    if (ImageMakeSubImage(&ctx->transferSource, source, &part) != 0) return kDrawRefused;
    if (!BuildRowTable(ctx)) return kDrawRefused;
    rows.sourceRows = ctx->sourceRowTable;
    rows.sourceWidth = ctx->transferSource.width;
    rows.sourceHeight = ctx->transferSource.height;
    rows.sourcePitch = ctx->transferSource.pitch;

    // 16.16 in 64 bits. The origin is in whole pixels and is scaled in both cases; the position is
    // scaled only when it is not fixed-point already.
    const std::int64_t positionX = (flags & kTransferFixed) != 0
                                       ? std::int64_t{ctx->origin.x} * 65536 + param->x
                                       : (std::int64_t{ctx->origin.x} + param->x) * 65536;
    const std::int64_t positionY = (flags & kTransferFixed) != 0
                                       ? std::int64_t{ctx->origin.y} * 65536 + param->y
                                       : (std::int64_t{ctx->origin.y} + param->y) * 65536;
    const std::int32_t shape = ClipShape(ctx, param, flags, m, positionX, positionY);
    if (shape < 0) return kDrawRefused;
    if (shape == 0) return kDrawDone;

    // The source position at destination column 0 of the first row.
    const std::int64_t firstRow = SpanHeader(ctx->spanBuffer)->firstRow;
    const std::int64_t down = firstRow * 65536 - positionY;
    // Steps down from the position to the first span row, then back left to column 0. At scale 2
    // with x = 10 and the first row at the position's y, down is 0 and rowU is -5.0; ten columns
    // of half a pixel bring it to 0 at the image's left edge.
    ctx->rowU =
        static_cast<std::int32_t>(MultiplyShift16(down, ctx->stepUY) - MultiplyShift16(positionX, rows.du));
    ctx->rowV =
        static_cast<std::int32_t>(MultiplyShift16(down, ctx->stepVY) - MultiplyShift16(positionX, rows.dv));
    return FinishPreparation(ctx, param, flags, true, forms);
}

}  // namespace

std::int32_t ImageDrawPrepareTransfer(ImageDrawContext* ctx, const ImageTransferParam* param) {
    // Cleared before any check, so that a failed preparation cannot leave the previous transfer
    // ready to be drawn again.
    ctx->operations.transfer = ImageDrawTransferNotPrepared;
    if (ctx->target == nullptr) return kDrawRefused;
    // 256 and above is fully transparent, which is a success without pixels. Later code can
    // therefore count on a transparency from 0 to 255.
    if (param->transparency >= 256) return Nothing(ctx);
    ctx->rows.transparency = static_cast<std::int32_t>(param->transparency);
    // Only the two sampling flags pass from the context into the transfer; other bits set there
    // have no effect here.
    std::uint32_t flags = (ctx->blendFlags & (kDrawSmooth | kDrawNearest)) | param->flags;
    // Dropping the flag when the target has no mask lets the code further down use the mask
    // wherever the flag is still set.
    if (ctx->mask == nullptr) flags &= ~kTransferDepthMask;
    // A point list always takes the transformed path, even with an identity matrix, because only
    // that path clips to a polygon.
    if ((flags & kTransferPoints) != 0) {
        if (param->pointCount < 3 || param->points == nullptr) return kDrawBadPoints;
        flags |= kTransferTransformed;
    } else if ((flags & kTransferFixed) != 0 && ((param->x | param->y) & 0xFFFF) != 0) {
        flags |= kTransferTransformed;
    }
    float m[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    if (param->matrix != nullptr) {
        std::memcpy(m, param->matrix, sizeof m);
        // A scale of 1.00001 is within the tolerance and is copied as if it were 1. If a point
        // list or a fractional position has already forced the transformed path, the matrix is
        // used there with its exact values.
        if (Significant(m[1]) || Significant(m[2]) || Significant(m[0] - 1.0f) || Significant(m[3] - 1.0f))
            flags |= kTransferTransformed;
    }
    const Forms forms = CurrentForms();
    const std::int32_t result = (flags & kTransferTransformed) == 0
                                    ? PrepareUntransformed(ctx, param, flags, forms)
                                    : PrepareTransformed(ctx, param, flags, m, forms);
    // After any refusal slot 9 draws nothing and says it was not prepared.
    if (result != kDrawDone) ctx->operations.transfer = ImageDrawTransferNotPrepared;
    return result;
}
