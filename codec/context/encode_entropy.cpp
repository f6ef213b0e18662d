// The encode context's adaptive codes: Huffman bytes with zero runs, and order-1 arithmetic
// bytes and 16-bit words with the carry-delayed range coder.
#include <cassert>

#include "codec/context/encode_context.h"
#include "codec/context/model_block.h"

std::int32_t JVKOPEncodeContext::PrepareHuffmanEncoding(std::int32_t treePerByte) {
    encode_ = nullptr;
    finish_ = nullptr;
    treePerByte_ = treePerByte != 0;
    if (!PrepareHuffmanTrees(trees_, treePerByte_)) return 1;
    // The first byte has no predecessor and is coded as if a 0 came before it.
    currentTree_ = &trees_[0];
    encode_ = &JVKOPEncodeContext::EncodeHuffmanBytes;
    finish_ = &JVKOPEncodeContext::Flush;
    return 0;
}

std::int32_t JVKOPEncodeContext::WriteCodeWord(const JVKOPHuffmanTree& tree, std::int32_t node) {
    // Collected from the leaf up, written from the root down.
    std::uint8_t path[kHuffmanNodeCount];
    std::int32_t depth = 0;
    for (std::int32_t k = node; k != kHuffmanRoot;) {
        assert(depth < kHuffmanNodeCount);
        const std::int32_t parent = tree.GetNode(k).parent;
        // The node named by the parent's child field is the 0 branch, its sibling the 1 branch.
        path[depth++] = k == tree.GetNode(parent).child ? 0 : 1;
        k = parent;
    }
    std::int32_t failed = 0;
    std::uint32_t chunk = 0;
    std::int32_t length = 0;
    while (depth > 0) {
        chunk = chunk << 1 | path[--depth];
        if (++length == 32) {
            failed |= PutBits(chunk, 32);
            chunk = 0;
            length = 0;
        }
    }
    // The remainder may be empty, also for a path that starts at the root; PutBits accepts zero
    // bits.
    return failed | PutBits(chunk, length);
}

std::int32_t JVKOPEncodeContext::WriteTreeSymbol(JVKOPHuffmanTree* tree, std::int32_t leaf,
                                                 std::uint32_t value, bool gammaValues) {
    // A shared tree stops gaining weight once its root reaches the freeze weight, while trees per
    // byte keep adapting. The test is made once, before this symbol changes any weight.
    const bool adapts = treePerByte_ || tree->GetRootWeight() < kHuffmanFreezeWeight;
    if (leaf >= 0) {
        // The code word must be written before the weight grows, because a decoder can only follow
        // the tree as it stood before this symbol.
        const std::int32_t failed = WriteCodeWord(*tree, leaf);
        if (adapts) tree->IncreaseWeight(leaf);
        return failed;
    }
    std::int32_t failed = 0;
    // An empty tree needs no escape, since its first symbol is bound to be new.
    if (!tree->IsEmpty()) {
        const std::int32_t escape = tree->GetEscapeLeaf();
        failed = WriteCodeWord(*tree, escape);
        if (adapts) tree->IncreaseWeight(escape);
    }
    failed |= gammaValues ? WriteGammaCode(value) : PutBits(value, 8);
    tree->AddSymbol(value);
    return failed;
}

std::int32_t JVKOPEncodeContext::EncodeHuffmanSymbol(JVKOPHuffmanTree* tree, std::uint32_t value) {
    assert(value <= 0xFF);
    return WriteTreeSymbol(tree, tree->FindLeaf(value), value, false);
}

std::int32_t JVKOPEncodeContext::EncodeHuffmanLength(JVKOPHuffmanTree* tree, std::uint32_t length) {
    assert(length >= 1 && length <= kHuffmanLongestLength);
    return WriteTreeSymbol(tree, tree->FindLeaf(length), length, true);
}

// A zero is followed by the length of its run, counting that zero itself: 0, 0, 0, 7 is coded as
// symbol 0, length 3, symbol 7. A run beyond the longest length starts over with another symbol 0.
// currentTree_ carries the context into the next call, and a failure returns the start of the byte
// or run concerned.
std::uint32_t JVKOPEncodeContext::EncodeHuffmanBytes(const void* bytes, std::uint32_t count) {
    const auto* in = static_cast<const std::uint8_t*>(bytes);
    std::uint32_t i = 0;
    while (i < count) {
        const std::uint8_t c = in[i];
        if (EncodeHuffmanSymbol(currentTree_, c) != 0) return i;
        std::uint32_t j = i + 1;
        if (c == 0) {
            while (j < count && in[j] == 0 && j - i < kHuffmanLongestLength) ++j;
            if (EncodeHuffmanLength(&trees_[256], j - i) != 0) return i;
        }
        i = j;
        currentTree_ = treePerByte_ ? &trees_[c] : &trees_[0];
    }
    return count;
}

std::int32_t JVKOPEncodeContext::PrepareArithmeticEncoding() {
    encode_ = nullptr;
    finish_ = nullptr;
    if (!models_.Reserve(kArithmeticModels)) return 1;
    for (std::uint32_t i = 0; i < kArithmeticModels; ++i) models_[i].Initialize();
    currentModel_ = &models_[0];
    ResetArithmeticEncoder();
    encode_ = &JVKOPEncodeContext::EncodeArithmeticBytes;
    finish_ = &JVKOPEncodeContext::FinishArithmeticEncoding;
    return 0;
}

void JVKOPEncodeContext::ResetArithmeticEncoder() {
    low_ = 0;
    // The range has its bit 15 set between symbols; each symbol's shift restores that, and the
    // start value already meets it.
    range_ = 0xFFFF;
    delay_ = 0;
    pending_ = -1;
}

void JVKOPEncodeContext::WriteRepeatedBits(std::uint32_t first, std::int32_t count, std::uint32_t repeated) {
    // A carry into a group of the 0 alone asks for no repeated bit (count -1).
    if (count < 32) {
        // The common short group in one piece.
        const std::int32_t n = count > 0 ? count : 0;
        // With n at 0 the shift would be by 32, which is undefined, so that case takes the zero
        // pattern directly.
        const std::uint32_t pattern = repeated != 0 && n > 0 ? 0xFFFFFFFFu >> (32 - n) : 0;
        PutBits(first << n | pattern, n + 1);
        return;
    }
    PutBits(first, 1);
    const std::uint32_t pattern = repeated != 0 ? 0xFFFF : 0;
    while (count > 0) {
        // A count of 40 goes out in pieces of 16, 16 and 8.
        const std::int32_t piece = count < 16 ? count : 16;
        PutBits(pattern >> (16 - piece), piece);
        count -= piece;
    }
}

// For the seven bits 0100111 there are three trailing ones: the old group goes out, then 010, and
// the last 0 is held with its three ones, so pending_ becomes 3.
void JVKOPEncodeContext::SettleBits(std::uint32_t bits, std::int32_t n) {
    assert(n > 0 && n < 32 && bits >> n == 0);
    // Each 0 bit releases the held-back group and is held back itself; 1 bits join the group. So
    // the last 0 is held with the ones after it, and what comes before it goes out behind the
    // group held so far.
    const std::int32_t trailingOnes = __builtin_ctz(~bits);
    if (trailingOnes >= n) {
        // The first bit out of the delay register is always a 0, so a group is held here.
        assert(pending_ >= 0);
        pending_ += n;
        return;
    }
    // A carry stops at the first 0 it meets, so once a newer 0 is held, the older group can no
    // longer change and may be written.
    if (pending_ >= 0) WriteRepeatedBits(0, pending_, 1);
    const std::int32_t before = n - trailingOnes - 1;
    if (before > 0) PutBits(bits >> (trailingOnes + 1), before);
    pending_ = trailingOnes;
}

// The held group precedes the delay register, which precedes the low end, the order in which bits
// would have settled. Results of the single writes are left to Flush, which reports any failure.
// The coder registers are not restarted here; a new stream needs ResetArithmeticEncoder or a new
// Prepare call.
std::int32_t JVKOPEncodeContext::FinishArithmeticEncoding() {
    if (pending_ >= 0) WriteRepeatedBits(0, pending_, 1);
    pending_ = -1;
    PutBits(delay_, 16);
    PutBits(low_, 16);
    return Flush();
}

std::uint32_t JVKOPEncodeContext::EncodeArithmeticBytes(const void* bytes, std::uint32_t count) {
    const auto* in = static_cast<const std::uint8_t*>(bytes);
    JVKOPFrequencyModel* runModel = &models_[kRunModel];
    std::uint32_t i = 0;
    while (i < count) {
        const std::uint8_t c = in[i++];
        EncodeArithmeticValue(currentModel_, c);
        if (c == 0) {
            std::uint32_t run = 0;
            // The run counts only the zeros after the first, 0 to 255, so one pair covers up to
            // 256 zeros; the Huffman code's length includes the first.
            while (i < count && in[i] == 0 && run < 255) {
                ++run;
                ++i;
            }
            EncodeArithmeticValue(runModel, static_cast<std::int32_t>(run));
        }
        currentModel_ = &models_[c];
    }
    return count;
}

std::uint32_t JVKOPEncodeContext::EncodeArithmeticWords(const std::int16_t* values, std::uint32_t count) {
    // This function is called directly and not through Encode, so it checks for itself that the
    // models exist.
    if (models_.Get() == nullptr) return 0;
    JVKOPFrequencyModel* runModel = &models_[kRunModel];
    std::uint32_t i = 0;
    while (i < count) {
        const std::int32_t value = values[i++];
        // Values outside a signed byte take three symbols: 300 is 0x012C and gives the escape,
        // 0x01 and 0x2C. The next value is then coded in the model reserved for what follows an
        // escape.
        if (value < -128 || value > 127) {
            EncodeArithmeticValue(currentModel_, kEscapeSymbol);
            EncodeArithmeticValue(&models_[kHighByteModel], (value >> 8) & 0xFF);
            EncodeArithmeticValue(&models_[kLowByteModel], value & 0xFF);
            currentModel_ = &models_[kWordEscapeModel];
            continue;
        }
        // The mask maps -1 to 255, so the result serves both as symbol and as model index.
        const std::int32_t s = value & 0xFF;
        EncodeArithmeticValue(currentModel_, s);
        if (value == 0) {
            std::uint32_t run = 0;
            while (i < count && values[i] == 0 && run < 255) {
                ++run;
                ++i;
            }
            EncodeArithmeticValue(runModel, static_cast<std::int32_t>(run));
        }
        currentModel_ = &models_[s];
    }
    return count;
}
