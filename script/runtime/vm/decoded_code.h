// The decoded form of a code area: each instruction is read once, when it first runs, with its
// operands checked and made ready (texts as strings, displacements as positions, the instruction
// that follows looked at), and kept by the byte offset of its opcode. One entry per byte
// instruction: the instruction pointer stays a byte offset, and stepping, saving, pausing and
// exceptions meet the instruction boundaries of the byte code.
#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "foundation/core/error.h"
#include "foundation/text/wide_string.h"
#include "script/runtime/image/execution_image.h"
#include "script/runtime/values/qs_string.h"
#include "script/runtime/values/qs_types.h"

// A text operand: a constant string of the image (null for a number that names none) or inline
// text, held in a string of its own.
struct VQSDecodedText {
    bool isConstant = false;
    VQSString* string = nullptr;
    std::unique_ptr<VQSString> inlineText;

    // The text; empty for a constant that names none and for an operand the code does not have.
    const char16_t* GetText() const {
        if (isConstant) return string != nullptr ? string->GetText().GetText() : u"";
        return inlineText != nullptr ? inlineText->GetText().GetText() : u"";
    }
};

struct VQSDecodedParameter {
    std::uint8_t type = 0;
    VQSDecodedText className;  // for type 0 only
    VQSDecodedText name;
};

// What the run loop dispatches on: the opcode, or one of these forms that decoding picked out.
enum VQSDispatchForm : std::uint8_t {
    kDispatchLoadSlot = 15,  // Load of a numbered slot of the current function; the first past the opcodes
    kDispatchLoadInteger,    // Load of an immediate Integer of either width
    kDispatchFailure,        // an instruction that cannot run (see failure)
};

struct VQSDecodedInstruction {
    std::uint8_t opcode = 0;
    std::uint8_t dispatch = 0;  // the opcode or a VQSDispatchForm
    // The byte operands in code order: New's class and type, Load's class and kind, Store's and
    // the operations' code, ConditionalJump's sense, Call's kind, Return's mode, Element's kind.
    std::uint8_t first = 0;
    std::uint8_t second = 0;
    // Load: the next instruction is a BinaryOperate, whose left operand this value becomes.
    bool feedsOperation = false;
    // Call: the mode of a Return right after it, else -1.
    std::int32_t returnMode = -1;
    std::int32_t next = 0;    // the byte offset just past the instruction
    std::int32_t number = 0;  // an int32 operand: a slot or element number, a count
    std::int32_t target = 0;  // where a jump goes, or a try namespace's handler
    std::int64_t integer = 0;
    double real = 0;
    VQSDecodedText className;  // New and Enter parameters of type 0
    VQSDecodedText name;       // the name or text operand
    std::vector<VQSDecodedParameter> parameters;
    // An instruction that cannot run: its message (next is then just past what could be read). A
    // byte that is no opcode gives its message back unthrown.
    TZKError failure = nullptr;

    // What the call site found: the cell holding the entry address of the image function it names.
    const std::int32_t* functionEntry = nullptr;
    // The member function number that the site found on a built-in value or a structure, with the
    // value's type tag (and a structure's type name) and the references that led to it.
    bool memberKnown = false;
    std::int32_t memberReferences = 0;
    std::int32_t memberTag = kQSTypeObject;
    std::int32_t memberNumber = -1;
    VWideString memberTypeName;
};

class VQSDecodedCode {
public:
    // The instruction at the offset (inside the image's code), decoded now when it has not run
    // since the image's code last changed. A change of the code drops what was decoded; while
    // inUse (an instruction of this code is still executing further out) the dropped entries are
    // kept until the next change found while none is.
    VQSDecodedInstruction& At(const VQSExecutionImage& image, std::uint32_t offset, bool inUse);

private:
    struct Table {
        std::vector<VQSDecodedInstruction*> byOffset;
        std::deque<VQSDecodedInstruction> entries;  // never moved while the table lives
    };
    VQSDecodedInstruction& Decode(const VQSExecutionImage& image, std::uint32_t offset, bool inUse);

    std::uint64_t stamp_ = 0;
    std::unique_ptr<Table> table_;
    std::vector<std::unique_ptr<Table>> retired_;
};

inline VQSDecodedInstruction& VQSDecodedCode::At(const VQSExecutionImage& image, std::uint32_t offset,
                                                 bool inUse) {
    if (stamp_ == image.GetCodeStamp()) {
        if (VQSDecodedInstruction* instruction = table_->byOffset[offset]) return *instruction;
    }
    return Decode(image, offset, inUse);
}
