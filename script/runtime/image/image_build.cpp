// Building an image: code bytes and operands, function entries and the link information by which
// references are renumbered and bound later.
#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>

#include "foundation/core/little_endian.h"
#include "foundation/text/wide_string.h"
#include "script/runtime/image/execution_image.h"
#include "script/runtime/image/image_tables.h"
#include "script/runtime/values/qs_string.h"

namespace {

constexpr std::uint32_t kConstStringMarker = 0x80000000u;
constexpr std::int32_t kLargestPosition = 0x7FFFFFFF;

// Code chunks grow with the code up to this size.
constexpr std::uint32_t kLargestCodeChunk = 1u << 20;

// Inserts a new entry at the index where a failed search placed the name, so that adding a name
// takes one search; false when memory cannot be had (the value is then deleted).
bool InsertEntryAt(VQSTagEntryArray& table, std::int32_t index, const char16_t* name, TZKObject* value) {
    auto* entry = new VQSTagEntry(name, value);
    if (entry == nullptr) {
        delete value;
        return false;
    }
    // The copy of the name must be whole, or the entry would sit out of order.
    const bool whole = name == nullptr || name[0] == 0 || entry->GetTag().GetLength() > 0;
    if (!whole || !table.InsertAt(index, entry)) {
        delete entry;
        return false;
    }
    return true;
}

// Room for count bytes at the end of the code. A chunk added for them is made in proportion to the
// code so far: a patch finds its place by walking the chunks from the first, and so a compiler that
// patches every block's jumps would otherwise take time quadratic in the size of the code.
std::uint8_t* ReserveCode(VStreamBuffer& code, std::uint32_t count) {
    if (code.GetTailRoom() >= count) return code.GetWriteBuffer(count);
    const std::uint32_t room = std::max(count, std::min(code.GetLength() / 2, kLargestCodeChunk));
    std::uint8_t* area = code.GetWriteBuffer(room);
    return area != nullptr || room == count ? area : code.GetWriteBuffer(count);
}

}  // namespace

std::uint8_t* VQSExecutionImage::AppendCode(std::uint32_t count) {
    if (count > codeTailRoom_) {
        ForgetCodeTail();
        std::uint8_t* area = ReserveCode(codeBuffer_, count);
        if (area == nullptr) return nullptr;
        codeTail_ = area;
        // The tail ends where the buffer's limit on its length does.
        codeTailRoom_ = std::min(codeBuffer_.GetTailRoom(), 0xFFFFFFFFu - codeBuffer_.GetLength());
    }
    assert(codeBuffer_.GetTailRoom() >= codeTailRoom_ + codeTailUsed_ && count <= codeTailRoom_);
    std::uint8_t* area = codeTail_;
    codeTail_ += count;
    codeTailRoom_ -= count;
    codeTailUsed_ += count;
    return area;
}

void VQSExecutionImage::ForgetCodeTail() {
    if (codeTailUsed_ != 0) codeBuffer_.CommitWriteBuffer(codeTailUsed_);
    codeTail_ = nullptr;
    codeTailRoom_ = 0;
    codeTailUsed_ = 0;
}

bool VQSExecutionImage::WriteByte(std::uint8_t byte) {
    return WriteBytes(&byte, 1);
}

bool VQSExecutionImage::WriteBytesInNewRoom(const void* bytes, std::uint32_t count) {
    std::uint8_t* area = AppendCode(count);
    if (area == nullptr) return false;
    std::memcpy(area, bytes, count);
    return true;
}

bool VQSExecutionImage::PatchInt32(std::uint32_t position, std::int32_t value) {
    const std::uint32_t length = GetCodeLength();
    if (position > length || length - position < 4) return false;
    ForgetCodeTail();
    std::uint8_t* slot = codeBuffer_.GetRangePointer(position, 4);
    if (slot == nullptr) return false;
    WriteLittleEndian32(slot, static_cast<std::uint32_t>(value));
    MarkCodeChanged();
    return true;
}

bool VQSExecutionImage::WriteString(const VWideString& text) {
    const auto units = static_cast<std::uint32_t>(text.GetLength());
    const std::uint64_t size = 4 + std::uint64_t{units} * 2;
    if (size > 0xFFFFFFFFu - GetCodeLength()) return false;  // the code stays within 32-bit sizes
    std::uint8_t* area = AppendCode(static_cast<std::uint32_t>(size));
    if (area == nullptr) return false;
    WriteLittleEndian32(area, units);
    const char16_t* data = text.GetData();
    for (std::uint32_t i = 0; i < units; ++i) {
        area[4 + 2 * i] = static_cast<std::uint8_t>(data[i]);
        area[5 + 2 * i] = static_cast<std::uint8_t>(data[i] >> 8);
    }
    return true;
}

// The number written now may still shift when later texts sort before this one; ResolveLinks
// writes the final numbers into every recorded slot.
bool VQSExecutionImage::WriteConstStringRef(const VWideString& text) {
    const std::uint32_t slot = GetCodeLength() + 4;
    if (slot > static_cast<std::uint32_t>(kLargestPosition)) return false;
    std::int32_t number = 0;
    VPtrArray* positions = FindOrAddConstString(text, &number);
    if (positions == nullptr || !AddListNumber(*positions, static_cast<std::int32_t>(slot))) return false;
    std::uint8_t operand[8];
    WriteLittleEndian32(operand, kConstStringMarker);
    WriteLittleEndian32(operand + 4, static_cast<std::uint32_t>(number));
    if (!WriteBytes(operand, sizeof operand)) {
        positions->RemoveAt(positions->GetCount() - 1);
        return false;
    }
    return true;
}

VPtrArray* VQSExecutionImage::FindOrAddConstString(const VWideString& text, std::int32_t* number) {
    std::int32_t index = 0;
    if (constStringRefs_.FindTag(text.GetText(), &index)) {
        *number = index;
        return GetPositions(*constStringRefs_.GetAt(index));
    }
    auto* positions = new VPtrArray;
    auto* string = new VQSString;
    if (positions == nullptr || string == nullptr || !string->GetText().Assign(text)) {
        delete positions;
        delete string;
        return nullptr;
    }
    if (!InsertEntryAt(constStringRefs_, index, text.GetText(), positions)) {
        delete string;
        return nullptr;
    }
    // Both tables keep the same order, so that the entry and the string share their number.
    if (!constStrings_.InsertAt(index, string)) {
        constStringRefs_.DeleteRange(index, 1);
        delete string;
        return nullptr;
    }
    MarkCodeChanged();
    *number = index;
    return positions;
}

TZKError VQSExecutionImage::AddFunction(const char16_t* name, std::int32_t address) {
    if (functions_.Find(name) != nullptr) return "既に定義されている関数を追加しようとしました。";
    auto* cell = new VQSAddressCell(address);
    if (cell == nullptr || functions_.Add(name, cell) == nullptr) return "内部エラーが発生しました。";
    MarkCodeChanged();
    return nullptr;
}

void VQSExecutionImage::AddResolvedReference(Space space, std::int32_t position) {
    AddListNumber(GetResolved(space), position);
}

bool VQSExecutionImage::AddUnresolvedReference(Space space, const char16_t* name, std::int32_t position) {
    const VQSTagEntry* entry = GetUnresolved(space).Find(name);
    return entry != nullptr && AddListNumber(*GetPositions(*entry), position);
}

void VQSExecutionImage::DeclareUnresolvedName(Space space, const char16_t* name) {
    VQSImageNameTable& table = GetUnresolved(space);
    if (table.Find(name) != nullptr) return;
    if (auto* positions = new VPtrArray) table.Add(name, positions);
}
