// The filter as a value: its save record byte for byte and back, a record cut short, copies.
#include <gtest/gtest.h>

#include <cstring>

#include "foundation/file/memory_file.h"
#include "script/objects/visual/tone/qs_tone_filter.h"

namespace {

// Every table different: blue i, green 255 − i, red i + 1, alpha 7.
void MakeDistinct(VQSToneFilter* filter, std::uint32_t flags) {
    // These arguments go in as red, green, blue, alpha, while the saved record starts with blue.
    // Distinct tables make any mix-up of the two orders show.
    std::uint8_t red[256], green[256], blue[256], alpha[256];
    for (std::int32_t i = 0; i < 256; ++i) {
        blue[i] = static_cast<std::uint8_t>(i);
        green[i] = static_cast<std::uint8_t>(255 - i);
        // The cast wraps at i = 255, where 256 becomes 0, so red still differs from blue at every
        // index.
        red[i] = static_cast<std::uint8_t>(i + 1);
        alpha[i] = 7;
    }
    filter->SetToneTables(red, green, blue, alpha, flags);
}

void ExpectSame(const VQSToneFilter& a, const VQSToneFilter& b) {
    EXPECT_EQ(a.GetFlags(), b.GetFlags());
    // EXPECT keeps the loop going after a mismatch, so each differing table is reported by its
    // number.
    for (std::int32_t k = 0; k < kToneChannels; ++k) {
        const auto channel = static_cast<VQSToneChannel>(k);
        EXPECT_EQ(std::memcmp(a.GetTable(channel), b.GetTable(channel), 256), 0) << "table " << k;
    }
}

TEST(ToneFilterRecord, BytesAndRoundTrip) {
    VQSToneFilter filter;
    MakeDistinct(&filter, 0x00000106);
    VMemoryFile file;
    ASSERT_EQ(file.Create(0), 0);
    ASSERT_EQ(filter.Save(&file, nullptr), nullptr);
    ASSERT_EQ(file.GetLength(), VQSToneFilter::kRecordSize);
    const std::uint8_t* bytes = file.GetBuffer();
    // The flags little-endian, then blue, green, red and alpha.
    EXPECT_EQ(bytes[0], 0x06);
    EXPECT_EQ(bytes[1], 0x01);
    EXPECT_EQ(bytes[2], 0x00);
    // Index 10 reads differently in each table: blue 10, green 255 − 10 = 245, red 11, alpha 7. A
    // swapped pair of tables fails here.
    EXPECT_EQ(bytes[4 + 10], 10);
    EXPECT_EQ(bytes[4 + 256 + 10], 245);
    EXPECT_EQ(bytes[4 + 512 + 10], 11);
    EXPECT_EQ(bytes[4 + 768 + 10], 7);

    // The same file object was just written, so it has to go back to the start before Load can
    // read the record.
    file.Seek(0, kSeekBegin);
    VQSToneFilter loaded;
    ASSERT_EQ(loaded.Load(&file, nullptr), nullptr);
    ExpectSame(loaded, filter);
}

TEST(ToneFilterRecord, CutShortRecordChangesNothing) {
    VQSToneFilter filter;
    MakeDistinct(&filter, 2);
    VMemoryFile saved;
    ASSERT_EQ(saved.Create(0), 0);
    ASSERT_EQ(filter.Save(&saved, nullptr), nullptr);
    VMemoryFile cut;
    // The record lacks just its last byte, an alpha entry. The flags and three tables are
    // complete, so a Load that stored values while reading would leave them changed.
    ASSERT_EQ(cut.Open(saved.GetBuffer(), VQSToneFilter::kRecordSize - 1), 0);
    VQSToneFilter loaded;
    EXPECT_STREQ(loaded.Load(&cut, nullptr), "データの読み込みに失敗しました。");
    ExpectSame(loaded, VQSToneFilter());
}

TEST(ToneFilterRecord, DuplicateCopiesTablesAndFlags) {
    VQSToneFilter filter;
    MakeDistinct(&filter, 4);
    VQSObject* copy = filter.Duplicate();
    ASSERT_NE(VQSToneFilterCast(copy), nullptr);
    ExpectSame(*VQSToneFilterCast(copy), filter);
    // The copy belongs to the caller and is deleted through the base type that Duplicate returns.
    delete copy;
}

}  // namespace
