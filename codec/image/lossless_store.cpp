// The store routines of the lossless decoder: the visible part of the restored block into the
// destination, one routine per destination depth.
#include <cstring>

#include "codec/image/decoder.h"
#include "codec/image/lossless_sse2.h"
#include "foundation/system/processor.h"

// One byte is written per pixel, and the target's pixel size serves as the step, so further bytes
// of a wider pixel stay as they are.
void JVKOPDecoder::StoreLossless8() {
    const std::uint8_t* plane = work_.Get();
    for (std::uint32_t y = 0; y < storeRows_; ++y) {
        // The signed, pointer-wide product lets a negative pitch walk upwards through memory;
        // unsigned arithmetic with y would wrap.
        std::uint8_t* row = target_ + static_cast<std::intptr_t>(y) * targetPitch_;
        for (std::uint32_t x = 0; x < storeColumns_; ++x)
            row[x * targetBytesPerPixel_] = plane[y * geometry_.side + x];
    }
}

void JVKOPDecoder::StoreLossless16() {
    const std::uint32_t a = geometry_.area;
    const std::uint8_t* planes = work_.Get();
    for (std::uint32_t y = 0; y < storeRows_; ++y) {
        std::uint8_t* row = target_ + static_cast<std::intptr_t>(y) * targetPitch_;
        for (std::uint32_t x = 0; x < storeColumns_; ++x) {
            const std::uint32_t p = y * geometry_.side + x;
            // Each plane gives its low five bits, plane 0 lowest, with no scaling. Samples 1, 2, 3
            // make 3 * 1024 + 2 * 32 + 1 = 0x0C41, written as 0x41 and then 0x0C.
            const std::uint32_t value =
                ((planes[2 * a + p] & 31u) << 10) | ((planes[a + p] & 31u) << 5) | (planes[p] & 31u);
            row[2 * x] = static_cast<std::uint8_t>(value);
            row[2 * x + 1] = static_cast<std::uint8_t>(value >> 8);
        }
    }
}

namespace {

// Columns and rows are the visible extent, while plane offsets use the full side and area, so a
// block cut off at the image edge still reads the right samples.
template <bool Add, std::uint32_t Channels>
void StorePlanes(const std::uint8_t* planes, const LosslessGeometry& g, std::uint8_t* target,
                 std::int32_t pitch, std::uint32_t step, std::uint32_t columns, std::uint32_t rows) {
    for (std::uint32_t y = 0; y < rows; ++y) {
        std::uint8_t* out = target + static_cast<std::intptr_t>(y) * pitch;
        const std::uint8_t* in[Channels];
        for (std::uint32_t c = 0; c < Channels; ++c) in[c] = planes + c * g.area + y * g.side;
        // Only replacing takes the whole-pixel path: it joins bytes by OR, which cannot form sums.
        if (!Add && step == 4) {
            // Whole 32-bit pixels: one read and one write each, the fourth byte kept or replaced.
            constexpr std::uint32_t kKept = Channels == 3 ? 0xFF000000u : 0;
            for (std::uint32_t x = 0; x < columns; ++x, out += 4) {
                std::uint32_t pixel = 0;
                // The old pixel is read only when its fourth byte has to survive; four planes
                // replace all of it.
                if constexpr (Channels == 3) std::memcpy(&pixel, out, 4);
                pixel &= kKept;
                for (std::uint32_t c = 0; c < Channels; ++c)
                    pixel |= static_cast<std::uint32_t>(in[c][x]) << (8 * c);
                // Copying through memcpy allows a target that is not aligned to four bytes.
                std::memcpy(out, &pixel, 4);
            }
            continue;
        }
        for (std::uint32_t x = 0; x < columns; ++x, out += step) {
            for (std::uint32_t c = 0; c < Channels; ++c) {
                // The sum is cut to one byte per channel, so 200 + 100 gives 44 and nothing
                // carries into the neighbouring channel.
                if constexpr (Add)
                    out[c] = static_cast<std::uint8_t>(out[c] + in[c][x]);
                else
                    out[c] = in[c][x];
            }
        }
    }
}

}  // namespace

namespace {

// Whole blocks of side 8 into 32-bit pixels go through the vector form.
bool StoresWholeRows(const LosslessGeometry& g, std::uint32_t step, std::uint32_t columns) {
    // The vector form writes eight pixels in every row, so a block cut off at the right edge must
    // take the plain loop. A block cut off at the bottom may still use it, since the row count is
    // passed on.
    return step == 4 && g.side == kLosslessVectorSide && columns == kLosslessVectorSide &&
           (GetProcessorFlags() & kProcessorSSE2) != 0;
}

}  // namespace

// Serves both 3-byte and 4-byte pixels through the step. A 3-byte target goes through the byte
// loop, and 4-byte pixels keep their fourth byte on either path.
void JVKOPDecoder::StoreLossless24() {
    if (StoresWholeRows(geometry_, targetBytesPerPixel_, storeColumns_))
        return StoreRows8SSE2(work_.Get(), 3, target_, targetPitch_, storeRows_);
    StorePlanes<false, 3>(work_.Get(), geometry_, target_, targetPitch_, targetBytesPerPixel_, storeColumns_,
                          storeRows_);
}

// Adding has no vector form here. With a step of 4 the fourth byte is left alone, because only
// three channels are visited.
void JVKOPDecoder::AddLossless24() {
    StorePlanes<true, 3>(work_.Get(), geometry_, target_, targetPitch_, targetBytesPerPixel_, storeColumns_,
                         storeRows_);
}

// The step is fixed at 4, since four planes fill a whole pixel, alpha included.
void JVKOPDecoder::StoreLosslessBGRA() {
    if (StoresWholeRows(geometry_, 4, storeColumns_))
        return StoreRows8SSE2(work_.Get(), 4, target_, targetPitch_, storeRows_);
    StorePlanes<false, 4>(work_.Get(), geometry_, target_, targetPitch_, 4, storeColumns_, storeRows_);
}

// Alpha is accumulated like the colours: a difference of 0 leaves the destination's alpha
// unchanged.
void JVKOPDecoder::AddLosslessBGRA() {
    StorePlanes<true, 4>(work_.Get(), geometry_, target_, targetPitch_, 4, storeColumns_, storeRows_);
}
