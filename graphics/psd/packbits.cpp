/*
 * Packs and unpacks single rows with no state between calls. The packer alternates between runs
 * and literals, and the unpacker reads one header byte at a time until the row is full or the
 * input ends.
 */
#include "graphics/psd/packbits.h"

#include <algorithm>
#include <cstring>

void UnpackBitsRow(const std::uint8_t* packed, std::size_t packedLength, std::uint8_t* row,
                   std::size_t rowLength) {
    std::size_t in = 0;
    std::size_t out = 0;
    while (in < packedLength && out < rowLength) {
        // Read as signed: 0xFE is -2 and repeats the next byte 1 + 2 = 3 times.
        const auto header = static_cast<std::int8_t>(packed[in++]);
        if (header < 0) {
            if (in >= packedLength) break;
            const std::size_t count = std::min<std::size_t>(1 - header, rowLength - out);
            std::memset(row + out, packed[in++], count);
            out += count;
        } else {
            // A literal is cut to whichever is shortest: its stated length, the room left in the
            // row or the input left.
            const std::size_t count =
                std::min({static_cast<std::size_t>(header) + 1, rowLength - out, packedLength - in});
            std::memcpy(row + out, packed + in, count);
            in += count;
            out += count;
        }
    }
    if (out < rowLength) std::memset(row + out, 0, rowLength - out);
}

std::size_t PackBitsRow(const std::uint8_t* row, std::size_t rowLength, std::vector<std::uint8_t>& out) {
    const std::size_t start = out.size();
    // The costliest step is a lone byte, which takes a header and itself, hence twice the row
    // length.
    const std::size_t limit = start + 2 * rowLength;
    std::size_t i = 0;
    while (i < rowLength) {
        std::size_t run = 1;
        while (i + run < rowLength && run < 128 && row[i + run] == row[i]) ++run;
        if (run >= 2) {
            out.push_back(static_cast<std::uint8_t>(1 - static_cast<int>(run)));
            out.push_back(row[i]);
            i += run;
            continue;
        }
        std::size_t literal = 1;
        // Stopping before a pair leaves it to become a run: A A B C C packs to FF A, 00 B, FF C.
        while (i + literal < rowLength && literal < 128 &&
               !(i + literal + 1 < rowLength && row[i + literal] == row[i + literal + 1]))
            ++literal;
        out.push_back(static_cast<std::uint8_t>(literal - 1));
        out.insert(out.end(), row + i, row + i + literal);
        i += literal;
    }
    if (out.size() > limit) out.resize(limit);
    return out.size() - start;
}
