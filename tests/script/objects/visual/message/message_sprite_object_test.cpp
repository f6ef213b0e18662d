// The MessageSprite as a script object: its member numbers after the Sprite's, the texts for
// unknown members, its save record field by field, records that are cut short or damaged, and a
// copy that takes the surface but no message.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "foundation/file/memory_file.h"
#include "foundation/stream/stream_buffer.h"
#include "script/objects/visual/message/qs_message_sprite.h"
#include "script/runtime/vm/qs_context.h"
#include "tests/script/objects/visual/resource/resource_test_support.h"

namespace {

// Most tests here work on one saved record: a fixture lays out a short message with settings
// unlike each other, saves it and keeps the bytes beside the file. The layout test walks those
// bytes backwards from the end, because the fields there have known sizes while the style before
// them varies in length. Other tests load the record whole, cut short or with a false length.
// Reading the bytes leaves the file at its end, so a later load from the same file has to seek
// back first.
std::vector<std::uint8_t> RecordBytes(VMemoryFile* record) {
    std::vector<std::uint8_t> bytes(record->GetLength());
    record->Seek(0, kSeekBegin);
    record->Read(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    return bytes;
}

// Puts the number together from its lowest byte up, in unsigned arithmetic so that the top byte
// can be shifted into the sign bit: FB FF FF FF gives -5. The caller must make sure that four
// bytes follow the offset.
std::int32_t Int32At(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value |= static_cast<std::uint32_t>(bytes[at + i]) << (8 * i);
    return static_cast<std::int32_t>(value);
}

// Copied rather than cast, since a field in the record can start at an offset that is not aligned
// for a double. Eight bytes must follow the offset.
double RealAt(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    double value = 0;
    std::memcpy(&value, &bytes[at], sizeof value);
    return value;
}

// The Sprite's members take 0 to 95, so the first own one is 96 and the last, GetCharacterCount,
// is 109. A null return means the name was found; otherwise the return is the error text.
TEST(MessageSpriteObject, OwnMembersFollowTheSpritesNinetySix) {
    VQSMessageSprite sprite;
    VQSContext context;
    std::int32_t number = -1;
    const struct {
        const char16_t* name;
        std::int32_t number;
    } cases[] = {
        {u"GetInfo", 21}, {u"AttachToneFilter", 95}, {u"CreateMessage", 96}, {u"GetCharacterCount", 109}};
    for (const auto& c : cases) {
        EXPECT_EQ(sprite.GetMemberFunctionIndex(&context, &number, c.name), nullptr);
        EXPECT_EQ(number, c.number);
    }
    EXPECT_STREQ(sprite.GetMemberFunctionIndex(&context, &number, u"NoSuchMember"),
                 "MessageSprite 型の定義されていないメンバ関数を呼び出そうとしています。");
    // 110 is the first number past the last member. The text for a bad number ends differently
    // from the one for an unknown name.
    EXPECT_STREQ(sprite.CallMemberFunction(&context, 110, nullptr),
                 "MessageSprite 型の定義されていないメンバ関数を呼び出そうとしました。");
    // The type name is found in lower case too, and the base type's name leads to the same object.
    EXPECT_EQ(sprite.QueryType(u"messagesprite"), &sprite);
    EXPECT_EQ(sprite.QueryType(u"Sprite"), &sprite);
}

class MessageSpriteRecord : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(sprite.CreateMessageArea(200, 100, nullptr, false), 0);
        VMessageText& message = sprite.GetMessage();
        // The last argument scales the delay in 256ths: 40 · 128/256 = 20. The duration of 200
        // stays as it is, so the record holds 40, 20, 200, 200.
        message.SetDefaultSpeed(40, 200, 128);
        message.SetBordering(true);
        // Five different values, so that two swapped fields would show; each is exact in binary,
        // which lets the tests compare without a tolerance.
        message.SetEffect({1.5, -2.0, 2.0, 0.5, 90.0});
        sprite.ParseMessage(VWideString(u"ab"));
        record.Create(0);
        ASSERT_EQ(sprite.Save(&record, &context), nullptr);
        bytes = RecordBytes(&record);
    }

    VQSMessageSprite sprite;
    VQSContext context;
    VMemoryFile record;
    std::vector<std::uint8_t> bytes;
};

TEST_F(MessageSpriteRecord, EndsWithSpeedsFlagsAreaEffectAndText) {
    // From the end: the text (4 + 2 × 2), five doubles, the area, the two flags, the four speeds.
    const std::size_t text = bytes.size() - 8;
    // The count is in characters, not bytes: two of them take four bytes, low byte first.
    EXPECT_EQ(Int32At(bytes, text), 2);
    EXPECT_EQ(bytes[text + 4], 'a');
    EXPECT_EQ(bytes[text + 6], 'b');
    const std::size_t effect = text - 40;
    const double expectedEffect[] = {1.5, -2.0, 2.0, 0.5, 90.0};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(RealAt(bytes, effect + 8 * i), expectedEffect[i]) << i;
    const std::size_t area = effect - 16;
    // The right edge is inclusive, 199 for a width of 200. Without clipping the bottom has no
    // limit.
    const std::int32_t expectedArea[] = {0, 0, 199, kMessageNoLimit};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Int32At(bytes, area + 4 * i), expectedArea[i]) << i;
    EXPECT_EQ(Int32At(bytes, area - 4), 0);  // clip
    EXPECT_EQ(Int32At(bytes, area - 8), 1);  // bordering
    // 24 bytes back from the area: two flags of 4 bytes, then four speeds of 4 bytes.
    const std::size_t speeds = area - 24;
    const std::int32_t expectedSpeeds[] = {40, 20, 200, 200};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Int32At(bytes, speeds + 4 * i), expectedSpeeds[i]) << i;
    // Before them the style as XML with its declaration, counted in bytes.
    const char declaration[] = "<?xml";
    // The style is found by its declaration, as its offset depends on what the record holds before
    // it. The search leaves out the array's closing zero.
    const auto xml = std::search(bytes.begin(), bytes.end(), declaration, declaration + 5);
    ASSERT_NE(xml, bytes.end());
    const std::size_t styleAt = static_cast<std::size_t>(xml - bytes.begin());
    // The style runs right up to the speeds, so its stored length must equal the distance between
    // them.
    EXPECT_EQ(static_cast<std::size_t>(Int32At(bytes, styleAt - 4)), speeds - styleAt);
    EXPECT_EQ(Int32At(bytes, styleAt - 8), 0);  // no style name
}

TEST_F(MessageSpriteRecord, LoadsEveryFieldBack) {
    VQSMessageSprite loaded;
    // Saving and reading the bytes left the position at the end; without this the load would find
    // nothing to read.
    record.Seek(0, kSeekBegin);
    ASSERT_EQ(loaded.Load(&record, &context), nullptr);
    const VMessageText& message = loaded.GetMessage();
    EXPECT_EQ(message.GetDefaultDelay(), 40);
    EXPECT_EQ(message.GetDelay(), 20);
    EXPECT_EQ(message.GetDuration(), 200);
    EXPECT_TRUE(message.IsBordering());
    EXPECT_FALSE(message.IsClip());
    EXPECT_EQ(message.GetArea().right, 199);
    EXPECT_EQ(message.GetEffect().rotation, 90.0);
    EXPECT_EQ(std::u16string(message.GetMessageText().GetText()), u"ab");
    EXPECT_EQ(message.GetCurrentStyle().GetChildCount(),
              sprite.GetMessage().GetCurrentStyle().GetChildCount());
}

// Cuts start with an empty record and go on in steps of 7, always short of the full length. The
// text is the record's last field, so a refused load must leave it empty.
TEST_F(MessageSpriteRecord, ShortOrDamagedRecordsAreRefused) {
    for (std::size_t cut = 0; cut < bytes.size(); cut += 7) {
        auto shortRecord =
            resource_test::FileWith(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + cut));
        VQSMessageSprite loaded;
        EXPECT_NE(loaded.Load(shortRecord.get(), &context), nullptr) << cut;
        EXPECT_TRUE(loaded.GetMessage().GetMessageText().IsEmpty());
    }
    // A style length beyond the record is refused before anything is read or allocated.
    const char declaration[] = "<?xml";
    const std::size_t styleAt = static_cast<std::size_t>(
        std::search(bytes.begin(), bytes.end(), declaration, declaration + 5) - bytes.begin());
    // One length is far larger than the record, the other negative; a check of the upper limit
    // alone would let -5 through.
    for (const std::int32_t length : {0x7FFFFFFF, -5}) {
        std::vector<std::uint8_t> damaged = bytes;
        // Writes the length low byte first, the order Int32At reads, over the four bytes just
        // before the declaration.
        for (int i = 0; i < 4; ++i)
            damaged[styleAt - 4 + i] =
                static_cast<std::uint8_t>(static_cast<std::uint32_t>(length) >> (8 * i));
        auto file = resource_test::FileWith(damaged);
        VQSMessageSprite loaded;
        EXPECT_NE(loaded.Load(file.get(), &context), nullptr) << length;
    }
}

TEST(MessageSpriteObject, ACopyTakesTheSurfaceButNoMessage) {
    VQSMessageSprite sprite;
    ASSERT_EQ(sprite.CreateMessageArea(40, 30, nullptr, false), 0);
    sprite.ParseMessage(VWideString(u"ab"));
    // The caller owns the duplicate, so it is held at once and freed even if an assertion ends the
    // test early.
    std::unique_ptr<VQSObject> copy(sprite.Duplicate());
    auto* message = static_cast<VQSMessageSprite*>(copy.get());
    ASSERT_NE(message->GetImage(), nullptr);
    EXPECT_EQ(message->GetImage()->width, 40);
    EXPECT_EQ(message->GetMessage().GetCharacterCount(), 0);
    // The characters are child sprites of the message, so the copy must have no children either.
    EXPECT_EQ(message->GetSpriteCount(), 0);
}

TEST(MessageSpriteObject, DumpsTheMessageText) {
    VQSMessageSprite sprite;
    // The string holds a backslash and an n, not a line break. The dump must show the text as it
    // was given, tags included, rather than the characters laid out from it.
    sprite.ParseMessage(VWideString(u"ab\\nc"));
    VStreamBuffer buffer;
    ASSERT_EQ(sprite.DumpObject(&buffer, 0, nullptr), 0);
    const auto view = buffer.GetReadBuffer(0);
    const std::string dump(reinterpret_cast<const char*>(view.data), view.length);
    EXPECT_NE(dump.find("ab\\nc"), std::string::npos) << dump;
}

}  // namespace
