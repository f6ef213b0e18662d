// The processor forms of alpha composition. The plain form rounds to nearest; the vector form
// (the one the SIMD processors run for 32-bit sources) multiplies by alpha + 1 or rounds up, and
// so differs in the last bit. Each form has a scalar reference; the vector form also has an SSE2
// routine that gives the same bytes.
#pragma once
#include <cstdint>

#include "foundation/image/image_buffer.h"

enum class AlphaForm { kPlain, kVector };

// The form that the processor flags select now.
AlphaForm CurrentAlphaForm();

std::int32_t ImageComposeAlphaAs(ImageBufferInfo* dst, const ImageBufferInfo* src,
                                 const ImageBufferInfo* alpha, std::uint32_t mode, std::int32_t offset,
                                 std::int32_t scale, AlphaForm form, bool simd);

// The SSE2 rows of the vector form. `alphaOf` maps the alpha image's byte to the effective alpha.
enum class ComposeCase { kSourceAlpha, kScaled, kMultiply, kCopy };
void PremultiplyRowSse2(std::uint8_t* pixels, std::int32_t count);
void ComposeRowSse2(std::uint8_t* dst, const std::uint8_t* src, const std::uint8_t* alpha, std::int32_t count,
                    ComposeCase kind, const std::uint8_t alphaOf[256]);
