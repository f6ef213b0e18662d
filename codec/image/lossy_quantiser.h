// Quantisation of the lossy image coding: the two step tables built from the encoder's
// precisions, and the per-macroblock choice of scales, dead zones and coefficient limits that
// turns a macroblock's scaled float coefficients into the stream's signed bytes.
#pragma once
#include <cstdint>

#include "codec/image/encoder_parameter.h"
#include "codec/image/lossy_layout.h"

struct LossyQuantisationTables {
    float factors[2][kBlockArea];       // reciprocal steps, by zigzag index
    std::uint8_t bytes[2][kBlockArea];  // step - 1, as the stream carries them
};

// Table 0 from the luminance precisions, table 1 from the chrominance ones, each times `scale`.
// Lapped frames get finer steps for the coefficients of odd vertical frequency.
void BuildQuantisationTables(const JVKOPEncoderParameter& parameter, float scale, bool lapped,
                             LossyQuantisationTables* tables);

// What stays the same for every macroblock of a frame.
struct LossyQuantiser {
    const LossyQuantisationTables* tables;
    const JVKOPEncoderParameter* parameter;
    const LossyLayout* layout;
    bool lapped;           // the frame uses transformation 5 (no DC differences)
    bool differenceFrame;  // the frame codes halved differences
};

// One macroblock: `coefficients` holds its blocks one after another, each in zigzag order.
// `asDifference` is clear for a macroblock of a difference frame that is not predicted. Writes
// the two scale bytes (luminance, chrominance) and the coefficient bytes coefficient-major.
void QuantiseMacroblock(const LossyQuantiser& quantiser, const float* coefficients, bool asDifference,
                        std::int8_t* scales, std::int8_t* bytes);

// The precision scale of a frame's second pass from its estimated size in bytes: above 1 when
// the frame came out smaller than the minimum (at most 32, also for an estimate of 0), below 1
// when larger than the maximum (at least 1/8), else 1.
double RateControlScale(std::uint64_t estimate, std::int32_t minimum, std::int32_t maximum);
