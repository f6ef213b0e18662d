// The sprite server: the order of its children, the dirty list (clipping, swallowing, merging past
// 32 entries, the whole-image state), occlusion among the rear-most 16 children, dynamic mode,
// borrowed buffers, and a composed scene whose incremental redraw equals a full one.
#include "sprite/server/sprite_server.h"

#include <gtest/gtest.h>

#include "tests/sprite/composed_scene.h"
#include "tests/sprite/sprite_support.h"

namespace {

// A 640 × 480 server inside a recording owner.
class Server : public ::testing::Test {
protected:
    // The server is refreshed once and the reports of the setup are thrown away, so a test starts
    // with an empty dirty list and counts only what it causes. The owner is larger than the
    // server, so it has room for all of its area.
    void SetUp() override {
        owner.CreateImage(kImageFormatRGB, 1000, 1000, 32, 0);
        server = new VSpriteServer;
        server->CreateImage(kImageFormatRGB, 640, 480, 32, 0);
        server->SetVisible(true);
        owner.AddSprite(0, server);
        server->Refresh();
        owner.reports.clear();
    }
    RecordingServer owner;
    // Belongs to owner once added; the tests use it but do not delete it.
    VSpriteServer* server = nullptr;
};

}  // namespace

TEST_F(Server, AddingAChildReportsItsRectangleAndAddingItAgainOnlyMovesIt) {
    auto* a = new CountingSprite({10, 10, 20, 20});
    auto* b = new CountingSprite({30, 30, 40, 40});
    server->AddSprite(5, a);
    ASSERT_EQ(owner.reports.size(), 1u);
    EXPECT_EQ(owner.reports[0], (ImageRect{10, 10, 20, 20}));
    // Lower priorities come first, so b with 1 goes before a with 5.
    server->AddSprite(1, b);
    EXPECT_EQ(server->GetSpriteAt(0), b);
    // Adding a child that is already there changes its priority to 0 and moves it to the start;
    // the count stays at 2.
    server->AddSprite(0, a);
    EXPECT_EQ(server->GetSpriteCount(), 2);
    EXPECT_EQ(server->GetSpriteAt(0), a);
    EXPECT_EQ(a->GetPriority(), 0);
}

TEST_F(Server, PriorityChangesMoveBehindOrInFrontOfEqualPriorities) {
    CountingSprite* s[4];
    // The starting order is s[0] to s[3] with priorities 0, 10, 20 and 30.
    for (int i = 0; i < 4; ++i) {
        s[i] = new CountingSprite({0, 0, 1, 1});
        server->AddSprite(i * 10, s[i]);
    }
    s[3]->SetPriority(10);  // towards the front: behind the equal entry
    EXPECT_EQ(server->GetSpriteAt(1), s[1]);
    EXPECT_EQ(server->GetSpriteAt(2), s[3]);
    // The order is now s[0], s[1], s[3], s[2] with 0, 10, 10 and 20. Going to 20, s[0] passes both
    // tens and stops before s[2], which gives s[1], s[3], s[0], s[2].
    s[0]->SetPriority(20);  // towards the back: in front of the equal entry
    EXPECT_EQ(server->GetSpriteAt(0), s[1]);
    EXPECT_EQ(server->GetSpriteAt(2), s[0]);
    EXPECT_EQ(server->GetSpriteAt(3), s[2]);
    EXPECT_EQ(server->FindSpriteIndex(s[2]), 3);
    EXPECT_EQ(server->FindSpriteIndex(nullptr), -1);
}

TEST_F(Server, ThirtyThreeDisjointRectanglesMergeIntoOne) {
    for (int i = 0; i < 32; ++i) {
        // Each rectangle starts 10 to the right of and 5 below the one before and is smaller than
        // that step, so none touches or swallows another and all 32 stay in the list.
        ImageRect r{i * 10, i * 5, i * 10 + 3, i * 5 + 2};
        EXPECT_TRUE(server->Invalidate(&r));
    }
    EXPECT_EQ(server->GetDirtyRects().size(), 32u);
    // The list is full, so this one makes it collapse into the box around everything: from (0, 0)
    // of the first to (401, 401) of the last. The merged box is also written back to the argument.
    ImageRect last{400, 400, 401, 401};
    EXPECT_TRUE(server->Invalidate(&last));
    ASSERT_EQ(server->GetDirtyRects().size(), 1u);
    EXPECT_EQ(server->GetDirtyRects()[0], (ImageRect{0, 0, 401, 401}));
    EXPECT_EQ(last, (ImageRect{0, 0, 401, 401}));
}

TEST_F(Server, RectanglesAreClippedSwallowedOrDroppedAndOnlyNewOnesReported) {
    ImageRect big{10, 10, 100, 100};
    ImageRect inner{20, 20, 30, 30};
    ImageRect outside{700, 10, 720, 20};
    // Its right edge, 4, lies left of its left edge, 5.
    ImageRect empty{5, 5, 4, 10};
    EXPECT_TRUE(server->Invalidate(&inner));
    EXPECT_TRUE(server->Invalidate(&big));
    ASSERT_EQ(server->GetDirtyRects().size(), 1u);  // the inner one was swallowed
    // The big rectangle already covers this one, so false is returned and nothing is reported.
    EXPECT_FALSE(server->Invalidate(&inner));
    EXPECT_FALSE(server->Invalidate(&outside));
    EXPECT_FALSE(server->Invalidate(&empty));
    // One report for the inner rectangle and one for the big one; the three refused calls added
    // none.
    EXPECT_EQ(owner.reports.size(), 2u);
    // Clipping ends at 639 and 479, the last column and row of the image, and the clipped
    // rectangle is written back.
    ImageRect edge{630, 470, 700, 500};
    EXPECT_TRUE(server->Invalidate(&edge));
    EXPECT_EQ(edge, (ImageRect{630, 470, 639, 479}));
}

TEST_F(Server, ARectangleCoveringTheImageMakesItWhollyDirtyAndReportsTheWholeServer) {
    ImageRect huge{-10, -10, 5000, 5000};
    EXPECT_TRUE(server->Invalidate(&huge));
    // In this state the whole image is to be redrawn, so the list is kept empty.
    EXPECT_EQ(server->GetDirtyState(), VSpriteServer::kDirtyWhole);
    EXPECT_TRUE(server->GetDirtyRects().empty());
    ASSERT_EQ(owner.reports.size(), 1u);
    // The owner is told the server's own rectangle and not the oversized one that was passed in.
    ImageRect whole;
    server->GetRect(&whole);
    EXPECT_EQ(owner.reports[0], whole);
}

TEST_F(Server, OcclusionConsidersOnlyTheRearMostSixteenChildren) {
    const ImageRect dirty{100, 100, 110, 110};
    // Of 20 children, the rear-most 16 are those at index 4 to 19. Index 10 is among them and can
    // hide what lies behind it; index 2 is not.
    for (const int opaqueIndex : {10, 2}) {
        SCOPED_TRACE(opaqueIndex);
        server->DeleteAllSprites();
        server->SetBackColor(0xFFFF0000, true);
        // The image is blue and the back colour red, so the colour at (105, 105) tells afterwards
        // whether the background was painted. The counting sprites leave the pixel as it is.
        ImageFill(server->GetImage(), 0xFF0000FF);
        CountingSprite* children[20];
        for (int i = 0; i < 20; ++i) {
            children[i] = new CountingSprite({90, 90, 120, 120}, i == opaqueIndex);
            server->AddSprite(i, children[i]);
        }
        // Adding the children made their area dirty; that is dropped so that just the small
        // rectangle is redrawn.
        server->ClearDirtyRects();
        // Invalidate can rewrite its argument, so it gets a copy and the next round starts from
        // the same values.
        ImageRect r = dirty;
        server->Invalidate(&r);
        server->Refresh();
        const bool filled = ImageGetPixel(server->GetImage(), 105, 105) == 0xFFFF0000;
        if (opaqueIndex == 10) {
            EXPECT_FALSE(filled);
            // Children 11 to 19 lie behind the opaque one and are skipped together with the
            // background; 0 to 10 are drawn.
            for (int i = 0; i < 20; ++i) EXPECT_EQ(children[i]->draws, i <= 10 ? 1 : 0) << i;
        } else {
            // The opaque child is too far in front to be considered, so the background and all 20
            // children are drawn.
            EXPECT_TRUE(filled);
            for (int i = 0; i < 20; ++i) EXPECT_EQ(children[i]->draws, 1) << i;
        }
    }
}

TEST_F(Server, DetachingReportsTheChildButDetachingOrDeletingAllReportsNothing) {
    auto* a = new CountingSprite({1, 2, 3, 4});
    auto* b = new CountingSprite({5, 6, 7, 8});
    server->AddSprite(0, a);
    server->AddSprite(1, b);
    server->Refresh();
    owner.reports.clear();
    EXPECT_EQ(server->DetachSprite(a), 0);
    EXPECT_EQ(a->GetOwner(), nullptr);
    EXPECT_EQ(owner.reports.size(), 1u);
    // Once detached, a is no longer a child, so both calls answer 1 and leave it alone. That is
    // why the test deletes it itself.
    EXPECT_EQ(server->DetachSprite(a), 1);
    EXPECT_EQ(server->DeleteSprite(a), 1);
    delete a;
    server->Refresh();
    owner.reports.clear();
    server->DetachAllSprites();
    EXPECT_EQ(b->GetOwner(), nullptr);
    // Detaching gave b back without destroying it, so it can be added again. DeleteAllSprites
    // below then destroys it.
    server->AddSprite(0, b);
    server->Refresh();
    owner.reports.clear();
    server->DeleteAllSprites();
    EXPECT_TRUE(owner.reports.empty());
    EXPECT_EQ(server->GetSpriteCount(), 0);
}

TEST(SpriteServer, WithoutAnImageItDrawsItsChildrenAtItsDestinationAndReportsTheirBox) {
    RecordingServer root;
    root.CreateImage(kImageFormatRGB, 64, 64, 32, 0);
    root.SetBackColor(0xFF000000, true);
    // No image is created for this server, which is what puts it into dynamic mode: its children
    // draw straight into the root's image.
    auto* dynamic = new VSpriteServer;
    dynamic->SetPosition(10, 20);
    dynamic->SetVisible(true);
    auto* dot = new VImageSprite;
    ImageBuffer* white = FilledImage(kImageFormatRGB, 2, 2, 0xFFFFFFFF);
    dot->CopyImage(white, 0);
    // The test gives up its own hold on the buffer as soon as the sprite has taken the image.
    ImageRelease(white);
    dot->SetPosition(3, 4);
    dot->SetVisible(true);
    dynamic->AddSprite(0, dot);
    root.AddSprite(0, dynamic);
    root.Refresh();
    EXPECT_TRUE(dynamic->IsDynamicMode());
    // The positions add up: 10 + 3 = 13 and 20 + 4 = 24. The pixel to the left still has the
    // root's back colour.
    EXPECT_EQ(ImageGetPixel(root.GetImage(), 13, 24), 0xFFFFFFFFu);
    EXPECT_EQ(ImageGetPixel(root.GetImage(), 12, 24), 0xFF000000u);
    ImageRect box;
    dynamic->GetRect(&box);
    // The box comes from the 2 × 2 child and not from a size of the server; its right and bottom
    // edges are exclusive.
    EXPECT_EQ(box, (ImageRect{13, 24, 15, 26}));
}

TEST(SpriteServer, ABorrowedBufferIsNeverComposited) {
    VSpriteServer server;
    ImageBuffer* borrowed = FilledImage(kImageFormatRGB, 16, 16, 0xFF123456);
    server.AttachImage(borrowed);
    auto* child = new CountingSprite({0, 0, 15, 15});
    server.AddSprite(0, child);
    // The child lies over the whole buffer and is still not drawn, so the pixels of the lender
    // stay as they were.
    server.Refresh();
    EXPECT_EQ(child->draws, 0);
    EXPECT_EQ(server.GetDirtyState(), VSpriteServer::kClean);
    EXPECT_EQ(ImageGetPixel(borrowed, 3, 3), 0xFF123456u);
    server.DeleteAllSprites();
    // The server lets go of the buffer before it is released, so it holds no pointer to freed
    // memory when it is destroyed.
    server.AttachImage(nullptr);
    ImageRelease(borrowed);
}

TEST(SpriteServer, AComposedSceneRedrawsOnlyWhatMovedAndMatchesAFullRedraw) {
    VSpriteServer incremental;
    ComposedScene scene(&incremental);
    incremental.Refresh();
    // The expected hash of the first full picture. It ties the comparison below to a known scene,
    // as two equally wrong pictures would also match each other.
    constexpr std::uint64_t kGolden = 964096325844011085u;
    const std::uint64_t first = scene.Hash();
    EXPECT_EQ(first, kGolden);
    for (const int i : {3, 10, 27}) {
        ImagePoint p;
        scene.Sprite(i)->GetPosition(&p);
        scene.Sprite(i)->SetPosition(p.x + 37, p.y - 21);
    }
    EXPECT_EQ(incremental.GetDirtyState(), VSpriteServer::kDirtyList);
    // Three sprites moved, and each can dirty its old and its new place, which makes 6 at most.
    // More would mean that something else was redrawn.
    EXPECT_LE(incremental.GetDirtyRects().size(), 6u);
    incremental.Refresh();
    // A second server gets the same scene and the same moves before its first refresh, so its
    // picture is drawn in one go, with no earlier one beneath it.
    VSpriteServer full;
    ComposedScene fresh(&full);
    for (const int i : {3, 10, 27}) {
        ImagePoint p;
        fresh.Sprite(i)->GetPosition(&p);
        fresh.Sprite(i)->SetPosition(p.x + 37, p.y - 21);
    }
    full.Refresh();
    // The picture must have changed, otherwise the match with the full redraw would prove nothing
    // about the moves.
    EXPECT_NE(scene.Hash(), first);
    EXPECT_EQ(scene.Hash(), fresh.Hash());
}
