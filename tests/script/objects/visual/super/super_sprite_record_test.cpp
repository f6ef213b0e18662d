// The SuperSprite's save record after the Sprite's: the effect record, the Resource reference and
// the MeshWarp mesh, and the records it refuses before allocating anything.
#include <gtest/gtest.h>

#include <vector>

#include "foundation/core/little_endian.h"
#include "foundation/file/memory_file.h"
#include "script/objects/visual/super/qs_super_sprite.h"
#include "script/runtime/vm/qs_context.h"

namespace {

// Saves into a growing memory file and copies the bytes out before the file is destroyed. The
// checks are EXPECT because gtest's ASSERT macros cannot be used in a function that returns a
// value.
std::vector<std::uint8_t> SavedBytes(VQSObject* object, VQSContext* context) {
    VMemoryFile file;
    EXPECT_EQ(file.Create(0), 0);
    EXPECT_EQ(object->Save(&file, context), nullptr);
    return std::vector<std::uint8_t>(file.GetBuffer(), file.GetBuffer() + file.GetLength());
}

TZKError LoadBytes(VQSObject* object, const std::vector<std::uint8_t>& bytes, VQSContext* context) {
    VMemoryFile file;
    EXPECT_EQ(file.Create(0), 0);
    file.Write(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    // Writing leaves the position at the end, so Load would find nothing to read without going
    // back to the start.
    file.Seek(0, kSeekBegin);
    return object->Load(&file, context);
}

class SuperSpriteRecord : public testing::Test {
protected:
    // Measures the two parts whose size this test does not fix, so the offsets below survive a
    // change in the Sprite's own record. What remains of an effectless SuperSprite after the
    // Sprite's part, the 4-byte length and the effect record is the reference; this relies on such
    // a sprite saving no mesh.
    void SetUp() override {
        VQSSprite plain;
        spriteRecord = SavedBytes(&plain, &context).size();
        VQSSuperSprite nothing;
        referenceRecord = SavedBytes(&nothing, &context).size() - spriteRecord - 4 - kSuperEffectRecordSize;
    }
    VQSContext context;
    std::size_t spriteRecord = 0;
    std::size_t referenceRecord = 0;
};

TEST_F(SuperSpriteRecord, HoldsTheEffectRecordAndTheMesh) {
    VQSSuperSprite sprite;
    // Two key frames of four points, each an x and a y: 2 × 4 × 2 = 16 floats. A mesh of 1 × 1
    // cells has 2 × 2 points.
    const std::vector<float> frames = {0, 0, 9, 0, 0, 9, 9, 9, 1, 1, 8, 1, 1, 8, 8, 8};
    ASSERT_TRUE(sprite.SetMeshWarp(1, 1, 2, frames, {}));
    const std::vector<std::uint8_t> bytes = SavedBytes(&sprite, &context);
    const std::size_t at = spriteRecord;
    EXPECT_EQ(ReadLittleEndian32(&bytes[at]), kSuperEffectRecordSize);
    EXPECT_EQ(ReadLittleEndian32(&bytes[at + 4]), static_cast<std::uint32_t>(kEffectMeshWarp));
    const std::size_t mesh = at + 4 + kSuperEffectRecordSize + referenceRecord;
    EXPECT_EQ(ReadLittleEndian32(&bytes[mesh]), 2u);      // points per row
    EXPECT_EQ(ReadLittleEndian32(&bytes[mesh + 4]), 2u);  // rows of points
    EXPECT_EQ(ReadLittleEndian32(&bytes[mesh + 8]), 2u);  // key frames
    // After the 12 bytes of counts come one pair of floats for each of the 4 points, stored once
    // (32 bytes), and then the points of both key frames (64 bytes).
    EXPECT_EQ(bytes.size(), mesh + 12 + 4 * 8 + 2 * 4 * 8);

    VQSSuperSprite loaded;
    ASSERT_EQ(LoadBytes(&loaded, bytes, &context), nullptr);
    ASSERT_EQ(loaded.CommitAllReference(&context), nullptr);
    EXPECT_EQ(loaded.GetEffect(), kEffectMeshWarp);
    EXPECT_EQ(loaded.GetMesh().GetKeyFrames(), frames);
}

TEST_F(SuperSpriteRecord, RefusesLongRecordsAndMeshesPastTheRecord) {
    VQSSuperSprite sprite;
    const std::vector<float> frames = {0, 0, 9, 0, 0, 9, 9, 9};
    ASSERT_TRUE(sprite.SetMeshWarp(1, 1, 1, frames, {}));
    const std::vector<std::uint8_t> saved = SavedBytes(&sprite, &context);
    const std::size_t mesh = spriteRecord + 4 + kSuperEffectRecordSize + referenceRecord;
    // Each entry overwrites one 32-bit word of a good save. With four points of 8 bytes,
    // 0x7FFFFFFF key frames would need about 64 GiB, a size that wraps in 32 bits, so the check
    // has to hold for products of that size too.
    const struct {
        std::size_t at;
        std::uint32_t value;
    } damages[] = {
        {spriteRecord, kSuperEffectRecordSize + 1},  // a record longer than the one known
        {mesh, 0x7FFFFFFF},                          // points past any mesh
        {mesh, 65536},                               // 64-bit product, far past the record
        {mesh + 8, 0x7FFFFFFF},                      // key frames past the record
        {mesh + 8, 0},                               // no key frame
    };
    for (const auto& d : damages) {
        // A fresh copy for each case, so that only one word is wrong at a time.
        std::vector<std::uint8_t> bytes = saved;
        WriteLittleEndian32(&bytes[d.at], d.value);
        VQSSuperSprite loaded;
        EXPECT_EQ(GetErrorCode(LoadBytes(&loaded, bytes, &context)), 1) << d.at << " = " << d.value;
        // A refused load must leave the sprite without an effect and without a mesh, not half
        // filled.
        EXPECT_EQ(loaded.GetEffect(), kEffectNothing);
        EXPECT_TRUE(loaded.GetMesh().IsEmpty());
    }
    // Here the counts are all valid, but the last float of the only key frame is missing.
    std::vector<std::uint8_t> cut(saved.begin(), saved.end() - 4);
    VQSSuperSprite loaded;
    EXPECT_EQ(GetErrorCode(LoadBytes(&loaded, cut, &context)), 1);
}

}  // namespace
