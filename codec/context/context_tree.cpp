#include "codec/context/context_tree.h"

#include <cassert>
#include <cstring>

namespace {

// Per depth: the shift that buckets the context byte, and the count at which a bucket gets its
// own model.
constexpr std::int32_t kShift[kContextTreeMaxDepth] = {1, 3, 4, 5};
constexpr std::uint32_t kThreshold[kContextTreeMaxDepth] = {1, 8, 16, 32};

// Copies n bytes, from one to two words' worth, as two loads and two stores of a word that may
// overlap each other.
template <typename Word>
void CopyAsTwoWords(std::uint8_t* to, const std::uint8_t* from, std::uint32_t n) {
    assert(n >= sizeof(Word) && n <= 2 * sizeof(Word));
    Word head;
    Word tail;
    std::memcpy(&head, from, sizeof head);
    std::memcpy(&tail, from + n - sizeof tail, sizeof tail);
    std::memcpy(to, &head, sizeof head);
    std::memcpy(to + n - sizeof tail, &tail, sizeof tail);
}

// Copies n bytes between places that do not overlap; the usual short copy inline.
void CopyBytes(std::uint8_t* to, const std::uint8_t* from, std::uint32_t n) {
    if (n > 16) {
        std::memcpy(to, from, n);
    } else if (n >= 8) {
        CopyAsTwoWords<std::uint64_t>(to, from, n);
    } else if (n >= 4) {
        CopyAsTwoWords<std::uint32_t>(to, from, n);
    } else {
        for (std::uint32_t i = 0; i < n; ++i) to[i] = from[i];
    }
}

}  // namespace

bool JVKOPContextTree::Prepare(bool pairIndex) {
    if (!nodes_.Reserve(kContextTreeMaxNodes) || !history_.Reserve(kHistorySize + kMaxMatchLength) ||
        !positions_.Reserve(256 * 256)) {
        return false;
    }
    if (pairIndex && (!pairHeads_.Reserve(256 * 256) || !pairPlaces_.Reserve(kHistorySize) ||
                      !quadHeads_.Reserve(1u << kQuadBucketBits) || !quadLinks_.Reserve(kHistorySize))) {
        return false;
    }
    pairIndex_ = pairIndex;
    if (pairIndex) {
        std::memset(pairHeads_.Get(), 0, 256 * 256 * sizeof(std::uint64_t));
        std::memset(quadHeads_.Get(), 0, (std::size_t{1} << kQuadBucketBits) * sizeof(std::uint64_t));
    }
    appended_ = 0;
    std::memset(ring_, 0, sizeof ring_);
    ringPosition_ = 0;
    root_.Initialize();
    nodeCount_ = 0;
    std::memset(history_.Get(), 0, kHistorySize + kMaxMatchLength);
    length_ = 0;
    std::memset(indexCount_, 0, sizeof indexCount_);
    std::memset(positions_.Get(), 0, 256 * 256 * sizeof(std::uint16_t));
    return true;
}

JVKOPFrequencyModel* JVKOPContextTree::FindModel(const std::uint8_t* ring, std::uint32_t position,
                                                 std::int32_t* depth) {
    JVKOPFrequencyModel* model = &root_;
    std::int32_t d = 0;
    while (d < kContextTreeMaxDepth) {
        const std::uint8_t b = ring[(position - 1 - d) & 3];
        const std::int16_t child = model->GetChild(b >> kShift[d]).child;
        if (child < 0) break;
        assert(static_cast<std::uint32_t>(child) < nodeCount_);
        model = &nodes_[child];
        ++d;
    }
    *depth = d;
    return model;
}

void JVKOPContextTree::Append(std::uint8_t c) {
    AppendBytes(&c, 1);
}

void JVKOPContextTree::AppendBytes(const std::uint8_t* bytes, std::uint32_t count) {
    assert(count <= kMaxMatchLength);
    const std::uint16_t start = length_;
    std::uint8_t* history = history_.Get();
    // The history in at most two pieces around its end, and the mirror of its first bytes past it.
    const std::uint32_t first = count < kHistorySize - start ? count : kHistorySize - start;
    CopyBytes(history + start, bytes, first);
    if (start < kMaxMatchLength) {
        const std::uint32_t mirrored = kMaxMatchLength - start;
        CopyBytes(history + kHistorySize + start, bytes, first < mirrored ? first : mirrored);
    }
    if (first < count) {
        CopyBytes(history, bytes + first, count - first);
        CopyBytes(history + kHistorySize, bytes + first, count - first);
    }
    // The position index and the pair index, through locals: the stores below may alias any member.
    std::uint16_t* positions = positions_.Get();
    std::uint16_t length = start;
    if (pairIndex_) {
        std::uint64_t* heads = pairHeads_.Get();
        JVKOPPairPlace* places = pairPlaces_.Get();
        std::uint64_t* quadHeads = quadHeads_.Get();
        std::uint16_t* quadLinks = quadLinks_.Get();
        // Each byte completes the pair that begins at the place before it and the four bytes that
        // begin three places before it, each entered at the head of its chain.
        std::uint32_t window = static_cast<std::uint32_t>(history[(start - 3u) & kHistoryMask]) << 16 |
                               history[(start - 2u) & kHistoryMask] << 8 |
                               history[(start - 1u) & kHistoryMask];
        std::uint64_t place = appended_;
        for (std::uint32_t i = 0; i < count; ++i, ++length, ++place) {
            const std::uint8_t c = bytes[i];
            const std::uint16_t stored = indexCount_[c];
            positions[c * 256u + (stored & 0xFF)] = length;
            indexCount_[c] = static_cast<std::uint16_t>(stored + 1);
            places[length].countBefore = stored;
            window = window << 8 | c;
            if (place != 0) {
                const std::uint32_t pair = (window & 0xFFFF);
                // The chain's newest place plus one, so that 0 stays "none".
                const std::uint64_t previous = heads[pair];
                const std::uint64_t back = place - previous;
                places[static_cast<std::uint16_t>(length - 1)].link =
                    previous != 0 && back < kHistorySize ? static_cast<std::uint16_t>(back) : 0;
                heads[pair] = place;
            }
            if (place >= 3) {
                std::uint64_t& head = quadHeads[HashQuad(window)];
                const std::uint64_t back = place - 2 - head;
                quadLinks[static_cast<std::uint16_t>(length - 3)] =
                    head != 0 && back < kHistorySize ? static_cast<std::uint16_t>(back) : 0;
                head = place - 2;
            }
        }
    } else {
        for (std::uint32_t i = 0; i < count; ++i, ++length) {
            const std::uint8_t c = bytes[i];
            const std::uint16_t stored = indexCount_[c];
            positions[c * 256u + (stored & 0xFF)] = length;
            indexCount_[c] = static_cast<std::uint16_t>(stored + 1);
        }
    }
    length_ = length;
    appended_ += count;
    // Only the last four bytes stay in the ring.
    std::uint32_t ring = ringPosition_;
    for (std::uint32_t i = count < 4 ? 0 : count - 4; i < count; ++i) {
        ring_[ring] = bytes[i];
        ring = (ring + 1) & 3;
    }
    ringPosition_ = ring;
}

void JVKOPContextTree::CopyOut(std::uint32_t position, std::uint8_t* out, std::uint32_t count) const {
    assert(position < kHistorySize && count <= kMaxMatchLength);
    // A copy that starts where the next byte goes reads what that place held before.
    std::uint32_t distance = (length_ - position) & kHistoryMask;
    if (distance == 0) distance = kHistorySize;
    const std::uint32_t direct = count < distance ? count : distance;
    // The mirror past the end holds what a wrapped read needs.
    CopyBytes(out, history_.Get() + position, direct);
    // Past the end of the history the copy reads the bytes it stores itself.
    for (std::uint32_t i = direct; i < count; ++i) out[i] = out[i - distance];
}

void JVKOPContextTree::Grow(JVKOPFrequencyModel* model, std::int32_t depth, std::uint8_t c) {
    if (nodeCount_ >= kContextTreeMaxNodes || depth >= kContextTreeMaxDepth) return;
    JVKOPFrequencyChild& counted = model->GetChild(c >> kShift[depth]);
    ++counted.count;
    if (counted.count < kThreshold[depth]) return;
    JVKOPFrequencyModel* node = &root_;
    for (std::int32_t j = 0; j <= depth; ++j) {
        const std::uint8_t b = ring_[(ringPosition_ - 1 - j) & 3];
        JVKOPFrequencyChild& slot = node->GetChild(b >> kShift[j]);
        if (slot.child < 0) {
            slot.child = static_cast<std::int16_t>(nodeCount_);
            nodes_[nodeCount_++].InitializeNode(*model);
            return;
        }
        node = &nodes_[slot.child];
    }
}
