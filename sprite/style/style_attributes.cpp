/*
 * Turns the attributes of one style element into values that a record can hold. The bounded
 * readers share ReadBounded, so a default is clamped just like a written value, while colours pass
 * unclamped because any 32-bit pattern is valid. ResolveImage pairs a holder from the caller's set
 * with an image reference and leaves the lookup to the style context.
 */
#include "sprite/style/style_attributes.h"

#include <algorithm>
#include <limits>

#include "sprite/style/style_records.h"

bool IsTrueAttribute(const VDescription& element, const char16_t* name) {
    return AttributeIs(element, name, u"", u"true");
}

bool AttributeIs(const VDescription& element, const char16_t* name, const char16_t* defaultText,
                 const char16_t* text) {
    VWideString value;
    element.GetString(value, name, defaultText);
    return value.Compare(text) == 0;
}

std::int32_t ReadBounded(const VDescription& element, const char16_t* name, std::int32_t defaultValue,
                         std::int32_t low, std::int32_t high) {
    // Needs low <= high, as std::clamp does. Through ReadExtent, -5 becomes 0 and 40000 becomes
    // 32767.
    return std::clamp(element.GetInteger(name, defaultValue), low, high);
}

std::int32_t ReadCoordinate(const VDescription& element, const char16_t* name, std::int32_t defaultValue) {
    return ReadBounded(element, name, defaultValue, -kMaxStyleCoordinate, kMaxStyleCoordinate);
}

std::int32_t ReadExtent(const VDescription& element, const char16_t* name, std::int32_t defaultValue) {
    return ReadBounded(element, name, defaultValue, 0, kMaxStyleCoordinate);
}

std::int32_t ReadTransparency(const VDescription& element, const char16_t* name, std::int32_t defaultValue) {
    return ReadBounded(element, name, defaultValue, kStyleOpaque, kStyleInvisible);
}

std::uint32_t ReadColour(const VDescription& element, const char16_t* name, std::uint32_t defaultValue) {
    // The default passes through GetInteger as a signed number and keeps its bits: 0xFF000000 goes
    // in as -16777216 and comes back unchanged.
    return static_cast<std::uint32_t>(element.GetInteger(name, static_cast<std::int32_t>(defaultValue)));
}

VString ReadNarrow(const VDescription& element, const char16_t* name, const char16_t* defaultText) {
    VWideString value;
    element.GetString(value, name, defaultText);
    return VString::VStringFromWideText(value.GetText(), value.GetLength());
}

const VDescription* FindNamedStyle(const VStyleContext& context, const VDescription& element) {
    VWideString id;
    element.GetString(id, u"style", u"");
    return id.IsEmpty() ? nullptr : context.FindStyle(id);
}

const ImageBufferInfo* ResolveImage(VStyleContext& context, const VDescription& element, const char16_t* name,
                                    VImageHolders& holders) {
    // The holder is taken before the attribute is looked at, so an absent attribute uses one up
    // too.
    ImageBufferInfo* holder = holders.Take();
    if (holder == nullptr || element.FindAttribute(name) < 0) return nullptr;
    VWideString reference;
    element.GetString(reference, name, u"");
    return context.GetImageResource(reference, holder);
}

std::int32_t SumExtents(std::initializer_list<std::int32_t> extents) {
    // Adding in 64 bits keeps the sum from wrapping before it is capped: 2147483647 + 1 yields
    // 2147483647.
    std::int64_t sum = 0;
    for (const std::int32_t extent : extents) sum += extent;
    return static_cast<std::int32_t>(std::min<std::int64_t>(sum, std::numeric_limits<std::int32_t>::max()));
}
