// Script Sprites in a window's sprite tree through the headless backend: a sprite with a child
// drawn into the window, then moved by its activation on the tree's time and by a member that
// takes the window's lock; each picture checked at hand-computed points and kept as a hash.
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <vector>

#include "graphics/window/window.h"
#include "platform/clock.h"
#include "platform/headless.h"
#include "script/objects/visual/sprite/qs_sprite.h"
#include "script/objects/visual/sprite/sprite_lock.h"
#include "script/runtime/values/qs_element_array.h"
#include "script/runtime/values/qs_integer.h"
#include "script/runtime/vm/qs_context.h"
#include "sprite/window/window_sprite_interface.h"
#include "tests/script/objects/visual/sprite/sprite_test_support.h"
#include "tests/sprite/window_picture.h"

namespace {

// The window tree's lock as the main window's, counting what the sprites take.
class TreeLock : public VQSSpriteTreeLock {
public:
    explicit TreeLock(VWindowSpriteInterface* tree) : tree_(tree) {}
    std::int32_t LockSpriteTree(std::int32_t milliseconds) override {
        ++taken;
        return tree_->Lock(static_cast<std::uint32_t>(milliseconds));
    }
    std::int32_t UnlockSpriteTree() override { return tree_->Unlock(); }
    std::int32_t EnterSpriteLock() override {
        ++taken;
        return tree_->Lock(0xFFFFFFFFu);
    }
    std::int32_t LeaveSpriteLock() override { return tree_->Unlock(); }

    std::int32_t taken = 0;

private:
    VWindowSpriteInterface* tree_;
};

TreeLock* installedLock = nullptr;

const VQSSpriteLockSource kTestSource = {
    []() -> VQSSpriteTreeLock* { return installedLock; },
    [](VQSSpriteTreeLock*) {},
};

// Installs the tree's lock as the main window's for the scope.
class InstalledLock {
public:
    explicit InstalledLock(TreeLock* lock) {
        installedLock = lock;
        InstallSpriteLockSource(&kTestSource);
    }
    ~InstalledLock() {
        InstallSpriteLockSource(nullptr);
        installedLock = nullptr;
    }
};

struct Point {
    std::int32_t x, y;
    std::uint32_t colour;
};

void ExpectPixels(const WindowPicture& picture, std::initializer_list<Point> points) {
    for (const Point& p : points) EXPECT_EQ(picture.At(p.x, p.y), p.colour) << p.x << "," << p.y;
}

TEST(SpriteWindow, ASpriteWithAChildIsDrawnMovedByItsActivationAndByAMember) {
    ASSERT_TRUE(platform::UseWindowBackend("headless"));
    platform::UseVirtualClock(1000);
    {
        VWindowSpriteInterface tree;
        TreeLock lock(&tree);
        InstalledLock installed(&lock);
        VQSContext context;
        VWindow window;
        tree.CreateImage(kImageFormatRGB, 8, 4, 32, 0);
        tree.SetBackColor(0x000000, true);
        tree.SetVisible(true);
        // A red 4 x 2 sprite at (1, 1) with a green pixel child at (2, 0) inside it.
        auto sprite = std::make_unique<VQSSprite>();
        auto child = std::make_unique<VQSSprite>();
        ASSERT_TRUE(sprite->CreateOwnImage(1, 4, 2));
        ImageFill(sprite->GetImage(), 0xFFFF0000);
        // Its own picture stays under its child: no background is filled in.
        sprite->SetBackColor(0, false);
        ASSERT_TRUE(child->CreateOwnImage(1, 1, 1));
        ImageFill(child->GetImage(), 0xFF00FF00);
        child->SetPosition(2, 0);
        child->SetVisible(true);
        sprite->AddSprite(0, child.get());
        sprite->SetPosition(1, 1);
        sprite->SetVisible(true);
        tree.AddSprite(0, sprite.get());
        window.AttachInterface(&tree);
        ASSERT_EQ(window.Create("sprites", 0, 0, 0, 0, 8, 4), nullptr);
        platform::ShowWindow(window.GetHandle(), 1);
        PumpMessages();

        WindowPicture first;
        ASSERT_TRUE(first.Read(window.GetHandle()));
        ASSERT_EQ(first.width, 8);
        ExpectPixels(first, {{0, 0, 0u},
                             {1, 1, 0xFF0000u},
                             {2, 1, 0xFF0000u},
                             {3, 1, 0x00FF00u},
                             {4, 2, 0xFF0000u},
                             {5, 1, 0u},
                             {3, 2, 0xFF0000u},
                             {1, 3, 0u}});
        EXPECT_EQ(first.Hash(), 10608701785833245349u);

        // The activation moves the sprite along a straight curve to (3, 1) in 100 ms of the tree.
        const std::vector<VFloatPoint> line = {{1, 1}, {1.5f, 1}, {2.5f, 1}, {3, 1}};
        const std::int32_t duration[] = {100};
        {
            VQSSpriteLockScope scope;
            sprite->SetMotionCurves(&line, nullptr, nullptr);
            sprite->BeginActivationSteps(duration, 1, 0);
        }
        tree.AdvanceTime(100);
        EXPECT_FALSE(sprite->IsActivationPending());
        PumpMessages();
        WindowPicture moved;
        ASSERT_TRUE(moved.Read(window.GetHandle()));
        ExpectPixels(
            moved,
            {{1, 1, 0u}, {2, 2, 0u}, {3, 1, 0xFF0000u}, {5, 1, 0x00FF00u}, {6, 2, 0xFF0000u}, {7, 1, 0u}});
        EXPECT_EQ(moved.Hash(), 10578537219571500197u);

        // A member takes the window's lock around its change.
        const std::int32_t before = lock.taken;
        sprite_test::Call(sprite.get(), &context, u"MovePosition", {new VQSInteger(0), new VQSInteger(2)});
        EXPECT_GT(lock.taken, before);
        PumpMessages();
        WindowPicture member;
        ASSERT_TRUE(member.Read(window.GetHandle()));
        ExpectPixels(member,
                     {{0, 2, 0xFF0000u}, {2, 2, 0x00FF00u}, {3, 3, 0xFF0000u}, {4, 2, 0u}, {3, 1, 0u}});
        EXPECT_EQ(member.Hash(), 3585881440483952293u);

        child.reset();
        sprite.reset();
        window.Destroy();
        PumpMessages();
    }
    platform::UseRealClock();
}

// What the drawing members draw into a sprite's own image is its picture: the window shows it,
// and shows it again when the window is painted anew (the sprite does not fill it over with its
// background colour).
TEST(SpriteWindow, WhatAMemberDrawsStaysThroughThePaints) {
    ASSERT_TRUE(platform::UseWindowBackend("headless"));
    platform::UseVirtualClock(1000);
    {
        VWindowSpriteInterface tree;
        TreeLock lock(&tree);
        InstalledLock installed(&lock);
        VQSContext context;
        VWindow window;
        tree.CreateImage(kImageFormatRGB, 4, 2, 32, 0);
        tree.SetBackColor(0x000000, true);
        tree.SetVisible(true);
        window.AttachInterface(&tree);
        ASSERT_EQ(window.Create("drawing", 0, 0, 0, 0, 4, 2), nullptr);
        platform::ShowWindow(window.GetHandle(), 1);
        auto sprite = std::make_unique<VQSSprite>();
        sprite_test::Call(sprite.get(), &context, u"CreateSprite",
                          {new VQSInteger(1), new VQSInteger(4), new VQSInteger(2)});
        // Drawn before the sprite was ever composed or shown.
        sprite_test::Call(sprite.get(), &context, u"FillRect",
                          {sprite_test::RectOf(1, 0, 2, 1), new VQSInteger(0x0000FF)});
        sprite->SetVisible(true);
        tree.AddSprite(0, sprite.get());
        PumpMessages();
        WindowPicture drawn;
        ASSERT_TRUE(drawn.Read(window.GetHandle()));
        ExpectPixels(drawn, {{0, 0, 0u}, {1, 0, 0x0000FFu}, {2, 1, 0x0000FFu}, {3, 1, 0u}});

        tree.Invalidate(nullptr);
        PumpMessages();
        WindowPicture again;
        ASSERT_TRUE(again.Read(window.GetHandle()));
        EXPECT_EQ(again.Hash(), drawn.Hash());
        ExpectPixels(again, {{1, 1, 0x0000FFu}});

        sprite.reset();
        window.Destroy();
        PumpMessages();
    }
    platform::UseRealClock();
}

}  // namespace
