// The decode context's adaptive codes: Huffman bytes with zero runs, and order-1 arithmetic
// bytes and 16-bit words.
#include <cassert>
#include <cstring>

#include "codec/context/decode_context.h"
#include "codec/context/model_block.h"

std::int32_t JVKOPDecodeContext::PrepareHuffmanDecoding(std::int32_t treePerByte) {
    decode_ = nullptr;
    treePerByte_ = treePerByte != 0;
    if (!PrepareHuffmanTrees(trees_, treePerByte_)) return 1;
    frozenTableValid_[0] = frozenTableValid_[1] = false;
    runCount_ = 0;
    currentTree_ = &trees_[0];
    decode_ = &JVKOPDecodeContext::DecodeHuffmanBytes;
    return 0;
}

const JVKOPHuffmanTable* JVKOPDecodeContext::GetFrozenTable(const JVKOPHuffmanTree* tree) {
    // Trees per byte never freeze; the trees of other owners may change behind this context.
    if (treePerByte_ || tree->GetRootWeight() < kHuffmanFreezeWeight || trees_.Get() == nullptr)
        return nullptr;
    std::uint32_t slot;
    if (tree == &trees_[0]) {
        slot = 0;
    } else if (tree == &trees_[256]) {
        slot = 1;
    } else {
        return nullptr;
    }
    if (!frozenTableValid_[slot]) {
        if (!frozenTables_.Reserve(2)) return nullptr;
        frozenTables_[slot].Build(*tree);
        frozenTableValid_[slot] = true;
    }
    return &frozenTables_[slot];
}

std::int32_t JVKOPDecodeContext::WalkTree(const JVKOPHuffmanTree& tree, std::int32_t firstChild) {
    // Bit by bit: in trees that adapt, the walk waits on the nodes, not on the bits.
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

std::int32_t JVKOPDecodeContext::LookUpTree(const JVKOPHuffmanTree& tree, const JVKOPHuffmanTable& table) {
    std::int32_t available;
    const std::uint32_t coming = PeekBits(&available);
    if (available < kHuffmanTableBits) return WalkTree(tree, tree.GetChild(kHuffmanRoot));
    const JVKOPHuffmanTableEntry& entry = table.Look(coming >> (32 - kHuffmanTableBits));
    SkipBits(entry.length);
    const std::int32_t child = tree.GetChild(entry.node);
    return child < 0 ? entry.node : WalkTree(tree, child);
}

std::uint32_t JVKOPDecodeContext::DecodeTreeSymbol(JVKOPHuffmanTree* tree, bool gammaValues) {
    std::uint32_t value;
    if (!tree->IsEmpty()) {
        const JVKOPHuffmanTable* table = GetFrozenTable(tree);
        const std::int32_t k =
            table != nullptr ? LookUpTree(*tree, *table) : WalkTree(*tree, tree->GetChild(kHuffmanRoot));
        if (k < 0) return kHuffmanNoInput;
        // The update may move the leaf: its code is taken first.
        const std::uint32_t code = GetHuffmanLeafCode(tree->GetNode(k));
        if (treePerByte_ || tree->GetRootWeight() < kHuffmanFreezeWeight) tree->IncreaseWeight(k);
        if (code != kHuffmanEscapeCode) return code;
    }
    // A value new to the tree.
    if (gammaValues) {
        const std::int64_t length = ReadGammaCode();
        if (length < 0 || length > kHuffmanLongestLength) return kHuffmanNoInput;
        value = static_cast<std::uint32_t>(length);
    } else if (!TryReadBits(8, &value)) {
        return kHuffmanNoInput;
    }
    tree->AddSymbol(value);
    // The new leaf changes the codes of a frozen tree.
    if (trees_.Get() != nullptr) {
        if (tree == &trees_[0]) frozenTableValid_[0] = false;
        if (tree == &trees_[256]) frozenTableValid_[1] = false;
    }
    return value;
}

std::uint32_t JVKOPDecodeContext::DecodeHuffmanSymbol(JVKOPHuffmanTree* tree) {
    return DecodeTreeSymbol(tree, false);
}

std::uint32_t JVKOPDecodeContext::DecodeHuffmanLength(JVKOPHuffmanTree* tree) {
    return DecodeTreeSymbol(tree, true);
}

std::uint32_t JVKOPDecodeContext::DecodeHuffmanBytes(void* destination, std::uint32_t count) {
    auto* out = static_cast<std::uint8_t*>(destination);
    std::uint32_t produced = runCount_ < count ? runCount_ : count;
    if (produced != 0) std::memset(out, 0, produced);
    runCount_ -= produced;
    while (produced < count) {
        const std::uint32_t s = DecodeHuffmanSymbol(currentTree_);
        // A byte tree holds only byte values; anything else is the end of the input.
        if (s > 0xFF) return produced;
        out[produced++] = static_cast<std::uint8_t>(s);
        if (s == 0) {
            // The run length counts the zero just produced.
            const std::uint32_t run = DecodeHuffmanLength(&trees_[256]);
            if (run == kHuffmanNoInput) return produced;
            const std::uint32_t further = run == 0 ? 0 : run - 1;
            const std::uint32_t wanted = count - produced;
            const std::uint32_t t = further < wanted ? further : wanted;
            std::memset(out + produced, 0, t);
            produced += t;
            runCount_ = further - t;
        }
        currentTree_ = treePerByte_ ? &trees_[s] : &trees_[0];
    }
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
