/*
 * Maps an element's tag to the function that builds the matching control. FindControlKind looks
 * the tag up in a constant table whose rows pair it with an instantiation of BuildStyled or
 * BuildPlain. A styled build finds the declared style, parses it into a fresh style object and
 * hands that to a creator method of the resource manager; a plain build calls the creator
 * directly. Parsers and creators are template arguments, so every row ends up with the same
 * function signature although the style types differ.
 */
#include "sprite/skin/control_kinds.h"

#include "sprite/skin/form_resource_manager.h"
#include "sprite/style/style_parsers.h"

namespace {

// The signature BuildStyled expects of a parser; a result of 0 means success. Parsers shaped
// differently are adapted to it by the small wrappers below.
template <typename Style>
using StyleParser = std::int32_t (*)(Style& style, const VDescription& element, VStyleContext& context,
                                     VImageHolderStore& holders);
template <typename Style>
using StyledCreator = std::unique_ptr<VSpriteInterface> (VFormResourceManager::*)(VSpriteInterface* parent,
                                                                                  const VDescription& element,
                                                                                  Style& style);
using PlainCreator = std::unique_ptr<VSpriteInterface> (VFormResourceManager::*)(VSpriteInterface* parent,
                                                                                 const VDescription& element);
template <typename Style>
using BlockParser = std::int32_t (*)(Style& style, const VDescription& element, VStyleContext& context,
                                     VImageHolders& holders);

// The parsers that take their holders from one block.
template <typename Style, BlockParser<Style> parse>
std::int32_t ParseWithBlock(Style& style, const VDescription& element, VStyleContext& context,
                            VImageHolderStore& holders) {
    // Taken from the caller's store, which outlives this call; the named local gives the parser
    // the modifiable object its reference parameter needs.
    VImageHolders block = holders.TakeBlock();
    return parse(style, element, context, block);
}

// This style's parser takes no image holders, so the store goes unused and is accepted only to fit
// the common signature.
std::int32_t ParseText(StaticTextStyle& style, const VDescription& element, VStyleContext& context,
                       VImageHolderStore&) {
    return ParseStaticTextStyle(style, element, context);
}

std::int32_t ParseList(ListViewStyle& style, const VDescription& element, VStyleContext& context,
                       VImageHolderStore&) {
    return ParseListViewStyle(style, element, context);
}

// The style the element names, parsed, then the creator; the holders that the parse filled live
// until the control has been made, which copies what it keeps.
template <typename Style, StyleParser<Style> parse, StyledCreator<Style> create>
std::unique_ptr<VSpriteInterface> BuildStyled(VFormResourceManager& skin, VSpriteInterface* parent,
                                              const VDescription& element) {
    // Two descriptions are in play: the style is parsed from the declared one, while the creator
    // receives the original element.
    const VDescription* declared = skin.FindControlStyle(element);
    if (declared == nullptr) return nullptr;
    // Declared before the style, so it is destroyed after it, and both outlast the creator call in
    // the return statement.
    VImageHolderStore holders;
    Style style{};
    // Any nonzero result abandons the build before a creator runs, so callers must expect null for
    // a bad style as well as for a missing one.
    if (parse(style, *declared, skin, holders) != 0) return nullptr;
    return (skin.*create)(parent, element, style);
}

template <PlainCreator create>
std::unique_ptr<VSpriteInterface> BuildPlain(VFormResourceManager& skin, VSpriteInterface* parent,
                                             const VDescription& element) {
    return (skin.*create)(parent, element);
}

using Skin = VFormResourceManager;

// A new kind needs a row here, with the style type, parser and creator agreeing or the row will
// not compile. The combo_list parser already takes the whole store, so it goes in without a
// wrapper.
constexpr VControlKind kControlKinds[] = {
    {u"image", &BuildPlain<&Skin::CreateImage>},
    {u"static_frame",
     &BuildStyled<FrameImages, &ParseWithBlock<FrameImages, &ParseFrameImages>, &Skin::CreateStaticFrame>},
    {u"static_text", &BuildStyled<StaticTextStyle, &ParseText, &Skin::CreateStaticText>},
    {u"progress_bar",
     &BuildStyled<ProgressBarStyle, &ParseWithBlock<ProgressBarStyle, &ParseProgressBarStyle>,
                  &Skin::CreateProgressBar>},
    {u"button",
     &BuildStyled<ButtonStyle, &ParseWithBlock<ButtonStyle, &ParseButtonStyle>, &Skin::CreateButton>},
    {u"scroll_bar", &BuildStyled<ScrollBarStyle, &ParseWithBlock<ScrollBarStyle, &ParseScrollBarStyle>,
                                 &Skin::CreateScrollBar>},
    {u"edit_text",
     &BuildStyled<EditTextStyle, &ParseWithBlock<EditTextStyle, &ParseEditTextStyle>, &Skin::CreateEditText>},
    {u"list_view", &BuildStyled<ListViewStyle, &ParseList, &Skin::CreateListView>},
    {u"combo_list", &BuildStyled<ComboListStyle, &ParseComboListStyle, &Skin::CreateComboList>},
    {u"object", &BuildPlain<&Skin::CreateObject>},
};

}  // namespace

const VControlKind* FindControlKind(const VWideString& tag) {
    // A linear scan that stops at the first equal tag, so a duplicate row further down would never
    // be reached. The returned pointer refers to the static table: it stays valid for the whole
    // run and must not be freed.
    for (const VControlKind& kind : kControlKinds) {
        if (tag.Compare(kind.tag) == 0) return &kind;
    }
    // An unknown tag gives null, which the caller has to check before using the result.
    return nullptr;
}
