/*
 * Builds a button's style from its description: the type, an image and text style for each state,
 * and an optional mask. A state without an element of its own borrows one from a related state, so
 * a lone "normal" element serves them all. The style's size grows to the largest image resolved.
 * The style keeps plain pointers to its images, so the holders behind them must outlive it.
 */
#include <algorithm>

#include "sprite/style/style_attributes.h"
#include "sprite/style/style_parsers.h"

namespace {

// Each state's element, then the states whose elements stand in for it, in order of preference.
struct StateElements {
    const char16_t* names[4];
};
// Indexed by state, so the rows must keep the order of the state numbers. Slots left out are null
// and end the search.
constexpr StateElements kStateElements[kButtonStateCount] = {
    {{u"normal"}},
    {{u"focus", u"normal"}},
    {{u"pushed", u"normal"}},
    {{u"pushed_focus", u"pushed", u"normal"}},
    {{u"disabled", u"normal"}},
    {{u"push_disabled", u"disabled", u"pushed", u"normal"}},
    {{u"active_pushed", u"pushed_focus", u"pushed", u"normal"}},
};

const VDescription* FindStateElement(const VDescription& element, std::int32_t state) {
    // With only "pushed" and "normal" declared, state 5 tries "push_disabled" and "disabled", then
    // takes "pushed".
    for (const char16_t* name : kStateElements[state].names) {
        if (name == nullptr) break;
        if (const VDescription* found = element.GetChildByTag(0, name)) return found;
    }
    return nullptr;
}

std::int32_t ReadButtonType(const VDescription& element) {
    const VDescription* arrange = element.GetChildByTag(0, u"arrange");
    if (arrange == nullptr) return kButtonImage;
    if (AttributeIs(*arrange, u"type", u"button", u"button")) return kButtonPush;
    if (AttributeIs(*arrange, u"type", u"button", u"check")) return kButtonCheck;
    // Any type other than the two words above makes a radio button.
    return kButtonRadio;
}

void GrowTo(ButtonStyle& style, const ImageBufferInfo& image) {
    style.width = std::max(style.width, image.width);
    style.height = std::max(style.height, image.height);
}

}  // namespace

std::int32_t ParseButtonStyle(ButtonStyle& style, const VDescription& element, VStyleContext& context,
                              VImageHolders& holders) {
    style = ButtonStyle{};
    style.type = ReadButtonType(element);
    for (std::int32_t state = 0; state < kButtonStateCount; ++state) {
        const VDescription* stateElement = FindStateElement(element, state);
        if (stateElement == nullptr) continue;
        style.images[state] = ResolveImage(context, *stateElement, u"image", holders);
        // A state without an image gets no text style either, and the parse goes on; a missing
        // image is not a failure here.
        if (style.images[state] == nullptr) continue;
        GrowTo(style, *style.images[state]);
        ParseStaticTextStyle(style.textStyles[state], *stateElement, context);
    }
    if (const VDescription* mask = element.GetChildByTag(0, u"mask")) {
        style.mask = ResolveImage(context, *mask, u"image", holders);
        if (style.mask != nullptr) GrowTo(style, *style.mask);
        if (IsTrueAttribute(*mask, u"rect")) style.flags |= kButtonMaskRect;
    }
    return 0;
}
