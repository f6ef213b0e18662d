/*
 * Exercises a drawing context through the operation table it carries, passing the context as the
 * first argument of the calls. A case sets a target, has a figure such as a rectangle prepared on
 * it, fills that shape, and then checks the return codes and the target's bytes. Drawing calls
 * answer 0 for success and 1 for a refusal. A prepared shape belongs to the target that was set at
 * the time, so the order is setTarget, then the figure, then fillShape or frameShape.
 */
#include "graphics/draw/draw_context.h"

#include <gtest/gtest.h>

#include "tests/graphics/test_images.h"

namespace {

// A context that is destroyed through its own table at the end of the scope.
struct Context {
    ImageDrawContext* ctx = ImageCreateDrawContext();
    // The table lives inside the context that it destroys, so a reference taken from ops() must
    // not be used after this scope ends.
    ~Context() { ctx->operations.destroy(ctx); }
    ImageDrawOperations& ops() { return ctx->operations; }
};

}  // namespace

TEST(ImageDrawContext, FreshContextHasNothingPrepared) {
    Context c;
    ASSERT_NE(c.ctx, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(c.ctx) % 16, 0u);
    EXPECT_EQ(c.ops().empty7, nullptr);
    EXPECT_EQ(c.ops().empty10, nullptr);
    EXPECT_EQ(c.ops().prepareTransfer(c.ctx, nullptr), 1);
    EXPECT_EQ(c.ops().transfer(c.ctx), -1);
    EXPECT_EQ(c.ops().fillShape(c.ctx), 1);
    EXPECT_EQ(c.ops().frameShape(c.ctx), 1);
    EXPECT_EQ(c.ops().getBlendFlags(c.ctx), 0u);
    ImageDrawTarget target{};
    // The 99 proves that getTarget clears the record even when no target is set, since the
    // caller's value must come back as 0.
    target.clip.left = 99;
    EXPECT_EQ(c.ops().getTarget(c.ctx, &target), 0);
    EXPECT_EQ(target.target, nullptr);
    EXPECT_EQ(target.clip.left, 0);
}

TEST(ImageDrawContext, BlendFlagsKeepOnlyTheSamplingBits) {
    Context c;
    struct Case {
        std::uint32_t in, kept;
    };
    // The kept bits are 0x30: 0x2F & 0x30 leaves 0x20, and 0xFFFFFFCF holds all bits except those
    // two, so it leaves 0.
    for (const Case k : {Case{0xFF, 0x30}, Case{0x10, 0x10}, Case{0x2F, 0x20}, Case{0xFFFFFFCF, 0}}) {
        EXPECT_EQ(c.ops().setBlendFlags(c.ctx, k.in), k.kept);
        EXPECT_EQ(c.ops().getBlendFlags(c.ctx), k.kept);
    }
}

TEST(ImageDrawContext, OriginIsKept) {
    Context c;
    const ImagePoint in{-7, 12};
    ImagePoint out{};
    EXPECT_EQ(c.ops().setOrigin(c.ctx, &in), 0);
    EXPECT_EQ(c.ops().getOrigin(c.ctx, &out), 0);
    EXPECT_EQ(out.x, -7);
    EXPECT_EQ(out.y, 12);
}

TEST(ImageDrawSetTarget, ClipIsOrderedAndHeldInsideTheTarget) {
    struct Case {
        ImageRect clip;
        bool whole;
        ImageRect expected;
    };
    const Case cases[] = {
        {{}, true, {0, 0, 19, 9}},
        {{2, 3, 5, 7}, false, {2, 3, 5, 7}},
        {{15, 8, 4, 1}, false, {4, 1, 15, 8}},       // pairs swapped
        {{-5, -5, 100, 100}, false, {0, 0, 19, 9}},  // held inside
        {{30, 40, 50, 60}, false, {19, 9, 19, 9}},   // outside: onto the nearest edge
        {{-9, -9, -3, -1}, false, {0, 0, 0, 0}},
        {{INT32_MIN, 5, INT32_MAX, 5}, false, {0, 5, 19, 5}},
    };
    // Clip edges are inclusive, so the limits of a 20 by 10 image are 19 and 9. A clip wholly
    // outside is not refused but shrinks to one pixel: 30 and 50 both become 19, 40 and 60 both
    // become 9.
    TestImage target(20, 10, 32);
    for (const Case& k : cases) {
        Context c;
        ASSERT_EQ(c.ops().setTarget(c.ctx, target.Info(), k.whole ? nullptr : &k.clip, nullptr), 0);
        ImageDrawTarget out{};
        c.ops().getTarget(c.ctx, &out);
        EXPECT_EQ(out.target, target.Info());
        EXPECT_EQ(out.clip.left, k.expected.left);
        EXPECT_EQ(out.clip.top, k.expected.top);
        EXPECT_EQ(out.clip.right, k.expected.right);
        EXPECT_EQ(out.clip.bottom, k.expected.bottom);
    }
}

TEST(ImageDrawSetTarget, FailureLeavesNoTargetAndNothingToDraw) {
    TestImage target(8, 8, 32), narrowMask(7, 8, 32), mask(8, 8, 32), empty(0, 8, 32);
    struct Case {
        const char* what;
        ImageBufferInfo* target;
        ImageBufferInfo* mask;
    };
    const Case cases[] = {{"null target", nullptr, nullptr},
                          {"mask one pixel narrower", target.Info(), narrowMask.Info()},
                          {"empty target", empty.Info(), nullptr}};
    for (const Case& k : cases) {
        Context c;
        // A good target, mask and shape come first, so that the failing call has old state to
        // clear. On a fresh context the checks below would pass even if setTarget left everything
        // as it was.
        ASSERT_EQ(c.ops().setTarget(c.ctx, target.Info(), nullptr, mask.Info()), 0);
        const ImageRect all{0, 0, 7, 7};
        ASSERT_EQ(c.ops().rectangle(c.ctx, &all, 0xFFFFFFFF, 0, 0), 0);  // prepared on the first target
        EXPECT_EQ(c.ops().setTarget(c.ctx, k.target, nullptr, k.mask), 1) << k.what;
        ImageDrawTarget out{};
        c.ops().getTarget(c.ctx, &out);
        EXPECT_EQ(out.target, nullptr) << k.what;
        EXPECT_EQ(out.mask, nullptr) << k.what;
        EXPECT_EQ(c.ops().fillShape(c.ctx), 1) << k.what;
        EXPECT_EQ(c.ops().frameShape(c.ctx), 1) << k.what;
        EXPECT_EQ(c.ops().rectangle(c.ctx, &all, 0xFFFFFFFF, 0, 0), 1) << k.what;
        EXPECT_EQ(c.ops().line(c.ctx, 0, 0, 5, 5, 1, 0, 0), 1) << k.what;
        const ImagePoint centre{3, 3};
        const ImageSize radius{2, 2};
        EXPECT_EQ(c.ops().ellipse(c.ctx, &centre, &radius, 1, 0, 0), 1) << k.what;
        EXPECT_EQ(c.ops().polygon(c.ctx, &centre, 1, 1, 0, 0), 1) << k.what;
        // Asked again because the refused figures above must not have left a shape behind either.
        EXPECT_EQ(c.ops().fillShape(c.ctx), 1) << k.what;
        for (std::uint8_t b : target.Bytes()) ASSERT_EQ(b, 0) << k.what;
    }
}

TEST(ImageDrawSetTarget, ANewTargetNeedsANewShape) {
    TestImage first(8, 8, 32), second(8, 8, 32);
    Context c;
    ASSERT_EQ(c.ops().setTarget(c.ctx, first.Info(), nullptr, nullptr), 0);
    const ImageRect all{0, 0, 7, 7};
    c.ops().rectangle(c.ctx, &all, 0xFFFFFFFF, 0, 0);
    ASSERT_EQ(c.ops().setTarget(c.ctx, second.Info(), nullptr, nullptr), 0);
    // The rectangle was prepared on the first image and must not be painted into the second one.
    EXPECT_EQ(c.ops().fillShape(c.ctx), 1);
    for (std::uint8_t b : second.Bytes()) ASSERT_EQ(b, 0);
    c.ops().rectangle(c.ctx, &all, 0xFFFFFFFF, 0, 0);
    EXPECT_EQ(c.ops().fillShape(c.ctx), 0);
    // Pixel (7, 7) is painted, so the right and bottom edges of a rectangle belong to it.
    EXPECT_EQ(second.Pixel(7, 7), 0xFFFFFFFFu);
}

TEST(ImageDrawContext, OwnerRoutinesReplaceTableSlots) {
    // Static, so that the lambda can count without a capture and still convert to a plain function
    // pointer.
    static int calls = 0;
    Context c;
    c.ops().setOrigin = [](ImageDrawContext* ctx, const ImagePoint* p) {
        ++calls;
        return ImageDrawSetOrigin(ctx, p);
    };
    const ImagePoint p{1, 2};
    c.ops().setOrigin(c.ctx, &p);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(c.ctx->origin.y, 2);
}
