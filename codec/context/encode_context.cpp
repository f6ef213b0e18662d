// The encode context's output: the buffer, the bit word, the gamma code and the scrambled output.
#include <cassert>
#include <cstring>

#include "codec/context/encode_context.h"
#include "platform/debug_output.h"

// The size is at least 4 and a multiple of 4, for example 5 becomes 8, because StoreWord writes
// four bytes without testing for room. When the reservation fails, bufferSize_ stays 0, and that
// is how StoreWord and AppendBytes recognize a context without a buffer.
JVKOPEncodeContext::JVKOPEncodeContext(std::uint32_t bufferSize) {
    const std::uint32_t rounded = bufferSize < 4 ? 4 : (bufferSize + 3) & ~3u;
    if (buffer_.Reserve(rounded)) bufferSize_ = rounded;
}

JVKOPEncodeContext::~JVKOPEncodeContext() = default;

void JVKOPEncodeContext::SetOutputFile(TZKFileObject* file) {
    outputFile_ = file;
    outputContext_ = nullptr;
}

void JVKOPEncodeContext::SetOutputContext(JVKOPEncodeContext* context) {
    assert(context != this);
    outputContext_ = context;
    outputFile_ = nullptr;
}

// The two setters clear each other's destination, so at most one is set here. Without a
// destination the result 0 makes WriteOut report a failure, unless there was nothing to write.
std::uint32_t JVKOPEncodeContext::WriteNextData(const void* bytes, std::uint32_t count) {
    if (outputFile_ != nullptr) return outputFile_->Write(bytes, count);
    if (outputContext_ != nullptr) return outputContext_->Encode(bytes, count);
    platform::DebugOutput("警告：WriteNextData 関数がオーバーライドされていません。\n");
    return 0;
}

// The buffer counts as empty whether or not the write succeeds, so coding can go on after a
// failure without running past the end. writeFailed_ keeps the failure until Flush reports it.
std::int32_t JVKOPEncodeContext::WriteOut() {
    const std::uint32_t count = position_;
    position_ = 0;
    if (WriteNextData(buffer_.Get(), count) == count) return 0;
    writeFailed_ = true;
    return 1;
}

std::int32_t JVKOPEncodeContext::StoreWord(std::uint32_t word) {
    if (bufferSize_ == 0) {
        writeFailed_ = true;
        return 1;
    }
    // The shifts put the most significant byte first on a host of either byte order.
    std::uint8_t* at = buffer_.Get() + position_;
    at[0] = static_cast<std::uint8_t>(word >> 24);
    at[1] = static_cast<std::uint8_t>(word >> 16);
    at[2] = static_cast<std::uint8_t>(word >> 8);
    at[3] = static_cast<std::uint8_t>(word);
    position_ += 4;
    return position_ == bufferSize_ ? WriteOut() : 0;
}

// The top bits of the value complete the word and the remainder starts the next. With 30 bits
// pending and the 5 bits 10110, room is 2 and rest is 3: 10 completes the word and 110 stays in
// word_.
std::int32_t JVKOPEncodeContext::PutBitsAcrossWord(std::uint32_t value, std::int32_t n) {
    const std::int32_t room = 32 - bitsInWord_;
    const std::int32_t rest = n - room;
    // The shift is done in 64 bits because room is 32 when no bits are pending.
    const auto full = static_cast<std::uint32_t>(std::uint64_t{word_} << room | value >> rest);
    word_ = rest == 0 ? 0 : value & ((1u << rest) - 1);
    bitsInWord_ = rest;
    return StoreWord(full);
}

std::int32_t JVKOPEncodeContext::WriteBits(std::uint32_t value, std::int32_t n) {
    // Zero bits must leave early, since the shift below would then be by 32, which is undefined.
    if (n <= 0) return 0;
    return PutBits(value >> (32 - n), n);
}

std::int32_t JVKOPEncodeContext::Flush() {
    if (bitsInWord_ > 0) {
        const std::uint32_t word = word_ << (32 - bitsInWord_);
        word_ = 0;
        bitsInWord_ = 0;
        // The result can be dropped here because StoreWord also records a failure in writeFailed_,
        // which is read below.
        StoreWord(word);
    }
    if (bufferSize_ != 0) WriteOut();
    // A write that fell short since the last flush, inside a code too, fails the flush.
    const bool failed = writeFailed_;
    writeFailed_ = false;
    return failed ? 1 : 0;
}

std::int32_t JVKOPEncodeContext::GetGammaCodeLength(std::uint32_t value) {
    assert(value >= 1);
    return 2 * (31 - __builtin_clz(value)) + 1;
}

// The value 5 is binary 101, so k is 2 and the data bits are 0 and 1. The loop appends 01 and then
// 10 to the leading 1, giving 10110, five bits as GetGammaCodeLength says. The top bit of the
// value is implied and never written.
std::int32_t JVKOPEncodeContext::WriteGammaCode(std::uint32_t value) {
    assert(value >= 1);
    const std::int32_t k = 31 - __builtin_clz(value);
    // The bit 1, then each data bit followed by 1 while more follow, 0 after the last.
    std::uint64_t code = 1;
    for (std::int32_t i = k - 1; i >= 0; --i) {
        code = code << 2 | ((value >> i) & 1) << 1 | (i > 0 ? 1 : 0);
    }
    // The value 1 has no data bits, so its whole code is a single 0 in place of the leading 1.
    if (k == 0) return PutBits(0, 1);
    const std::int32_t length = 2 * k + 1;
    if (length <= 32) return PutBits(static_cast<std::uint32_t>(code), length);
    // From 65536 on the code is longer than the 32 bits PutBits takes, so the upper part goes
    // first.
    const std::int32_t failed = PutBits(static_cast<std::uint32_t>(code >> 32), length - 32);
    return failed | PutBits(static_cast<std::uint32_t>(code), 32);
}

std::int32_t JVKOPEncodeContext::PrepareGammaEncoding() {
    encode_ = &JVKOPEncodeContext::EncodeGammaBytes;
    finish_ = &JVKOPEncodeContext::Flush;
    return 0;
}

// The first bit tells whether the block opens with a nonzero run; runs then alternate, so later
// ones need no flag. The bytes 0, 0, 3 give flag 0, run length 2 as 100, run length 1 as 0, sign 0
// and magnitude 3 as 110: nine bits.
std::uint32_t JVKOPEncodeContext::EncodeGammaBytes(const void* bytes, std::uint32_t count) {
    const auto* in = static_cast<const std::uint8_t*>(bytes);
    if (count == 0) return 0;
    if (PutBits(in[0] != 0 ? 1 : 0, 1) != 0) return 0;
    std::uint32_t i = 0;
    while (i < count) {
        std::uint32_t j = i;
        if (in[i] == 0) {
            while (j < count && in[j] == 0) ++j;
            if (WriteGammaCode(j - i) != 0) return i;
        } else {
            while (j < count && in[j] != 0) ++j;
            std::int32_t failed = WriteGammaCode(j - i);
            for (std::uint32_t k = i; k < j; ++k) {
                const auto value = static_cast<std::int8_t>(in[k]);
                failed |= PutBits(value < 0 ? 1 : 0, 1);
                // The negation happens in int, so -128 gives 128 without overflow.
                failed |= WriteGammaCode(static_cast<std::uint32_t>(value < 0 ? -value : value));
            }
            if (failed != 0) return i;
        }
        i = j;
    }
    return count;
}

// Follows the same run splitting as EncodeGammaBytes without writing, so a change to that format
// has to be made here too.
std::uint64_t JVKOPEncodeContext::EstimateGammaBlockLength(const void* bytes, std::uint32_t count) const {
    const auto* in = static_cast<const std::uint8_t*>(bytes);
    if (count == 0) return 0;
    std::uint64_t bits = 1;
    std::uint32_t i = 0;
    while (i < count) {
        std::uint32_t j = i;
        const bool zero = in[i] == 0;
        while (j < count && (in[j] == 0) == zero) {
            if (!zero) {
                const auto value = static_cast<std::int8_t>(in[j]);
                bits += GetGammaCodeLength(static_cast<std::uint32_t>(value < 0 ? -value : value)) + 1;
            }
            ++j;
        }
        bits += GetGammaCodeLength(j - i);
        i = j;
    }
    return bits;
}

std::int32_t JVKOPEncodeContext::AppendBytes(const std::uint8_t* bytes, std::uint32_t count) {
    // The bytes bypass the bit word, so pending bits would end up behind them.
    assert(bitsInWord_ == 0);
    if (bufferSize_ == 0) return 1;
    while (count > 0) {
        // A full buffer is written out at once, here and in StoreWord, so room is never 0 and each
        // pass makes progress.
        const std::uint32_t room = bufferSize_ - position_;
        const std::uint32_t t = count < room ? count : room;
        std::memcpy(buffer_.Get() + position_, bytes, t);
        position_ += t;
        bytes += t;
        count -= t;
        if (position_ == bufferSize_ && WriteOut() != 0) return 1;
    }
    return 0;
}

std::int32_t JVKOPEncodeContext::PrepareBshfEncoding(const char* password) {
    // The old code is removed first, so that after a refused password Encode consumes nothing and
    // Finish returns 1.
    encode_ = nullptr;
    finish_ = nullptr;
    if (scramble_ == nullptr) scramble_.reset(new JVKBshfBuffer);
    if (scramble_ == nullptr || scramble_->SetKey(password) != 0) return 1;
    blockCount_ = 0;
    encode_ = &JVKOPEncodeContext::EncodeBshfBytes;
    finish_ = &JVKOPEncodeContext::FinishBshfEncoding;
    return 0;
}

// Input gathers in the scrambler's source block across calls, so the caller may split it anywhere.
// A partial block stays there until more input or FinishBshfEncoding completes it.
std::uint32_t JVKOPEncodeContext::EncodeBshfBytes(const void* bytes, std::uint32_t count) {
    const auto* in = static_cast<const std::uint8_t*>(bytes);
    std::uint32_t consumed = 0;
    while (consumed < count) {
        const std::uint32_t wanted = count - consumed;
        const std::uint32_t room = kBshfBlockSize - blockCount_;
        const std::uint32_t t = wanted < room ? wanted : room;
        std::memcpy(scramble_->GetSourceBlock() + blockCount_, in + consumed, t);
        blockCount_ += t;
        consumed += t;
        if (blockCount_ == kBshfBlockSize) {
            scramble_->EncodeBlock();
            blockCount_ = 0;
            if (AppendBytes(scramble_->GetResultBlock(), kBshfBlockSize) != 0) return consumed;
        }
    }
    return consumed;
}

std::int32_t JVKOPEncodeContext::FinishBshfEncoding() {
    std::int32_t failed = 0;
    if (blockCount_ > 0) {
        // The last partial block is filled up with zeros, which become part of the output; no
        // length is written with them.
        std::memset(scramble_->GetSourceBlock() + blockCount_, 0, kBshfBlockSize - blockCount_);
        scramble_->EncodeBlock();
        blockCount_ = 0;
        failed = AppendBytes(scramble_->GetResultBlock(), kBshfBlockSize);
    }
    // Flush runs even after a failed append. The append's own result is still needed, since
    // without a buffer AppendBytes fails without setting writeFailed_.
    return Flush() | failed;
}
