// Building forms: the form's own image and background, then one control per element.
#include <algorithm>
#include <cassert>

#include "sprite/animation/animation_sprite.h"
#include "sprite/button/button_sprite.h"
#include "sprite/combo/combo_list_sprite.h"
#include "sprite/edit/text_edit_sprite.h"
#include "sprite/list/list_view_sprite.h"
#include "sprite/progress/progress_bar_sprite.h"
#include "sprite/progress/static_frame_sprite.h"
#include "sprite/scroll/scroll_bar_sprite.h"
#include "sprite/skin/control_kinds.h"
#include "sprite/skin/form_resource_manager.h"
#include "sprite/skin/skin_messages.h"
#include "sprite/style/style_attributes.h"
#include "sprite/text/static_text_sprite.h"
#include "sound/source/wave_sound.h"

namespace {

// Passed to ReadExtent as the fallback for each side of a form without a background image; with a
// background, the picture or its rectangle gives the size and these attributes are not read.
constexpr std::int32_t kDefaultFormSide = 128;
// Fallback for a missing side of most controls. Edit fields and scroll bars fall back to the size
// in their style record instead.
constexpr std::int32_t kDefaultControlSide = 16;
// The background sits behind every control of its form.
constexpr std::int32_t kBackgroundPriority = 0x7FFFFFFF;

// Serves the messages for OnError, which are put together as VString while ids and references are
// wide text.
VString Narrow(const VWideString& text) {
    return VString::VStringFromWideText(text.GetText(), -1);
}

// The attribute's bit set by "true", cleared by "false", else kept.
std::uint32_t ApplyFlag(const VDescription& element, const char16_t* name, std::uint32_t bit,
                        std::uint32_t flags) {
    // A missing attribute or any other text falls through both tests, so the control keeps the bit
    // its creator gave it. With flags 5 and bit 4, "false" gives 1 and "true" leaves 5.
    if (AttributeIs(element, name, u"", u"true")) return flags | bit;
    if (AttributeIs(element, name, u"", u"false")) return flags & ~bit;
    return flags;
}

// The rectangle of the image that the area keeps after clipping; the area must overlap it.
ImageRect ClippedRect(const ImageArea& area, const ImageBufferInfo& image) {
    // Right and bottom are inclusive, hence the -1. An area at x -4 with width 20 on an image 10
    // wide gives left 0 and right min(16, 10) - 1 = 9. Without overlap the result is inverted: x
    // 12 with width 4 gives left 12 and right 9.
    return {std::max(area.x, 0), std::max(area.y, 0), std::min(area.x + area.width, image.width) - 1,
            std::min(area.y + area.height, image.height) - 1};
}

// The sound resource that the attribute names: null for none, or for a resource that is no sound.
VWaveSound* FindSound(const VFormResourceManager& skin, const VDescription& element,
                      const char16_t* attribute) {
    // An absent or empty attribute returns before the lookup. Nothing is reported to OnError here,
    // whichever way the result becomes null.
    VWideString id;
    element.GetString(id, attribute, nullptr);
    if (id.GetLength() == 0) return nullptr;
    return TZKDynamicCast<VWaveSound>(skin.FindResource(id), "VWaveSound");
}

// A button's status reflection names the pictures of its states by resource id.
void ResolveReflection(const VFormResourceManager& skin, VButtonSprite& button) {
    // Without a reflection target the image ids are not looked at.
    if (button.GetReflectionTarget().GetLength() == 0) return;
    // The loop includes both ends, so the state constants from kStateNormal to kStateActivePushed
    // must stay consecutive.
    for (std::int32_t state = kStateNormal; state <= kStateActivePushed; ++state) {
        const VWideString& id = button.GetReflectionImageID(state);
        // A state without an id keeps whatever reflection the button already has.
        if (id.GetLength() == 0) continue;
        // The animation stays the manager's property. An id that names a sound, for instance,
        // fails the cast and stores a null animation for that state.
        button.SetReflection(state,
                             {TZKDynamicCast<VZRAnimation>(skin.FindResource(id), "VZRAnimation"), nullptr});
    }
}

}  // namespace

// Serves nested "object" forms through CreateObject as well. On a bad background it returns before
// any image, sprite or position is set, so the form has then received nothing but its id.
std::int32_t VFormResourceManager::CreateFormPage(VSpriteInterface* form, const VDescription& page) {
    VWideString background, id;
    page.GetString(background, u"bg", nullptr);
    page.GetString(id, u"id", nullptr);
    form->SetID(id);
    if (!background.IsEmpty()) {
        bool hasRect = false;
        ImageArea area{};
        ImageBufferInfo part{};
        VZRAnimation* resource = ParseImageSpec(background, &hasRect, &area);
        // The null test must come first, because the part is cut from the resource's image.
        // ImageMakeSubImage answers 0 on success, and a rectangle it refuses is reported with the
        // same text as a missing image.
        if (resource == nullptr || (hasRect && ImageMakeSubImage(&part, resource->GetImage(), &area) != 0)) {
            VString message = Narrow(background);
            message.AppendText(kSkinBackgroundMissing);
            OnError(message.GetText());
            return 1;
        }
        std::unique_ptr<VAnimationSprite> sprite(new VAnimationSprite);
        if (sprite == nullptr) return 1;
        // A form on a part of an image is as large as that part.
        if (hasRect) {
            // The form gets the cut part as its image, while the background sprite below is given
            // the whole resource image with a clip rectangle. Both start from the same area, so
            // they show the same pixels.
            form->CopyImage(&part, 0);
            // Reached only after ImageMakeSubImage accepted the same area. The clipping is still
            // needed for an area that hangs partly over the image's edge.
            const ImageRect rect = ClippedRect(area, *resource->GetImage());
            sprite->CreateClipImage(resource->GetImage(), &rect);
        } else {
            form->CopyImage(resource->GetImage(), 0);
            sprite->AttachAnimation(resource);
        }
        VSpriteParam param;
        sprite->GetParameter(&param);
        // The parameter is read before it is written back so that clearing the flags leaves its
        // other fields as they were.
        param.nFlags = 0;
        sprite->SetParameter(param);
        // A picture covers the form, so its back fill goes off; the blank form in the other branch
        // turns it on.
        form->SetBackFill(false);
        sprite->SetID(VWideString(u"ID_BG"));
        // After release the smart pointer is null, so the raw pointer is kept for the SetVisible
        // call that follows AddSprite.
        VAnimationSprite* shown = sprite.release();
        form->AddSprite(kBackgroundPriority, shown);
        shown->SetVisible(true);
    } else {
        // A blank form gets a 32-bit image with alpha in place of a picture. The flip needs an
        // existing image, so it is skipped when CreateImage returns null.
        if (ImageBuffer* image =
                form->CreateImage(kImageFormatAlphaRGB, ReadExtent(page, u"width", kDefaultFormSide),
                                  ReadExtent(page, u"height", kDefaultFormSide), 32, 0))
            ImageFlipVertical(image);
        form->SetBackFill(true);
    }
    VSpriteParam param;
    // Position, centre and scale are changed on top of the current parameter, so fields not named
    // here survive. This comes after both branches and therefore applies with or without a
    // background.
    form->GetParameter(&param);
    param.ptDstPos = {ReadCoordinate(page, u"x", 0), ReadCoordinate(page, u"y", 0)};
    param.ptRevCenter = {0, 0};
    param.rHorzUnit = param.rVertUnit = 1.0f;
    form->SetParameter(param);
    // The form is given a pointer to this manager, one more reason for the manager to outlive it.
    // A form whose background failed never gets this far.
    form->SetFormResourceManager(this);
    return 0;
}

std::int32_t VFormResourceManager::CreateControls(VSpriteInterface* form, const VDescription& page) {
    // Results are ignored, so one failed control does not stop its siblings. Document order
    // matters: a scroll bar looks for its target among the sprites the parent already has, so the
    // list must stand before its bar in the page.
    for (std::int32_t i = 0; i < page.GetChildCount(); ++i) CreateControl(form, *page.GetChildAt(i));
    return 0;
}

// The control stays owned here until it is fully set up, and joins the parent only at the end. A
// null from CreateControlOfType therefore leaves the parent unchanged.
std::int32_t VFormResourceManager::CreateControl(VSpriteInterface* parent, const VDescription& element) {
    std::unique_ptr<VSpriteInterface> control = CreateControlOfType(parent, element);
    if (control == nullptr) return 1;
    // Starts from the flags the new control already has, so the two attributes only override its
    // defaults.
    std::uint32_t flags = control->GetAttributeFlags();
    flags = ApplyFlag(element, u"group", kAttributeGroupStart, flags);
    flags = ApplyFlag(element, u"tab_stop", kAttributeTabStop, flags);
    control->SetAttributeFlags(flags);
    // For an "object" this runs after CreateFormPage has applied the page's own x and y, so the
    // position on the element is applied last.
    control->SetPosition(ReadCoordinate(element, u"x", 0), ReadCoordinate(element, u"y", 0));
    VWideString id;
    element.GetString(id, u"id", nullptr);
    VSpriteInterface* placed = control.release();
    // The id comes from the element that places the control. A nested form received its page's id
    // earlier, in CreateFormPage, and is added here under the id of the "object" element.
    parent->AddControl(id, placed);
    placed->SetVisible(true);
    return 0;
}

std::unique_ptr<VSpriteInterface> VFormResourceManager::CreateControlOfType(VSpriteInterface* parent,
                                                                            const VDescription& element) {
    const VControlKind* kind = FindControlKind(element.GetTag());
    // A tag without a kind is passed over silently; nothing goes to OnError.
    if (kind == nullptr) return nullptr;
    std::unique_ptr<VSpriteInterface> control = kind->build(*this, parent, element);
    if (control == nullptr) return nullptr;
    // Only the first "command" child is sent; further ones have no effect.
    if (const VDescription* command = element.GetChildByTag(0, u"command")) control->SendCommand(*command);
    // Comes after the build and the command, because it reads the reflection target and image ids
    // from the button as they stand at that moment.
    if (VButtonSprite* button = VButtonSpriteCast(control.get())) ResolveReflection(*this, *button);
    return control;
}

std::unique_ptr<VSpriteInterface> VFormResourceManager::CreateImage(VSpriteInterface*,
                                                                    const VDescription& element) {
    VWideString reference;
    element.GetString(reference, u"rsrc", nullptr);
    bool hasRect = false;
    ImageArea area{};
    VZRAnimation* resource = ParseImageSpec(reference, &hasRect, &area);
    if (resource == nullptr) {
        // The message joins the image tag and the reference as written, so a reference that cannot
        // be parsed and an id that is not held read alike.
        OnError(ConcatTextAndString(kSkinImageTag, Narrow(reference)).GetText());
        return nullptr;
    }
    std::unique_ptr<VAnimationSprite> sprite(new VAnimationSprite);
    if (sprite == nullptr) return nullptr;
    if (!hasRect) {
        // The whole animation is attached without copying, unlike the rectangle case below, which
        // copies its pixels.
        sprite->AttachAnimation(resource);
        return sprite;
    }
    ImageBufferInfo part{};
    // The resource exists but the rectangle does not fit it, so the message carries an extra text
    // that tells this case from a missing image.
    if (ImageMakeSubImage(&part, resource->GetImage(), &area) != 0) {
        VString message = ConcatTextAndString(kSkinImageTag, Narrow(reference));
        message.AppendText(kSkinRectOutside);
        OnError(message.GetText());
        return nullptr;
    }
    // A part of an image is the control's own copy.
    sprite->CopyImage(&part, 0);
    sprite->SetBackFill(false);
    return sprite;
}

std::unique_ptr<VSpriteInterface> VFormResourceManager::CreateStaticFrame(VSpriteInterface*,
                                                                          const VDescription& element,
                                                                          FrameImages& style) {
    std::unique_ptr<VStaticFrameSprite> frame(new VStaticFrameSprite);
    // SetFrameImages answers 0 on success. Failure returns null without a message, and the smart
    // pointer deletes the frame.
    if (frame == nullptr || frame->SetFrameImages(style, ReadExtent(element, u"width", kDefaultControlSide),
                                                  ReadExtent(element, u"height", kDefaultControlSide)) != 0)
        return nullptr;
    return frame;
}

std::unique_ptr<VSpriteInterface> VFormResourceManager::CreateStaticText(VSpriteInterface*,
                                                                         const VDescription& element,
                                                                         StaticTextStyle& style) {
    VWideString text;
    element.GetString(text, u"text", nullptr);
    const std::int32_t width = ReadExtent(element, u"width", kDefaultControlSide);
    const std::int32_t height = ReadExtent(element, u"height", kDefaultControlSide);
    // The local string must live until CreateStaticText has run, since the style record takes its
    // text from it.
    style.text = text.GetText();
    // The layout rectangle is inclusive: a label of 100 by 20 gets {0, 0, 99, 19}.
    style.layout = {0, 0, width - 1, height - 1};
    std::unique_ptr<VStaticTextSprite> label(new VStaticTextSprite(*this));
    // CreateStaticText reports success with null, the reverse of creators such as SetFrameImages
    // that answer 0. CreateButton and CreateScrollBar follow the null convention too.
    if (label == nullptr || label->CreateStaticText(style, width, height) != nullptr) return nullptr;
    return label;
}

std::unique_ptr<VSpriteInterface> VFormResourceManager::CreateProgressBar(VSpriteInterface*,
                                                                          const VDescription& element,
                                                                          ProgressBarStyle& style) {
    // The parse succeeds only with every frame and bar piece.
    assert(style.frameWay != nullptr);
    // The element's "width" is the bar's length in both directions, and the thickness comes from
    // the frame picture; "height" is not read. A vertical bar with width 200 and a frame picture
    // 12 wide becomes 12 by 200.
    const std::int32_t length = ReadExtent(element, u"width", kDefaultControlSide);
    if (style.horizontal != 0) {
        style.width = length;
        style.height = style.frameWay->height;
    } else {
        style.width = style.frameWay->width;
        style.height = length;
    }
    std::unique_ptr<VProgressBarSprite> bar(new VProgressBarSprite);
    if (bar == nullptr || bar->CreateProgressBar(style) != 0) return nullptr;
    return bar;
}

// A push button keeps the size already in its style record, so width and height on its element
// have no effect.
std::unique_ptr<VSpriteInterface> VFormResourceManager::CreateButton(VSpriteInterface*,
                                                                     const VDescription& element,
                                                                     ButtonStyle& style) {
    // Check boxes and radio buttons take their size from the element.
    if (style.type > kButtonPush) {
        style.width = ReadExtent(element, u"width", kDefaultControlSide);
        style.height = ReadExtent(element, u"height", kDefaultControlSide);
    }
    VWideString text;
    element.GetString(text, u"text", nullptr);
    // The same caption goes to every state's text style. The string must outlive CreateButton,
    // which reads the record.
    for (StaticTextStyle& state : style.textStyles) state.text = text.GetText();
    std::unique_ptr<VButtonSprite> button(new VButtonSprite(*this));
    if (button == nullptr || button->CreateButton(style) != nullptr) return nullptr;
    // Sounds are set only on a button that was created. An element without the attribute passes
    // null.
    button->SetFocusSound(FindSound(*this, element, u"focus_se"));
    button->SetPushedSound(FindSound(*this, element, u"pushed_se"));
    return button;
}

std::unique_ptr<VSpriteInterface> VFormResourceManager::CreateScrollBar(VSpriteInterface* parent,
                                                                        const VDescription& element,
                                                                        ScrollBarStyle& style) {
    // The length along the bar comes from `width` in either direction.
    const bool horizontal = style.horizontal != 0;
    // When the element gives no length, the fallback is the style's own extent along the bar: its
    // width if horizontal, its height if vertical.
    SetScrollBarLength(style, ReadExtent(element, u"width", horizontal ? style.width : style.height));
    std::unique_ptr<VScrollBarSprite> bar(new VScrollBarSprite(*this));
    if (bar == nullptr || bar->CreateScrollBar(style) != nullptr) return nullptr;
    // "list_VSB" scrolls the control "list" (vertical bars), "list_HSB" horizontal ones.
    VWideString id;
    // "list_VSB" has 8 characters and the suffix 4, so the first 4, "list", name the target. An id
    // that is just "_VSB" keeps 0 and is not looked up, and neither is a vertical bar called
    // "list_HSB", since the suffix follows the bar's direction.
    element.GetString(id, u"id", nullptr);
    const VWideString suffix(horizontal ? u"_HSB" : u"_VSB");
    const std::int32_t kept = id.GetLength() - suffix.GetLength();
    if (kept > 0 && id.Right(suffix.GetLength()).Compare(suffix.GetText()) == 0) {
        // A target that is not found is no error: the bar is still returned, only without
        // SetTarget.
        if (VSpriteInterface* target = parent->FindSpriteByID(id.Left(kept), true)) bar->SetTarget(target);
    }
    return bar;
}

std::unique_ptr<VSpriteInterface> VFormResourceManager::CreateEditText(VSpriteInterface*,
                                                                       const VDescription& element,
                                                                       EditTextStyle& style) {
    // The style's own size is the fallback here, so an element may override just one side.
    style.width = ReadExtent(element, u"width", style.width);
    style.height = ReadExtent(element, u"height", style.height);
    std::unique_ptr<VTextEditSprite> edit(new VTextEditSprite);
    if (edit == nullptr || edit->Create(style) != 0) return nullptr;
    VWideString text;
    element.GetString(text, u"text", nullptr);
    // Built with an explicit length, so the copy does not depend on a terminating null. The text
    // is handed over only after Create has succeeded.
    const std::u16string content(text.GetText(), static_cast<std::size_t>(text.GetLength()));
    edit->SetTextString(&content);
    return edit;
}

std::unique_ptr<VSpriteInterface> VFormResourceManager::CreateListView(VSpriteInterface*,
                                                                       const VDescription& element,
                                                                       ListViewStyle& style) {
    // The element's size replaces the style's even when the attributes are missing, in which case
    // the fallback of 16 applies rather than the style's value.
    style.width = ReadExtent(element, u"width", kDefaultControlSide);
    style.height = ReadExtent(element, u"height", kDefaultControlSide);
    std::unique_ptr<VListViewSprite> list(new VListViewSprite);
    if (list == nullptr || list->Create(style) != 0) return nullptr;
    return list;
}

std::unique_ptr<VSpriteInterface> VFormResourceManager::CreateComboList(VSpriteInterface*,
                                                                        const VDescription& element,
                                                                        ComboListStyle& style) {
    // Sized like the list view, from the element alone. Unlike the list view, the combo list is
    // constructed with this manager.
    style.width = ReadExtent(element, u"width", kDefaultControlSide);
    style.height = ReadExtent(element, u"height", kDefaultControlSide);
    std::unique_ptr<VComboListSprite> combo(new VComboListSprite(*this));
    if (combo == nullptr || combo->Create(style) != 0) return nullptr;
    return combo;
}

// Building is recursive: the page's controls go through CreateControl, and an "object" among them
// arrives here again. The two counters bound that recursion, because a page may contain itself
// directly or through others.
std::unique_ptr<VSpriteInterface> VFormResourceManager::CreateObject(VSpriteInterface*,
                                                                     const VDescription& element) {
    VWideString id;
    element.GetString(id, u"style", nullptr);
    const VDescription* page = FindPage(id);
    if (page == nullptr) {
        VString message = ConcatTextAndString(kSkinObjectTag, Narrow(id));
        message.AppendText(kSkinPageMissing);
        OnError(message.GetText());
        return nullptr;
    }
    // Depth 0 means an outermost "object", so the count starts afresh and two sibling objects on a
    // top form each have their own allowance.
    if (nestingDepth_ == 0) nestedForms_ = 0;
    // Depths 0 to 15 pass, so 16 levels are built and the 17th is refused. A page that contains
    // itself ends here.
    if (nestingDepth_ >= kMaxFormNesting) {
        OnError(kSkinNestingTooDeep);
        return nullptr;
    }
    // The depth limit alone is not enough: a page that names itself twice would make 1 + 2 + 4 and
    // so on, 65535 forms over 16 levels. The outermost form is counted too.
    if (nestedForms_ >= kMaxNestedForms) {
        OnError(kSkinTooManyForms);
        return nullptr;
    }
    // Counted before the form is made and not taken back, so forms whose background fails also use
    // up the allowance.
    ++nestedForms_;
    std::unique_ptr<VSpriteInterface> form(new VSpriteInterface);
    if (form == nullptr) return nullptr;
    // The depth must cover CreateControls, where the nested objects are met, and must drop again
    // before the failure return below. Otherwise later objects would start too deep and the count
    // would no longer restart.
    ++nestingDepth_;
    const bool made = CreateFormPage(form.get(), *page) == 0;
    if (made) CreateControls(form.get(), *page);
    --nestingDepth_;
    if (!made) return nullptr;
    return form;
}
