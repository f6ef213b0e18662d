// The bit-stream writer of the codec family, the mirror of the decode context: it packs bits most
// significant first into big-endian 32-bit words, writes full buffers to a file or into another
// context's encode function, and carries the state of one code at a time. A Prepare call
// installs the encode function and the finish function that terminates the code.
#pragma once
#include <cassert>
#include <cstdint>
#include <memory>

#include "codec/cipher/bshf_buffer.h"
#include "codec/context/context_tree.h"
#include "codec/model/frequency_model.h"
#include "codec/model/huffman_tree.h"
#include "codec/model/total_division.h"
#include "foundation/object/heap_block.h"
#include "foundation/object/object.h"
#include "foundation/stream/file_object.h"

// Option flags of the context-tree byte code.
constexpr std::uint32_t kJVKOPCodeCopies = 0x1;
constexpr std::uint32_t kJVKOPCodeRuns = 0x2;

// A copy found in the history: its length and how many occurrences of the last byte back it
// starts (the match kind).
struct JVKOPMatch {
    std::uint32_t length;
    std::uint32_t kind;
};

// The longest copy for the input from the history: candidates are the places after the last 255
// occurrences of the last byte, newest first, the first of equal lengths kept; no copy reaches
// past the end of the history or beyond the limit.
JVKOPMatch FindLongestCopy(const JVKOPContextTree& tree, const std::uint8_t* input, std::uint32_t limit);

class JVKOPEncodeContext : public TZKObject {
    TZK_DECLARE_CLASS(JVKOPEncodeContext, TZKObject)
public:
    using EncodeFunction = std::uint32_t (JVKOPEncodeContext::*)(const void* bytes, std::uint32_t count);
    using FinishFunction = std::int32_t (JVKOPEncodeContext::*)();

    // An output buffer of the size rounded up to a multiple of 4; no destination and no code yet.
    explicit JVKOPEncodeContext(std::uint32_t bufferSize);
    // Does not flush.
    ~JVKOPEncodeContext() override;

    // Output to the file (not owned); clears the output context.
    void SetOutputFile(TZKFileObject* file);
    // Output into the other context's encode function (not owned); clears the output file.
    void SetOutputContext(JVKOPEncodeContext* context);
    // Writes out a filled buffer: the bytes written.
    virtual std::uint32_t WriteNextData(const void* bytes, std::uint32_t count);

    // Appends the n (0..32) most significant bits of the value: 1 when a buffer write fell short
    // (its bits are lost), else 0.
    std::int32_t WriteBits(std::uint32_t value, std::int32_t n);
    // Pads the bit word with zero bits to a whole word and writes out the buffer: 0, or 1 when
    // the write fell short.
    std::int32_t Flush();

    // Code selection. The Prepare calls return 0, or 1 when the code's tables cannot be had (no
    // code is then installed).
    std::int32_t PrepareGammaEncoding();
    std::int32_t PrepareHuffmanEncoding(std::int32_t treePerByte);
    std::int32_t PrepareArithmeticEncoding();
    // Starts a new arithmetic stream with the models (and the current model) kept, as the decode
    // context's ResetArithmeticDecoder expects.
    void ResetArithmeticEncoder();
    std::int32_t PrepareJVKOPCodeEncoding(std::uint32_t options);
    // There is no built-in key: a missing or empty password is refused with 1.
    std::int32_t PrepareBshfEncoding(const char* password);

    // Calls the installed encode function: the count consumed, short after a failed write. 0
    // without a code.
    std::uint32_t Encode(const void* bytes, std::uint32_t count) {
        return encode_ != nullptr ? (this->*encode_)(bytes, count) : 0;
    }
    // Terminates the code once and flushes: 0, or 1 after a failed write. 1 without a code.
    std::int32_t Finish() { return finish_ != nullptr ? (this->*finish_)() : 1; }

    // The encode functions. One call of the gamma code codes one block.
    std::uint32_t EncodeGammaBytes(const void* bytes, std::uint32_t count);
    std::uint32_t EncodeHuffmanBytes(const void* bytes, std::uint32_t count);
    std::uint32_t EncodeArithmeticBytes(const void* bytes, std::uint32_t count);
    std::uint32_t EncodeJVKOPCodeBytes(const void* bytes, std::uint32_t count);
    std::uint32_t EncodeBshfBytes(const void* bytes, std::uint32_t count);
    // Signed 16-bit values of the arithmetic word code (after PrepareArithmeticEncoding).
    std::uint32_t EncodeArithmeticWords(const std::int16_t* values, std::uint32_t count);
    // The end mark of the context-tree byte code; the caller then finishes.
    void EncodeJVKOPCodeEnd();

    // The finish functions.
    std::int32_t FinishArithmeticEncoding();
    std::int32_t FinishBshfEncoding();

    // The gamma code of a value of 1 or more: 0, or 1 after a failed write.
    std::int32_t WriteGammaCode(std::uint32_t value);
    // The bits EncodeGammaBytes would write for the block.
    std::uint64_t EstimateGammaBlockLength(const void* bytes, std::uint32_t count) const;
    static std::int32_t GetGammaCodeLength(std::uint32_t value);

    // A byte in the tree (a new one after the escape, in 8 bits): 0, or 1 after a failed write.
    std::int32_t EncodeHuffmanSymbol(JVKOPHuffmanTree* tree, std::uint32_t value);
    // A length in the tree (a new one as a gamma code).
    std::int32_t EncodeHuffmanLength(JVKOPHuffmanTree* tree, std::uint32_t length);
    // Entry `index` of the model, whose predecessors' frequencies sum to `cumulative`.
    void EncodeArithmeticSymbol(JVKOPFrequencyModel* model, std::int32_t index, std::uint32_t cumulative);
    // A symbol that the model holds.
    void EncodeArithmeticValue(JVKOPFrequencyModel* model, std::int32_t symbol);

private:
    // Appends the n low bits of the value.
    std::int32_t PutBits(std::uint32_t value, std::int32_t n);
    // The same where the bits fill the bit word.
    std::int32_t PutBitsAcrossWord(std::uint32_t value, std::int32_t n);
    // Stores a completed word, writing out the buffer when it is full.
    std::int32_t StoreWord(std::uint32_t word);
    // Writes out the buffer and empties it: 1 when the write fell short.
    std::int32_t WriteOut();
    // Whole bytes into the buffer (no bits pending): 1 after a failed write.
    std::int32_t AppendBytes(const std::uint8_t* bytes, std::uint32_t count);
    // The path from the root to the node.
    std::int32_t WriteCodeWord(const JVKOPHuffmanTree& tree, std::int32_t node);
    std::int32_t WriteTreeSymbol(JVKOPHuffmanTree* tree, std::int32_t leaf, std::uint32_t value,
                                 bool gammaValues);
    // Settles the n bits shifted out of the delay register, first bit most significant.
    void SettleBits(std::uint32_t bits, std::int32_t n);
    // Writes a bit followed by `count` copies of another.
    void WriteRepeatedBits(std::uint32_t first, std::int32_t count, std::uint32_t repeated);
    // Whether a literal coding of the bytes from the current context, with no model changed,
    // takes at least `bound` bits; the first model is the current context's.
    bool LiteralsCostAtLeast(const JVKOPFrequencyModel* first, const std::uint8_t* bytes, std::uint32_t count,
                             std::int32_t bound);

    // Output.
    std::int32_t bitsInWord_ = 0;
    std::uint32_t word_ = 0;
    std::uint32_t bufferSize_ = 0;
    std::uint32_t position_ = 0;
    VHeapBlock<std::uint8_t> buffer_;
    // A buffer write fell short since the last flush.
    bool writeFailed_ = false;
    TZKFileObject* outputFile_ = nullptr;
    JVKOPEncodeContext* outputContext_ = nullptr;
    EncodeFunction encode_ = nullptr;
    FinishFunction finish_ = nullptr;

    // Huffman code.
    bool treePerByte_ = false;
    JVKOPHuffmanTree* currentTree_ = nullptr;
    VHeapBlock<JVKOPHuffmanTree> trees_;

    // Arithmetic codes.
    std::uint32_t low_ = 0;
    std::uint32_t range_ = 0;
    std::uint32_t delay_ = 0;
    // -1: nothing held back; n >= 0: a held-back 0 bit followed by n held-back 1 bits.
    std::int32_t pending_ = -1;
    JVKOPFrequencyModel* currentModel_ = nullptr;
    VHeapBlock<JVKOPFrequencyModel> models_;

    // Context-tree byte code.
    JVKOPContextTree contextTree_;
    std::uint32_t options_ = 0;

    // Block scrambler.
    std::unique_ptr<JVKBshfBuffer> scramble_;
    std::uint32_t blockCount_ = 0;
};

// The arithmetic coder's per-symbol steps, inline so that the coding loops keep the state at hand.

inline std::int32_t JVKOPEncodeContext::PutBits(std::uint32_t value, std::int32_t n) {
    assert(n >= 0 && n <= 32 && (n == 32 || value >> n == 0));
    if (bitsInWord_ + n < 32) {
        word_ = n == 0 ? word_ : word_ << n | value;
        bitsInWord_ += n;
        return 0;
    }
    return PutBitsAcrossWord(value, n);
}

inline void JVKOPEncodeContext::EncodeArithmeticSymbol(JVKOPFrequencyModel* model, std::int32_t index,
                                                       std::uint32_t cumulative) {
    const std::uint32_t total = model->GetTotal();
    const std::uint32_t frequency = model->GetEntry(index).frequency;
    std::uint32_t low = low_ + DivideByTotal(cumulative * range_ + total - 1, total);
    std::uint32_t range = DivideByTotal(range_ * frequency, total);
    assert(range != 0);
    if ((low & 0x10000) != 0) {
        low &= 0xFFFF;
        if ((++delay_ & 0x10000) != 0) {
            // The carry runs through the delay register into the held-back 0 1...1.
            assert(pending_ >= 0);
            delay_ &= 0xFFFF;
            WriteRepeatedBits(1, pending_ - 1, 0);
            pending_ = pending_ == 0 ? -1 : 0;
        }
    }
    // The delay register and the low end shift as one 32-bit register; the bits leaving its top
    // settle in order.
    const std::int32_t shift = __builtin_clz(range) - 16;
    if (shift > 0) {
        const std::uint32_t joined = delay_ << 16 | low;
        SettleBits(joined >> (32 - shift), shift);
        delay_ = joined << shift >> 16;
        low = joined << shift & 0xFFFF;
        range <<= shift;
    }
    low_ = low;
    range_ = range;
    model->IncreaseFrequency(index);
}

inline void JVKOPEncodeContext::EncodeArithmeticValue(JVKOPFrequencyModel* model, std::int32_t symbol) {
    std::uint32_t cumulative;
    const std::int32_t index = model->FindSymbol(symbol, &cumulative);
    assert(index >= 0);
    EncodeArithmeticSymbol(model, index, cumulative);
}
