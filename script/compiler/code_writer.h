// Appends instructions to the code of an executable image, operand by operand (little-endian),
// and remembers whether every write succeeded, so that a sequence is checked once at its end.
#pragma once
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
    explicit CodeWriter(VQSExecutionImage* image) : image_(image) {}

    CodeWriter& Byte(std::int32_t value) {
        ok_ = image_->WriteByte(static_cast<std::uint8_t>(value)) && ok_;
        return *this;
    }
    CodeWriter& Int32(std::int32_t value) {
        std::uint8_t bytes[4];
        WriteLittleEndian32(bytes, static_cast<std::uint32_t>(value));
        ok_ = image_->WriteBytes(bytes, sizeof bytes) && ok_;
        return *this;
    }
    CodeWriter& Int64(std::int64_t value) {
        std::uint8_t bytes[8];
        WriteLittleEndian64(bytes, static_cast<std::uint64_t>(value));
        ok_ = image_->WriteBytes(bytes, sizeof bytes) && ok_;
        return *this;
    }
    CodeWriter& Double(double value) {
        std::uint64_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        return Int64(static_cast<std::int64_t>(bits));
    }
    // An inline string operand.
    CodeWriter& String(const VWideString& text) {
        ok_ = image_->WriteString(text) && ok_;
        return *this;
    }
    // A constant-string operand.
    CodeWriter& ConstString(const VWideString& text) {
        ok_ = image_->WriteConstStringRef(text) && ok_;
        return *this;
    }

    TZKError GetResult() const { return ok_ ? nullptr : kNoMemoryMessage; }

private:
    VQSExecutionImage* image_;
    bool ok_ = true;
};
