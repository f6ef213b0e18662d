// Fixtures of the String and Array tests: texts with any units, temporary references, the
// elements of an Array as texts and the String result of a member call.
#pragma once
#include <string>
#include <vector>

#include "foundation/text/wide_string.h"
#include "number_test_support.h"
#include "script/runtime/values/qs_array.h"
#include "script/runtime/vm/qs_context.h"
#include "script/runtime/values/qs_reference.h"
#include "script/runtime/values/qs_string.h"

namespace text_test {

// A wide string holding exactly these units (NULs included).
inline VWideString WideText(const std::u16string& units) {
    return VWideString::VWideStringWithLength(units.data(), static_cast<std::int32_t>(units.size()));
}

// A temporary reference bound to the object, as a load of a variable makes it.
inline VQSReference* Refer(VQSObject& target, VQSContext& context) {
    auto* reference = new VQSReference;
    reference->LinkTarget(&target, &context);
    return reference;
}

// A String's text; "<Type>" for another value and "<nothing>" for an empty slot.
inline std::u16string ElementText(VQSObject* element) {
    if (element == nullptr) return u"<nothing>";
    if (element->GetTypeTag() == kQSTypeString) {
        const VWideString& text = static_cast<VQSString*>(element)->GetText();
        return std::u16string(text.GetText(), static_cast<std::size_t>(text.GetLength()));
    }
    return u"<" + std::u16string(element->GetTypeName()) + u">";
}

inline std::vector<std::u16string> ElementTexts(const VQSArray& array) {
    std::vector<std::u16string> texts;
    for (std::int32_t i = 0; i < array.GetElements().GetCount(); ++i) {
        texts.push_back(ElementText(array.GetElements().GetAt(i)));
    }
    return texts;
}

// The String that a member call gave, or a mark for a failure or another result.
inline std::u16string ResultText(const number_test::MemberCall& call) {
    if (call.error != nullptr) return u"<failed>";
    if (call.String() == nullptr) return u"<no String>";
    return number_test::Text(*call.String());
}

}  // namespace text_test
