// The Sprite's native interface: the same table under every letter case, its block tied to the
// object, and a plug-in library that works a sprite through it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "script/objects/visual/sprite/qs_sprite.h"
#include "script/objects/visual/sprite/sprite_native_interface.h"
#include "script/runtime/environment/environment.h"
#include "script/runtime/plugin/plugin_tables.h"
#include "tests/support/temp_directory.h"

namespace {

TEST(SpriteNative, OneTableForEveryLetterCaseWithEntryOneAtItsAddress) {
    VQSSprite sprite;
    void* table = sprite.GetInterface(u"VQS_SPRITE_INTERFACE");
    ASSERT_NE(table, nullptr);
    // The lookup ignores letter case and returns the same block each time, so a caller may keep
    // the pointer and compare it.
    EXPECT_EQ(sprite.GetInterface(u"vqs_sprite_interface"), table);
    auto* entries = static_cast<VQS_SPRITE_INTERFACE*>(table);
    EXPECT_EQ(entries->GetImage(entries), nullptr);
    EXPECT_EQ(entries->CreateImage(entries, 2, 3, 2), 0);
    // The image made through the table is the sprite's own, as the next line confirms by address.
    // Format 2 gives 8 bits per pixel.
    EXPECT_EQ(sprite.GetImage()->bitsPerPixel, 8u);
    EXPECT_EQ(entries->GetImage(entries), sprite.GetImage());
    // A side of 40000 is refused with 1.
    EXPECT_EQ(entries->CreateImage(entries, 1, 40000, 2), 1);
    // The Resource's interface stays reachable on a Sprite.
    EXPECT_NE(sprite.GetInterface(u"VQS_RESOURCE_INTERFACE"), nullptr);
    EXPECT_EQ(sprite.GetInterface(u"VQS_WINDOW_INTERFACE"), nullptr);
}

TEST(SpriteNative, AnglesAloneKeepThePositionAndScaleCurves) {
    VQSSprite sprite;
    auto* entries = static_cast<VQS_SPRITE_INTERFACE*>(sprite.GetInterface(u"VQS_SPRITE_INTERFACE"));
    // Points are flat x, y pairs, so eight floats make four points, while the angles are one
    // double each.
    const float points[] = {0, 0, 1, 1, 2, 2, 3, 3};
    entries->SetBezierCurve(entries, points, 4, nullptr, 0, points, 4);
    const double angles[] = {0.0, 1.0, 2.0, 3.0};
    // A null array with count 0 means "leave this curve", not "clear it": the position and scale
    // curves keep their four entries.
    entries->SetBezierCurve(entries, nullptr, 0, angles, 4, nullptr, 0);
    EXPECT_EQ(sprite.GetActivation().GetPositionCurve().size(), 4u);
    EXPECT_EQ(sprite.GetActivation().GetScaleCurve().size(), 4u);
    EXPECT_EQ(sprite.GetActivation().GetAngleCurve().size(), 4u);
}

TEST(SpriteNative, ThePluginLibraryWorksASpriteThroughTheInterface) {
    TempDirectory directory;
    const std::string path = directory.Join("sprite_plugin.so");
    std::filesystem::copy_file(QURELLO_TEST_PLUGIN, path);
    VQSEnvironment environment;
    ASSERT_EQ(
        environment.LoadModule(VWideString::VWideStringFromNarrowText(path.c_str(), -1).GetText(), nullptr),
        0);
    using Driver = std::int32_t (*)(VQS_OBJECT*, VQS_OBJECT*);
    // The cast must match the library function's real signature, as nothing checks it when the
    // function is called.
    auto drive = reinterpret_cast<Driver>(environment.GetModule(0)->FindFunction("test_plugin_drive_sprite"));
    ASSERT_NE(drive, nullptr);
    VQSSprite sprite;
    VQSSprite child;
    EXPECT_EQ(drive(GetObjectTable(&sprite), GetObjectTable(&child)), 0);
    // The library got nothing but the two object tables, so the owner and the priority seen here
    // were set through the interface.
    EXPECT_EQ(child.GetOwner(), static_cast<VSprite*>(&sprite));
    EXPECT_EQ(child.GetPriority(), 3);
    // The child, declared last, is destroyed first, so it is detached while both objects are still
    // alive.
    sprite.DetachSprite(&child);
}

}  // namespace
