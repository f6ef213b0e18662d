// The integer block steps of the lossy image frame. Everything is integer arithmetic with fixed
// shifts, so a stream decodes to the same samples on every processor; the vector form of the
// inverse DCT gives the results of the plain one bit for bit.
#pragma once
#include <cstdint>

constexpr std::uint32_t kBlockArea = 64;

// Zigzag index -> position (8 * row + column) in a block stored row by row.
extern const std::uint8_t kZigzagOrder[kBlockArea];

// The 64 dequantisation entries of one table for a macroblock's scale byte: eight times the step
// of each quantisation byte (zigzag order), kept to their low 16 bits. Shifts by amounts that
// come from the stream are taken in 64 bits; a shift by 32 or more gives 0.
void MakeStepTable(const std::uint8_t* quantisation, std::int8_t scale, std::uint16_t* entries);

// The coefficient bytes of a macroblock's blocks (zigzag index j of block n at
// bytes[j * blockCount + n]) times the entries of each block's table, shifted right by 3 and
// saturated, at their block positions (block n at blocks + 64 n). Bit n of the result is set when
// block n has a nonzero coefficient besides its DC value.
std::uint32_t DequantizeBlocks(const std::int8_t* bytes, std::uint32_t blockCount,
                               const std::uint16_t* const* entries, std::int16_t* blocks);

// Shifts of the two passes of the inverse DCT: after the DCT alone, and after the lapped stages.
constexpr std::int32_t kDCTRowShift = 14;
constexpr std::int32_t kDCTColumnShift = 16;
constexpr std::int32_t kLappedRowShift = 16;
constexpr std::int32_t kLappedColumnShift = 17;

// The inverse DCT of one block in place: rows then columns through the 16384-scaled basis, each
// pass saturated to 16 bits. `lowOnly` takes only the low 4 x 4 frequencies.
void InverseDCTBlockPlain(std::int16_t* block, std::int32_t rowShift, std::int32_t columnShift, bool lowOnly);
void InverseDCTBlockSSE2(std::int16_t* block, std::int32_t rowShift, std::int32_t columnShift, bool lowOnly);
// The form that the processor flags allow.
void InverseDCTBlock(std::int16_t* block, std::int32_t rowShift, std::int32_t columnShift, bool lowOnly);
// The same for a block whose only nonzero value is its DC value: a flat block.
void InverseDCTFlatBlock(std::int16_t* block, std::int32_t rowShift, std::int32_t columnShift);

// The lapped stages that precede the inverse DCT of a block of transformation 5: rotations and
// overlap down the columns with the upper state, then along the rows with the left state. Every
// intermediate value wraps to 16 bits.
void InverseLappedStagesPlain(std::int16_t* block, std::int16_t* leftState, std::int16_t* upperState);
void InverseLappedStagesSSE2(std::int16_t* block, std::int16_t* leftState, std::int16_t* upperState);
void InverseLappedStages(std::int16_t* block, std::int16_t* leftState, std::int16_t* upperState);
