// The row routines of an image transfer: fetch routines that read or sample one row of source
// pixels into a row of 32-bit pixels (colour multiplied by alpha), colour stages that change that
// row in place, stores that composite it into a destination row, and whole-row routines that go
// straight from source to destination. The preparation of a transfer fills a TransferRowState
// and chooses one routine of each kind; the loops themselves take no decisions beyond the pixel
// arithmetic.
#pragma once
#include <cstdint>

// Which processor form a routine follows. The plain and vector forms differ in the last bit of
// the add-colour and multiply stages and of the ramp table; the vector form alone samples
// bilinearly.
enum class TransferForm { kPlain, kVector };

struct TransferRowState {
    std::uint32_t colourTable[256];  // ramp or palette entries read by 8-bit fetches
    std::uint8_t tone1[256];         // v × (256 − t) / 256, t the store's transparency
    std::uint8_t tone2[256];         // v × t / 256, t the transfer's transparency
    // The scale parameters tone1 and tone2 were last built for; INT32_MIN before the first.
    std::int32_t tone1Parameter = INT32_MIN;
    std::int32_t tone2Parameter = INT32_MIN;
    std::int32_t transparency;       // of the transfer, 0..255: the colour stages' fade
    std::int32_t storeTransparency;  // what the faded and masked stores apply (tone1's t)
    std::uint32_t depthReference;
    std::uint32_t colour;        // colour parameter of the colour stage
    std::uint32_t alphaFill;     // OR-ed into fetched 32-bit pixels: 0xFF000000 for sources without alpha
    std::int32_t keyIndex;       // the transparent index of an 8-bit source, or −1
    std::uint32_t palette[256];  // of an 8-bit source as stored; 0 beyond its palette
    // Sampling of a transformed transfer: the source rows, its size, the position (u, v) of the
    // next pixel and the step per destination pixel, all 16.16.
    std::uint8_t* const* sourceRows;
    std::int32_t sourceWidth;
    std::int32_t sourceHeight;
    // Bytes from one source row to the next where every row lies that far on from sourceRows[0];
    // 0 where only the table tells.
    std::int64_t sourcePitch = 0;
    std::int32_t u, v;
    std::int32_t du, dv;
};

// One step of a sampler: positions wrap in 32 bits, as the steps themselves do.
inline void StepPosition(TransferRowState& s) {
    s.u = static_cast<std::int32_t>(static_cast<std::uint32_t>(s.u) + static_cast<std::uint32_t>(s.du));
    s.v = static_cast<std::int32_t>(static_cast<std::uint32_t>(s.v) + static_cast<std::uint32_t>(s.dv));
}

// source: the source row (untransformed fetches) or unused (samplers, which advance u and v).
using FetchRow = void (*)(TransferRowState& state, std::uint32_t* out, const std::uint8_t* source,
                          std::int32_t count);
using ColourStage = void (*)(const TransferRowState& state, std::uint32_t* row, std::int32_t count);
// mask: the depth-mask row of the destination, or null.
using StoreRow = void (*)(const TransferRowState& state, std::uint8_t* destination, const std::uint32_t* row,
                          std::uint32_t* mask, std::int32_t count);
// Sampling composed straight into the destination row: count pixels from (u, v), which advance.
using SampleStoreRow = void (*)(TransferRowState& state, std::uint8_t* destination, std::int32_t count);
// Whole-row routines: source row to destination row without the row buffer.
using DirectRow = void (*)(const TransferRowState& state, std::uint8_t* destination,
                           const std::uint8_t* source, std::int32_t count);

// The 5-to-8-bit expansion (i × 255) / 31.
extern const std::uint8_t kExpand5[32];

// --- Fetches (scalar) ---
void FetchRow32(TransferRowState& state, std::uint32_t* out, const std::uint8_t* source, std::int32_t count);
void FetchRow24(TransferRowState& state, std::uint32_t* out, const std::uint8_t* source, std::int32_t count);
void FetchRow16(TransferRowState& state, std::uint32_t* out, const std::uint8_t* source, std::int32_t count);
void FetchRow8(TransferRowState& state, std::uint32_t* out, const std::uint8_t* source, std::int32_t count);
void SampleNearest32(TransferRowState& state, std::uint32_t* out, const std::uint8_t*, std::int32_t count);
void SampleNearest24(TransferRowState& state, std::uint32_t* out, const std::uint8_t*, std::int32_t count);
void SampleNearest16(TransferRowState& state, std::uint32_t* out, const std::uint8_t*, std::int32_t count);
void SampleNearest8(TransferRowState& state, std::uint32_t* out, const std::uint8_t*, std::int32_t count);
void SampleBilinear32(TransferRowState& state, std::uint32_t* out, const std::uint8_t*, std::int32_t count);

// --- Colour stages (scalar) ---
void StageAddColour(const TransferRowState& state, std::uint32_t* row, std::int32_t count);
void StageAddColourVector(const TransferRowState& state, std::uint32_t* row, std::int32_t count);
void StageMultiply(const TransferRowState& state, std::uint32_t* row, std::int32_t count);
// Scales the colour by the opacity first: the fade is part of it.
void StageMultiplyVector(const TransferRowState& state, std::uint32_t* row, std::int32_t count);
void StageAlphaMultiply(const TransferRowState& state, std::uint32_t* row, std::int32_t count);
void StageKeyColour(const TransferRowState& state, std::uint32_t* row, std::int32_t count);
void StageFade(const TransferRowState& state, std::uint32_t* row, std::int32_t count);
void StageFadeTowardWhite(const TransferRowState& state, std::uint32_t* row, std::int32_t count);

// --- Standard stores (scalar) ---
void StoreCopy32(const TransferRowState&, std::uint8_t* d, const std::uint32_t* s, std::uint32_t*,
                 std::int32_t n);
void StoreOver32(const TransferRowState&, std::uint8_t* d, const std::uint32_t* s, std::uint32_t*,
                 std::int32_t n);
void StoreFaded32(const TransferRowState&, std::uint8_t* d, const std::uint32_t* s, std::uint32_t*,
                  std::int32_t n);
void StoreMasked32(const TransferRowState&, std::uint8_t* d, const std::uint32_t* s, std::uint32_t* m,
                   std::int32_t n);
void StoreCopy24(const TransferRowState&, std::uint8_t* d, const std::uint32_t* s, std::uint32_t*,
                 std::int32_t n);
void StoreOver24(const TransferRowState&, std::uint8_t* d, const std::uint32_t* s, std::uint32_t*,
                 std::int32_t n);
void StoreFaded24(const TransferRowState&, std::uint8_t* d, const std::uint32_t* s, std::uint32_t*,
                  std::int32_t n);
void StoreMasked24(const TransferRowState&, std::uint8_t* d, const std::uint32_t* s, std::uint32_t* m,
                   std::int32_t n);
void StoreGrey8(const TransferRowState&, std::uint8_t* d, const std::uint32_t* s, std::uint32_t*,
                std::int32_t n);

// --- Store modes (scalar): 0 add … 5 darken, 8 cross-fade, 9 compose under the transmittance.
// Null for a mode without a routine at that depth. ---
StoreRow StoreModeRoutine32(std::uint32_t mode);
StoreRow StoreModeRoutine8(std::uint32_t mode);

// --- Whole-row routines (scalar) ---
void CopyBytes8(const TransferRowState&, std::uint8_t* d, const std::uint8_t* s, std::int32_t n);
void CopyBytes16(const TransferRowState&, std::uint8_t* d, const std::uint8_t* s, std::int32_t n);
void CopyBytes24(const TransferRowState&, std::uint8_t* d, const std::uint8_t* s, std::int32_t n);
void CopyBytes32(const TransferRowState&, std::uint8_t* d, const std::uint8_t* s, std::int32_t n);
void CopyOpaque32(const TransferRowState&, std::uint8_t* d, const std::uint8_t* s, std::int32_t n);
void CopyKey8(const TransferRowState&, std::uint8_t* d, const std::uint8_t* s, std::int32_t n);
void Convert24To32(const TransferRowState&, std::uint8_t* d, const std::uint8_t* s, std::int32_t n);
void Convert32To24(const TransferRowState&, std::uint8_t* d, const std::uint8_t* s, std::int32_t n);
void Palette8To24(const TransferRowState&, std::uint8_t* d, const std::uint8_t* s, std::int32_t n);
void Palette8To32(const TransferRowState&, std::uint8_t* d, const std::uint8_t* s, std::int32_t n);
void PaletteKey8To24(const TransferRowState&, std::uint8_t* d, const std::uint8_t* s, std::int32_t n);
void PaletteKey8To32(const TransferRowState&, std::uint8_t* d, const std::uint8_t* s, std::int32_t n);
// Faded: the colour table holds the palette scaled by the opacity, tone2 scales the destination.
void PaletteFaded8To24(const TransferRowState&, std::uint8_t* d, const std::uint8_t* s, std::int32_t n);
void PaletteFaded8To32(const TransferRowState&, std::uint8_t* d, const std::uint8_t* s, std::int32_t n);
void RampAdd24(const TransferRowState&, std::uint8_t* d, const std::uint8_t* s, std::int32_t n);
void RampAdd32(const TransferRowState&, std::uint8_t* d, const std::uint8_t* s, std::int32_t n);
void RampOver24(const TransferRowState&, std::uint8_t* d, const std::uint8_t* s, std::int32_t n);
void RampOver32(const TransferRowState&, std::uint8_t* d, const std::uint8_t* s, std::int32_t n);

// --- Nearest 32-bit sampling with the 32-bit copy, over and faded stores, in one pass ---
void SampleNearestCopy32(TransferRowState& state, std::uint8_t* d, std::int32_t count);
void SampleNearestOver32(TransferRowState& state, std::uint8_t* d, std::int32_t count);
void SampleNearestFaded32(TransferRowState& state, std::uint8_t* d, std::int32_t count);

// --- Tables ---
// The 256-entry ramp from c1 (value 0) to c2 (value 255), colour and alpha multiplied by the
// coverage i × (256 − t) / 256.
void BuildRampTable(std::uint32_t table[256], std::uint32_t colour1, std::uint32_t colour2,
                    std::int32_t transparency, TransferForm form);

// --- SSE2 routines: the same bytes as the scalar routine of the same name ---
void SampleBilinear32Sse2(TransferRowState& state, std::uint32_t* out, const std::uint8_t*,
                          std::int32_t count);
void StageFadeSse2(const TransferRowState& state, std::uint32_t* row, std::int32_t count);
void StoreOver32Sse2(const TransferRowState&, std::uint8_t* d, const std::uint32_t* s, std::uint32_t*,
                     std::int32_t n);
void StoreFaded32Sse2(const TransferRowState&, std::uint8_t* d, const std::uint32_t* s, std::uint32_t*,
                      std::int32_t n);
void StoreMasked32Sse2(const TransferRowState&, std::uint8_t* d, const std::uint32_t* s, std::uint32_t* m,
                       std::int32_t n);
void CopyOpaque32Sse2(const TransferRowState&, std::uint8_t* d, const std::uint8_t* s, std::int32_t n);
void RampAdd32Sse2(const TransferRowState&, std::uint8_t* d, const std::uint8_t* s, std::int32_t n);
// Bilinear 32-bit sampling with the 32-bit copy, over and faded stores in one pass: the bytes of
// SampleBilinear32 followed by the store of the same name.
void SampleBilinearCopy32Sse2(TransferRowState& state, std::uint8_t* d, std::int32_t count);
void SampleBilinearOver32Sse2(TransferRowState& state, std::uint8_t* d, std::int32_t count);
void SampleBilinearFaded32Sse2(TransferRowState& state, std::uint8_t* d, std::int32_t count);

// --- AVX2 routines: the bytes of the SSE2 routine of the same name, eight pixels at a time ---
void SampleBilinearCopy32Avx2(TransferRowState& state, std::uint8_t* d, std::int32_t count);
void SampleBilinearOver32Avx2(TransferRowState& state, std::uint8_t* d, std::int32_t count);
void SampleBilinearFaded32Avx2(TransferRowState& state, std::uint8_t* d, std::int32_t count);
