// The decode context's input: the buffer, the bit word, the gamma code and the scrambled input.
#include <cassert>
#include <cstring>

#include "codec/context/decode_context.h"
#include "platform/debug_output.h"

namespace {

// A gamma code is a stop bit, then pairs of a data bit and a stop bit, up to a 0 stop bit. The
// code at the front of the coming bits when it has at most 15 data bits and lies within the
// available bits: its value and length; else false.
bool FindGammaCode(std::uint32_t coming, std::int32_t available, std::uint32_t* value, std::int32_t* length) {
    const std::uint32_t stops = ~coming & 0xAAAAAAAAu;
    if (stops == 0) return false;
    const std::int32_t last = __builtin_clz(stops);
    if (last >= available) return false;
    std::uint32_t v = 1;
    for (std::int32_t i = 1; i < last; i += 2) v = v * 2 + (coming >> (31 - i) & 1);
    *value = v;
    *length = last + 1;
    return true;
}

}  // namespace

JVKOPDecodeContext::JVKOPDecodeContext(std::uint32_t bufferSize) {
    const std::uint32_t rounded = bufferSize < 4 ? 4 : (bufferSize + 3) & ~3u;
    if (buffer_.Reserve(rounded)) bufferSize_ = rounded;
}

JVKOPDecodeContext::~JVKOPDecodeContext() = default;

void JVKOPDecodeContext::SetInputFile(TZKFileObject* file) {
    inputFile_ = file;
    inputContext_ = nullptr;
}

void JVKOPDecodeContext::SetInputContext(JVKOPDecodeContext* context) {
    assert(context != this);
    inputContext_ = context;
    inputFile_ = nullptr;
}

std::uint32_t JVKOPDecodeContext::ReadNextData(void* destination, std::uint32_t count) {
    if (inputFile_ != nullptr) return inputFile_->Read(destination, count);
    if (inputContext_ != nullptr) return inputContext_->Decode(destination, count);
    platform::DebugOutput("警告：ReadNextData 関数がオーバーライドされていません。\n");
    return 0;
}

void JVKOPDecodeContext::ResetInputBuffer() {
    bitsLeft_ = 0;
    word_ = 0;
    bytesAvailable_ = 0;
}

std::uint32_t JVKOPDecodeContext::RefillBuffer() {
    if (bufferSize_ == 0) return 0;
    std::uint32_t n = ReadNextData(buffer_.Get(), bufferSize_);
    // A source that claims more than it was asked for is held to the buffer.
    if (n > bufferSize_) n = bufferSize_;
    readPointer_ = buffer_.Get();
    bytesAvailable_ = n;
    return n;
}

bool JVKOPDecodeContext::LoadWord() {
    assert(bitsLeft_ == 0);
    if (bytesAvailable_ == 0) {
        const std::uint32_t n = RefillBuffer();
        if (n == 0) return false;
        // The input ends on a word: the last one is completed with zero bytes.
        const std::uint32_t padded = (n + 3) & ~3u;
        std::memset(buffer_.Get() + n, 0, padded - n);
        bytesAvailable_ = padded;
    }
    if (bytesAvailable_ >= 4) {
        word_ = LoadBigEndianWord(readPointer_);
        readPointer_ += 4;
        bytesAvailable_ -= 4;
    } else {
        // A part word, left by the scrambled input's whole bytes, is completed with zeros.
        std::uint8_t bytes[4] = {};
        std::memcpy(bytes, readPointer_, bytesAvailable_);
        readPointer_ += bytesAvailable_;
        bytesAvailable_ = 0;
        word_ = LoadBigEndianWord(bytes);
    }
    bitsLeft_ = 32;
    return true;
}

void JVKOPDecodeContext::SkipIntoNextWord(std::int32_t n) {
    assert(n >= bitsLeft_ && n <= 32);
    // The rest comes from the buffered word that PeekBits showed.
    const std::int32_t rest = n - bitsLeft_;
    bitsLeft_ = 0;
    word_ = 0;
    if (rest == 0) return;
    assert(bytesAvailable_ >= 4);
    LoadWord();
    word_ = rest == 32 ? 0 : word_ << rest;
    bitsLeft_ = 32 - rest;
}

std::int32_t JVKOPDecodeContext::FillBitBuffer() {
    if (bitsLeft_ != 0) return 0;
    return LoadWord() ? 0 : 1;
}

std::int32_t JVKOPDecodeContext::ReadBit() {
    std::uint32_t bit;
    if (!NextBit(&bit)) return 1;
    return bit != 0 ? -1 : 0;
}

bool JVKOPDecodeContext::ReadBitsAcrossWord(std::int32_t n, std::uint32_t* value) {
    assert(n >= 0 && n <= 32);
    if (n <= bitsLeft_) {
        *value = n == 0 ? 0 : word_ >> (32 - n);
        word_ = n == 32 ? 0 : word_ << n;
        bitsLeft_ -= n;
        return true;
    }
    const std::uint64_t high = bitsLeft_ == 0 ? 0 : word_ >> (32 - bitsLeft_);
    const std::int32_t rest = n - bitsLeft_;
    bitsLeft_ = 0;
    if (!LoadWord()) return false;
    *value = static_cast<std::uint32_t>(high << rest | word_ >> (32 - rest));
    word_ = rest == 32 ? 0 : word_ << rest;
    bitsLeft_ = 32 - rest;
    return true;
}

std::uint32_t JVKOPDecodeContext::ReadBits(std::int32_t n) {
    std::uint32_t value;
    return TryReadBits(n, &value) ? value : 0;
}

std::int64_t JVKOPDecodeContext::ReadGammaCode() {
    std::int32_t available, length;
    std::uint32_t found;
    const std::uint32_t coming = PeekBits(&available);
    if (FindGammaCode(coming, available, &found, &length)) {
        SkipBits(length);
        return found;
    }
    // Longer codes, and codes that run past the bits at hand.
    std::uint32_t bit;
    if (!NextBit(&bit)) return -1;
    if (bit == 0) return 1;
    std::uint64_t value = 0;
    for (std::int32_t dataBits = 1;; ++dataBits) {
        std::uint32_t more;
        if (!NextBit(&bit) || !NextBit(&more)) return -1;
        value = value * 2 + bit;
        if (more == 0) return static_cast<std::int64_t>(value + (std::uint64_t{1} << dataBits));
        // A further data bit would make the value 2^32 or more: no encoder writes that.
        if (dataBits == 31) return -1;
    }
}

std::int32_t JVKOPDecodeContext::PrepareGammaDecoding() {
    decode_ = &JVKOPDecodeContext::DecodeGammaBytes;
    return 0;
}

void JVKOPDecodeContext::ResetGammaDecoder() {
    std::uint32_t bit = 0;
    NextBit(&bit);
    gammaNonZero_ = bit != 0;
    runCount_ = 0;
}

bool JVKOPDecodeContext::DecodeGammaRun(std::uint8_t* destination, std::uint32_t t) {
    if (!gammaNonZero_) {
        std::memset(destination, 0, t);
        return true;
    }
    for (std::uint32_t i = 0; i < t; ++i) {
        // The sign and the magnitude's code at once when the coming bits hold both.
        std::int32_t available, length;
        std::uint32_t value;
        const std::uint32_t coming = PeekBits(&available);
        if (available > 1 && FindGammaCode(coming << 1, available - 1, &value, &length)) {
            SkipBits(length + 1);
            if (value > 128) return false;
            const auto m = static_cast<std::uint8_t>(value);
            destination[i] = coming >> 31 != 0 ? static_cast<std::uint8_t>(-m) : m;
            continue;
        }
        std::uint32_t sign;
        if (!NextBit(&sign)) return false;
        const std::int64_t magnitude = ReadGammaCode();
        // Magnitudes run from 1 to 128; anything else is not the encoder's.
        if (magnitude < 1 || magnitude > 128) return false;
        const auto m = static_cast<std::uint8_t>(magnitude);
        destination[i] = sign != 0 ? static_cast<std::uint8_t>(-m) : m;
    }
    return true;
}

std::uint32_t JVKOPDecodeContext::DecodeGammaBytes(void* destination, std::uint32_t count) {
    auto* out = static_cast<std::uint8_t*>(destination);
    std::uint32_t produced = 0;
    if (count == 0) return 0;
    for (;;) {
        if (runCount_ == 0) {
            const std::int64_t length = ReadGammaCode();
            if (length < 0) return produced;
            runCount_ = static_cast<std::uint32_t>(length);
        }
        const std::uint32_t wanted = count - produced;
        const std::uint32_t t = runCount_ < wanted ? runCount_ : wanted;
        runCount_ -= t;
        if (!DecodeGammaRun(out + produced, t)) return produced;
        produced += t;
        if (produced == count) break;
        gammaNonZero_ = !gammaNonZero_;
    }
    // The next call starts with the length of the following run.
    if (runCount_ == 0) gammaNonZero_ = !gammaNonZero_;
    return produced;
}

std::int32_t JVKOPDecodeContext::PrepareBshfDecoding(const char* password) {
    decode_ = nullptr;
    if (scramble_ == nullptr) scramble_.reset(new JVKBshfBuffer);
    if (scramble_ == nullptr || scramble_->SetKey(password) != 0) return 1;
    blockPosition_ = kBshfBlockSize;
    decode_ = &JVKOPDecodeContext::DecodeBshfBytes;
    return 0;
}

std::uint32_t JVKOPDecodeContext::DecodeBshfBytes(void* destination, std::uint32_t count) {
    auto* out = static_cast<std::uint8_t*>(destination);
    std::uint32_t produced = 0;
    while (produced < count) {
        if (blockPosition_ == kBshfBlockSize) {
            // Whole bytes straight from the buffer, not through the bit word.
            std::uint8_t* block = scramble_->GetSourceBlock();
            std::uint32_t filled = 0;
            while (filled < kBshfBlockSize) {
                if (bytesAvailable_ == 0 && RefillBuffer() == 0) return produced;
                const std::uint32_t wanted = kBshfBlockSize - filled;
                const std::uint32_t t = bytesAvailable_ < wanted ? bytesAvailable_ : wanted;
                std::memcpy(block + filled, readPointer_, t);
                readPointer_ += t;
                bytesAvailable_ -= t;
                filled += t;
            }
            scramble_->DecodeBlock();
            blockPosition_ = 0;
        }
        const std::uint32_t wanted = count - produced;
        const std::uint32_t left = kBshfBlockSize - blockPosition_;
        const std::uint32_t t = left < wanted ? left : wanted;
        std::memcpy(out + produced, scramble_->GetResultBlock() + blockPosition_, t);
        blockPosition_ += t;
        produced += t;
    }
    return produced;
}
