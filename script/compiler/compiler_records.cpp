#include "script/compiler/compiler_records.h"

#include "foundation/format/format_node.h"

VWideString* VWideStringArray::GetOrCreateAt(std::int32_t index) {
    if (index < 0) return nullptr;
    if (index >= GetCount() && !SetSize(index + 1)) return nullptr;
    VWideString* text = GetAt(index);
    if (text == nullptr) {
        text = new VWideString();
        if (text == nullptr || !SetAt(index, text)) {
            delete text;
            return nullptr;
        }
    }
    return text;
}

bool VWideStringArray::AddCopy(const VWideString& text) {
    auto* copy = new VWideString(text);
    if (copy != nullptr && Add(copy) >= 0) return true;
    delete copy;
    return false;
}

MacroRecord::MacroRecord() = default;

MacroRecord::~MacroRecord() {
    delete pattern;
}
