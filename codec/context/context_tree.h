// The state shared by the context-tree byte coder and decoder: the last four bytes, the tree of
// context models under an order-0 root, the 64 KiB history of produced bytes and, per byte value,
// the last 256 history positions at which it was stored. An encoder also keeps a pair index: for
// each pair of consecutive bytes the places where it begins, newest first, so that a copy search
// visits only the occurrences of the last byte that the input continues; and, hashed, the same for
// runs of four bytes, which narrow the search to the copies of three bytes or more.
#pragma once
#include <cstdint>

#include "codec/model/frequency_model.h"
#include "foundation/object/heap_block.h"

constexpr std::uint32_t kContextTreeMaxNodes = 2048;
constexpr std::int32_t kContextTreeMaxDepth = 4;
constexpr std::uint32_t kHistorySize = 0x10000;
constexpr std::uint32_t kHistoryMask = 0xFFFF;
// The longest copy or run, and so the most history bytes one comparison reads.
constexpr std::uint32_t kMaxMatchLength = 255;

// Hash buckets of the four-byte chains.
constexpr std::uint32_t kQuadBucketBits = 15;

// A place in the pair index: read together while walking a pair's places.
struct JVKOPPairPlace {
    // How far back the place's pair began before, 0 when not within the history's size.
    std::uint16_t link;
    // Its byte's stored count (GetStoredCount) before it was stored.
    std::uint16_t countBefore;
};

class JVKOPContextTree {
public:
    // Allocates the tables once and empties the dictionary, with the pair index when asked: false
    // when memory cannot be had.
    bool Prepare(bool pairIndex = false);

    // The model for the next byte in the current context and its depth (0 = the root).
    JVKOPFrequencyModel* FindModel(std::int32_t* depth) { return FindModel(ring_, ringPosition_, depth); }
    // The same for a context given as a ring of four bytes and its position.
    JVKOPFrequencyModel* FindModel(const std::uint8_t* ring, std::uint32_t position, std::int32_t* depth);
    // Stores the byte in the ring, the history and the position index.
    void Append(std::uint8_t c);
    // The same for each of the bytes in turn.
    void AppendBytes(const std::uint8_t* bytes, std::uint32_t count);
    // The `count` bytes (at most kMaxMatchLength) that a copy from the history position stores
    // byte by byte, the later ones reading what the earlier ones stored.
    void CopyOut(std::uint32_t position, std::uint8_t* out, std::uint32_t count) const;
    // After a literal coded with the model of that depth (and appended): counts the byte under the
    // model and creates at most one node model along the new context once the count is reached.
    void Grow(JVKOPFrequencyModel* model, std::int32_t depth, std::uint8_t c);

    JVKOPFrequencyModel* GetRoot() { return &root_; }
    std::uint8_t GetLastByte() const { return history_[(length_ - 1) & kHistoryMask]; }
    // The history position of the byte's occurrence that lies `back` occurrences ago (1 = the
    // most recent).
    std::uint32_t GetOccurrence(std::uint8_t c, std::uint32_t back) const {
        return positions_[c * 256u + ((indexCount_[c] - back) & 0xFF)];
    }
    // The bytes stored since Prepare; places below are counted the same way, 0 the first byte.
    std::uint64_t GetAppendedCount() const { return appended_; }
    bool HasPairIndex() const { return pairIndex_; }
    // The newest place at which the two bytes follow each other, plus one; 0 when they never
    // did. The place may since have left the history.
    std::uint64_t FindPair(std::uint8_t first, std::uint8_t second) const {
        return pairHeads_[first * 256u + second];
    }
    // The newest place plus one whose four bytes, the first most significant, hash like the given
    // ones; 0 when none did. Places of other bytes share buckets.
    std::uint64_t FindQuad(std::uint32_t bytes) const { return quadHeads_[HashQuad(bytes)]; }
    // How far back the next older place of the same bucket lies before the place at the history
    // position, 0 when not within the history's size; valid while the history holds the place and
    // its three following bytes.
    std::uint16_t GetQuadLink(std::uint32_t position) const { return quadLinks_[position]; }
    // The pair index's entry for the place at the history position, while the history holds it.
    const JVKOPPairPlace& GetPairPlace(std::uint32_t position) const { return pairPlaces_[position]; }
    // How often the byte was stored, modulo 2^16: an occurrence stored when the count was n lies
    // (count - n) occurrences ago, what GetOccurrence calls `back`.
    std::uint16_t GetStoredCount(std::uint8_t c) const { return indexCount_[c]; }
    // The history; positions up to kHistorySize + kMaxMatchLength may be read without masking,
    // the bytes past the end mirroring the first ones.
    const std::uint8_t* GetHistory() const { return history_.Get(); }
    std::uint16_t GetHistoryLength() const { return length_; }
    const std::uint8_t* GetRing() const { return ring_; }
    std::uint32_t GetRingPosition() const { return ringPosition_; }
    std::uint32_t GetNodeCount() const { return nodeCount_; }

private:
    static std::uint32_t HashQuad(std::uint32_t bytes) {
        return bytes * 2654435761u >> (32 - kQuadBucketBits);
    }

    std::uint8_t ring_[4] = {};
    std::uint32_t ringPosition_ = 0;
    JVKOPFrequencyModel root_;
    VHeapBlock<JVKOPFrequencyModel> nodes_;
    std::uint32_t nodeCount_ = 0;
    VHeapBlock<std::uint8_t> history_;
    std::uint16_t length_ = 0;
    // Per byte value, how often it was stored (modulo 2^16; the low 8 bits index its positions).
    std::uint16_t indexCount_[256] = {};
    VHeapBlock<std::uint16_t> positions_;
    std::uint64_t appended_ = 0;
    // The pair index (when kept): per pair its newest place plus one, per history position its
    // place's entry.
    bool pairIndex_ = false;
    VHeapBlock<std::uint64_t> pairHeads_;
    VHeapBlock<JVKOPPairPlace> pairPlaces_;
    // Kept with the pair index: per bucket of four bytes its newest place plus one, per history
    // position the link to the bucket's next older place.
    VHeapBlock<std::uint64_t> quadHeads_;
    VHeapBlock<std::uint16_t> quadLinks_;
};
