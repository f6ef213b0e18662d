// The layout of a context's block of arithmetic models: the order-1 models 0..255, model 256
// after an escaped 16-bit value, then the three side models.
#pragma once
#include <cstdint>

constexpr std::uint32_t kWordEscapeModel = 256;
// Low byte after an escape; the copy length in the context-tree byte code.
constexpr std::uint32_t kLowByteModel = 257;
// High byte after an escape; the match kind in the context-tree byte code.
constexpr std::uint32_t kHighByteModel = 258;
// Zero-run length; the run length in the context-tree byte code.
constexpr std::uint32_t kRunModel = 259;
constexpr std::uint32_t kArithmeticModels = 260;
