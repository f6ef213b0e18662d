// Appends instructions to the code of an executable image, operand by operand (little-endian),
// and remembers whether every write succeeded, so that a sequence is checked once at its end.
//
// The fixed-size operands of one chained expression (code.Byte(a).Byte(b).Int32(c)) gather in the
// chain's own buffer and go into the code in one append when the expression ends, or earlier
// before an operand that the image writes itself: an instruction costs one append, not one per
// byte. Nothing else writes code while a chain is open (its arguments are plain values), so the
// bytes land in the same order as written one by one.
#pragma once
#include <cassert>
#include <cstdint>
#include <cstring>

#include "foundation/core/error.h"
#include "foundation/core/little_endian.h"
#include "foundation/text/wide_string.h"
#include "script/compiler/expression_text.h"
#include "script/runtime/image/execution_image.h"
#include "script/runtime/image/qs_instructions.h"

class CodeWriter {
public:
    // One chained expression's operands, appended when it ends.
    class Chain {
    public:
        explicit Chain(CodeWriter* writer) : writer_(writer) {}
        // The pending operands move along; the source is left with none.
        Chain(Chain&& other) noexcept : writer_(other.writer_), count_(other.count_), start_(other.start_) {
            std::memcpy(buffer_, other.buffer_, count_);
            other.count_ = 0;
        }
        Chain& operator=(Chain&&) = delete;
        ~Chain() { Flush(); }

        Chain& Byte(std::int32_t value) {
            const auto byte = static_cast<std::uint8_t>(value);
            return Put(&byte, 1);
        }
        Chain& Int32(std::int32_t value) {
            std::uint8_t bytes[4];
            WriteLittleEndian32(bytes, static_cast<std::uint32_t>(value));
            return Put(bytes, sizeof bytes);
        }
        Chain& Int64(std::int64_t value) {
            std::uint8_t bytes[8];
            WriteLittleEndian64(bytes, static_cast<std::uint64_t>(value));
            return Put(bytes, sizeof bytes);
        }
        Chain& Double(double value) {
            std::uint64_t bits;
            std::memcpy(&bits, &value, sizeof bits);
            return Int64(static_cast<std::int64_t>(bits));
        }
        Chain& String(const VWideString& text) {
            Flush();
            writer_->WriteString(text);
            return *this;
        }
        Chain& ConstString(const VWideString& text) {
            Flush();
            writer_->WriteConstString(text);
            return *this;
        }
        TZKError GetResult() {
            Flush();
            return writer_->GetResult();
        }

    private:
        Chain& Put(const std::uint8_t* bytes, std::uint32_t count) {
            if (count_ + count > sizeof buffer_) Flush();
            if (count_ == 0) start_ = writer_->image_->GetCodeLength();
            std::memcpy(buffer_ + count_, bytes, count);
            count_ += count;
            return *this;
        }
        void Flush() {
            if (count_ == 0) return;
            // The pending bytes go where the chain started: nothing wrote code in between.
            assert(writer_->image_->GetCodeLength() == start_);
            writer_->WriteBytes(buffer_, count_);
            count_ = 0;
        }

        CodeWriter* writer_;
        std::uint8_t buffer_[32];
        std::uint32_t count_ = 0;
        std::uint32_t start_ = 0;  // the code length when the first pending byte came
    };

    explicit CodeWriter(VQSExecutionImage* image) : image_(image) {}

    // Each operand starts a chain.
    Chain Byte(std::int32_t value) { return Start(&Chain::Byte, value); }
    Chain Int32(std::int32_t value) { return Start(&Chain::Int32, value); }
    Chain Int64(std::int64_t value) { return Start(&Chain::Int64, value); }
    Chain Double(double value) { return Start(&Chain::Double, value); }
    Chain String(const VWideString& text) { return Start(&Chain::String, text); }
    Chain ConstString(const VWideString& text) { return Start(&Chain::ConstString, text); }

    TZKError GetResult() const { return ok_ ? nullptr : kNoMemoryMessage; }

private:
    template <typename Operand, typename Value>
    Chain Start(Chain& (Chain::*write)(Operand), const Value& value) {
        Chain chain(this);
        (chain.*write)(value);
        return chain;
    }
    void WriteBytes(const std::uint8_t* bytes, std::uint32_t count) {
        ok_ = image_->WriteBytes(bytes, count) && ok_;
    }
    // An inline string operand.
    void WriteString(const VWideString& text) { ok_ = image_->WriteString(text) && ok_; }
    // A constant-string operand.
    void WriteConstString(const VWideString& text) { ok_ = image_->WriteConstStringRef(text) && ok_; }

    VQSExecutionImage* image_;
    bool ok_ = true;
};
