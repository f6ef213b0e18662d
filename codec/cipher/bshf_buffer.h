// The block scrambler of archive entries and message streams: every 32-byte block has its 256
// bits permuted by a walk over a password-derived key that starts one key byte later for each
// block.
//
// This is obfuscation, not protection: anyone holding the program can read the data back. It keeps
// casual eyes off game files and nothing more.
#pragma once
#include <cstdint>

#include "foundation/object/heap_block.h"
#include "foundation/object/object.h"

constexpr std::uint32_t kBshfBlockSize = 32;
constexpr std::uint32_t kBshfMinimumKeyLength = 32;

class JVKBshfBuffer : public TZKObject {
    TZK_DECLARE_CLASS(JVKBshfBuffer, TZKObject)
public:
    JVKBshfBuffer() = default;
    ~JVKBshfBuffer() override = default;

    // Derives the key from the password (narrow text bytes); block start 0. The key only hides
    // data from casual eyes; it protects nothing. There is no built-in key: a missing or empty password is
    // refused (1), as is a password whose key cannot be held; the buffer is then without a key. 0 on success.
    std::int32_t SetKey(const char* password);
    bool HasKey() const { return keyLength_ != 0; }

    // Scrambles the source block into the result block.
    void EncodeBlock();
    // Restores the source block into the result block.
    void DecodeBlock();

    std::uint8_t* GetSourceBlock() { return source_; }
    const std::uint8_t* GetResultBlock() const { return result_; }
    std::uint32_t GetBlockStart() const { return blockStart_; }

private:
    // The permutation of the walk that starts at key index k: position i of the scrambled block
    // holds source position P(i).
    void MakePermutation(std::uint32_t k, std::uint8_t* permutation) const;
    // The next block's permutation, made once per key index and kept when the key is short
    // enough; the block start advances.
    const std::uint8_t* NextPermutation();

    VHeapBlock<std::uint8_t> key_;
    // The permutations per key index, and whether each has been made.
    VHeapBlock<std::uint8_t> permutations_;
    VHeapBlock<std::uint8_t> made_;
    std::uint8_t scratch_[256] = {};
    std::uint32_t keyLength_ = 0;
    std::uint32_t blockStart_ = 0;
    std::uint8_t result_[kBshfBlockSize] = {};
    std::uint8_t source_[kBshfBlockSize] = {};
};
