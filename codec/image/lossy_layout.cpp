#include "codec/image/lossy_layout.h"

#include <cassert>

bool MakeLossyLayout(const JVKImageInfo& info, LossyLayout* layout) {
    LossyLayout l{};
    if (info.architecture != kJVKGammaCode || !MakeLossyGeometry(info, &l.geometry)) return false;
    // Each plane brings four blocks in two rows and two columns of overlap slots, or one block
    // and one slot of each kind at half resolution.
    std::uint32_t n = 0, slot = 0;
    for (std::uint8_t plane = 0; plane < l.geometry.channels; ++plane) {
        const bool chroma = plane == 1 || plane == 2;
        if (chroma && l.geometry.halfChroma) {
            l.blocks[n++] = {plane, 1, kLossyWholeMacroblock, static_cast<std::uint8_t>(slot),
                             static_cast<std::uint8_t>(slot)};
            slot += 1;
            continue;
        }
        for (std::uint8_t q = 0; q < 4; ++q)
            l.blocks[n++] = {plane, static_cast<std::uint8_t>(chroma ? 1 : 0), q,
                             static_cast<std::uint8_t>(slot + (q >> 1)),
                             static_cast<std::uint8_t>(slot + (q & 1))};
        slot += 2;
    }
    assert(n == l.geometry.blocksPerMacroblock);
    l.slots = slot;
    *layout = l;
    return true;
}
