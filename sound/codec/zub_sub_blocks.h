// The side information of a lossy block: per sub-band block (and channel, without rotation) a
// 2-bit division degree d, and per sub-block its parameters (an angle code with rotation, a 32-bit
// weight code, a 16-bit scale), framed by a 0 bit before and after.
//
// A run of blocks of the same degree forms a segment: it opens with a start sub-block, goes on with
// full sub-blocks of M = 2^(n - d) samples and closes with an end sub-block when the degree
// changes or the sound's block ends. Start and end sub-blocks carry M / 2 values, full ones M.
// The entries below are kept in the order in which the stream carries them, which is also the
// order of synthesis and of the coefficients.
#pragma once
#include <cstdint>
#include <vector>

#include "codec/context/decode_context.h"
#include "codec/context/encode_context.h"

enum class ZUBSubBlockKind : std::uint8_t { kStart, kFull, kEnd };

struct ZUBSubBlock {
    ZUBSubBlockKind kind = ZUBSubBlockKind::kFull;
    std::uint8_t channel = 0;  // 0 for both channels of the rotation coding
    std::uint8_t degree = 0;   // m
    std::uint8_t angle = 0;    // rotation coding: 2 bits for start and end, 4 for full
    std::uint32_t weightCode = 0;
    std::uint32_t scale = 0;

    // Values per channel.
    std::uint32_t ValueCount() const {
        return kind == ZUBSubBlockKind::kFull ? 1u << degree : 1u << (degree - 1);
    }
};

// One entry: a division degree (the 2 bits that open a block of a channel) or a sub-block.
struct ZUBSideEntry {
    bool isDegree = false;
    std::uint8_t division = 0;
    ZUBSubBlock block;
};

// The largest division degree: a degree of 3 is refused.
constexpr std::uint32_t kZUBMaxDivision = 2;

class ZUBSideInformation {
public:
    void Clear() { entries_.clear(); }
    // The degree that opens block i of a channel.
    void AddDivision(std::uint32_t division);
    void AddSubBlock(const ZUBSubBlock& block) { entries_.push_back({false, 0, block}); }
    const std::vector<ZUBSideEntry>& GetEntries() const { return entries_; }

    // Reads the side information of `blocks` sub-band blocks of degree n: false when a reserved bit
    // is set, a degree is 3 or the input ends.
    bool Read(JVKOPDecodeContext* context, std::uint32_t blocks, std::uint32_t channels, bool rotation,
              std::uint32_t n);
    // 0, or 1 when the context could not take the bits.
    std::int32_t Write(JVKOPEncodeContext* context, bool rotation) const;

private:
    std::vector<ZUBSideEntry> entries_;
};
