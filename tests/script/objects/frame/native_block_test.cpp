// The native entry block: the table is made once (a second query gives the same address), holds
// the entries in order, and leads back to its owner from the word before it.
#include <gtest/gtest.h>

#include "script/objects/frame/native_block.h"

namespace {

void First() {}
void Second() {}

TEST(NativeBlock, IsMadeOnceAndFindsItsOwner) {
    int owner = 0;
    const VQSNativeBlock::Entry entries[] = {&First, &Second};
    VQSNativeBlock block;
    void* table = block.Get(&owner, entries, 2);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(block.Get(&owner, entries, 2), table);
    EXPECT_EQ(VQSNativeBlock::OwnerOf<int>(table), &owner);
    auto* const* words = static_cast<void* const*>(table);
    EXPECT_EQ(words[0], reinterpret_cast<void*>(&First));
    EXPECT_EQ(words[1], reinterpret_cast<void*>(&Second));
}

}  // namespace
