// A text corpus of the same words in a seeded random order, for the coding benchmarks.
#pragma once
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

// Strings together words picked by a seeded generator, each followed by a full stop or a line
// break one time in twelve apiece, otherwise a space. The last word may be cut to reach exactly
// size bytes. Equal sizes and seeds give equal bytes.
inline std::vector<std::uint8_t> MakeTextCorpus(std::size_t size, std::uint32_t seed) {
    static const char* const kWords[] = {"the",   "castle", "gate",  "opens", "slowly", "while", "music",
                                         "plays", "and",    "night", "falls", "over",   "a",     "quiet",
                                         "town",  "where",  "she",   "waits", "for",    "him"};
    std::mt19937 random(seed);
    std::vector<std::uint8_t> bytes;
    bytes.reserve(size + 16);
    while (bytes.size() < size) {
        for (const char* w = kWords[random() % 20]; *w != 0; ++w)
            bytes.push_back(static_cast<std::uint8_t>(*w));
        const unsigned r = random() % 12;
        bytes.push_back(r == 0 ? '.' : r == 1 ? '\n' : ' ');
    }
    bytes.resize(size);
    return bytes;
}
