// Sprite members 54-95: the controls below the sprite by ID path, focus and capture, scroll bars
// and buttons, commands, the frame animation, the alpha image and blend degree, and the timed
// activation.
#include <vector>

#include "foundation/description/description.h"
#include "foundation/format/stream_wide_string.h"
#include "graphics/animation/vzr_animation.h"
#include "script/objects/frame/member_arguments.h"
#include "script/objects/visual/resource_manager/qs_resource_manager.h"
#include "script/objects/visual/sprite/qs_sprite.h"
#include "script/objects/visual/sprite/sprite_lock.h"
#include "script/objects/visual/sprite/sprite_structures.h"
#include "script/objects/visual/tone/qs_tone_filter.h"
#include "script/runtime/values/qs_array.h"
#include "script/runtime/values/qs_hash.h"
#include "script/runtime/values/qs_integer.h"
#include "script/runtime/values/qs_real.h"
#include "script/runtime/values/qs_string.h"
#include "sprite/button/button_sprite.h"

namespace {

// Carries out the script calls that act on controls below a Sprite and on its animation, mask and
// activation. A typical handler checks the argument count, reads the arguments (numbered from 1),
// takes the sprite lock, finds the control by its path and pushes a result. Reading comes before
// the first change, so a bad argument leaves the sprite as it was. A path that leads nowhere is
// not an error: setters do nothing and getters answer a neutral value. Changes of text, font,
// image, command and enabling are also recorded under the control's path, so that they can be
// applied again after a load.
constexpr const char* kNoResource = "引数に Resource オブジェクトが指定されていません。";

// Reads a path that may be left out, in which case the default text stands in for it.
// FindChildByPath takes an empty path as this sprite itself, which lets one handler serve both the
// sprite and its controls.
TZKError PathArgument(VQSElementArray* arguments, std::int32_t index, VWideString* path) {
    return VQSContext::GetArgString(path, arguments, index, u"");
}

// Gives null for an argument that is no Array. Callers use that to tell a list from a single
// number, or a given curve from one to be kept.
VQSArray* ArrayArgument(VQSElementArray* arguments, std::int32_t index) {
    return VQSArrayCast(VQSContext::GetArgObject(arguments, index, u"Array"));
}

// Follows references to the object behind the element. The result can be null, so the readers
// below test it before asking for its type.
VQSObject* ElementOf(VQSArray& array, std::int32_t index) {
    return VQSObject::GetRealObject(array.GetElements().GetAt(index));
}

// The elements as doubles up to the first that is neither a Real nor an Integer (an Integer when
// integers are taken).
std::vector<double> ReadReals(VQSArray& array, bool takeIntegers) {
    // The result can be shorter than the array, as reading stops at the first unfit element
    // instead of skipping it. The list 0.5, 1, 2.5 gives three values when integers are taken and
    // only 0.5 when they are not.
    std::vector<double> values;
    for (std::int32_t i = 0; i < array.GetElements().GetCount(); ++i) {
        VQSObject* element = ElementOf(array, i);
        // A null element gets the plain object tag, which matches neither number type, so it ends
        // the list through the same break as other unfit elements.
        const std::int32_t tag = element != nullptr ? element->GetTypeTag() : kQSTypeObject;
        if (tag == kQSTypeReal) {
            values.push_back(static_cast<VQSReal*>(element)->GetValue());
        } else if (takeIntegers && tag == kQSTypeInteger) {
            values.push_back(static_cast<double>(static_cast<VQSInteger*>(element)->GetValue()));
        } else {
            break;
        }
    }
    return values;
}

// The structures' x and y members (missing ones 0) up to the first element that is no structure.
std::vector<VFloatPoint> ReadPoints(VQSArray& array) {
    std::vector<VFloatPoint> points;
    for (std::int32_t i = 0; i < array.GetElements().GetCount(); ++i) {
        auto* point = TZKDynamicCast<VQSHash>(ElementOf(array, i), "VQSHash");
        // The cast alone would also accept an object built on the hash that has a type tag of its
        // own. Only a plain structure counts as a point, and anything else ends the list.
        if (point == nullptr || point->GetTypeTag() != kQSTypeObject) break;
        points.push_back(
            {static_cast<float>(point->GetReal(u"x", 0.0)), static_cast<float>(point->GetReal(u"y", 0.0))});
    }
    return points;
}

// The Integer elements up to the first that is not one.
std::vector<std::int32_t> ReadDurations(VQSArray& array) {
    std::vector<std::int32_t> durations;
    for (std::int32_t i = 0; i < array.GetElements().GetCount(); ++i) {
        VQSObject* element = ElementOf(array, i);
        // A Real ends the list as well, even one with a whole value: 500, 250.0, 100 gives the
        // single duration 500.
        if (element == nullptr || element->GetTypeTag() != kQSTypeInteger) break;
        durations.push_back(static_cast<std::int32_t>(static_cast<VQSInteger*>(element)->GetValue()));
    }
    return durations;
}

// Gives the script's own truth constants, for members whose answer is a yes or no.
std::int64_t Truth(bool value) {
    return value ? kQSTrue : kQSFalse;
}

}  // namespace

// --- 54-61: IDs, enabling, texts, fonts and images of controls ---

TZKError VQSSprite::MemberGetSpriteID(VQSContext* context, VQSElementArray* arguments) {
    // A TZKError is a text pointer with null for success, so this form leaves the handler at the
    // first failure, before a result is pushed. The two numbers are the fewest and the most
    // arguments allowed.
    if (TZKError error = CheckMemberArguments(arguments, 0, 0)) return error;
    return PushMemberValue(context, context->NewStringValue(GetID().GetText()));
}

TZKError VQSSprite::MemberSetSpriteID(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 1, 1)) return error;
    VWideString id;
    if (TZKError error = VQSContext::GetArgString(&id, arguments, 1, nullptr)) return error;
    // Taken before the parent is read and held to the return, so the detach, the new ID and the
    // adding again happen under one lock and the sprite is not seen outside its parent halfway.
    VQSSpriteLockScope lock;
    // A parent indexes its children's IDs as they are added: a sprite already added is added
    // again under its new ID, so that paths find it.
    VSpriteInterface* parent = GetParentInterface();
    // Without a parent there is no index to keep in step, so the ID can simply be replaced.
    if (parent == nullptr) {
        SetID(id);
        return PushIntegerMemberResult(context, 0);
    }
    // Read before the detach and handed back to AddSprite, so the sprite returns at the priority
    // it had.
    const std::int32_t priority = GetPriority();
    // The parent has to let go while the old ID is still set, since that is the ID it indexed the
    // sprite under. Setting the new one first would leave the index entry and the sprite
    // disagreeing.
    parent->DetachSprite(this);
    SetID(id);
    parent->AddSprite(priority, this);
    return PushIntegerMemberResult(context, 0);
}

// Takes the flag first and the path second, so a script can enable or disable the sprite itself
// with one argument.
TZKError VQSSprite::MemberEnable(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 1, 2)) return error;
    std::int32_t flag = 0;
    VWideString path;
    if (TZKError error = VQSContext::GetArgInteger(&flag, arguments, 1, 0)) return error;
    if (TZKError error = PathArgument(arguments, 2, &path)) return error;
    // The lock comes before the search and lasts to the return, so the control pointer is found
    // and used under the same lock.
    VQSSpriteLockScope lock;
    if (VSpriteInterface* control = FindChildByPath(path, true)) {
        control->Enable(flag != 0);
        // Only a control below the sprite is recorded. With an empty path the change concerns this
        // sprite, which is not one of its own child controls.
        if (!path.IsEmpty()) RecordChildAttribute(path, u"enabled", flag != 0 ? 1 : 0);
    }
    return PushNothingResult(context);
}

TZKError VQSSprite::MemberIsEnabled(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 0, 1)) return error;
    VWideString path;
    if (TZKError error = PathArgument(arguments, 1, &path)) return error;
    VSpriteInterface* control = FindChildByPath(path, true);
    // A control that is not found answers the same as a disabled one.
    return PushIntegerMemberResult(context, Truth(control != nullptr && control->IsEnabled()));
}

TZKError VQSSprite::MemberGetSpriteText(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 0, 1)) return error;
    VWideString path;
    if (TZKError error = PathArgument(arguments, 1, &path)) return error;
    VWideString text;
    {
        // The inner block ends the lock as soon as the text is in the local string, so the result
        // value is made and pushed outside it. Without a control the text stays empty, which a
        // script cannot tell from a control with no text.
        VQSSpriteLockScope lock;
        if (VSpriteInterface* control = FindChildByPath(path, true)) text = control->GetText();
    }
    return PushMemberValue(context, context->NewStringValue(text.GetText()));
}

TZKError VQSSprite::MemberSetSpriteText(VQSContext* context, VQSElementArray* arguments) {
    // Both arguments are required because the path comes first. To set the sprite's own text, a
    // script passes an empty path.
    if (TZKError error = CheckMemberArguments(arguments, 2, 2)) return error;
    VWideString path;
    VWideString text;
    if (TZKError error = PathArgument(arguments, 1, &path)) return error;
    if (TZKError error = VQSContext::GetArgString(&text, arguments, 2, u"")) return error;
    VQSSpriteLockScope lock;
    if (VSpriteInterface* control = FindChildByPath(path, true)) {
        control->SetText(text);
        // Recorded only once a control was found, so a path that leads nowhere adds no entry to
        // the child attributes.
        RecordChildAttribute(path, u"text", text);
    }
    return PushNothingResult(context);
}

TZKError VQSSprite::MemberSetSpriteFontFace(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 2, 2)) return error;
    VWideString path;
    VWideString face;
    if (TZKError error = PathArgument(arguments, 1, &path)) return error;
    if (TZKError error = VQSContext::GetArgString(&face, arguments, 2, u"")) return error;
    VQSSpriteLockScope lock;
    if (VSpriteInterface* control = FindChildByPath(path, true)) {
        control->SetFontFace(face);
        // The name "font" keeps the face apart from the text and image recorded under the same
        // path.
        RecordChildAttribute(path, u"font", face);
    }
    return PushNothingResult(context);
}

// Asks the form manager for the name twice: first as an animation, then as a still image. A name
// that is neither takes the control's present image away. Without a manager, or for a control that
// is no animation sprite, nothing changes and the caller is not told.
void VQSSprite::ShowNamedImage(VSpriteInterface* control, const VWideString& name) {
    auto* manager = TZKDynamicCast<VQSResourceManager>(formManager_.GetTarget(), "VQSResourceManager");
    auto* animated = TZKDynamicCast<VAnimationSprite>(static_cast<VSprite*>(control), "VAnimationSprite");
    if (manager == nullptr || animated == nullptr) return;
    if (auto* animation = TZKDynamicCast<VZRAnimation>(manager->FindResource(name), "VZRAnimation")) {
        // Comes before the attach, so the area is marked for redraw while the control still has
        // its old picture and extent.
        animated->Invalidate(nullptr);
        animated->AttachAnimation(animation);
        return;
    }
    // Room for the image description that GetImageResource may fill and point to. It is declared
    // outside the if so that it lives until CreateClipImage has used the pointer.
    ImageBufferInfo holder{};
    if (const ImageBufferInfo* image = manager->GetImageResource(name, &holder))
        animated->CreateClipImage(image, nullptr);
    else
        animated->AttachImage(nullptr);
}

TZKError VQSSprite::MemberSetSpriteImage(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 2, 2)) return error;
    VWideString path;
    VWideString name;
    if (TZKError error = PathArgument(arguments, 1, &path)) return error;
    if (TZKError error = VQSContext::GetArgString(&name, arguments, 2, u"")) return error;
    VQSSpriteLockScope lock;
    VSpriteInterface* control = FindChildByPath(path, true);
    // Tests the conditions ahead of ShowNamedImage because that method reports nothing back. The
    // name is recorded only when a form manager is linked and the control can show images.
    if (control != nullptr && formManager_.GetTarget() != nullptr &&
        TZKDynamicCast<VAnimationSprite>(static_cast<VSprite*>(control), "VAnimationSprite") != nullptr) {
        ShowNamedImage(control, name);
        RecordChildAttribute(path, u"image", name);
    }
    return PushNothingResult(context);
}

// --- 62-69: hit tests, focus and capture ---

TZKError VQSSprite::MemberIsHitSprite(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 2, 3)) return error;
    std::int32_t x = 0;
    std::int32_t y = 0;
    VWideString id;
    if (TZKError error = VQSContext::GetArgInteger(&x, arguments, 1, 0)) return error;
    if (TZKError error = VQSContext::GetArgInteger(&y, arguments, 2, 0)) return error;
    if (TZKError error = PathArgument(arguments, 3, &id)) return error;
    VQSSpriteLockScope lock;
    // The third argument is handed over as one ID, not as a path to split, unlike the path
    // arguments of the other members.
    VSpriteInterface* control = id.IsEmpty() ? this : FindSpriteByID(id, false);
    if (control == nullptr) return PushIntegerMemberResult(context, 0);
    ImagePoint point{x, y};
    // The sprite's own hit test takes the point as the script gave it. A control below is placed
    // in this sprite's image space, so the point is converted to that space before the control is
    // asked.
    if (!id.IsEmpty()) point = PointToImage(x, y);
    return PushIntegerMemberResult(context, control->HitTest(point.x, point.y) ? 1 : 0);
}

TZKError VQSSprite::MemberGetSpriteAtPoint(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 2, 2)) return error;
    std::int32_t x = 0;
    std::int32_t y = 0;
    if (TZKError error = VQSContext::GetArgInteger(&x, arguments, 1, 0)) return error;
    if (TZKError error = VQSContext::GetArgInteger(&y, arguments, 2, 0)) return error;
    VWideString id;
    {
        VQSSpriteLockScope lock;
        const ImagePoint point = PointToImage(x, y);
        // The script gets only an ID. The text is empty when no child lies at the point and also
        // when the child found has no ID.
        if (VSpriteInterface* child = GetSpriteAtPoint(point.x, point.y, nullptr, false)) id = child->GetID();
    }
    return PushMemberValue(context, context->NewStringValue(id.GetText()));
}

TZKError VQSSprite::MemberGetFocus(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 0, 0)) return error;
    VWideString path;
    {
        VQSSpriteLockScope lock;
        // Each sprite knows only which of its children has the focus, so the chain is followed
        // downwards until a sprite names none. The IDs met on the way form a path such as
        // panel\edit, in the form the path arguments take.
        for (VSpriteInterface* focus = GetFocus(); focus != nullptr; focus = focus->GetFocus()) {
            // A sprite without an ID adds no piece but is still walked through: panel, an unnamed
            // sprite and edit also give panel\edit.
            if (focus->GetID().IsEmpty()) continue;
            // The separator goes in only when a piece is already there, so the path neither starts
            // nor ends with one.
            if (!path.IsEmpty()) path.AppendChar(u'\\');
            path.Append(focus->GetID());
        }
    }
    return PushMemberValue(context, context->NewStringValue(path.GetText()));
}

TZKError VQSSprite::MemberSetFocus(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 0, 1)) return error;
    VWideString path;
    if (TZKError error = PathArgument(arguments, 1, &path)) return error;
    VQSSpriteLockScope lock;
    // The search is made from this sprite, and this sprite is also the one told about the focus.
    // If nothing is found, the focus stays where it is and the result is still 0.
    if (VSpriteInterface* control = FindChildByPath(path, true)) SetFocus(control);
    return PushIntegerMemberResult(context, 0);
}

TZKError VQSSprite::MemberKillFocus(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 0, 1)) return error;
    VWideString path;
    if (TZKError error = PathArgument(arguments, 1, &path)) return error;
    VQSSpriteLockScope lock;
    if (VSpriteInterface* control = FindChildByPath(path, true)) KillFocus(control);
    return PushIntegerMemberResult(context, 0);
}

TZKError VQSSprite::MemberMoveFocus(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 0, 1)) return error;
    std::int32_t forward = 1;
    // A call without an argument counts as 1. A value other than 0 is passed on as true, negative
    // ones included.
    if (TZKError error = VQSContext::GetArgInteger(&forward, arguments, 1, 1)) return error;
    VQSSpriteLockScope lock;
    MoveFocus(forward != 0);
    return PushIntegerMemberResult(context, 0);
}

TZKError VQSSprite::MemberSetCapture(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 0, 1)) return error;
    VWideString path;
    if (TZKError error = PathArgument(arguments, 1, &path)) return error;
    VQSSpriteLockScope lock;
    // Handled apart because FindChildByPath would answer this sprite for an empty path, and the
    // sprite would then be given itself as the capturing control. Null is passed instead.
    if (path.IsEmpty())
        SetCapture(nullptr);
    else if (VSpriteInterface* control = FindChildByPath(path, true))
        SetCapture(control);
    return PushIntegerMemberResult(context, 0);
}

TZKError VQSSprite::MemberReleaseCapture(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 0, 1)) return error;
    VWideString path;
    if (TZKError error = PathArgument(arguments, 1, &path)) return error;
    VQSSpriteLockScope lock;
    // Makes the same distinction as MemberSetCapture: an empty path gives null, and a path that
    // leads nowhere releases nothing.
    if (path.IsEmpty())
        ReleaseCapture(nullptr);
    else if (VSpriteInterface* control = FindChildByPath(path, true))
        ReleaseCapture(control);
    return PushIntegerMemberResult(context, 0);
}

// --- 70-81: scroll bars, buttons and commands ---

TZKError VQSSprite::ReadScrollValue(VQSContext* context, VQSElementArray* arguments,
                                    std::int32_t (VSpriteInterface::*get)() const) {
    // Common body of the four scroll getters, which differ only in the accessor they hand over.
    // The path is the sole argument and may be left out.
    if (TZKError error = CheckMemberArguments(arguments, 0, 1)) return error;
    VWideString path;
    if (TZKError error = PathArgument(arguments, 1, &path)) return error;
    VQSSpriteLockScope lock;
    VSpriteInterface* control = FindChildByPath(path, true);
    // Since a missing control gives 0, a script cannot tell it from a scroll bar that stands at 0.
    return PushIntegerMemberResult(context, control != nullptr ? (control->*get)() : 0);
}

TZKError VQSSprite::WriteScrollValue(VQSContext* context, VQSElementArray* arguments,
                                     void (VSpriteInterface::*set)(std::int32_t)) {
    // Common body of the four scroll setters. The value comes first and the path second, so a
    // single argument addresses the sprite itself.
    if (TZKError error = CheckMemberArguments(arguments, 1, 2)) return error;
    std::int32_t value = 0;
    VWideString path;
    if (TZKError error = VQSContext::GetArgInteger(&value, arguments, 1, 0)) return error;
    if (TZKError error = PathArgument(arguments, 2, &path)) return error;
    VQSSpriteLockScope lock;
    // The value goes to the control as given, with no range check here, and it is not entered in
    // the child attributes as texts and fonts are.
    if (VSpriteInterface* control = FindChildByPath(path, true)) (control->*set)(value);
    return PushIntegerMemberResult(context, 0);
}

// This method and the seven after it only choose the accessor. Argument checks, the lock and the
// search belong to ReadScrollValue and WriteScrollValue, so a change there reaches the whole
// group.
TZKError VQSSprite::MemberGetVertScrollPos(VQSContext* context, VQSElementArray* arguments) {
    return ReadScrollValue(context, arguments, &VSpriteInterface::GetVertScrollPos);
}

TZKError VQSSprite::MemberSetVertScrollPos(VQSContext* context, VQSElementArray* arguments) {
    return WriteScrollValue(context, arguments, &VSpriteInterface::SetVertScrollPos);
}

TZKError VQSSprite::MemberGetVertScrollRange(VQSContext* context, VQSElementArray* arguments) {
    return ReadScrollValue(context, arguments, &VSpriteInterface::GetVertScrollRange);
}

TZKError VQSSprite::MemberSetVertScrollRange(VQSContext* context, VQSElementArray* arguments) {
    return WriteScrollValue(context, arguments, &VSpriteInterface::SetVertScrollRange);
}

TZKError VQSSprite::MemberGetHorzScrollPos(VQSContext* context, VQSElementArray* arguments) {
    return ReadScrollValue(context, arguments, &VSpriteInterface::GetHorzScrollPos);
}

TZKError VQSSprite::MemberSetHorzScrollPos(VQSContext* context, VQSElementArray* arguments) {
    return WriteScrollValue(context, arguments, &VSpriteInterface::SetHorzScrollPos);
}

TZKError VQSSprite::MemberGetHorzScrollRange(VQSContext* context, VQSElementArray* arguments) {
    return ReadScrollValue(context, arguments, &VSpriteInterface::GetHorzScrollRange);
}

TZKError VQSSprite::MemberSetHorzScrollRange(VQSContext* context, VQSElementArray* arguments) {
    return WriteScrollValue(context, arguments, &VSpriteInterface::SetHorzScrollRange);
}

TZKError VQSSprite::MemberIsButtonChecked(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 0, 1)) return error;
    VWideString path;
    if (TZKError error = PathArgument(arguments, 1, &path)) return error;
    VQSSpriteLockScope lock;
    VButtonSprite* button = VButtonSpriteCast(FindChildByPath(path, true));
    // A control that is not a button answers the same as a button that is not checked.
    return PushIntegerMemberResult(context, Truth(button != nullptr && button->IsChecked()));
}

TZKError VQSSprite::MemberCheckButton(VQSContext* context, VQSElementArray* arguments) {
    // The path comes first here and the flag second, the reverse of MemberEnable, so both have to
    // be given.
    if (TZKError error = CheckMemberArguments(arguments, 2, 2)) return error;
    VWideString path;
    std::int32_t flag = 0;
    if (TZKError error = PathArgument(arguments, 1, &path)) return error;
    if (TZKError error = VQSContext::GetArgInteger(&flag, arguments, 2, 0)) return error;
    VQSSpriteLockScope lock;
    if (VButtonSprite* button = VButtonSpriteCast(FindChildByPath(path, true))) button->SetCheck(flag != 0);
    return PushIntegerMemberResult(context, 0);
}

TZKError VQSSprite::MemberGetButtonViewStyle(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 1, 1)) return error;
    VWideString path;
    if (TZKError error = PathArgument(arguments, 1, &path)) return error;
    VQSSpriteLockScope lock;
    VButtonSprite* button = VButtonSpriteCast(FindChildByPath(path, true));
    // The -1 tells the script that the path leads to no button, while a button answers with its
    // type number.
    return PushIntegerMemberResult(context, button != nullptr ? button->GetType() : -1);
}

TZKError VQSSprite::MemberSendCommand(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 2, 3)) return error;
    VWideString path;
    VWideString command;
    if (TZKError error = PathArgument(arguments, 1, &path)) return error;
    if (TZKError error = VQSContext::GetArgString(&command, arguments, 2, u"")) return error;
    // The optional third argument is a String object of the script's own that the handler writes
    // to. Without one the pointer is null and the command is sent all the same.
    VQSString* result = VQSStringCast(VQSContext::GetArgObject(arguments, 3, u"String"));
    VQSSpriteLockScope lock;
    if (VSpriteInterface* control = FindChildByPath(path, true)) {
        VStreamWideString text(command);
        VDescription description;
        // The command arrives as text in the description format and is parsed before it is sent,
        // as SendCommand takes the parsed form only.
        description.ParseDescription(text, 0);
        control->SendCommand(description);
        // The controls give no result text: the String is emptied.
        if (result != nullptr) result->GetText().AssignText(u"");
        // The original text is recorded, not the parsed form, so the command is among what is
        // applied to the control again after a load.
        RecordChildAttribute(path, u"command", command);
    }
    return PushNothingResult(context);
}

// --- 82-85: the frame animation ---

TZKError VQSSprite::MemberModifyAnimationFlags(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 0, 2)) return error;
    std::int32_t set = 0;
    std::int32_t mask = 0;
    if (TZKError error = VQSContext::GetArgInteger(&set, arguments, 1, 0)) return error;
    if (TZKError error = VQSContext::GetArgInteger(&mask, arguments, 2, 0)) return error;
    // Bits in the mask are cleared before the new ones are set: with flags 5, set 2 and mask 1 the
    // result is 2 OR 4 = 6. Both arguments default to 0, so a call without arguments changes
    // nothing and just reads the flags. They are shared by the whole process, not kept for each
    // sprite.
    return PushIntegerMemberResult(
        context, static_cast<std::int32_t>(ModifyAnimationFlags(static_cast<std::uint32_t>(set),
                                                                static_cast<std::uint32_t>(mask))));
}

TZKError VQSSprite::MemberBeginAnimation(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 0, 5)) return error;
    // Starts out holding the defaults. The loop passes each entry as its own default, so arguments
    // left out keep theirs: a call with 3 and 10 gives 3, 10, -1, 0, -1.
    std::int32_t values[5] = {1, 0, -1, 0, -1};
    for (std::int32_t i = 0; i < 5; ++i) {
        if (TZKError error = VQSContext::GetArgInteger(&values[i], arguments, i + 1, values[i])) return error;
    }
    VQSSpriteLockScope lock;
    // The third value is unsigned for the engine, so its default of -1 arrives as 0xFFFFFFFF, the
    // largest 32-bit value.
    BeginAnimation(values[0], values[1], static_cast<std::uint32_t>(values[2]), values[3], values[4]);
    return PushIntegerMemberResult(context, 0);
}

TZKError VQSSprite::MemberEndAnimation(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 0, 0)) return error;
    // Takes no lock of its own here and pushes 0 whether or not an animation was running.
    EndAnimation();
    return PushIntegerMemberResult(context, 0);
}

TZKError VQSSprite::MemberIsDuringAnimation(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 0, 0)) return error;
    return PushIntegerMemberResult(context, Truth(IsDuringAnimation()));
}

// --- 86-95: alpha image, blend degree, activation and tone filter ---

TZKError VQSSprite::MemberSetAlphaImage(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 2, 2)) return error;
    auto* resource =
        TZKDynamicCast<VQSResource>(VQSContext::GetArgObject(arguments, 1, u"Resource"), "VQSResource");
    // Only a missing or unsuitable object is an error. A Resource that holds no image passes this
    // test and leads to the null image below.
    if (resource == nullptr) return kNoResource;
    std::int32_t degree = 0;
    if (TZKError error = VQSContext::GetArgInteger(&degree, arguments, 2, 0)) return error;
    VZRAnimation* animation = HeldAnimationOf(resource);
    // A Sprite can show an image without holding an animation, for instance one it made itself, so
    // its own image is the second choice. The cast selects the overload of VQSSpriteCast for
    // script objects, not the one for engine sprites.
    VQSSprite* holder = animation == nullptr ? VQSSpriteCast(static_cast<VQSObject*>(resource)) : nullptr;
    // The animation's image goes first, then the Sprite's own. With neither, the image is null and
    // SetAlphaImageResource detaches the present mask.
    ImageBuffer* image = animation != nullptr ? animation->GetImage()
                         : holder != nullptr  ? holder->GetImage()
                                              : nullptr;
    VQSSpriteLockScope lock;
    SetAlphaImageResource(image, degree);
    // Keeps the link to the script object in step with the mask's source. When the Resource
    // offered neither source, the old link is dropped along with the mask.
    if (animation != nullptr || holder != nullptr)
        alphaResource_.LinkTarget(resource, nullptr);
    else
        alphaResource_.DetachFromTarget();
    return PushIntegerMemberResult(context, 0);
}

TZKError VQSSprite::MemberGetBlendDegree(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 0, 0)) return error;
    // Asked through the virtual method, so a derived class that replaces it also answers the
    // script here.
    return PushIntegerMemberResult(context, GetBlendDegreeValue());
}

TZKError VQSSprite::MemberSetBlendDegree(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 1, 1)) return error;
    std::int32_t degree = 0;
    if (TZKError error = VQSContext::GetArgInteger(&degree, arguments, 1, 0)) return error;
    VQSSpriteLockScope lock;
    // Changes the degree at once. MemberSetBlendingEnvelope is the one that prepares a change over
    // time for an activation.
    SetBlendDegreeValue(degree);
    return PushIntegerMemberResult(context, 0);
}

TZKError VQSSprite::MemberSetBlendingEnvelope(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 1, 1)) return error;
    // The type of the single argument chooses the meaning: an Array is a curve, and anything else
    // is read as the degree to end at.
    if (VQSArray* array = ArrayArgument(arguments, 1)) {
        // Integers are taken so that a script may write 0 and 1 without a decimal point. The
        // values are degrees divided by 256, so 0, 0.5, 1 stands for 0, 128 and 256.
        std::vector<double> values = ReadReals(*array, true);
        VQSSpriteLockScope lock;
        SetBlendCurve(std::move(values));
        return PushIntegerMemberResult(context, 0);
    }
    std::int32_t degree = 0;
    if (TZKError error = VQSContext::GetArgInteger(&degree, arguments, 1, 0)) return error;
    VQSSpriteLockScope lock;
    // The ramp starts from the blend degree at the time of this call, so a degree set beforehand
    // changes its start.
    SetBlendTarget(degree);
    return PushIntegerMemberResult(context, 0);
}

TZKError VQSSprite::MemberSetBezierCurve(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 1, 3)) return error;
    std::vector<VFloatPoint> position;
    std::vector<double> angle;
    std::vector<VFloatPoint> scale;
    VQSArray* positionArray = ArrayArgument(arguments, 1);
    VQSArray* angleArray = ArrayArgument(arguments, 2);
    VQSArray* scaleArray = ArrayArgument(arguments, 3);
    if (positionArray != nullptr) position = ReadPoints(*positionArray);
    // Only Reals count as angles, unlike in the blending envelope: 0.0, 90.0 gives two values,
    // while 0, 90 stops at the first element and gives none.
    if (angleArray != nullptr) angle = ReadReals(*angleArray, false);
    if (scaleArray != nullptr) scale = ReadPoints(*scaleArray);
    VQSSpriteLockScope lock;
    // Null and an empty list differ here. An argument that is no Array passes null and keeps the
    // present curve, while an Array with no usable element passes an empty list that replaces it.
    SetMotionCurves(positionArray != nullptr ? &position : nullptr, angleArray != nullptr ? &angle : nullptr,
                    scaleArray != nullptr ? &scale : nullptr);
    return PushIntegerMemberResult(context, 0);
}

TZKError VQSSprite::MemberBeginActivation(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 1, 2)) return error;
    std::vector<std::int32_t> durations;
    // A list gives one duration for each step, and a single number is treated as a list of one.
    // The list 300, 200 arrives as two steps.
    if (VQSArray* array = ArrayArgument(arguments, 1)) {
        durations = ReadDurations(*array);
    } else {
        std::int32_t duration = 0;
        if (TZKError error = VQSContext::GetArgInteger(&duration, arguments, 1, 0)) return error;
        durations.push_back(duration);
    }
    std::int32_t loopMode = 0;
    if (TZKError error = VQSContext::GetArgInteger(&loopMode, arguments, 2, 0)) return error;
    VQSSpriteLockScope lock;
    // The count is the number of durations actually read, which is 0 for an Array that is empty or
    // starts with an unfit element.
    BeginActivationSteps(durations.data(), static_cast<std::int32_t>(durations.size()), loopMode);
    return PushIntegerMemberResult(context, 0);
}

TZKError VQSSprite::MemberFlushActivation(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 0, 0)) return error;
    VQSSpriteLockScope lock;
    FlushActivationState();
    return PushIntegerMemberResult(context, 0);
}

TZKError VQSSprite::MemberCancelActivation(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 0, 0)) return error;
    VQSSpriteLockScope lock;
    CancelActivationState();
    return PushIntegerMemberResult(context, 0);
}

TZKError VQSSprite::MemberIsActivation(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 0, 0)) return error;
    // Asks whether an activation is pending, which is separate from the frame animation that
    // MemberIsDuringAnimation reports.
    return PushIntegerMemberResult(context, Truth(IsActivationPending()));
}

TZKError VQSSprite::MemberAttachToneFilter(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 0, 1)) return error;
    // The argument is optional. Without a ToneFilter the pointer is null, and AttachToneFilter
    // then removes the filter in use, so a call with no argument is how a script takes it off.
    VQSToneFilter* filter = VQSToneFilterCast(VQSContext::GetArgObject(arguments, 1, u"ToneFilter"));
    VQSSpriteLockScope lock;
    AttachToneFilter(filter);
    return PushIntegerMemberResult(context, 0);
}
