/*
 * Puts entries into the compiler's name-sorted tables, removes them, and searches the stack of
 * control blocks from the innermost outward.
 */
#include "script/compiler/compiler.h"

std::int32_t VQSCompiler::InsertNamedEntry(VQSCompilerRecordArray* table, const char16_t* name,
                                           TZKObject* object) {
    return table->InsertSorted(name, object);
}

std::int32_t VQSCompiler::SetConstant(const char16_t* name, VQSObject* value) {
    return InsertNamedEntry(&constants_, name, value);
}

void VQSCompiler::DeleteNamedEntries(VQSCompilerRecordArray* table, std::int32_t first, std::int32_t count) {
    table->DeleteRange(first, count);
}

CompilerBlock* VQSCompiler::FindEnclosingBlock(std::int32_t lowestKind, std::int32_t highestKind,
                                               std::int32_t* depth) {
    const std::int32_t count = controlBlocks_.GetCount();
    for (std::int32_t i = count - 1; i >= 0; --i) {
        CompilerBlock* block = controlBlocks_.GetAt(i);
        if (block == nullptr || block->kind < lowestKind || block->kind > highestKind) continue;
        // Counts the blocks above the match: with 5 blocks and a match at index 3 the depth is 1,
        // and 0 means the innermost block itself.
        if (depth != nullptr) *depth = count - 1 - i;
        return block;
    }
    return nullptr;
}
