/*
 * Instruction methods append an opcode byte and operands to a private buffer, while labels, jump
 * slots, constant names and function entries are noted as offsets into it. Nothing reaches the
 * image until Finish, which patches the jumps, copies the buffer out, registers the functions and
 * resolves the links. Image positions are buffer offsets plus the code length read at
 * construction, so no other code may be appended to the image before Finish. Finish leaves the
 * buffer filled, so it is called once per assembler.
 */
#include "tests/support/qs_assembler.h"

#include <bit>
#include <climits>

#include "foundation/text/wide_string.h"
#include "script/runtime/image/execution_image.h"

namespace {

// The values are the instruction bytes themselves, counted from 0 (kNew) to 14 (kCompare), so
// inserting or reordering entries changes the code produced.
enum Opcode : std::uint8_t {
    kNew,
    kFree,
    kLoad,
    kStore,
    kEnter,
    kLeave,
    kJump,
    kConditionalJump,
    kCall,
    kReturn,
    kElement,
    kElementIndirect,
    kBinaryOperate,
    kUnaryOperate,
    kCompare,
};

}  // namespace

QSAssembler::QSAssembler(VQSExecutionImage* image) : image_(image), base_(image->GetCodeLength()) {}

std::uint32_t QSAssembler::GetPosition() const {
    return base_ + static_cast<std::uint32_t>(code_.size());
}

// A label is an index into labels_. It may be used before it is bound, but must be bound by the
// time Finish reads its offset.
QSAssembler::Label QSAssembler::NewLabel() {
    labels_.push_back(-1);
    return static_cast<Label>(labels_.size() - 1);
}

void QSAssembler::Bind(Label label) {
    labels_[label] = static_cast<std::int64_t>(code_.size());
}

void QSAssembler::Function(const char16_t* name) {
    functions_.push_back({name, static_cast<std::uint32_t>(code_.size())});
}

void QSAssembler::Byte(std::uint8_t value) {
    code_.push_back(value);
}

// Writes the low byte first. The cast to unsigned makes the shifts plain bit moves for negative
// values too: -2 becomes FE FF FF FF.
void QSAssembler::Int32(std::int32_t value) {
    for (int i = 0; i < 4; ++i)
        code_.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> (8 * i)));
}

void QSAssembler::Int64(std::int64_t value) {
    for (int i = 0; i < 8; ++i)
        code_.push_back(static_cast<std::uint8_t>(static_cast<std::uint64_t>(value) >> (8 * i)));
}

void QSAssembler::Double(double value) {
    Int64(std::bit_cast<std::int64_t>(value));
}

// Inline text is a count of UTF-16 units and then the units, low byte first, with no terminator:
// "Hi" gives 02 00 00 00 48 00 69 00.
void QSAssembler::String(const char16_t* text) {
    const std::u16string units(text);
    if (constantNames_) {
        constants_.push_back({static_cast<std::uint32_t>(code_.size()), units});
        // These eight bytes only hold the place, so that later offsets and jump distances come out
        // right; Finish has the image write the real reference instead of copying them.
        Int32(INT32_MIN);
        Int32(0);  // the number, written by the image
        return;
    }
    Int32(static_cast<std::int32_t>(units.size()));
    for (char16_t unit : units) {
        code_.push_back(static_cast<std::uint8_t>(unit));
        code_.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
}

// Reserves four bytes for a jump distance, so forward and backward jumps are handled alike once
// all labels are known.
void QSAssembler::Displacement(Label target) {
    fixups_.push_back({static_cast<std::uint32_t>(code_.size()), target});
    Int32(0);
}

void QSAssembler::New(std::uint8_t storage, std::uint8_t type, const char16_t* name,
                      const char16_t* className) {
    Byte(kNew);
    Byte(storage);
    Byte(type);
    // The class name goes before the variable name and is present only for type 0, where className
    // must not be null.
    if (type == 0) String(className);
    String(name);
}

void QSAssembler::Free() {
    Byte(kFree);
}

void QSAssembler::LoadObject(const char16_t* className) {
    Byte(kLoad);
    Byte(0);
    Byte(0);
    String(className);
}

void QSAssembler::LoadEmpty(std::uint8_t type) {
    Byte(kLoad);
    Byte(0);
    Byte(type);
}

void QSAssembler::LoadInteger(std::int32_t value) {
    Byte(kLoad);
    Byte(0);
    Byte(4);
    Int32(value);
}

void QSAssembler::LoadReal(double value) {
    Byte(kLoad);
    Byte(0);
    Byte(5);
    Double(value);
}

void QSAssembler::LoadString(const char16_t* text) {
    Byte(kLoad);
    Byte(0);
    Byte(6);
    String(text);
}

void QSAssembler::LoadInteger64(std::int64_t value) {
    Byte(kLoad);
    Byte(0);
    Byte(7);
    Int64(value);
}

void QSAssembler::LoadSpace(std::uint8_t storage) {
    Byte(kLoad);
    Byte(storage);
    Byte(1);
}

void QSAssembler::LoadNumber(std::uint8_t storage, std::int32_t number) {
    Byte(kLoad);
    Byte(storage);
    Byte(4);
    Int32(number);
}

void QSAssembler::LoadName(std::uint8_t storage, const char16_t* name) {
    Byte(kLoad);
    Byte(storage);
    Byte(6);
    String(name);
}

void QSAssembler::Store(std::uint8_t code) {
    Byte(kStore);
    Byte(code);
}

void QSAssembler::Enter(const char16_t* name, const std::vector<Parameter>& parameters) {
    Byte(kEnter);
    String(name);
    Int32(static_cast<std::int32_t>(parameters.size()));
    for (const Parameter& parameter : parameters) {
        Byte(parameter.type);
        if (parameter.type == 0) String(parameter.className);
        String(parameter.name);
    }
}

void QSAssembler::EnterTry(const char16_t* name, Label handler) {
    Byte(kEnter);
    String(name);
    // A count of -1 stands where the plain form has its parameter count, which tells the two forms
    // of Enter apart.
    Int32(-1);
    Byte(0);
    Displacement(handler);
}

void QSAssembler::Leave() {
    Byte(kLeave);
}

void QSAssembler::Jump(Label target) {
    Byte(kJump);
    Displacement(target);
}

void QSAssembler::JumpIf(bool whenTrue, Label target) {
    Byte(kConditionalJump);
    Byte(whenTrue ? 1 : 0);
    Displacement(target);
}

void QSAssembler::Call(std::uint8_t type, std::int32_t count, const char16_t* name) {
    Byte(kCall);
    Byte(type);
    Int32(count);
    String(name);
}

void QSAssembler::Return(std::uint8_t mode) {
    Byte(kReturn);
    Byte(mode);
}

void QSAssembler::Element(std::int32_t number) {
    Byte(kElement);
    Byte(4);
    Int32(number);
}

void QSAssembler::Element(const char16_t* name) {
    Byte(kElement);
    Byte(6);
    String(name);
}

void QSAssembler::ElementIndirect() {
    Byte(kElementIndirect);
}

void QSAssembler::Binary(std::uint8_t code) {
    Byte(kBinaryOperate);
    Byte(code);
}

void QSAssembler::Unary(std::uint8_t code) {
    Byte(kUnaryOperate);
    Byte(code);
}

void QSAssembler::Compare(std::uint8_t code) {
    Byte(kCompare);
    Byte(code);
}

TZKError QSAssembler::Finish() {
    for (const Fixup& fixup : fixups_) {
        const std::int64_t target = labels_[fixup.label];
        // Distances count from the end of the four-byte slot. With the slot at 10, a label at 30
        // gives 16 and a label at 4 gives -10, stored as F6 FF FF FF.
        const auto displacement = static_cast<std::uint32_t>(target - (fixup.offset + 4));
        for (int i = 0; i < 4; ++i)
            code_[fixup.offset + i] = static_cast<std::uint8_t>(displacement >> (8 * i));
    }
    // Buffer offset of the next byte to copy. References were noted in code order, so one forward
    // pass is enough: with 20 bytes and a reference at 6, it copies 0-5, writes the reference,
    // then copies 14-19.
    std::uint32_t written = 0;
    for (const ConstantReference& reference : constants_) {
        image_->WriteBytes(code_.data() + written, reference.offset - written);
        image_->WriteConstStringRef(VWideString(reference.text.c_str()));
        // Steps over the placeholder; the 8 must match both what String reserves and the size of
        // the reference the image writes.
        written = reference.offset + 8;
    }
    image_->WriteBytes(code_.data() + written, static_cast<std::uint32_t>(code_.size()) - written);
    image_->UpdateCodeView();
    for (const Entry& entry : functions_) {
        // Stops at the first name refused; the code and any earlier entries are already in the
        // image by then.
        if (TZKError error =
                image_->AddFunction(entry.name.c_str(), static_cast<std::int32_t>(base_ + entry.offset))) {
            return error;
        }
    }
    return image_->ResolveLinks();
}
