// The Sprite's save record: every field written in its place and read back, and damaged records
// refused before anything is allocated for them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "foundation/file/memory_file.h"
#include "script/objects/visual/sprite/qs_sprite.h"
#include "script/runtime/values/qs_hash.h"
#include "script/runtime/vm/qs_context.h"
#include "sprite/server/sprite_server.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Each value becomes four bytes, lowest byte first, so 300 (0x12C) gives 2C 01 00 00. The cast to
// unsigned comes before the shift so that a negative value gives its two's complement bytes: -1
// becomes FF FF FF FF.
Bytes Int32Bytes(std::initializer_list<std::int32_t> values) {
    Bytes bytes;
    for (std::int32_t value : values) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> (8 * i)));
    }
    return bytes;
}

// The form in which the tests expect a string in the record: a 32-bit count of UTF-16 units, then
// each unit low byte first, with no terminator. "IDMARK" takes 4 + 6 * 2 = 16 bytes.
Bytes Units(const std::u16string& text) {
    Bytes bytes = Int32Bytes({static_cast<std::int32_t>(text.size())});
    for (char16_t unit : text) {
        bytes.push_back(static_cast<std::uint8_t>(unit));
        bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    return bytes;
}

Bytes Saved(VQSSprite* sprite, VQSContext* context) {
    VMemoryFile record;
    record.Create(0);
    EXPECT_EQ(sprite->Save(&record, context), nullptr);
    Bytes bytes(record.GetLength());
    // Saving leaves the position after the last byte written, so the file goes back to its start
    // before the whole length is read.
    record.Seek(0, kSeekBegin);
    record.Read(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    return bytes;
}

std::unique_ptr<VMemoryFile> FileWith(const Bytes& bytes) {
    auto file = std::make_unique<VMemoryFile>();
    file->Create(static_cast<std::uint32_t>(bytes.size()));
    file->Write(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    // Load reads from the current position, which the write has just moved to the end; without
    // this seek even an undamaged record would look cut short.
    file->Seek(0, kSeekBegin);
    return file;
}

// The position of the first occurrence of the part in the bytes.
std::size_t Find(const Bytes& bytes, const Bytes& part) {
    // When the part is absent, std::search gives the end and the result is bytes.size(). Callers
    // therefore test for a result below the size before they use it as a position. The search goes
    // byte by byte, with no regard to field boundaries.
    return static_cast<std::size_t>(std::search(bytes.begin(), bytes.end(), part.begin(), part.end()) -
                                    bytes.begin());
}

class SpriteRecord : public testing::Test {
protected:
    // A sprite with every field of its record away from its initial value.
    void Fill(VQSSprite* sprite) {
        // The values 1, 6, 5 are also the search key by which both tests find the created format,
        // width and height in the saved bytes, so a change here must be made there too. The
        // function returns void because a failing ASSERT_TRUE returns from it.
        ASSERT_TRUE(sprite->CreateOwnImage(1, 6, 5));
        sprite->CreateZBuffer();
        sprite->SetAttributeFlags(0x0F);
        sprite->SetBackColor(0x123456, false);
        sprite->EnableDynamicMode(true);
        sprite->SetPriority(7);
        sprite->SetVisible(true);
        VSpriteParam param;
        param.nFlags = 0x40;
        param.ptDstPos = {11, -12};
        param.ptRevCenter = {3, 4};
        param.rHorzUnit = 1.5f;
        param.rVertUnit = 0.25f;
        param.rRevAngle = 30.0f;
        param.rCrossingAngle = 80.0f;
        param.rgbDimColor = 0x010203;
        param.rgbLightColor = 0x040506;
        param.nTransparency = 9;
        param.rZOrder = 2.5f;
        param.rgbColorParam1 = 0x0A0B0C;
        sprite->SetParameter(param);
        sprite->SetScreenPosition(1.0f, 2.0f, 3.0f);
        sprite->SetDrawFunctionFlags(0x21);
        sprite->SetRenderFunctionFlags(0x22);
        sprite->SetID(VWideString(u"IDMARK"));
        const std::vector<VFloatPoint> position = {{0, 0}, {1, 1}, {2, 2}, {3, 3}};
        const std::vector<double> angle = {0.0, 10.0, 20.0, 30.0};
        // The same four points serve as the position curve and as the scale curve, with the angles
        // between them. The test of the loaded sprite expects four points in both.
        sprite->SetMotionCurves(&position, &angle, &position);
        sprite->SetBlendCurve({0.0, 0.25, 0.5, 0.75});
        const std::int32_t durations[] = {300, 700};
        // Two steps of 300 and 700 make the total time of 1000 expected after loading, and the
        // final 1 is the loop mode. The curves are set before the activation begins.
        sprite->BeginActivationSteps(durations, 2, 1);
        // Stopping part of the way through the first step gives the record an activation in
        // progress, so its elapsed time has to survive the round trip as well.
        sprite->AdvanceTime(120);
    }

    VQSContext context;
};

TEST_F(SpriteRecord, WritesItsFieldsInOrderAndReadsEveryOneBack) {
    VQSSprite sprite;
    Fill(&sprite);
    const Bytes bytes = Saved(&sprite, &context);
    // An assertion rather than an expectation: the iterator arithmetic below, from the start and
    // from the end, needs a record of reasonable length to stay in range.
    ASSERT_GT(bytes.size(), 200u);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 4), Int32Bytes({1}));
    // After the parent's reference record: the created format and size, the Z buffer's format and
    // the empty form page name.
    const Bytes created = Int32Bytes({1, 6, 5, static_cast<std::int32_t>(kImageFormatDepth), 0});
    const std::size_t at = Find(bytes, created);
    ASSERT_LT(at, bytes.size());
    // The control's ID is followed by the reserved 0, the frame index and the source rectangle.
    const Bytes id = Units(u"IDMARK");
    const std::size_t idAt = Find(bytes, id);
    ASSERT_LT(idAt, bytes.size());
    // These 24 bytes are six 32-bit values: the reserved 0, the frame index -1, and four zeros for
    // the rectangle.
    EXPECT_EQ(Bytes(bytes.begin() + idAt + id.size(), bytes.begin() + idAt + id.size() + 24),
              Int32Bytes({0, -1, 0, 0, 0, 0}));
    // The last field is the reserved 0, after the durations.
    EXPECT_EQ(Bytes(bytes.end() - 16, bytes.end()), Int32Bytes({2, 300, 700, 0}));

    VQSSprite loaded;
    auto file = FileWith(bytes);
    ASSERT_EQ(loaded.Load(file.get(), &context), nullptr);
    // Load must consume the record exactly. A field skipped or read twice would leave the position
    // somewhere else even if the values checked below happened to agree.
    EXPECT_EQ(file->GetPosition(), bytes.size());
    EXPECT_EQ(loaded.GetCreatedFormat(), 1);
    ASSERT_NE(loaded.GetImage(), nullptr);
    EXPECT_EQ(loaded.GetImage()->width, 6);
    EXPECT_EQ(loaded.GetImage()->height, 5);
    ASSERT_NE(loaded.GetZBuffer().GetImage(), nullptr);
    EXPECT_EQ(loaded.GetAttributeFlags(), sprite.GetAttributeFlags());
    EXPECT_EQ(loaded.GetBackColor(), 0x123456u);
    EXPECT_FALSE(loaded.IsBackFill());
    EXPECT_TRUE(loaded.IsDynamicModeEnabled());
    EXPECT_EQ(loaded.GetPriority(), 7);
    EXPECT_TRUE(loaded.IsVisible());
    VSpriteParam before;
    VSpriteParam after;
    sprite.GetParameter(&before);
    loaded.GetParameter(&after);
    // The whole parameter block is compared byte for byte, so the floats must come back with the
    // same bits and not just nearly equal.
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
    EXPECT_EQ(loaded.GetScreenPosition()[2], 3.0f);
    EXPECT_EQ(loaded.GetDrawFunctionFlags(), 0x21u);
    EXPECT_EQ(loaded.GetRenderFunctionFlags(), 0x22u);
    EXPECT_EQ(std::u16string(loaded.GetID().GetText()), u"IDMARK");
    const VSpriteActivation& a = sprite.GetActivation();
    const VSpriteActivation& b = loaded.GetActivation();
    EXPECT_EQ(b.GetElapsedTime(), a.GetElapsedTime());
    EXPECT_EQ(b.GetLoopMode(), 1);
    EXPECT_EQ(b.GetTotalTime(), 1000);
    EXPECT_EQ(b.GetDurations(), a.GetDurations());
    EXPECT_EQ(b.GetBlendCurve(), a.GetBlendCurve());
    EXPECT_EQ(b.GetAngleCurve(), a.GetAngleCurve());
    EXPECT_EQ(b.GetPositionCurve().size(), 4u);
    EXPECT_EQ(b.GetScaleCurve().size(), 4u);
    EXPECT_TRUE(b.IsBlendTracked());
    EXPECT_TRUE(b.IsMotionTracked());
    // The loaded record saves again to the same bytes.
    EXPECT_EQ(Saved(&loaded, &context), bytes);
}

TEST_F(SpriteRecord, RefusesDamagedRecords) {
    VQSSprite sprite;
    Fill(&sprite);
    const Bytes bytes = Saved(&sprite, &context);
    // The match starts at the created format, so the width lies 4 bytes further on and the height
    // 8.
    const std::size_t createdAt = Find(bytes, Int32Bytes({1, 6, 5}));
    const Bytes id = Units(u"IDMARK");
    // The string's own length is added to reach the field just behind it, which must hold 0.
    const std::size_t reservedAt = Find(bytes, id) + id.size();
    const std::size_t durationsAt = bytes.size() - 16;
    const struct {
        const char* name;
        std::size_t at;
        std::int32_t value;
    } cases[] = {
        {"another version", 0, 2},
        {"a width beyond any image", createdAt + 4, 40000},
        {"a height beyond any image", createdAt + 8, -70000},
        {"the reserved field not 0", reservedAt, 1},
        {"more durations than the record holds", durationsAt, 0x10000000},
        {"a negative count of durations", durationsAt, -1},
    };
    for (const auto& c : cases) {
        // Each case starts from a fresh copy and overwrites one 32-bit field, so a refusal can
        // only come from that field. The count 0x10000000 would need 1 GiB of durations, far more
        // than the few bytes that follow it.
        Bytes damaged = bytes;
        const Bytes value = Int32Bytes({c.value});
        std::copy(value.begin(), value.end(), damaged.begin() + static_cast<std::ptrdiff_t>(c.at));
        VQSSprite loaded;
        auto file = FileWith(damaged);
        EXPECT_NE(loaded.Load(file.get(), &context), nullptr) << c.name;
    }
    // The cuts leave an empty file, part of the version, half of the width (bytes 4 to 7 after
    // createdAt), half of the reserved field, and a record lacking just its last byte. Each must
    // give an error, even the last, where every meaningful value is present.
    for (std::size_t cut :
         {std::size_t{0}, std::size_t{3}, createdAt + 6, reservedAt + 2, bytes.size() - 1}) {
        VQSSprite loaded;
        auto file = FileWith(Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut)));
        EXPECT_NE(loaded.Load(file.get(), &context), nullptr) << cut;
    }
}

}  // namespace
