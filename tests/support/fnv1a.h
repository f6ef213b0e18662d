// FNV-1a over bytes: the digest tests pin produced bytes with.
#pragma once
#include <cstddef>
#include <cstdint>
#include <iterator>

constexpr std::uint64_t kFnv1aStart = 14695981039346656037ull;

// Goes on from hash, so that several pieces digest as one run of bytes.
inline std::uint64_t Fnv1a(const void* bytes, std::size_t size, std::uint64_t hash = kFnv1aStart) {
    const auto* p = static_cast<const unsigned char*>(bytes);
    for (std::size_t i = 0; i < size; ++i) hash = (hash ^ p[i]) * 1099511628211ull;
    return hash;
}

// A contiguous container of bytes (std::string, std::vector<std::uint8_t>, ...).
template <typename Bytes>
std::uint64_t Fnv1a(const Bytes& bytes) {
    static_assert(sizeof(*std::data(bytes)) == 1, "digests whole bytes");
    return Fnv1a(std::data(bytes), std::size(bytes));
}
