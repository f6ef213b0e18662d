/*
 * Keeps the side information of a lossy block as an ordered list and moves it to and from the bit
 * stream. Sub-block kinds and degrees are not stored in the stream: Read derives them from the
 * changes between division degrees, by the same rule the encoder uses when it fills the list.
 * Write therefore relies on the entries having been added in stream order.
 */
#include "sound/codec/zub_sub_blocks.h"

namespace {

// Reads a sub-block's parameters after its kind and degree are known.
void ReadParameters(JVKOPDecodeContext* context, bool rotation, ZUBSubBlock* block) {
    if (rotation)
        block->angle =
            static_cast<std::uint8_t>(context->ReadBits(block->kind == ZUBSubBlockKind::kFull ? 4 : 2));
    block->weightCode = context->ReadBits(32);
    block->scale = context->ReadBits(16);
}

}  // namespace

void ZUBSideInformation::AddDivision(std::uint32_t division) {
    ZUBSideEntry entry;
    entry.isDegree = true;
    entry.division = static_cast<std::uint8_t>(division);
    entries_.push_back(entry);
}

// For one lane with divisions 0, 0, 2 the entries are start, full, then end at degree n, start and
// three full ones at n - 2, and a last end at n - 2. When the result is false, the entries read so
// far stay in the list.
bool ZUBSideInformation::Read(JVKOPDecodeContext* context, std::uint32_t blocks, std::uint32_t channels,
                              bool rotation, std::uint32_t n) {
    entries_.clear();
    if (context->ReadBit() != 0) return false;
    // The rotation coding shares one degree and one set of parameters between both channels.
    const std::uint32_t lanes = rotation ? 1 : channels;
    // -1 means no segment is open, so the first block of a lane starts one without an end
    // sub-block.
    std::int32_t previous[2] = {-1, -1};
    for (std::uint32_t i = 0; i < blocks; ++i) {
        for (std::uint32_t j = 0; j < lanes; ++j) {
            const std::uint32_t d = context->ReadBits(2);
            if (d > kZUBMaxDivision) return false;
            AddDivision(d);
            ZUBSubBlock block;
            block.channel = static_cast<std::uint8_t>(j);
            const bool newSegment = previous[j] != static_cast<std::int32_t>(d);
            if (newSegment && previous[j] >= 0) {
                block.kind = ZUBSubBlockKind::kEnd;
                block.degree = static_cast<std::uint8_t>(n - previous[j]);
                ReadParameters(context, rotation, &block);
                AddSubBlock(block);
            }
            block.degree = static_cast<std::uint8_t>(n - d);
            for (std::uint32_t s = 0; s < (1u << d); ++s) {
                block.kind = s == 0 && newSegment ? ZUBSubBlockKind::kStart : ZUBSubBlockKind::kFull;
                ReadParameters(context, rotation, &block);
                AddSubBlock(block);
            }
            previous[j] = static_cast<std::int32_t>(d);
        }
    }
    if (blocks > 0) {
        for (std::uint32_t j = 0; j < lanes; ++j) {
            ZUBSubBlock block;
            block.channel = static_cast<std::uint8_t>(j);
            block.kind = ZUBSubBlockKind::kEnd;
            block.degree = static_cast<std::uint8_t>(n - previous[j]);
            ReadParameters(context, rotation, &block);
            AddSubBlock(block);
        }
    }
    // An input that ended reads as 1 bits here.
    return context->ReadBit() == 0;
}

std::int32_t ZUBSideInformation::Write(JVKOPEncodeContext* context, bool rotation) const {
    // Failures are gathered over all writes, so one refused write makes the result 1 although
    // later entries are still attempted.
    std::int32_t failed = context->WriteBits(0, 1);
    for (const ZUBSideEntry& entry : entries_) {
        if (entry.isDegree) {
            // WriteBits takes its bits from the top of the 32-bit word, hence the shifts: division
            // 2 becomes 0x80000000. The scale must fit 16 bits, or its upper part is lost.
            failed |= context->WriteBits(std::uint32_t{entry.division} << 30, 2);
            continue;
        }
        const ZUBSubBlock& block = entry.block;
        if (rotation) {
            const std::int32_t bits = block.kind == ZUBSubBlockKind::kFull ? 4 : 2;
            failed |= context->WriteBits(std::uint32_t{block.angle} << (32 - bits), bits);
        }
        failed |= context->WriteBits(block.weightCode, 32);
        failed |= context->WriteBits(block.scale << 16, 16);
    }
    failed |= context->WriteBits(0, 1);
    return failed != 0 ? 1 : 0;
}
