// The decode context's adaptive codes: Huffman bytes with zero runs, and order-1 arithmetic
// bytes and 16-bit words.
#include <cassert>
#include <cstring>

#include "codec/context/decode_context.h"
#include "codec/context/model_block.h"

namespace {

constexpr std::uint8_t kZeros[16] = {};

}  // namespace

std::int32_t JVKOPDecodeContext::PrepareHuffmanDecoding(std::int32_t treePerByte) {
    decode_ = nullptr;
    treePerByte_ = treePerByte != 0;
    if (!PrepareHuffmanTrees(trees_, treePerByte_) || !tables_.Reserve(257)) return 1;
    runCount_ = 0;
    currentTree_ = &trees_[0];
    decode_ = &JVKOPDecodeContext::DecodeHuffmanBytes;
    return 0;
}

const JVKOPHuffmanTable* JVKOPDecodeContext::MakeTable(std::uint32_t index) {
    JVKOPHuffmanTree& tree = trees_[index];
    // Made again at once: that costs less than the symbols a stale table would send the slow way,
    // even for a tree whose first levels go on changing. Where few subtrees changed, only their
    // entries are.
    if (tree.IsEmpty()) return nullptr;
    JVKOPHuffmanTable& table = tables_[index];
    tree.WatchFrom(table.Mend(tree));
    return &table;
}

std::int32_t JVKOPDecodeContext::WalkTree(const JVKOPHuffmanTree& tree, std::int32_t firstChild) {
    std::int32_t k = firstChild;
    for (;;) {
        std::uint32_t bit;
        if (!NextBit(&bit)) return -1;
        k += static_cast<std::int32_t>(bit);
        const std::int32_t child = tree.GetChild(k);
        // A leaf's child field is negative.
        if (child < 0) return k;
        k = child;
    }
}

std::uint32_t JVKOPDecodeContext::DecodeTreeSymbol(JVKOPHuffmanTree* tree, bool gammaValues) {
    if (!tree->IsEmpty()) {
        const std::int32_t k = WalkTree(*tree, tree->GetChild(kHuffmanRoot));
        if (k < 0) return kHuffmanNoInput;
        // The update may move the leaf: its code is taken first.
        const std::uint32_t code = GetHuffmanLeafCode(tree->GetNode(k));
        if (treePerByte_ || tree->GetRootWeight() < kHuffmanFreezeWeight) tree->IncreaseWeight(k);
        if (code != kHuffmanEscapeCode) return code;
    }
    return AddNewValue(tree, gammaValues);
}

std::uint32_t JVKOPDecodeContext::AddNewValue(JVKOPHuffmanTree* tree, bool gammaValues) {
    std::uint32_t value;
    if (gammaValues) {
        const std::int64_t length = ReadGammaCode();
        if (length < 0 || length > kHuffmanLongestLength) return kHuffmanNoInput;
        value = static_cast<std::uint32_t>(length);
    } else if (!TryReadBits(8, &value)) {
        return kHuffmanNoInput;
    }
    tree->AddSymbol(value);
    return value;
}

std::uint32_t JVKOPDecodeContext::DecodeHuffmanSymbol(JVKOPHuffmanTree* tree) {
    return DecodeTreeSymbol(tree, false);
}

std::uint32_t JVKOPDecodeContext::DecodeHuffmanLength(JVKOPHuffmanTree* tree) {
    return DecodeTreeSymbol(tree, true);
}

JVKOPDecodeContext::BitCursor JVKOPDecodeContext::TakeBitWord() {
    const BitCursor cursor{std::uint64_t{word_} << 32, bitsLeft_};
    word_ = 0;
    bitsLeft_ = 0;
    return cursor;
}

void JVKOPDecodeContext::ReturnBitWord(BitCursor cursor) {
    std::int32_t count = cursor.count;
    if (count > 32) {
        // The last word taken is still whole: it goes back to the buffer.
        readPointer_ -= 4;
        bytesAvailable_ += 4;
        count -= 32;
    }
    bitsLeft_ = count;
    word_ = count == 0 ? 0 : static_cast<std::uint32_t>(cursor.bits >> 32) & ~0u << (32 - count);
}

std::uint32_t JVKOPDecodeContext::DecodeOwnTreeSymbol(std::uint32_t index, bool gammaValues,
                                                      BitCursor* cursor) {
    JVKOPHuffmanTree& tree = trees_[index];
    // Only a tree that is not empty has a table.
    const JVKOPHuffmanTable* table = FindTable(index);
    if (FillCursor(cursor) && (table != nullptr || !tree.IsEmpty())) {
        const bool adapts = treePerByte_ || tree.GetRootWeight() < kHuffmanFreezeWeight;
        BitCursor c = *cursor;
        std::int32_t k = kHuffmanRoot;
        if (table != nullptr) {
            const JVKOPHuffmanTableEntry& entry = table->Look(c.bits);
            c.bits <<= entry.GetLength();
            c.count -= entry.GetLength();
            k = entry.GetNode();
            if (entry.IsByteLeaf()) {
                *cursor = c;
                if (adapts) tree.IncreaseWeightAlong(entry.GetPath(), entry.GetLength());
                return entry.GetByteCode();
            }
        }
        // Down from the node reached, a bit at a time.
        std::int32_t child = tree.GetChild(k);
        while (child >= 0 && c.count > 0) {
            k = child + static_cast<std::int32_t>(c.bits >> 63);
            c.bits <<= 1;
            --c.count;
            child = tree.GetChild(k);
        }
        if (child < 0) {
            *cursor = c;
            // The update may move the leaf: its code is taken first.
            if (adapts) tree.IncreaseWeight(k);
            if (static_cast<std::uint32_t>(child) != (kHuffmanEscapeCode | 0x80000000u))
                return static_cast<std::uint32_t>(child) & 0x7FFFFFFF;
            ReturnBitWord(*cursor);
            const std::uint32_t value = AddNewValue(&tree, gammaValues);
            *cursor = TakeBitWord();
            return value;
        }
        // A code longer than the cursor holds: read the bit word's way from its start.
    }
    ReturnBitWord(*cursor);
    const std::uint32_t value = DecodeTreeSymbol(&tree, gammaValues);
    *cursor = TakeBitWord();
    return value;
}

inline bool JVKOPDecodeContext::DecodeTableSymbol(JVKOPHuffmanTree& tree, const JVKOPHuffmanTable& table,
                                                  bool perByte, BitCursor* cursor, std::uint32_t* value) {
    if (!tree.IsShapeKept() || !FillCursor(cursor)) return false;
    const JVKOPHuffmanTableEntry& entry = table.Look(cursor->bits);
    if (!entry.IsByteLeaf()) return false;
    cursor->bits <<= entry.GetLength();
    cursor->count -= entry.GetLength();
    if (perByte || tree.GetRootWeight() < kHuffmanFreezeWeight)
        tree.IncreaseWeightAlong(entry.GetPath(), entry.GetLength());
    *value = entry.GetByteCode();
    return true;
}

std::uint32_t JVKOPDecodeContext::DecodeHuffmanBytes(void* destination, std::uint32_t count) {
    auto* out = static_cast<std::uint8_t*>(destination);
    std::uint32_t produced = runCount_ < count ? runCount_ : count;
    if (produced != 0) std::memset(out, 0, produced);
    runCount_ -= produced;
    // The loop keeps what it reads every symbol in locals: a store through `out` could alias any
    // member, which would then be loaded again. Only copies of the cursor have their address
    // taken, so that it lives in registers.
    JVKOPHuffmanTree* const trees = trees_.Get();
    const JVKOPHuffmanTable* const tables = tables_.Get();
    const bool perByte = treePerByte_;
    auto current = static_cast<std::uint32_t>(currentTree_ - trees);
    BitCursor cursor = TakeBitWord();
    const auto symbol = [&](std::uint32_t index, bool gammaValues) {
        std::uint32_t s;
        if (DecodeTableSymbol(trees[index], tables[index], perByte, &cursor, &s)) return s;
        BitCursor c = cursor;
        s = DecodeOwnTreeSymbol(index, gammaValues, &c);
        cursor = c;
        return s;
    };
    while (produced < count) {
        const std::uint32_t s = symbol(current, false);
        // A byte tree holds only byte values; anything else is the end of the input.
        if (s > 0xFF) break;
        out[produced++] = static_cast<std::uint8_t>(s);
        if (s == 0) {
            // The run length counts the zero just produced.
            const std::uint32_t run = symbol(256, true);
            if (run == kHuffmanNoInput) break;
            const std::uint32_t further = run == 0 ? 0 : run - 1;
            const std::uint32_t wanted = count - produced;
            const std::uint32_t t = further < wanted ? further : wanted;
            // Most runs are short: zeros up to a fixed size go in one store, without a call and
            // its branches on the size. The bytes beyond the run are the output's and come later.
            if (t <= sizeof kZeros && wanted >= sizeof kZeros)
                std::memcpy(out + produced, kZeros, sizeof kZeros);
            else
                std::memset(out + produced, 0, t);
            produced += t;
            runCount_ = further - t;
        }
        current = perByte ? s : 0;
    }
    ReturnBitWord(cursor);
    currentTree_ = &trees[current];
    return produced;
}

std::int32_t JVKOPDecodeContext::PrepareArithmeticDecoding() {
    decode_ = nullptr;
    if (!models_.Reserve(kArithmeticModels)) return 1;
    for (std::uint32_t i = 0; i < kArithmeticModels; ++i) models_[i].Initialize();
    lowByteModel_ = &models_[kLowByteModel];
    highByteModel_ = &models_[kHighByteModel];
    runModel_ = &models_[kRunModel];
    currentModel_ = &models_[0];
    ResetArithmeticDecoder();
    decode_ = &JVKOPDecodeContext::DecodeArithmeticBytes;
    return 0;
}

void JVKOPDecodeContext::ResetArithmeticDecoder() {
    runCount_ = 0;
    code_ = ReadBits(32);
    range_ = 0xFFFF;
}

std::int32_t JVKOPDecodeContext::DecodeArithmeticSymbol(JVKOPFrequencyModel* model) {
    const std::int32_t index = DecodeArithmeticIndex(model);
    if (index < 0) return -1;
    const std::int32_t symbol = model->GetEntry(index).symbol;
    model->IncreaseFrequency(index);
    return symbol;
}

std::uint32_t JVKOPDecodeContext::DecodeArithmeticBytes(void* destination, std::uint32_t count) {
    auto* out = static_cast<std::uint8_t*>(destination);
    std::uint32_t produced = runCount_ < count ? runCount_ : count;
    if (produced != 0) std::memset(out, 0, produced);
    runCount_ -= produced;
    while (produced < count) {
        const std::int32_t s = DecodeArithmeticSymbol(currentModel_);
        // The byte code never codes the escape.
        if (s < 0) return produced;
        out[produced++] = static_cast<std::uint8_t>(s);
        if (s == 0) {
            // Further zeros, not counting the one just produced.
            const std::int32_t run = DecodeArithmeticSymbol(runModel_);
            if (run < 0) return produced;
            const std::uint32_t wanted = count - produced;
            const std::uint32_t t = static_cast<std::uint32_t>(run) < wanted ? run : wanted;
            std::memset(out + produced, 0, t);
            produced += t;
            runCount_ = run - t;
        }
        currentModel_ = &models_[s];
    }
    return produced;
}

std::uint32_t JVKOPDecodeContext::DecodeArithmeticWords(std::int16_t* destination, std::uint32_t count) {
    if (models_.Get() == nullptr) return 0;
    std::uint32_t produced = runCount_ < count ? runCount_ : count;
    for (std::uint32_t i = 0; i < produced; ++i) destination[i] = 0;
    runCount_ -= produced;
    while (produced < count) {
        // The index, not the symbol, tells a failure from the escape.
        const std::int32_t index = DecodeArithmeticIndex(currentModel_);
        if (index < 0) return produced;
        const std::int32_t s = currentModel_->GetEntry(index).symbol;
        currentModel_->IncreaseFrequency(index);
        if (s == kEscapeSymbol) {
            const std::int32_t high = DecodeArithmeticSymbol(highByteModel_);
            if (high < 0) return produced;
            const std::int32_t low = DecodeArithmeticSymbol(lowByteModel_);
            if (low < 0) return produced;
            destination[produced++] = static_cast<std::int16_t>(high << 8 | low);
            currentModel_ = &models_[kWordEscapeModel];
            continue;
        }
        destination[produced++] = static_cast<std::int8_t>(s);
        if (s == 0) {
            const std::int32_t run = DecodeArithmeticSymbol(runModel_);
            if (run < 0) return produced;
            const std::uint32_t wanted = count - produced;
            const std::uint32_t t = static_cast<std::uint32_t>(run) < wanted ? run : wanted;
            for (std::uint32_t i = 0; i < t; ++i) destination[produced + i] = 0;
            produced += t;
            runCount_ = run - t;
        }
        currentModel_ = &models_[s];
    }
    return produced;
}
