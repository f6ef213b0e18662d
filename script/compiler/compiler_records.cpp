/*
 * Creates, fills and empties the compiler's string arrays and the local-variable part of a control
 * block. A block's locals are names numbered in order of addition, with two summaries beside them,
 * the mask of first units and the repeat flag, which AddLocalName updates and FindLocalName relies
 * on. RemoveLocals clears names and summaries together, and Reset goes through it so that a block
 * can be reused with its buffers.
 */
#include "script/compiler/compiler_records.h"

#include "foundation/core/text_compare.h"
#include "foundation/format/format_node.h"

VWideString* VWideStringArray::GetOrCreateAt(std::int32_t index) {
    if (index < 0) return nullptr;
    // Growing to index + 1 makes the index valid: for index 5 in an array of 2 the size becomes 6,
    // and only slot 5 receives a string here.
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

namespace {

std::uint64_t InitialBit(char16_t first) {
    // Units 64 apart share a bit: 'a' (97) and '!' (33) both give bit 33, so a set bit only means
    // that a name may be present.
    return std::uint64_t{1} << (first & 63u);
}

}  // namespace

CompilerBlock::CompilerBlock(std::int32_t blockKind) : kind(blockKind) {
    // A block has few jumps and locals: their arrays take room for several at the first entry
    // instead of growing by one slot at each of the first few.
    constexpr std::int32_t kFewEntries = 4;
    fixups.SetLimit(0, kFewEntries);
    localPrototypes.SetLimit(0, kFewEntries);
    localNames.SetLimit(0, kFewEntries);
}

void CompilerBlock::Reset() {
    name.Assign(VWideString());
    lazyNamespace = false;
    gotoFlag = false;
    argumentCount = 0;
    anchor = 0;
    fixups.RemoveAt(0, fixups.GetCount());
    RemoveLocals();
    labels.DeleteRange(0, labels.GetCount());
    outerScope = nullptr;
    localBase = 0;
    inDefinition = false;
    inCatch = false;
}

std::int32_t CompilerBlock::AddLocalName(const char16_t* localName) {
    VWideString* copy = nullptr;
    const std::int32_t last = spareNames_.GetCount() - 1;
    if (last < 0) {
        copy = new VWideString(localName);
        if (copy == nullptr) return -1;
    } else {
        copy = spareNames_.GetAt(last);
        spareNames_.RemoveAt(last);
        if (!copy->AssignText(localName)) {
            delete copy;
            return -1;
        }
    }
    // Asked before the copy is added, since afterwards the name would find itself and count as
    // repeated.
    if (!repeatedName_ && FindLocalName(localName) >= 0) repeatedName_ = true;
    localInitials_ |= InitialBit(localName[0]);
    return localNames.AddTag(copy);
}

std::int32_t CompilerBlock::FindLocalName(const char16_t* text) const {
    // A clear bit proves that no local begins with this unit; a set one still needs the search.
    if ((localInitials_ & InitialBit(text[0])) == 0) return -1;
    if (repeatedName_) return localNames.FindTag(text);
    for (std::int32_t number = 0; number < localNames.GetCount(); ++number) {
        const VWideString* local = localNames.GetTag(number);
        if (local != nullptr && local->GetText()[0] == text[0] &&
            CompareWideText(local->GetText(), text) == 0)
            return number;
    }
    return -1;
}

void CompilerBlock::RemoveLocals() {
    localPrototypes.DeleteRange(0, localPrototypes.GetCount());
    // Enough for the locals of most blocks; the table keeps its storage too.
    constexpr std::int32_t kSpareNames = 8;
    localNames.HandNamesTo(&spareNames_, kSpareNames);
    localInitials_ = 0;
    repeatedName_ = false;
}

MacroRecord::MacroRecord() = default;

MacroRecord::~MacroRecord() {
    delete pattern;
}
