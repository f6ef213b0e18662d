// The compositing scene's pixels, pinned by their hash in each processor form, so that speed work
// on the transfer routines never changes what is drawn.
#include "tests/graphics/compositing_scene.h"

#include <gtest/gtest.h>

#include "foundation/system/processor.h"

namespace {

TEST(CompositingScene, PixelsArePinnedInEveryForm) {
    struct Case {
        const char* name;
        std::uint32_t flags;
        std::uint64_t hash;
    } cases[] = {
        {"vector form with SSE2", kProcessorMMX | kProcessorSSE | kProcessorSSE2, 18061026472982527333u},
        {"vector form, scalar", kProcessorMMX | kProcessorSSE, 18061026472982527333u},
        {"plain form", 0, 2847269441074375466u},
    };
    const std::uint32_t saved = GetProcessorFlags();
    for (const Case& c : cases) {
        g_processorFlags.store(c.flags);
        CompositingScene scene;
        ASSERT_TRUE(scene.Draw()) << c.name;
        EXPECT_EQ(scene.Hash(), c.hash) << c.name;
    }
    g_processorFlags.store(saved);
}

}  // namespace
