// The bit-stream reader under every decoder of the codec family. It buffers input from a file or
// from another context's decode function, hands out bits most significant first from big-endian
// 32-bit words, and carries the state of one code at a time: a Prepare call installs the decode
// function that turns coded input into bytes.
//
// Decoders never read past their input: an input that ends, or that cannot have come from the
// encoder, gives a short count.
#pragma once
#include <cassert>
#include <cstdint>
#include <cstring>
#include <memory>

#include "codec/cipher/bshf_buffer.h"
#include "codec/context/context_tree.h"
#include "codec/model/frequency_model.h"
#include "codec/model/huffman_table.h"
#include "codec/model/huffman_tree.h"
#include "codec/model/total_division.h"
#include "foundation/object/heap_block.h"
#include "foundation/object/object.h"
#include "foundation/stream/file_object.h"

// Returned by DecodeHuffmanSymbol when the input has ended.
constexpr std::uint32_t kHuffmanNoInput = 0x7FFFFFFF;

class JVKOPDecodeContext : public TZKObject {
    TZK_DECLARE_CLASS(JVKOPDecodeContext, TZKObject)
public:
    using DecodeFunction = std::uint32_t (JVKOPDecodeContext::*)(void* destination, std::uint32_t count);

    // An input buffer of the size rounded up to a multiple of 4; no source and no code yet.
    explicit JVKOPDecodeContext(std::uint32_t bufferSize);
    ~JVKOPDecodeContext() override;

    // Input from the file (not owned); clears the input context.
    void SetInputFile(TZKFileObject* file);
    // Input from the other context's decode function (not owned); clears the input file.
    void SetInputContext(JVKOPDecodeContext* context);
    // Fills the destination from the source: the bytes delivered, 0 at its end.
    virtual std::uint32_t ReadNextData(void* destination, std::uint32_t count);
    // Discards buffered bytes and bits: the next read starts on a fresh byte of the source.
    void ResetInputBuffer();

    // 0 for a 0 bit, -1 for a 1 bit, 1 when no input is left.
    std::int32_t ReadBit();
    // The next n (0..32) bits, first bit most significant; 0 when the input ends first.
    std::uint32_t ReadBits(std::int32_t n);
    // The next gamma-coded value (1 up to 2^32 - 1); -1 when the input ends or the code announces
    // a larger value.
    std::int64_t ReadGammaCode();
    // Loads the next word when the bit word is empty: 1 when no input is left, else 0.
    std::int32_t FillBitBuffer();

    // Code selection. The Prepare calls return 0, or 1 when the code's tables cannot be had (no
    // decode function is then installed).
    std::int32_t PrepareGammaDecoding();
    // Starts a gamma block: one bit chooses the kind of the first run.
    void ResetGammaDecoder();
    std::int32_t PrepareHuffmanDecoding(std::int32_t treePerByte);
    std::int32_t PrepareArithmeticDecoding();
    // Starts a new arithmetic stream with the models kept.
    void ResetArithmeticDecoder();
    std::int32_t PrepareJVKOPCodeDecoding();
    // There is no built-in key: a missing or empty password is refused with 1.
    std::int32_t PrepareBshfDecoding(const char* password);

    // Calls the installed decode function: the count produced, short only at the end of the input
    // or on corrupt input. 0 without a code.
    std::uint32_t Decode(void* destination, std::uint32_t count) {
        return decode_ != nullptr ? (this->*decode_)(destination, count) : 0;
    }

    // The decode functions.
    std::uint32_t DecodeGammaBytes(void* destination, std::uint32_t count);
    std::uint32_t DecodeHuffmanBytes(void* destination, std::uint32_t count);
    std::uint32_t DecodeArithmeticBytes(void* destination, std::uint32_t count);
    std::uint32_t DecodeJVKOPCodeBytes(void* destination, std::uint32_t count);
    std::uint32_t DecodeBshfBytes(void* destination, std::uint32_t count);
    // Signed 16-bit values of the arithmetic word code (after PrepareArithmeticDecoding).
    std::uint32_t DecodeArithmeticWords(std::int16_t* destination, std::uint32_t count);

    // The next symbol of the tree (a new one after the escape comes in 8 bits), or
    // kHuffmanNoInput.
    std::uint32_t DecodeHuffmanSymbol(JVKOPHuffmanTree* tree);
    // The same, a new value coming as a gamma code.
    std::uint32_t DecodeHuffmanLength(JVKOPHuffmanTree* tree);
    // The index of the next entry of the model, or -1.
    std::int32_t DecodeArithmeticIndex(const JVKOPFrequencyModel* model);
    // That entry's symbol (-1 for the escape) after updating the model, or -1 on failure.
    std::int32_t DecodeArithmeticSymbol(JVKOPFrequencyModel* model);

    // True after the end mark of the context-tree byte code (or a failure in its place).
    bool IsEndOfCode() const { return endFlag_; }
    // A tree of the Huffman code (0..255 by preceding byte, 256 for zero runs), or null before the
    // code is prepared.
    const JVKOPHuffmanTree* GetHuffmanTree(std::uint32_t index) const {
        return trees_.Get() != nullptr ? &trees_[index] : nullptr;
    }
    // A model of the arithmetic codes' block (model_block.h), or null before they are prepared.
    JVKOPFrequencyModel* GetArithmeticModel(std::uint32_t index) {
        return models_.Get() != nullptr ? &models_[index] : nullptr;
    }

private:
    // Loads the next big-endian word into the empty bit word; false when no input is left.
    bool LoadWord();
    // Refills the input buffer from the source: the bytes delivered.
    std::uint32_t RefillBuffer();
    bool NextBit(std::uint32_t* bit) {
        if (bitsLeft_ == 0 && !LoadWord()) return false;
        *bit = word_ >> 31;
        word_ <<= 1;
        --bitsLeft_;
        return true;
    }
    // Up to 32 coming bits, first bit most significant, without taking them: the rest of the bit
    // word and, behind it, the next whole word of the buffer. *available is how many are real;
    // it is short only where the buffer must be refilled or ends in a part word.
    std::uint32_t PeekBits(std::int32_t* available) const {
        if (bitsLeft_ == 32 || bytesAvailable_ < 4) {
            *available = bitsLeft_;
            return word_;
        }
        *available = 32;
        return word_ | LoadBigEndianWord(readPointer_) >> bitsLeft_;
    }
    // Takes n of the bits PeekBits reported available.
    void SkipBits(std::int32_t n) {
        if (n < bitsLeft_) {
            word_ <<= n;
            bitsLeft_ -= n;
        } else {
            SkipIntoNextWord(n);
        }
    }
    void SkipIntoNextWord(std::int32_t n);
    static std::uint32_t LoadBigEndianWord(const std::uint8_t* bytes) {
        std::uint32_t word;
        std::memcpy(&word, bytes, 4);
        return __builtin_bswap32(word);
    }
    // The next n (0..32) bits, first bit most significant: false when the input ends first. Inline
    // while the bit word holds them, since the arithmetic decoders take a few bits every symbol.
    bool TryReadBits(std::int32_t n, std::uint32_t* value) {
        assert(n >= 0 && n <= 32);
        if (n == 0 || n >= bitsLeft_) return ReadBitsAcrossWord(n, value);
        *value = word_ >> (32 - n);
        word_ <<= n;
        bitsLeft_ -= n;
        return true;
    }
    // The same where the bits reach into the next word, or take the whole rest of this one.
    bool ReadBitsAcrossWord(std::int32_t n, std::uint32_t* value);
    // A symbol of the tree, one bit at a time; a new value is read as a gamma code when asked.
    std::uint32_t DecodeTreeSymbol(JVKOPHuffmanTree* tree, bool gammaValues);
    // A value new to the tree after its escape (or in an empty tree), added to it.
    std::uint32_t AddNewValue(JVKOPHuffmanTree* tree, bool gammaValues);
    // The leaf that the coming bits reach, walking down from the children starting at firstChild;
    // -1 when the input ends first.
    std::int32_t WalkTree(const JVKOPHuffmanTree& tree, std::int32_t firstChild);
    // The coming bits of the Huffman byte code's inner loop in a 64-bit register: the bit word
    // and, behind it, whole words of the buffer.
    struct BitCursor {
        std::uint64_t bits;  // left-aligned, zeros behind the valid ones
        std::int32_t count;
    };
    BitCursor TakeBitWord();
    // Hands the bits back to the bit word and the buffer.
    // By value: a cursor whose address is taken would be kept in memory.
    void ReturnBitWord(BitCursor cursor);
    // Tops the cursor up to 32 bits or more from the buffer: false where the buffer must be
    // refilled first.
    bool FillCursor(BitCursor* cursor) {
        if (cursor->count < 32 && bytesAvailable_ >= 4) {
            cursor->bits |= std::uint64_t{LoadBigEndianWord(readPointer_)} << (32 - cursor->count);
            readPointer_ += 4;
            bytesAvailable_ -= 4;
            cursor->count += 32;
        }
        return cursor->count >= 32;
    }
    // A symbol of the context's own tree `index` from the cursor, through the tree's lookup table
    // when it has one; the bit word's way where the cursor cannot serve.
    std::uint32_t DecodeOwnTreeSymbol(std::uint32_t index, bool gammaValues, BitCursor* cursor);
    // The usual case of the same, inline: a byte code that the tree's table resolves. False, with
    // nothing taken, for anything else.
    bool DecodeTableSymbol(JVKOPHuffmanTree& tree, const JVKOPHuffmanTable& table, bool perByte,
                           BitCursor* cursor, std::uint32_t* value);
    // The lookup table of the context's own tree `index`, built again where the tree has changed;
    // null for an empty tree.
    const JVKOPHuffmanTable* FindTable(std::uint32_t index) {
        return trees_[index].IsShapeKept() ? &tables_[index] : MakeTable(index);
    }
    // The same where the table must first be built, or the tree has changed.
    const JVKOPHuffmanTable* MakeTable(std::uint32_t index);
    // Produces t bytes of the current gamma run: false when the input ended.
    bool DecodeGammaRun(std::uint8_t* destination, std::uint32_t t);

    // Input.
    std::int32_t bitsLeft_ = 0;
    std::uint32_t word_ = 0;
    std::uint32_t bufferSize_ = 0;
    std::uint32_t bytesAvailable_ = 0;
    VHeapBlock<std::uint8_t> buffer_;
    const std::uint8_t* readPointer_ = nullptr;
    TZKFileObject* inputFile_ = nullptr;
    JVKOPDecodeContext* inputContext_ = nullptr;
    DecodeFunction decode_ = nullptr;

    // Gamma code.
    bool gammaNonZero_ = false;
    std::uint32_t runCount_ = 0;

    // Huffman code.
    bool treePerByte_ = false;
    JVKOPHuffmanTree* currentTree_ = nullptr;
    VHeapBlock<JVKOPHuffmanTree> trees_;
    // A lookup table per tree, valid while the tree keeps the shape it was built from.
    VHeapBlock<JVKOPHuffmanTable> tables_;

    // Arithmetic codes: order-1 models 0..256, then the low-byte, high-byte and run models.
    std::uint32_t code_ = 0;
    std::uint32_t range_ = 0;
    JVKOPFrequencyModel* currentModel_ = nullptr;
    VHeapBlock<JVKOPFrequencyModel> models_;
    JVKOPFrequencyModel* lowByteModel_ = nullptr;
    JVKOPFrequencyModel* highByteModel_ = nullptr;
    JVKOPFrequencyModel* runModel_ = nullptr;

    // Context-tree byte code.
    JVKOPContextTree contextTree_;
    std::uint32_t pendingLength_ = 0;
    std::int32_t matchPosition_ = 0;
    bool endFlag_ = false;

    // Block scrambler.
    std::unique_ptr<JVKBshfBuffer> scramble_;
    std::uint32_t blockPosition_ = kBshfBlockSize;
};

// The arithmetic decoder's per-symbol step, inline so that the decoding loops keep the state at
// hand.
inline std::int32_t JVKOPDecodeContext::DecodeArithmeticIndex(const JVKOPFrequencyModel* model) {
    const std::uint32_t total = model->GetTotal();
    assert(range_ != 0 && total != 0 && total <= 0x10000);
    // A code register within its 16-bit range keeps the product within 32 bits, where the
    // division is quicker; a corrupt one may hold any 32-bit value and needs 64 bits.
    const std::uint64_t v = code_ <= 0xFFFF ? code_ * total / range_ : std::uint64_t{code_} * total / range_;
    if (v >= total) return -1;
    std::uint32_t low;
    const std::int32_t index = model->FindTarget(static_cast<std::uint32_t>(v), &low);
    const std::uint32_t frequency = model->GetEntry(index).frequency;
    std::uint32_t range = DivideByTotal(range_ * frequency, total);
    if (range == 0) return -1;
    std::uint32_t code = code_ - DivideByTotal(low * range_ + total - 1, total);
    const std::int32_t shift = __builtin_clz(range) - 16;
    if (shift > 0) {
        std::uint32_t bits;
        if (!TryReadBits(shift, &bits)) return -1;
        range <<= shift;
        code = code << shift | bits;
    }
    code_ = code;
    range_ = range;
    return index;
}
