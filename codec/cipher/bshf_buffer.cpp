#include "codec/cipher/bshf_buffer.h"

#include <cassert>
#include <cstring>

namespace {

// Appended to a short password before it is extended; both sides use the same byte.
constexpr std::uint8_t kKeyFiller = 0x6B;

bool GetBit(const std::uint8_t* block, std::uint32_t position) {
    return (block[position >> 3] >> (7 - (position & 7))) & 1;
}

void SetBit(std::uint8_t* block, std::uint32_t position) {
    block[position >> 3] = static_cast<std::uint8_t>(block[position >> 3] | (0x80 >> (position & 7)));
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
    return 0;
}

void JVKBshfBuffer::MakePermutation(std::uint8_t* permutation) {
    assert(keyLength_ != 0);
    std::uint32_t k = blockStart_;
    blockStart_ = (blockStart_ + 1) % keyLength_;
    std::uint8_t occupied[kBshfBlockSize] = {};
    std::uint32_t a = 0;
    for (std::uint32_t i = 0; i < 256; ++i) {
        a = (a + key_[k]) & 0xFF;
        k = k + 1 == keyLength_ ? 0 : k + 1;
        while (occupied[a >> 3] == 0xFF) a = (a + 8) & 0xFF;
        while (GetBit(occupied, a)) a = (a & 7) != 7 ? a + 1 : (a + 9) & 0xFF;
        permutation[i] = static_cast<std::uint8_t>(a);
        SetBit(occupied, a);
    }
}

void JVKBshfBuffer::EncodeBlock() {
    std::uint8_t permutation[256];
    MakePermutation(permutation);
    std::memset(result_, 0, sizeof result_);
    for (std::uint32_t i = 0; i < 256; ++i) {
        if (GetBit(source_, permutation[i])) SetBit(result_, i);
    }
}

void JVKBshfBuffer::DecodeBlock() {
    std::uint8_t permutation[256];
    MakePermutation(permutation);
    std::memset(result_, 0, sizeof result_);
    for (std::uint32_t i = 0; i < 256; ++i) {
        if (GetBit(source_, i)) SetBit(result_, permutation[i]);
    }
}
