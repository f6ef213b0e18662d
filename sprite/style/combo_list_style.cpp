/*
 * Assembles a combo box style from up to five optional parts, each handed to the parser of its own
 * kind. A part may name a declared style or describe itself in place. The bits in parts record
 * which elements were present. The first part that fails ends the parse with 1, leaving the style
 * partly filled and that part's bit already set.
 */
#include "sprite/style/style_attributes.h"
#include "sprite/style/style_parsers.h"

namespace {

std::int32_t ReadComboType(const VDescription& element) {
    const VDescription* arrange = element.GetChildByTag(0, u"arrange");
    // No arrange element means a combo list; a type that is neither "combolist" nor "dropdown"
    // means list only.
    if (arrange == nullptr || AttributeIs(*arrange, u"type", u"", u"combolist")) return kComboList;
    return AttributeIs(*arrange, u"type", u"", u"dropdown") ? kComboDropDown : kComboListOnly;
}

// The declared style that a part element names, else the part element itself.
const VDescription& PartStyle(const VDescription& part, const VStyleContext& context) {
    // The name is followed once: a declared style that names another is used as it is.
    const VDescription* declared = FindNamedStyle(context, part);
    return declared != nullptr ? *declared : part;
}

}  // namespace

std::int32_t ParseComboListStyle(ComboListStyle& style, const VDescription& element, VStyleContext& context,
                                 VImageHolderStore& holders) {
    style = ComboListStyle{};
    style.type = ReadComboType(element);
    if (const VDescription* part = element.GetChildByTag(0, u"edit_text")) {
        style.parts |= kComboEditText;
        // Each part with images takes its own block, so one part cannot use up another's holders.
        // The local object is only a cursor; the images stay in the store, which must outlive the
        // style.
        VImageHolders block = holders.TakeBlock();
        if (ParseEditTextStyle(style.edit, PartStyle(*part, context), context, block) != 0) return 1;
    }
    if (const VDescription* part = element.GetChildByTag(0, u"drop_button")) {
        style.parts |= kComboDropButton;
        VImageHolders block = holders.TakeBlock();
        if (ParseButtonStyle(style.dropButton, PartStyle(*part, context), context, block) != 0) return 1;
    }
    if (const VDescription* part = element.GetChildByTag(0, u"list_view")) {
        style.parts |= kComboListView;
        // Rows have colours and fonts but no images, so no block is taken; context serves as the
        // font catalog.
        if (ParseListViewStyle(style.list, PartStyle(*part, context), context) != 0) return 1;
    }
    if (const VDescription* part = element.GetChildByTag(0, u"list_frame")) {
        style.parts |= kComboListFrame;
        VImageHolders block = holders.TakeBlock();
        if (ParseFrameImages(style.listFrame, PartStyle(*part, context), context, block) != 0) return 1;
    }
    if (const VDescription* part = element.GetChildByTag(0, u"list_scroll")) {
        style.parts |= kComboListScroll;
        VImageHolders block = holders.TakeBlock();
        if (ParseScrollBarStyle(style.listScroll, PartStyle(*part, context), context, block) != 0) return 1;
    }
    return 0;
}
