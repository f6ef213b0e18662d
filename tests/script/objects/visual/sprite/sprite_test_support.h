// What the Sprite tests share: calling a member as the machine calls it, and the script values and
// structures that members take.
#pragma once
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <utility>

#include "script/objects/visual/sprite/qs_sprite.h"
#include "script/runtime/values/qs_element_array.h"
#include "script/runtime/values/qs_integer.h"
#include "script/runtime/values/qs_string.h"
#include "script/runtime/values/qs_structure.h"
#include "script/runtime/vm/qs_context.h"

namespace sprite_test {

// Calls the member by name with the script arguments (which it takes over) and gives its result;
// the Sprite itself is argument 0 and stays the caller's.
inline std::unique_ptr<VQSObject> Call(VQSSprite* sprite, VQSContext* context, const char16_t* name,
                                       std::initializer_list<VQSObject*> arguments) {
    std::int32_t number = -1;
    EXPECT_EQ(sprite->GetMemberFunctionIndex(context, &number, name), nullptr);
    VQSElementArray list;
    list.Add(sprite);
    for (VQSObject* argument : arguments) list.Add(argument);
    EXPECT_EQ(sprite->CallMemberFunction(context, number, &list), nullptr);
    list.RemoveAt(0, 1);
    return std::unique_ptr<VQSObject>(context->PopObject());
}

inline std::int64_t IntegerOf(const std::unique_ptr<VQSObject>& value) {
    auto* integer = TZKDynamicCast<VQSInteger>(value.get(), "VQSInteger");
    EXPECT_NE(integer, nullptr);
    return integer != nullptr ? integer->GetValue() : -999;
}

inline VQSString* Text(const char16_t* text) {
    auto* string = new VQSString;
    string->GetText().AssignText(text);
    return string;
}

// A structure of the type with Integer members (or nested structures).
inline VQSStructure* Structure(const char16_t* type,
                               std::initializer_list<std::pair<const char16_t*, VQSObject*>> members) {
    auto* structure = new VQSStructure(type);
    for (const auto& [name, value] : members) structure->SetMember(name, value);
    return structure;
}

inline VQSStructure* PointOf(std::int32_t x, std::int32_t y) {
    return Structure(u"Point", {{u"x", new VQSInteger(x)}, {u"y", new VQSInteger(y)}});
}

inline VQSStructure* RectOf(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
    return Structure(u"Rect", {{u"left", new VQSInteger(left)},
                               {u"top", new VQSInteger(top)},
                               {u"right", new VQSInteger(right)},
                               {u"bottom", new VQSInteger(bottom)}});
}

}  // namespace sprite_test
