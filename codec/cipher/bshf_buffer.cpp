#include "codec/cipher/bshf_buffer.h"

#include <bit>
#include <cassert>
#include <cstring>

namespace {

// Appended to a short password before it is extended; both sides use the same byte.
constexpr std::uint8_t kKeyFiller = 0x6B;
// Keys up to this length keep every permutation they walk (256 bytes each).
constexpr std::uint32_t kLongestCachedKey = 1024;

bool GetBit(const std::uint8_t* block, std::uint32_t position) {
    return (block[position >> 3] >> (7 - (position & 7))) & 1;
}

}  // namespace

std::int32_t JVKBshfBuffer::SetKey(const char* password) {
    keyLength_ = 0;
    blockStart_ = 0;
    const std::size_t length = password != nullptr ? std::strlen(password) : 0;
    if (length == 0 || length > UINT32_MAX) return 1;
    const std::size_t keyLength = length < kBshfMinimumKeyLength ? kBshfMinimumKeyLength : length;
    if (!key_.Reserve(keyLength)) return 1;
    std::memcpy(key_.Get(), password, length);
    if (length < kBshfMinimumKeyLength) {
        key_[length] = kKeyFiller;
        const std::size_t c = length + 1;
        for (std::size_t i = c; i < kBshfMinimumKeyLength; ++i) {
            key_[i] = static_cast<std::uint8_t>(key_[i - 1] + key_[i % c]);
        }
    }
    keyLength_ = static_cast<std::uint32_t>(keyLength);
    if (keyLength_ <= kLongestCachedKey && permutations_.Reserve(keyLength_ * 256u) &&
        made_.Reserve(keyLength_)) {
        std::memset(made_.Get(), 0, keyLength_);
    }
    return 0;
}

const std::uint8_t* JVKBshfBuffer::NextPermutation() {
    const std::uint32_t k = blockStart_;
    blockStart_ = (blockStart_ + 1) % keyLength_;
    const bool cached = made_.GetCount() >= keyLength_ && permutations_.GetCount() >= keyLength_ * 256u;
    if (!cached) {
        MakePermutation(k, scratch_);
        return scratch_;
    }
    std::uint8_t* permutation = permutations_.Get() + k * 256u;
    if (made_[k] == 0) {
        MakePermutation(k, permutation);
        made_[k] = 1;
    }
    return permutation;
}

void JVKBshfBuffer::MakePermutation(std::uint32_t k, std::uint8_t* permutation) const {
    assert(keyLength_ != 0);
    std::uint8_t occupied[kBshfBlockSize] = {};
    // Bit b set: byte b still has a free position.
    std::uint32_t open = 0xFFFFFFFF;
    std::uint32_t a = 0;
    for (std::uint32_t i = 0; i < 256; ++i) {
        a = (a + key_[k]) & 0xFF;
        k = k + 1 == keyLength_ ? 0 : k + 1;
        std::uint32_t byte = a >> 3;
        // A full byte passes the walk on to the same bit of the next byte that has room.
        if ((open >> byte & 1) == 0) {
            byte = (byte + __builtin_ctz(std::rotr(open, static_cast<int>(byte)))) & 31;
            a = byte << 3 | (a & 7);
        }
        // The next free position from a on within its byte; past the byte's last bit the walk
        // goes on at the first bit of the byte after the next, every second byte in turn.
        std::uint32_t free = ~occupied[byte] & (0xFFu >> (a & 7)) & 0xFF;
        if (free == 0) {
            const std::uint32_t further = std::rotr(open, static_cast<int>(byte)) & 0x55555554u;
            byte = further != 0 ? (byte + __builtin_ctz(further)) & 31 : byte;
            free = ~occupied[byte] & 0xFF;
        }
        a = byte << 3 | static_cast<std::uint32_t>(__builtin_clz(free) - 24);
        permutation[i] = static_cast<std::uint8_t>(a);
        occupied[byte] = static_cast<std::uint8_t>(occupied[byte] | (0x80 >> (a & 7)));
        if (occupied[byte] == 0xFF) open &= ~(1u << byte);
    }
}

void JVKBshfBuffer::EncodeBlock() {
    const std::uint8_t* permutation = NextPermutation();
    for (std::uint32_t byte = 0; byte < kBshfBlockSize; ++byte) {
        std::uint32_t bits = 0;
        for (std::uint32_t i = byte * 8; i < byte * 8 + 8; ++i)
            bits = bits << 1 | GetBit(source_, permutation[i]);
        result_[byte] = static_cast<std::uint8_t>(bits);
    }
}

void JVKBshfBuffer::DecodeBlock() {
    const std::uint8_t* permutation = NextPermutation();
    // Result bit P(i) is source bit i: gathered through the inverse.
    std::uint8_t inverse[256];
    for (std::uint32_t i = 0; i < 256; ++i) inverse[permutation[i]] = static_cast<std::uint8_t>(i);
    for (std::uint32_t byte = 0; byte < kBshfBlockSize; ++byte) {
        std::uint32_t bits = 0;
        for (std::uint32_t j = byte * 8; j < byte * 8 + 8; ++j)
            bits = bits << 1 | GetBit(source_, inverse[j]);
        result_[byte] = static_cast<std::uint8_t>(bits);
    }
}
