// The style parsers: one style element of a skin into the creation record of one control type.
// Each fills a zero-filled record, answers 0 on success and 1 on failure, and reports through the
// context's OnError where the failure has a message. Images that resolve to rectangles are
// written into the caller's holders, which must outlive the control's create operation.
#pragma once
#include <cstdint>

#include "foundation/description/description.h"
#include "sprite/style/font_face.h"
#include "sprite/style/image_holders.h"
#include "sprite/style/style_context.h"
#include "sprite/style/style_records.h"

// Text styles also serve the message sprite, with no skin behind them; they always succeed.
std::int32_t ParseStaticTextStyle(StaticTextStyle& style, const VDescription& element,
                                  const VFontFaceCatalog& catalog);
// The style element that ParseStaticTextStyle reads back into the same record (the text pointer
// aside): how a text style is saved. The element's own attributes and children are replaced.
bool WriteStaticTextStyle(const StaticTextStyle& style, VDescription& element);

// 9 holders.
std::int32_t ParseFrameImages(FrameImages& images, const VDescription& element, VStyleContext& context,
                              VImageHolders& holders);
// 6 holders.
std::int32_t ParseProgressBarStyle(ProgressBarStyle& style, const VDescription& element,
                                   VStyleContext& context, VImageHolders& holders);
// One holder per state element found and one for the mask.
std::int32_t ParseButtonStyle(ButtonStyle& style, const VDescription& element, VStyleContext& context,
                              VImageHolders& holders);
// The two buttons' holders, then two per thumb state.
std::int32_t ParseScrollBarStyle(ScrollBarStyle& style, const VDescription& element, VStyleContext& context,
                                 VImageHolders& holders);
// 3 holders.
std::int32_t ParseEditTextStyle(EditTextStyle& style, const VDescription& element, VStyleContext& context,
                                VImageHolders& holders);
std::int32_t ParseListViewStyle(ListViewStyle& style, const VDescription& element,
                                const VFontFaceCatalog& catalog);
// A block of holders from the store for each part but the list.
std::int32_t ParseComboListStyle(ComboListStyle& style, const VDescription& element, VStyleContext& context,
                                 VImageHolderStore& holders);
