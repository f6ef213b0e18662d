// A skin's form built on a real Sprite: its controls reached by path, and the form built again
// after a load, with what the members set on its controls.
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>

#include "script/objects/visual/resource_manager/qs_resource_manager.h"
#include "script/objects/visual/sprite/qs_sprite.h"
#include "sound/source/wave_sound.h"
#include "script/runtime/values/qs_element_array.h"
#include "script/runtime/values/qs_integer.h"
#include "script/runtime/values/qs_string.h"
#include "script/runtime/vm/qs_context.h"
#include "tests/script/objects/visual/resource/resource_test_support.h"
#include "tests/script/objects/visual/sprite/sprite_test_support.h"
#include "tests/sprite/skin_fixtures.h"

namespace {

using sprite_test::Call;
using sprite_test::Text;

constexpr char kSkin[] = R"~(<?xml version="1.0" encoding="shift_jis"?>
<skin>
  <resource>
    <image id="pic" src="pic.bmp"/>
    <image id="dot" src="dot.bmp"/>
    <sound id="click" src="click.wav" way="static"/>
  </resource>
  <window id="main" x="5" y="6">
    <image id="first" rsrc="pic"/>
    <image id="second" rsrc="pic" x="3"/>
  </window>
</skin>)~";

Bytes SkinBytes() {
    return SkinArchive(kSkin, {FileItem("pic.bmp", kJVKOPEncodingRaw, SolidBitmap(3, 2, 0x102030)),
                               FileItem("dot.bmp", kJVKOPEncodingRaw, SolidBitmap(1, 1, 0xFFFFFF)),
                               FileItem("click.wav", kJVKOPEncodingRaw, ClickWave())});
}

TEST(SpriteForm, TheSkinBuildsItsControlsOnTheSprite) {
    VQSResourceManager manager;
    auto file = resource_test::FileWith(SkinBytes());
    ASSERT_EQ(manager.LoadSkinFromFile(file.get()), 0);
    VQSSprite sprite;
    auto* face = static_cast<VQSFormSprite*>(sprite.GetInterface(kFormSpriteInterface));
    ASSERT_NE(face, nullptr);
    ASSERT_EQ(manager.BuildFormPage(face, VWideString(u"main")), 0);
    EXPECT_EQ(std::u16string(sprite.GetFormPageName().GetText()), u"main");
    ASSERT_NE(sprite.FindChildByPath(VWideString(u"first"), true), nullptr);
    ASSERT_NE(sprite.FindChildByPath(VWideString(u"second"), true), nullptr);
    // Releasing the sprite deletes the form's controls and forgets the page.
    sprite.ReleaseResource();
    EXPECT_EQ(sprite.GetSpriteCount(), 0);
    EXPECT_TRUE(sprite.GetFormPageName().IsEmpty());
}

// A control's event sound is the skin's sound of that number, played on the global mixer; a
// number without a sound goes up to the parent, and without one nothing plays.
class SpriteFormSound : public resource_test::MemoryMixerTest {};

TEST_F(SpriteFormSound, AControlsSoundComesFromTheFormsSkin) {
    VQSResourceManager manager;
    auto skin = resource_test::FileWith(SkinBytes());
    ASSERT_EQ(manager.LoadSkinFromFile(skin.get()), 0);
    VQSSprite sprite;
    ASSERT_EQ(manager.BuildFormPage(&sprite, VWideString(u"main")), 0);
    std::int32_t soundId = -1;
    VWaveSound* sound = nullptr;
    for (std::int32_t i = 0; i < manager.GetResourceCount() && sound == nullptr; ++i) {
        sound = TZKDynamicCast<VWaveSound>(manager.GetResourceAt(i), "VWaveSound");
        soundId = i;
    }
    ASSERT_NE(sound, nullptr);
    VSpriteInterface* first = sprite.FindChildByPath(VWideString(u"first"), true);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->PlaySoundEffect(soundId, 0), 0);
    EXPECT_TRUE(sound->IsPlaying());
    float left = 0.0f;
    float right = 0.0f;
    sound->GetVolume(&left, &right);
    EXPECT_EQ(left, 1.0f);
    EXPECT_EQ(right, 1.0f);
    // An image is no sound, and a number past the list names nothing.
    EXPECT_EQ(first->PlaySoundEffect(soundId == 0 ? 1 : 0, 0), 1);
    EXPECT_EQ(first->PlaySoundEffect(100, 0), 1);
    sprite.ReleaseResource();
}

// What the members set on the form's controls is recorded, saved with the sprite and applied
// again when the form is built anew after a load.
TEST(SpriteForm, TheFormAndWhatWasSetOnItsControlsComeBackAfterALoad) {
    // The manager lies on the context's stack, where the sprite's reference finds it again.
    VQSContext context;
    auto* manager = new VQSResourceManager;
    context.PushObject(manager);
    auto skin = resource_test::FileWith(SkinBytes());
    ASSERT_EQ(manager->LoadSkinFromFile(skin.get()), 0);
    VQSSprite sprite;
    ASSERT_EQ(manager->BuildFormPage(&sprite, VWideString(u"main")), 0);
    Call(&sprite, &context, u"SetTransparency", {new VQSInteger(64), Text(u"first")});
    Call(&sprite, &context, u"Enable", {new VQSInteger(0), Text(u"first")});
    Call(&sprite, &context, u"SetSpriteImage", {Text(u"second"), Text(u"dot")});
    // A control that is not found is left alone and nothing is recorded for it.
    Call(&sprite, &context, u"SetTransparency", {new VQSInteger(9), Text(u"missing")});
    VSpriteInterface* second = sprite.FindChildByPath(VWideString(u"second"), true);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second->GetImage(), nullptr);
    EXPECT_EQ(second->GetImage()->width, 1);

    context.LinkAllRoots();
    VMemoryFile record;
    record.Create(0);
    ASSERT_EQ(sprite.Save(&record, &context), nullptr);
    record.Seek(0, kSeekBegin);
    VQSSprite loaded;
    ASSERT_EQ(loaded.Load(&record, &context), nullptr);
    ASSERT_EQ(loaded.CommitAllReference(&context), nullptr);
    VSpriteInterface* first = loaded.FindChildByPath(VWideString(u"first"), true);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetTransparency(), 64);
    EXPECT_FALSE(first->IsEnabled());
    VSpriteInterface* shown = loaded.FindChildByPath(VWideString(u"second"), true);
    ASSERT_NE(shown, nullptr);
    ASSERT_NE(shown->GetImage(), nullptr);
    EXPECT_EQ(shown->GetImage()->width, 1);
    EXPECT_EQ(loaded.FindChildByPath(VWideString(u"missing"), true), nullptr);
}

}  // namespace
