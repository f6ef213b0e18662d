// A small assembler for tests and benchmarks: it writes byte code into an executable image
// through the image-building calls, one method per instruction with its operands, with labels for
// jumps and try handlers and named function entries. String operands are inline text unless
// constant names are switched on; then they become constant-string references, as the compiler
// writes them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/core/error.h"

class VQSExecutionImage;

class QSAssembler {
public:
    using Label = std::int32_t;

    // A parameter of Enter: type code, name, and the class name for type code 0.
    struct Parameter {
        std::uint8_t type;
        const char16_t* name;
        const char16_t* className = nullptr;
    };

    // Code is appended after what the image holds already.
    explicit QSAssembler(VQSExecutionImage* image);

    // String operands written from now on: constant-string references (true) or inline text.
    void SetConstantNames(bool constant) { constantNames_ = constant; }

    // The code position of the next byte.
    std::uint32_t GetPosition() const;
    Label NewLabel();
    void Bind(Label label);
    // Enters the function under the name at the current position.
    void Function(const char16_t* name);

    void New(std::uint8_t storage, std::uint8_t type, const char16_t* name,
             const char16_t* className = nullptr);
    void Free();
    void LoadObject(const char16_t* className);                  // storage 0, kind 0
    void LoadEmpty(std::uint8_t type);                           // storage 0, kinds 1-3
    void LoadInteger(std::int32_t value);                        // storage 0, kind 4
    void LoadReal(double value);                                 // storage 0, kind 5
    void LoadString(const char16_t* text);                       // storage 0, kind 6
    void LoadInteger64(std::int64_t value);                      // storage 0, kind 7
    void LoadSpace(std::uint8_t storage);                        // kind 1
    void LoadNumber(std::uint8_t storage, std::int32_t number);  // kind 4
    void LoadName(std::uint8_t storage, const char16_t* name);   // kind 6
    void Store(std::uint8_t code = 255);
    void Enter(const char16_t* name, const std::vector<Parameter>& parameters = {});
    void EnterTry(const char16_t* name, Label handler);
    void Leave();
    void Jump(Label target);
    void JumpIf(bool whenTrue, Label target);
    void Call(std::uint8_t type, std::int32_t count, const char16_t* name);
    void Return(std::uint8_t mode = 0);
    void Element(std::int32_t number);
    void Element(const char16_t* name);
    void ElementIndirect();
    void Binary(std::uint8_t code);
    void Unary(std::uint8_t code);
    void Compare(std::uint8_t code);

    // Raw operands, for hand-made and broken instructions.
    void Byte(std::uint8_t value);
    void Int32(std::int32_t value);
    void Int64(std::int64_t value);
    void Double(double value);
    void String(const char16_t* text);

    // Writes the code into the image, enters the functions and binds the links. Null or the
    // image's message.
    TZKError Finish();

private:
    struct ConstantReference {
        std::uint32_t offset;  // in code_
        std::u16string text;
    };
    struct Fixup {
        std::uint32_t offset;  // of the disp32 in code_
        Label label;
    };
    struct Entry {
        std::u16string name;
        std::uint32_t offset;
    };

    void Displacement(Label target);

    VQSExecutionImage* image_;
    std::uint32_t base_;
    bool constantNames_ = false;
    std::vector<std::uint8_t> code_;
    std::vector<ConstantReference> constants_;
    std::vector<Fixup> fixups_;
    std::vector<std::int64_t> labels_;  // offsets in code_, -1 while unbound
    std::vector<Entry> functions_;
};
