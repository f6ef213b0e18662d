/*
 * Compares the library's fill and move routines with std::memset and std::memmove on identical
 * buffers. The processor flags choose between the SSE form and the plain one, so the tests switch
 * them and run the same cases on both. Whole buffers are compared, which also catches writes
 * outside the requested range.
 */
#include "foundation/system/memory_routines.h"

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/system/processor.h"

namespace {

// Puts the flags back in its destructor, so they are restored even when a failed ASSERT leaves the
// test early.
struct FlagsGuard {
    std::uint32_t saved = zrmGetEnabledProcessorType();
    ~FlagsGuard() { zrmEnableProcessorType(saved); }
};

// The step of 7 is odd, so the bytes run through all 256 values before repeating, and data
// displaced by less than 256 bytes cannot pass for the right data.
std::vector<std::uint8_t> Pattern(std::size_t n) {
    std::vector<std::uint8_t> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(i * 7 + 3);
    return v;
}

}  // namespace

// Both forms, short and long runs, every alignment of the ends: the bytes in range change, the
// guard bytes around them do not.
TEST(MemoryRoutines, FillMatchesAPlainFill) {
    FlagsGuard guard;
    for (std::uint32_t flags : {std::uint32_t{kProcessorSSE}, std::uint32_t{0}}) {
        // Passing 0 would detect the processor again and bring SSE back, so the run without SSE
        // asks for MMX alone.
        zrmEnableProcessorType(flags == 0 ? kProcessorMMX : flags);
        for (std::size_t count : {std::size_t{0}, std::size_t{7}, std::size_t{129}, std::size_t{4099},
                                  kMemoryStreamingThreshold, kMemoryStreamingThreshold + 37}) {
            for (std::size_t offset = 0; offset < 16; offset += 3) {
                // Of the 64 extra bytes at least 16 lie before the range and, at the largest
                // offset of 15, 33 after it.
                std::vector<std::uint8_t> buffer = Pattern(count + 64), expected = buffer;
                MemoryFill(buffer.data() + 16 + offset, 0xC3, count);
                std::memset(expected.data() + 16 + offset, 0xC3, count);
                ASSERT_EQ(buffer, expected)
                    << "count " << count << " offset " << offset << " flags " << flags;
            }
        }
    }
}

TEST(MemoryRoutines, MoveMatchesAPlainMoveForOverlapsInBothDirections) {
    FlagsGuard guard;
    for (std::uint32_t flags : {std::uint32_t{kProcessorSSE}, std::uint32_t{kProcessorMMX}}) {
        zrmEnableProcessorType(flags);
        for (std::size_t count :
             {std::size_t{1}, std::size_t{9}, std::size_t{300}, kMemoryStreamingThreshold + 21}) {
            // Source and destination offsets: disjoint, overlapping either way, aligned or not.
            for (auto [from, to] :
                 {std::pair{0, 2000}, {16, 0}, {0, 16}, {1, 0}, {0, 1}, {3, 40}, {40, 3}, {5, 5}}) {
                // With 300 bytes, moving from 0 to 16 overlaps upward, where a plain forward copy
                // would overwrite source bytes before reading them; 16 to 0 overlaps the other
                // way.
                std::vector<std::uint8_t> buffer = Pattern(count + 4096), expected = buffer;
                MemoryMove(buffer.data() + 32 + to, buffer.data() + 32 + from, count);
                std::memmove(expected.data() + 32 + to, expected.data() + 32 + from, count);
                ASSERT_EQ(buffer, expected) << "count " << count << " from " << from << " to " << to;
            }
        }
    }
}

TEST(MemoryRoutines, MoveByOneUpwardEqualsAByteByByteBackwardCopy) {
    FlagsGuard guard;
    zrmEnableProcessorType(kProcessorSSE);
    for (std::size_t count : {std::size_t{300}, kMemoryStreamingThreshold + 300}) {
        std::vector<std::uint8_t> buffer = Pattern(count + 100), expected = buffer;
        MemoryMove(buffer.data() + 1, buffer.data(), count);
        // Going from the last byte down reads each byte before it is overwritten. Going up would
        // spread the first byte, 3, over the whole range.
        for (std::size_t i = count; i-- > 0;) expected[i + 1] = expected[i];
        EXPECT_EQ(buffer, expected);
    }
}
