// The vector form of the lossless restoration against the plain one: random planes, carries and
// lines above, with and without each prediction, must come out byte for byte the same.
#include <gtest/gtest.h>

#include <array>
#include <random>

#include "codec/image/byte_lanes.h"
#include "codec/image/lossless_sse2.h"

namespace {

TEST(LosslessVector, RestoredPlanesMatchThePlainForm) {
    constexpr std::uint32_t kSide = kLosslessVectorSide;
    std::mt19937 random(8);
    for (int trial = 0; trial < 4000; ++trial) {
        std::array<std::uint8_t, kSide * kSide> plane;
        std::array<std::uint8_t, kSide> carry, line;
        // Small values, as residues are, and now and then anything.
        const std::uint32_t mask = trial % 3 == 0 ? 0xFF : 0x07;
        for (std::uint8_t& b : plane) b = static_cast<std::uint8_t>(random() & mask);
        for (std::uint8_t& b : carry) b = static_cast<std::uint8_t>(random());
        for (std::uint8_t& b : line) b = static_cast<std::uint8_t>(random());
        const bool horizontal = (trial & 1) != 0, vertical = (trial & 2) != 0;
        auto plainPlane = plane, vectorPlane = plane;
        auto plainCarry = carry, vectorCarry = carry;
        auto plainLine = line, vectorLine = line;
        RestorePlane(plainPlane.data(), kSide, plainCarry.data(), plainLine.data(), horizontal, vertical);
        RestorePlane8SSE2(vectorPlane.data(), vectorCarry.data(), vectorLine.data(), horizontal, vertical);
        ASSERT_EQ(vectorPlane, plainPlane) << "trial " << trial;
        ASSERT_EQ(vectorCarry, plainCarry) << "trial " << trial;
        ASSERT_EQ(vectorLine, plainLine) << "trial " << trial;
    }
}

}  // namespace
