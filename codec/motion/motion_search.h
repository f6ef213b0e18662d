// The motion search of lossy difference frames: for one 16 x 16 macroblock, the displacement into
// a reference frame (in half pixels) that predicts it best, its prediction, and the decision
// whether and from which references the macroblock is predicted. Blocks are image records that
// point into the frames.
#pragma once
#include <cstdint>

#include "foundation/image/image_buffer.h"

constexpr std::int32_t kMacroblockSide = 16;

// Macroblock types of the frame stream.
constexpr std::int8_t kMacroblockIntra = 0;
constexpr std::int8_t kMacroblockForward = 1;
constexpr std::int8_t kMacroblockBoth = 2;
constexpr std::int8_t kMacroblockBackward = -1;

// Vector components are half pixels within these bounds.
constexpr std::int32_t kMaxVectorComponent = 127;

struct MotionVector {
    std::int32_t x;
    std::int32_t y;
};

// Room for one macroblock's prediction at up to 32 bits per pixel.
struct MacroblockPixels {
    alignas(16) std::uint8_t bytes[kMacroblockSide * kMacroblockSide * 4];
};

// The record of the 16 x 16 block at (x, y) of the frame, narrower at its right and bottom edges.
ImageBufferInfo MacroblockAt(const ImageBufferInfo& frame, std::int32_t x, std::int32_t y);
// A record of the given size and the frame's format over the pixels.
ImageBufferInfo PredictionRecord(const ImageBufferInfo& frame, MacroblockPixels* pixels, std::int32_t width,
                                 std::int32_t height);

// The prediction of a block of the prediction's size at (x, y) of the reference displaced by the
// vector: whole-pixel copies, or averages with the right and lower neighbours for odd
// components. Neighbours beyond the reference's edge are read from its last column or line.
void PredictFromVector(ImageBufferInfo* prediction, const ImageBufferInfo& reference, std::int32_t x,
                       std::int32_t y, MotionVector vector);

// The vector in half pixels from the whole-pixel winner with its score: half a pixel towards the
// best neighbour (none when null) when the neighbour's score is below 5/4 of the winner's; each
// component clamped to +-kMaxVectorComponent.
MotionVector HalfPixelVector(MotionVector whole, std::uint32_t score, const MotionVector* towards,
                             std::uint32_t neighbourScore);

// The vector of the macroblock at (x, y) into the reference and its prediction (of the
// macroblock's size). A macroblock cut by the frame's edge keeps (0, 0).
void SearchMotionVector(ImageBufferInfo* prediction, const ImageBufferInfo& macroblock,
                        const ImageBufferInfo& reference, std::int32_t x, std::int32_t y,
                        MotionVector* vector);

// What PredictMacroblock found for one macroblock.
struct MacroblockPrediction {
    std::int8_t type;
    MotionVector forward;
    MotionVector backward;
    float error;  // root mean square of the chosen reference's difference (mean of both with two)
};

// Decides the macroblock's type and vectors and rewrites the macroblock in place: halved when it
// is not predicted, else its halved difference to the prediction, whose change measure raises
// `measure` when larger. The backward reference may be null.
MacroblockPrediction PredictMacroblock(ImageBufferInfo* macroblock, const ImageBufferInfo& forward,
                                       std::int32_t x, std::int32_t y, std::int32_t* measure,
                                       const ImageBufferInfo* backward);
