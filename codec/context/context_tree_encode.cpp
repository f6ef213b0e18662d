// The encoder of the context-tree byte code: at every byte it weighs a literal against a copy or
// a run of the last byte, by the estimated bits of each, and codes the cheaper.
#include <climits>
#include <cstring>

#include "codec/context/encode_context.h"
#include "codec/context/model_block.h"

namespace {

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "CommonPrefix counts bytes from the low end");

// The length of the common prefix of two byte strings, at most `limit`, compared a word at a time.
std::uint32_t CommonPrefix(const std::uint8_t* a, const std::uint8_t* b, std::uint32_t limit) {
    std::uint32_t t = 0;
    while (t + 8 <= limit) {
        std::uint64_t x;
        std::uint64_t y;
        std::memcpy(&x, a + t, 8);
        std::memcpy(&y, b + t, 8);
        if (x != y) return t + static_cast<std::uint32_t>(__builtin_ctzll(x ^ y) >> 3);
        t += 8;
    }
    while (t < limit && a[t] == b[t]) ++t;
    return t;
}

constexpr std::int32_t kUnlimitedCost = INT_MAX;

// Weighs a candidate copy from after the history position, `distance` bytes from the end.
bool TryCandidate(const std::uint8_t* history, std::uint32_t position, std::uint32_t distance,
                  const std::uint8_t* input, std::uint32_t limit, std::uint32_t kind, JVKOPMatch* best) {
    const std::uint32_t most = limit < distance ? limit : distance;
    if (most <= best->length) return false;
    // The mirror past the end lets the copy source run on without wrapping.
    const std::uint8_t* source = history + ((position + 1) & kHistoryMask);
    // Only a candidate that matches one byte past the best so far can beat it.
    if (source[best->length] != input[best->length]) return false;
    const std::uint32_t t = CommonPrefix(input, source, most);
    if (t <= best->length) return false;
    *best = {t, kind};
    // Nothing is longer than the limit: later candidates cannot win.
    return t == limit;
}

// Every listed occurrence of the last byte, newest first, up to the first that the history no
// longer holds.
JVKOPMatch ScanOccurrences(const JVKOPContextTree& tree, const std::uint8_t* input, std::uint32_t limit) {
    const std::uint8_t* history = tree.GetHistory();
    const std::uint8_t g = tree.GetLastByte();
    const std::uint16_t length = tree.GetHistoryLength();
    JVKOPMatch best = {0, 0};
    for (std::uint32_t j = 1; j <= 255; ++j) {
        const std::uint32_t p = tree.GetOccurrence(g, j);
        if (history[p] != g) break;
        if (TryCandidate(history, p, (length - p - 1) & kHistoryMask, input, limit, j, &best)) break;
    }
    return best;
}

// The same candidates through the pair index: only the occurrences of the last byte that the
// input's first byte follows can give a copy. The scan's other candidates are the places that
// left the history, which either end it or repeat a position already weighed with a smaller
// kind, and so never win; the pair chain meets the occurrences in the same order. No candidate
// gives more than `reach` bytes: the first that does ends the walk, as no later one can pass it.
JVKOPMatch WalkPairs(const JVKOPContextTree& tree, const std::uint8_t* input, std::uint32_t limit,
                     std::uint32_t reach) {
    const std::uint8_t* history = tree.GetHistory();
    const std::uint64_t end = tree.GetAppendedCount();
    const std::uint8_t g = tree.GetLastByte();
    const std::uint16_t stored = tree.GetStoredCount(g);
    JVKOPMatch best = {0, 0};
    const std::uint64_t head = tree.FindPair(g, input[0]);
    if (head == 0) return best;
    for (std::uint64_t place = head - 1; end - place <= kHistorySize;) {
        const auto position = static_cast<std::uint32_t>(place & kHistoryMask);
        const JVKOPPairPlace entry = tree.GetPairPlace(position);
        // A place 2^16 occurrences back wraps to 0: it is as far out of reach as any past 255.
        const auto kind = static_cast<std::uint16_t>(stored - entry.countBefore);
        if (kind == 0 || kind > 255) break;
        if (TryCandidate(history, position, static_cast<std::uint32_t>(end - place - 1), input, limit, kind,
                         &best) ||
            best.length >= reach)
            break;
        if (entry.link == 0) break;
        place -= entry.link;
    }
    return best;
}

// The pair walk's candidates that can give three bytes or more, through the four-byte chain of
// the last byte and the input's first three: every such candidate lies on it, in the same order,
// so when the longest reaches three bytes it is the pair walk's. Places of other bytes that share
// the bucket are passed over; places of the last byte are weighed as the pair walk would.
JVKOPMatch WalkQuads(const JVKOPContextTree& tree, const std::uint8_t* input, std::uint32_t limit) {
    const std::uint8_t* history = tree.GetHistory();
    const std::uint64_t end = tree.GetAppendedCount();
    const std::uint8_t g = tree.GetLastByte();
    const std::uint16_t stored = tree.GetStoredCount(g);
    JVKOPMatch best = {0, 0};
    const std::uint64_t head =
        tree.FindQuad(static_cast<std::uint32_t>(g) << 24 | input[0] << 16 | input[1] << 8 | input[2]);
    if (head == 0) return best;
    for (std::uint64_t place = head - 1; end - place <= kHistorySize;) {
        const auto position = static_cast<std::uint32_t>(place & kHistoryMask);
        if (history[position] == g) {
            const auto kind = static_cast<std::uint16_t>(stored - tree.GetPairPlace(position).countBefore);
            if (kind == 0 || kind > 255) break;
            if (TryCandidate(history, position, static_cast<std::uint32_t>(end - place - 1), input, limit,
                             kind, &best))
                break;
        }
        const std::uint16_t link = tree.GetQuadLink(position);
        if (link == 0) break;
        place -= link;
    }
    return best;
}

}  // namespace

JVKOPMatch FindLongestCopy(const JVKOPContextTree& tree, const std::uint8_t* input, std::uint32_t limit) {
    if (limit == 0) return {0, 0};
    // Before the first byte the last byte is the empty history's zero, which no pair records.
    if (!tree.HasPairIndex() || tree.GetAppendedCount() == 0) return ScanOccurrences(tree, input, limit);
    if (limit < 3) return WalkPairs(tree, input, limit, limit);
    const JVKOPMatch copy = WalkQuads(tree, input, limit);
    // Short of three bytes, no candidate gives more than two.
    return copy.length >= 3 ? copy : WalkPairs(tree, input, limit, 2);
}

std::int32_t JVKOPEncodeContext::PrepareJVKOPCodeEncoding(std::uint32_t options) {
    encode_ = nullptr;
    finish_ = nullptr;
    if (!contextTree_.Prepare(true) || !models_.Reserve(kArithmeticModels)) return 1;
    models_[kLowByteModel].Initialize();
    models_[kHighByteModel].Initialize();
    models_[kRunModel].Initialize();
    options_ = options;
    low_ = 0;
    range_ = 0xFFFF;
    delay_ = 0;
    pending_ = -1;
    encode_ = &JVKOPEncodeContext::EncodeJVKOPCodeBytes;
    finish_ = &JVKOPEncodeContext::FinishArithmeticEncoding;
    return 0;
}

bool JVKOPEncodeContext::LiteralsCostAtLeast(const JVKOPFrequencyModel* first, const std::uint8_t* bytes,
                                             std::uint32_t count, std::int32_t bound) {
    JVKOPContextTree& tree = contextTree_;
    const JVKOPFrequencyModel* root = tree.GetRoot();
    std::uint8_t ring[4];
    std::memcpy(ring, tree.GetRing(), sizeof ring);
    std::uint32_t position = tree.GetRingPosition();
    std::int32_t cost = 0;
    const JVKOPFrequencyModel* model = first;
    for (std::uint32_t t = 0; t < count; ++t) {
        const std::uint8_t b = bytes[t];
        const std::int32_t index = model->FindSymbol(b);
        if (index >= 0) {
            cost += model->EstimateEntryCodeLength(index);
        } else {
            cost += model->EstimateCodeLength(kEscapeSymbol) + root->EstimateCodeLength(b);
        }
        // Costs only grow: the rest of the bytes cannot change the answer.
        if (cost >= bound) return true;
        ring[position] = b;
        position = (position + 1) & 3;
        std::int32_t depth;
        if (t + 1 < count) model = tree.FindModel(ring, position, &depth);
    }
    return cost >= bound;
}

std::uint32_t JVKOPEncodeContext::EncodeJVKOPCodeBytes(const void* bytes, std::uint32_t count) {
    const auto* in = static_cast<const std::uint8_t*>(bytes);
    JVKOPContextTree& tree = contextTree_;
    JVKOPFrequencyModel* root = tree.GetRoot();
    JVKOPFrequencyModel* kindModel = &models_[kHighByteModel];
    JVKOPFrequencyModel* copyLengthModel = &models_[kLowByteModel];
    JVKOPFrequencyModel* runLengthModel = &models_[kRunModel];
    std::uint32_t i = 0;
    while (i < count) {
        std::int32_t depth;
        JVKOPFrequencyModel* model = tree.FindModel(&depth);
        const std::uint32_t remaining = count - i;
        const std::uint32_t limit = remaining < 256 ? remaining : kMaxMatchLength;
        std::uint32_t run = 0;
        if ((options_ & kJVKOPCodeRuns) != 0) {
            const std::uint8_t g = tree.GetLastByte();
            while (run < limit && in[i + run] == g) ++run;
        }
        const JVKOPMatch copy =
            (options_ & kJVKOPCodeCopies) != 0 ? FindLongestCopy(tree, in + i, limit) : JVKOPMatch{0, 0};
        if (copy.length >= 2 || run >= 2) {
            std::int32_t escapeCost = model->EstimateCodeLength(kEscapeSymbol);
            if (model != root) escapeCost += root->EstimateCodeLength(kEscapeSymbol);
            const std::int32_t copyCost =
                copy.length < 2
                    ? kUnlimitedCost
                    : kindModel->EstimateCodeLength(static_cast<std::int32_t>(copy.kind)) + escapeCost +
                          copyLengthModel->EstimateCodeLength(static_cast<std::int32_t>(copy.length));
            const std::int32_t runCost =
                run < 2 ? kUnlimitedCost
                        : kindModel->EstimateCodeLength(0) + escapeCost +
                              runLengthModel->EstimateCodeLength(static_cast<std::int32_t>(run));
            const bool takeRun = copyCost >= runCost;
            const std::uint32_t kind = takeRun ? 0 : copy.kind;
            const std::uint32_t length = takeRun ? run : copy.length;
            if (LiteralsCostAtLeast(model, in + i, length, takeRun ? runCost : copyCost)) {
                EncodeArithmeticValue(model, kEscapeSymbol);
                if (model != root) EncodeArithmeticValue(root, kEscapeSymbol);
                EncodeArithmeticValue(kindModel, static_cast<std::int32_t>(kind));
                EncodeArithmeticValue(kind != 0 ? copyLengthModel : runLengthModel,
                                      static_cast<std::int32_t>(length));
                tree.AppendBytes(in + i, length);
                i += length;
                continue;
            }
        }
        const std::uint8_t c = in[i++];
        tree.Append(c);
        std::uint32_t cumulative;
        const std::int32_t index = model->FindSymbol(c, &cumulative);
        if (index >= 0) {
            EncodeArithmeticSymbol(model, index, cumulative);
        } else {
            EncodeArithmeticValue(model, kEscapeSymbol);
            EncodeArithmeticValue(root, c);
            model->AddSymbol(c);
        }
        tree.Grow(model, depth, c);
    }
    return count;
}

void JVKOPEncodeContext::EncodeJVKOPCodeEnd() {
    JVKOPContextTree& tree = contextTree_;
    std::int32_t depth;
    JVKOPFrequencyModel* model = tree.FindModel(&depth);
    EncodeArithmeticValue(model, kEscapeSymbol);
    if (model != tree.GetRoot()) EncodeArithmeticValue(tree.GetRoot(), kEscapeSymbol);
    EncodeArithmeticValue(&models_[kHighByteModel], kEscapeSymbol);
}
