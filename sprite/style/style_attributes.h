// Reading the attributes of a style element. A skin is outside input: every number is bounded to
// what the controls can take before it reaches a record.
#pragma once
#include <cstdint>
#include <initializer_list>

#include "foundation/description/description.h"
#include "foundation/image/image_buffer.h"
#include "sprite/style/image_holders.h"
#include "sprite/style/style_context.h"

// Positions, offsets and sizes stay within the 16-bit range that layouts use as "no limit".
constexpr std::int32_t kMaxStyleCoordinate = 0x7FFF;
// The largest font height (in either sign) and the longest blink phase.
constexpr std::int32_t kMaxStyleFontSize = 1024;
constexpr std::int32_t kMaxCaretInterval = 60000;

// Whether the attribute is exactly "true".
bool IsTrueAttribute(const VDescription& element, const char16_t* name);
// Whether the attribute (defaultText when absent) is exactly the text.
bool AttributeIs(const VDescription& element, const char16_t* name, const char16_t* defaultText,
                 const char16_t* text);
// The attribute as an integer, clamped to [low, high].
std::int32_t ReadBounded(const VDescription& element, const char16_t* name, std::int32_t defaultValue,
                         std::int32_t low, std::int32_t high);
// Positions and offsets: within ±kMaxStyleCoordinate; sizes: within 0..kMaxStyleCoordinate.
std::int32_t ReadCoordinate(const VDescription& element, const char16_t* name, std::int32_t defaultValue);
std::int32_t ReadExtent(const VDescription& element, const char16_t* name, std::int32_t defaultValue);
// A transparency within kStyleOpaque..kStyleInvisible.
std::int32_t ReadTransparency(const VDescription& element, const char16_t* name, std::int32_t defaultValue);
// A colour: any 32-bit pattern, written decimal or with a radix suffix.
std::uint32_t ReadColour(const VDescription& element, const char16_t* name, std::uint32_t defaultValue);
// The attribute converted to system (Shift-JIS) text.
VString ReadNarrow(const VDescription& element, const char16_t* name, const char16_t* defaultText);

// The declared style that the element's "style" attribute names; null when the attribute is
// absent or empty (a style declared without id is never taken for a part that names none) or
// names no declared style.
const VDescription* FindNamedStyle(const VStyleContext& context, const VDescription& element);

// The image that the attribute names, resolved into the next holder; null when the attribute is
// absent or names nothing.
const ImageBufferInfo* ResolveImage(VStyleContext& context, const VDescription& element, const char16_t* name,
                                    VImageHolders& holders);

// Sizes made from pieces: the sum and the largest, kept within the int32 range.
std::int32_t SumExtents(std::initializer_list<std::int32_t> extents);
