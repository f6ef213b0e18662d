// Test corpora and round trips through the coding contexts over memory files.
#pragma once
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

#include "codec/context/decode_context.h"
#include "codec/context/encode_context.h"

using Bytes = std::vector<std::uint8_t>;

// Uniform random bytes.
Bytes RandomBytes(std::size_t size, std::uint32_t seed);
// Words of a small vocabulary with punctuation and line breaks: what text files look like.
Bytes TextBytes(std::size_t size, std::uint32_t seed);
// Runs of zeros and of other bytes, small signed values and sudden long repeats of earlier
// stretches: what difference data and tables look like.
Bytes StructuredBytes(std::size_t size, std::uint32_t seed);
// A short block repeated with rare changes.
Bytes RepetitiveBytes(std::size_t size, std::uint32_t seed);

// Call sizes that add up to the total: random, from 0 up to `largest`.
std::vector<std::uint32_t> RandomSplits(std::size_t total, std::uint32_t largest, std::uint32_t seed);

using PrepareEncoder = std::function<std::int32_t(JVKOPEncodeContext&)>;
using PrepareDecoder = std::function<std::int32_t(JVKOPDecodeContext&)>;

// Encodes the data in calls of the given sizes, finishes and returns the coded bytes.
Bytes EncodeInCalls(const Bytes& data, const std::vector<std::uint32_t>& calls, std::uint32_t bufferSize,
                    const PrepareEncoder& prepare);
// Decodes up to `count` bytes in calls of the given sizes (stopping at the first short call).
Bytes DecodeInCalls(const Bytes& coded, std::size_t count, const std::vector<std::uint32_t>& calls,
                    std::uint32_t bufferSize, const PrepareDecoder& prepare);
