// Expression tests compile one expression after a few setup statements and compare the bytes it
// emitted with code written out by hand, operand by operand.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "script/compiler/compiler.h"
#include "tests/support/script_harness.h"

namespace expression_test {

// Expected code. Constant-string operands take the number that the image gives the text after
// its links are resolved.
class Code {
public:
    explicit Code(const VQSExecutionImage* image) : image_(image) {}

    Code& Byte(std::int32_t value) {
        bytes_.push_back(static_cast<std::uint8_t>(value));
        return *this;
    }
    Code& Int32(std::int32_t value) {
        for (int i = 0; i < 4; ++i)
            Byte(static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> (8 * i)));
        return *this;
    }
    Code& Int64(std::int64_t value) {
        for (int i = 0; i < 8; ++i)
            Byte(static_cast<std::uint8_t>(static_cast<std::uint64_t>(value) >> (8 * i)));
        return *this;
    }
    Code& Double(double value) {
        std::int64_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        return Int64(bits);
    }
    Code& String(std::u16string_view text) {
        Int32(static_cast<std::int32_t>(text.size()));
        for (char16_t unit : text) Byte(unit & 0xFF).Byte(unit >> 8);
        return *this;
    }
    Code& ConstString(std::u16string_view text) {
        std::int32_t number = -1;
        for (std::int32_t i = 0; i < image_->GetConstStringCount(); ++i) {
            const VQSString* entry = image_->GetConstString(i);
            if (entry != nullptr && std::u16string_view(entry->GetText().GetText()) == text) number = i;
        }
        return Int32(static_cast<std::int32_t>(0x80000000u)).Int32(number);
    }

    // The instructions the expression compiler emits.
    Code& LoadInteger(std::int32_t value) { return Byte(2).Byte(0).Byte(4).Int32(value); }
    Code& LoadInteger64(std::int64_t value) { return Byte(2).Byte(0).Byte(7).Int64(value); }
    Code& LoadReal(double value) { return Byte(2).Byte(0).Byte(5).Double(value); }
    Code& LoadString(std::u16string_view text) { return Byte(2).Byte(0).Byte(6).String(text); }
    Code& LoadEmpty(std::int32_t type) { return Byte(2).Byte(0).Byte(type); }
    Code& LoadSpace(std::int32_t storage) { return Byte(2).Byte(storage).Byte(1); }
    Code& LoadSlot(std::int32_t storage, std::int32_t slot) {
        return Byte(2).Byte(storage).Byte(4).Int32(slot);
    }
    Code& LoadName(std::int32_t storage, std::u16string_view name) {
        return Byte(2).Byte(storage).Byte(6).String(name);
    }
    Code& Store(std::int32_t code = 255) { return Byte(3).Byte(code); }
    Code& Call(std::int32_t type, std::int32_t count, std::u16string_view name) {
        return Byte(8).Byte(type).Int32(count).ConstString(name);
    }
    Code& Element(std::u16string_view name) { return Byte(10).Byte(6).ConstString(name); }
    Code& ElementIndirect() { return Byte(11); }
    Code& Binary(std::int32_t code) { return Byte(12).Byte(code); }
    Code& Unary(std::int32_t code) { return Byte(13).Byte(code); }
    Code& Compare(std::int32_t code) { return Byte(14).Byte(code); }

    const std::vector<std::uint8_t>& GetBytes() const { return bytes_; }

private:
    const VQSExecutionImage* image_;
    std::vector<std::uint8_t> bytes_;
};

// A compiler with a target image, fed statements and expressions one at a time.
class Workbench {
public:
    Workbench() { compiler_.Initialize(&target_, "test.qs"); }

    // Compiles the lines as statements; the first failure's message, else empty.
    std::string Statements(std::u16string_view lines) {
        std::int32_t line = 1;
        std::size_t start = 0;
        while (start < lines.size()) {
            std::size_t end = lines.find(u'\n', start);
            if (end == std::u16string_view::npos) end = lines.size();
            const std::u16string text(lines.substr(start, end - start));
            VQSSourceStream statement(text.c_str());
            if (TZKError error = compiler_.CompileStatement(&statement, line++, "test.qs", true)) {
                return GetErrorMessage(error);
            }
            start = end + 1;
        }
        return std::string();
    }

    // Compiles the expression into the current image: the message, else empty; the bytes it
    // emitted in code. Links are resolved first so that constant-string numbers are final.
    std::string Expression(const char16_t* text, std::vector<std::uint8_t>* code) {
        VQSExecutionImage* image = compiler_.GetCurrentImage();
        image->UpdateCodeView();
        const std::uint32_t start = image->GetCodeSize();
        VQSSourceStream stream(text);
        const TZKError error = compiler_.CompileExpression(&stream, 0, nullptr);
        image->UpdateCodeView();
        image->ResolveLinks();
        image->UpdateCodeView();
        code->assign(image->GetCode() + start, image->GetCode() + image->GetCodeSize());
        return error != nullptr ? GetErrorMessage(error) : std::string();
    }

    script_harness::TestCompiler& GetCompiler() { return compiler_; }
    VQSExecutionImage& GetTarget() { return target_; }

private:
    VQSExecutionImage target_;
    script_harness::TestCompiler compiler_;
};

}  // namespace expression_test
