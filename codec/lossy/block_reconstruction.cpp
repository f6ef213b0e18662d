/*
 * Brings coefficient bytes back to 8 x 8 blocks of 16-bit values. MakeStepTable prepares the
 * multipliers, DequantizeBlocks applies them, and either the inverse DCT or the lapped stages then
 * work on each block in place. The mask from DequantizeBlocks shows which blocks have more than a
 * DC value; the others suit InverseDCTFlatBlock. DCT blocks are independent, but the lapped stages
 * hand state from one block to the next, so their neighbours above and to the left must come
 * first.
 */
#include "codec/lossy/block_reconstruction.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "codec/lossy/lossy_basis.h"
#include "foundation/system/processor.h"

// Entry k is the place, 8 * row + column, of the coefficient with index k.
const std::uint8_t kZigzagOrder[kBlockArea] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

namespace {

std::int16_t Saturate16(std::int64_t value) {
    return static_cast<std::int16_t>(value < -32768 ? -32768 : value > 32767 ? 32767 : value);
}

// The low 16 bits as a signed value: the lapped stages work in 16-bit lanes.
std::int16_t Wrap16(std::int32_t value) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(value)));
}

// Left and right shifts by a stream-given amount: 0 from 32 on.
std::uint64_t ShiftLeft(std::uint64_t value, std::int32_t amount) {
    // A shift by 64 or more is undefined for this type, and a scale byte can ask for up to 66.
    return amount >= 32 ? 0 : value << amount;
}
std::uint64_t ShiftRight(std::uint64_t value, std::int32_t amount) {
    return amount >= 32 ? 0 : value >> amount;
}

// The three rotations of a lapped line (elements 1, 3, 5, 7 at the given stride): `preShift`
// scales elements 1 and 3 first; `shifts` are those of t, element 7, u, element 5 and elements 1
// and 3.
struct RotationShifts {
    std::int32_t preShift, t, seven, u, five, oneThree;
};

void RotateLappedLine(std::int16_t* line, std::int32_t stride, const RotationShifts& s) {
    // All four inputs are read before any is overwritten, since the rotations feed on one another:
    // t goes into u, and u into elements 1 and 3. The even elements are left alone.
    const std::int32_t a1 = line[1 * stride], a3 = line[3 * stride];
    const std::int32_t a5 = line[5 * stride], a7 = line[7 * stride];
    const std::int32_t t = Wrap16((a5 * kLappedCosine[0] + a7 * kLappedSine[0]) >> s.t);
    line[7 * stride] = Wrap16((a7 * kLappedCosine[0] - a5 * kLappedSine[0]) >> s.seven);
    const std::int32_t b3 = Wrap16(a3 << s.preShift);
    const std::int32_t u = Wrap16((b3 * kLappedCosine[1] + t * kLappedSine[1]) >> s.u);
    line[5 * stride] = Wrap16((t * kLappedCosine[1] - b3 * kLappedSine[1]) >> s.five);
    const std::int32_t b1 = Wrap16(a1 << s.preShift);
    line[1 * stride] = Wrap16((b1 * kLappedCosine[2] + u * kLappedSine[2]) >> s.oneThree);
    line[3 * stride] = Wrap16((u * kLappedCosine[2] - b1 * kLappedSine[2]) >> s.oneThree);
}

}  // namespace

void MakeStepTable(const std::uint8_t* quantisation, std::int8_t scale, std::uint16_t* entries) {
    // The 3 gives each entry three fractional bits, which DequantizeBlocks shifts out again. A
    // step of 10 with scale 3 has r = 4: 160 plus half of it is 240, that is 10 * 3 * 8.
    const std::int32_t r = (scale >> 1) + 3;
    const bool odd = (scale & 1) != 0;
    for (std::uint32_t j = 0; j < kBlockArea; ++j) {
        const std::uint64_t b = quantisation[j] + 1u;
        std::uint64_t entry;
        if (r >= 0) {
            const std::uint64_t v = ShiftLeft(b, r);
            entry = v + (odd ? v >> 1 : 0);
        } else {
            // Reached for scales of -7 and below. Small steps can vanish here: a step of 1 with
            // scale -8 gives 0, and its coefficients then become 0.
            entry = ShiftRight(b + (odd ? b >> 1 : 0), -r);
        }
        // Keeps the low 16 bits, so large products wrap rather than saturate.
        entries[j] = static_cast<std::uint16_t>(entry);
    }
}

std::uint32_t DequantizeBlocks(const std::int8_t* bytes, std::uint32_t blockCount,
                               const std::uint16_t* const* entries, std::int16_t* blocks) {
    // Bit n stands for block n, which limits a call to 32 blocks.
    std::uint32_t withAC = 0;
    // Most coefficient bytes are 0, and so are whole groups of the high frequencies: the groups
    // after the last nonzero byte are not looked at.
    std::fill_n(blocks, blockCount * kBlockArea, 0);
    std::uint32_t end = blockCount * kBlockArea;
    // Steps back eight bytes at a time while they are all zero, then the byte loop finds the exact
    // end.
    for (std::uint64_t word = 0; end >= 8; end -= 8) {
        std::memcpy(&word, bytes + end - 8, 8);
        if (word != 0) break;
    }
    while (end > 0 && bytes[end - 1] == 0) --end;
    // Rounds up to whole groups, so blockCount must not be 0. If the last nonzero byte is number
    // 15 and there are 6 blocks, end is 16 and 3 groups are read; with only zeros no group is.
    const std::uint32_t groups = (end + blockCount - 1) / blockCount;
    for (std::uint32_t j = 0; j < groups; ++j) {
        const std::int8_t* group = bytes + j * blockCount;
        if (std::all_of(group, group + blockCount, [](std::int8_t b) { return b == 0; })) continue;
        for (std::uint32_t n = 0; n < blockCount; ++n) {
            if (group[n] == 0) continue;
            // The shift rounds towards minus infinity: with an entry of 12, a byte of 1 gives 1
            // but -1 gives -2.
            const std::int32_t value = (group[n] * static_cast<std::int32_t>(entries[n][j])) >> 3;
            blocks[n * kBlockArea + kZigzagOrder[j]] =
                static_cast<std::int16_t>(std::clamp(value, -32768, 32767));
            if (j != 0) withAC |= 1u << n;
        }
    }
    return withAC;
}

void InverseDCTBlockPlain(std::int16_t* block, std::int32_t rowShift, std::int32_t columnShift,
                          bool lowOnly) {
    // With lowOnly just the first four rows and columns are read; whatever the others hold is
    // taken as zero.
    const std::uint32_t n = lowOnly ? 4 : 8;
    std::int16_t t[8][8] = {};  // t[k][v]: output column k of row v
    for (std::uint32_t v = 0; v < n; ++v)
        for (std::uint32_t k = 0; k < 8; ++k) {
            std::int64_t sum = 0;
            for (std::uint32_t u = 0; u < n; ++u) sum += std::int64_t{block[8 * v + u]} * kIDCTBasis[k][u];
            // Saturating after each pass, not only at the end, is part of the result for extreme
            // input.
            t[k][v] = Saturate16(sum >> rowShift);
        }
    // The second pass reads only t, so it can overwrite the block as it goes.
    for (std::uint32_t x = 0; x < 8; ++x)
        for (std::uint32_t y = 0; y < 8; ++y) {
            std::int64_t sum = 0;
            for (std::uint32_t v = 0; v < n; ++v) sum += std::int64_t{t[x][v]} * kIDCTBasis[y][v];
            block[8 * y + x] = Saturate16(sum >> columnShift);
        }
}

void InverseDCTBlock(std::int16_t* block, std::int32_t rowShift, std::int32_t columnShift, bool lowOnly) {
    if ((GetProcessorFlags() & kProcessorSSE2) != 0)
        InverseDCTBlockSSE2(block, rowShift, columnShift, lowOnly);
    else
        InverseDCTBlockPlain(block, rowShift, columnShift, lowOnly);
}

void InverseDCTFlatBlock(std::int16_t* block, std::int32_t rowShift, std::int32_t columnShift) {
    // Does both passes for the DC value alone, keeping the separate shifts and saturation because
    // one combined shift could round differently. One value serves the whole block since the DC
    // basis function is constant.
    const std::int16_t middle = Saturate16((std::int64_t{block[0]} * kIDCTBasis[0][0]) >> rowShift);
    std::fill_n(block, kBlockArea, Saturate16((std::int64_t{middle} * kIDCTBasis[0][0]) >> columnShift));
}

void InverseLappedStagesPlain(std::int16_t* block, std::int16_t* leftState, std::int16_t* upperState) {
    // Compared with kHorizontal, the vertical shifts keep t, u and the pre-shifted elements 16
    // times larger between the rotations and leave all four results 4 times larger. The even rows
    // are multiplied by 4 below to match.
    static constexpr RotationShifts kVertical = {4, 11, 13, 15, 17, 17};
    static constexpr RotationShifts kHorizontal = {0, 15, 15, 15, 15, 15};
    for (std::uint32_t c = 0; c < 8; ++c) RotateLappedLine(block + c, 8, kVertical);
    for (std::uint32_t c = 0; c < 8; ++c)
        for (std::uint32_t k = 0; k < 4; ++k) {
            std::int16_t* even = block + 8 * (2 * k) + c;
            std::int16_t* odd = even + 8;
            // The sum left by the block above is read before it is replaced. With *even = 10, *odd
            // = 8 and p = 100, e is 40 and d is 32: the state becomes 48 and the rows become 132
            // and 68.
            const std::int32_t e = Wrap16(*even * 4), o = *odd, p = upperState[8 * (2 * k) + c];
            const std::int32_t d = Wrap16(e - o);
            upperState[8 * (2 * k) + c] = Wrap16(e + o);
            upperState[8 * (2 * k + 1) + c] = static_cast<std::int16_t>(d);
            *even = Wrap16(p + d);
            *odd = Wrap16(p - d);
        }
    // Must follow the vertical stage, whose output it rotates.
    for (std::uint32_t r = 0; r < 8; ++r) RotateLappedLine(block + 8 * r, 1, kHorizontal);
    for (std::uint32_t r = 0; r < 8; ++r)
        for (std::uint32_t k = 0; k < 4; ++k) {
            std::int16_t* pair = block + 8 * r + 2 * k;
            std::int16_t* state = leftState + 8 * r + 2 * k;
            // The same exchange with the block to the left: a = 10, b = 4 and p = 20 leave 14 in
            // the state.
            const std::int32_t a = pair[0], b = pair[1], p = state[0];
            const std::int32_t d = Wrap16(a - b);
            state[0] = Wrap16(a + b);
            state[1] = static_cast<std::int16_t>(d);
            // The sum wraps to 16 bits before it is halved, so 26 and 14 give 13 and 7.
            pair[0] = static_cast<std::int16_t>(Wrap16(p + d) >> 1);
            pair[1] = static_cast<std::int16_t>(Wrap16(p - d) >> 1);
        }
}

void InverseLappedStages(std::int16_t* block, std::int16_t* leftState, std::int16_t* upperState) {
    if ((GetProcessorFlags() & kProcessorSSE2) != 0)
        InverseLappedStagesSSE2(block, leftState, upperState);
    else
        InverseLappedStagesPlain(block, leftState, upperState);
}
