// The Sprite as a script value: its type and kind, the numbering that joins its members with the
// Resource's and with those of a class derived from it, its texts and its dump.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/stream/stream_buffer.h"
#include "script/runtime/values/qs_element_array.h"
#include "script/runtime/values/qs_str_tag_array.h"
#include "script/objects/visual/sprite/qs_sprite.h"
#include "script/runtime/values/qs_integer.h"
#include "script/runtime/values/qurello_script.h"
#include "script/runtime/vm/qs_context.h"

namespace {

// The text is built from pointer and length, since the stream's buffer is not taken to end with a
// zero.
std::string Dump(VQSSprite* sprite) {
    VStreamBuffer buffer;
    sprite->DumpObject(&buffer, 1, nullptr);
    const auto view = buffer.GetReadBuffer(0);
    return std::string(reinterpret_cast<const char*>(view.data), view.length);
}

TEST(SpriteValue, NumbersTheResourceMembersFirstAndItsOwnFrom21) {
    VQSSprite sprite;
    VQSContext context;
    std::int32_t number = -1;
    // The cases sit on the borders of the ranges: the Resource's members take 0 to 20 and the
    // Sprite's own take 21 to 95. DrawText at 53 is thus the Sprite's member 32, counted from 0.
    const struct {
        const char16_t* name;
        std::int32_t number;
    } cases[] = {
        {u"LoadImage", 0}, {u"IsPendingEnvelope", 20}, {u"GetInfo", 21},
        {u"DrawText", 53}, {u"GetSpriteID", 54},       {u"AttachToneFilter", 95},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sprite.GetMemberFunctionIndex(&context, &number, c.name), nullptr);
        EXPECT_EQ(number, c.number);
    }
    // Member names are matched by exact letter case, unlike type names. The calls after it take
    // the first number past the end, 96, and a negative one; both must be refused before any
    // handler is looked up.
    EXPECT_STREQ(sprite.GetMemberFunctionIndex(&context, &number, u"getinfo"), kSpriteUnknownMember);
    EXPECT_STREQ(sprite.CallMemberFunction(&context, 96, nullptr), kSpriteUnknownMember);
    EXPECT_STREQ(sprite.CallMemberFunction(&context, -1, nullptr), kSpriteUnknownMember);
}

// A class derived from the Sprite with two members of its own, joined in either order; its
// GetInfo hides the Sprite's.
class JoinedSprite : public VQSSprite {
public:
    explicit JoinedSprite(VQSMemberOrder order) : order_(order) {
        // The order of adding gives the own numbers: Ping is 0 and GetInfo is 1. The handler table
        // and the count of 2 passed to the lookup have to agree with this list.
        for (const char16_t* name : {u"Ping", u"GetInfo"}) names_.AddTag(new VWideString(name));
    }
    TZKError GetMemberFunctionIndex(VQSValueServices* context, std::int32_t* number,
                                    const char16_t* name) override {
        return FindJoinedMember(context, number, name, order_, &names_, 2, kOwnText);
    }
    TZKError CallMemberFunction(VQSValueServices* context, std::int32_t number,
                                VQSElementArray* arguments) override {
        // Indexed by own number, so it needs one entry for each name in names_. Both entries lead
        // to Ping because the test never calls the derived GetInfo.
        static constexpr VQSMemberHandler<JoinedSprite, VQSContext> kHandlers[] = {&JoinedSprite::Ping,
                                                                                   &JoinedSprite::Ping};
        return CallJoinedMember(this, kHandlers, order_, context, number, arguments, kOwnText);
    }
    static constexpr const char* kOwnText = "定義されていない Joined 型のメンバ関数を呼び出しています。";

private:
    // Returns its name as the error text, which lets the test see that the own handler ran.
    TZKError Ping(VQSContext*, VQSElementArray*) { return "ping"; }
    VQSMemberOrder order_;
    VQSStrTagArray names_;
};

TEST(SpriteValue, DerivedClassesPutTheirMembersBeforeOrAfterTheSpritesNumbers) {
    // With the own members first, the base numbers move up by the two own ones: DrawText becomes 2
    // + 53 = 55 and LoadImage 2. With the base first, its 96 numbers stay and the own ones follow
    // as 96 and 97. GetInfo gives 1 or 97 and not the Sprite's number, so own names win in both
    // orders.
    VQSContext context;
    const struct {
        VQSMemberOrder order;
        std::int32_t ping, info, drawText, loadImage;
    } cases[] = {
        {VQSMemberOrder::kOwnFirst, 0, 1, 2 + 53, 2 + 0},
        {VQSMemberOrder::kBaseFirst, 96, 97, 53, 0},
    };
    for (const auto& c : cases) {
        JoinedSprite sprite(c.order);
        std::int32_t number = -1;
        ASSERT_EQ(sprite.GetMemberFunctionIndex(&context, &number, u"Ping"), nullptr);
        EXPECT_EQ(number, c.ping);
        ASSERT_EQ(sprite.GetMemberFunctionIndex(&context, &number, u"GetInfo"), nullptr);
        EXPECT_EQ(number, c.info);
        ASSERT_EQ(sprite.GetMemberFunctionIndex(&context, &number, u"DrawText"), nullptr);
        EXPECT_EQ(number, c.drawText);
        ASSERT_EQ(sprite.GetMemberFunctionIndex(&context, &number, u"LoadImage"), nullptr);
        EXPECT_EQ(number, c.loadImage);
        EXPECT_STREQ(sprite.GetMemberFunctionIndex(&context, &number, u"Nothing"), JoinedSprite::kOwnText);
        // Own numbers reach the own handlers, the others the Sprite's members (which count the
        // arguments first).
        VQSElementArray arguments;
        arguments.Add(&sprite);
        EXPECT_STREQ(sprite.CallMemberFunction(&context, c.ping, &arguments), "ping");
        // One argument is too few for DrawText, so the count error proves that the number reached
        // the Sprite's member without needing anything drawn.
        EXPECT_STREQ(sprite.CallMemberFunction(&context, c.drawText, &arguments),
                     "関数の引数の数が一致しません。");
        EXPECT_STREQ(sprite.CallMemberFunction(&context, -1, &arguments), JoinedSprite::kOwnText);
        // There are 96 + 2 = 98 numbers in either order, which makes 98 the first one past the
        // end.
        EXPECT_STREQ(sprite.CallMemberFunction(&context, 98, &arguments), JoinedSprite::kOwnText);
        // The sprite is a local variable, so it is taken out of the array before the array is
        // destroyed.
        arguments.RemoveAt(0, 1);
    }
}

TEST(SpriteValue, AnswersTheScriptsQuestionsWithItsOwnTexts) {
    VQSSprite sprite;
    VQSContext context;
    EXPECT_EQ(std::u16string(sprite.GetTypeName()), u"Sprite");
    // A type query ignores letter case and also accepts the base type Resource, answering with the
    // object itself; an unrelated type gives null.
    EXPECT_EQ(sprite.QueryType(u"sprite"), &sprite);
    EXPECT_EQ(sprite.QueryType(u"RESOURCE"), &sprite);
    EXPECT_EQ(sprite.QueryType(u"Window"), nullptr);
    EXPECT_TRUE(sprite.IsKindOf("VQSResource"));
    EXPECT_TRUE(sprite.IsKindOf("VAnimationSprite"));
    // The cast leads from the VSprite base back to the whole object.
    EXPECT_EQ(VQSSpriteCast(static_cast<VSprite*>(&sprite)), &sprite);
    EXPECT_STREQ(sprite.UnaryOperate(&context, 0), "Sprite の定義されていない単項演算子です。");
    EXPECT_STREQ(sprite.BinaryOperate(&context, 0, nullptr), "Sprite の定義されていない二項演算子です。");
    std::int32_t result = 0;
    EXPECT_STREQ(sprite.Compare(&context, &result, 0, nullptr), "Sprite の定義されていない比較演算子です。");
    EXPECT_STREQ(sprite.GetElementIndex(&result, nullptr), "Sprite の定義されていないメンバ参照です。");
    VQSInteger number(3);
    EXPECT_STREQ(sprite.Assign(&context, &number), "Sprite への代入元オブジェクトが Sprite ではありません。");
}

TEST(SpriteValue, CopiesShowTheirOwnCopyOfTheImageAndTheParameters) {
    VQSSprite sprite;
    ASSERT_TRUE(sprite.CreateOwnImage(1, 3, 2));
    sprite.SetPosition(7, 8);
    ImageSetPixel(sprite.GetImage(), 1, 1, 0x123456);
    std::unique_ptr<VQSObject> copy(sprite.Duplicate());
    auto* duplicate = VQSSpriteCast(copy.get());
    ASSERT_NE(duplicate, nullptr);
    ASSERT_NE(duplicate->GetImage(), nullptr);
    // Different buffers with the same pixel show a real copy: drawing on one sprite cannot change
    // the other.
    EXPECT_NE(duplicate->GetImage(), sprite.GetImage());
    EXPECT_EQ(ImageGetPixel(duplicate->GetImage(), 1, 1), 0x123456u);
    VSpriteParam param;
    duplicate->GetParameter(&param);
    EXPECT_EQ(param.ptDstPos.x, 7);
    EXPECT_EQ(param.ptDstPos.y, 8);
}

TEST(SpriteValue, DumpsItsImagePlaceTransparencyAndPriority) {
    VQSSprite sprite;
    // Without an image the first line says so instead of giving a size; the remaining lines are
    // written in both cases.
    EXPECT_EQ(Dump(&sprite), "<画像未設定>\r\n\t\t表示座標 = (0,0)\r\n\t\t透明度 = 0\r\n\t\t表示優先度 = 0");
    ASSERT_TRUE(sprite.CreateOwnImage(1, 16, 8));
    sprite.SetPosition(-3, 4);
    sprite.SetTransparency(12);
    sprite.SetPriority(5);
    // Each value differs from its default and from the others, so two swapped fields would be
    // noticed, and -3 checks that the sign is kept.
    EXPECT_EQ(Dump(&sprite),
              "<画像サイズ = 16x8 32bpp>\r\n\t\t表示座標 = (-3,4)\r\n\t\t透明度 = 12\r\n\t\t表示優先度 = 5");
}

}  // namespace
