// Decoding one instruction: its operands read in code order, each checked to lie wholly inside
// the code, so a cut-off instruction fails where the reading stopped instead of reading past it.
#include "script/runtime/vm/decoded_code.h"

#include <bit>
#include <climits>

#include "script/runtime/image/qs_instructions.h"
#include "script/runtime/values/qs_assert.h"

namespace {

constexpr const char* kBadInstructionPointer = "命令ポインタが不正です。";

// Reads operands from the position on; a read that the code cannot satisfy moves nothing.
class VOperandReader {
public:
    // Borrows the image and its code bytes, so a reader must not outlive them. Decode makes one
    // for each instruction it reads.
    VOperandReader(const VQSExecutionImage& image, std::uint32_t position)
        : image_(image), code_(image.GetCode()), size_(image.GetCodeSize()), position_(position) {}

    std::uint32_t GetPosition() const { return position_; }

    // The byte at the distance from the position, or -1 past the code.
    std::int32_t Peek(std::uint32_t distance) const {
        // The sum is made in 64 bits, so a position near the top of the 32-bit range cannot wrap
        // round to a small offset and pass the check.
        const std::uint64_t at = std::uint64_t{position_} + distance;
        return at < size_ ? code_[at] : -1;
    }

    bool Byte(std::uint8_t* value) {
        const std::uint8_t* bytes = Take(1);
        if (bytes == nullptr) return false;
        *value = *bytes;
        return true;
    }

    bool Int32(std::int32_t* value) {
        const std::uint8_t* bytes = Take(4);
        if (bytes == nullptr) return false;
        *value = static_cast<std::int32_t>(std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 |
                                           std::uint32_t{bytes[2]} << 16 | std::uint32_t{bytes[3]} << 24);
        return true;
    }

    bool Int64(std::int64_t* value) {
        const std::uint8_t* bytes = Take(8);
        if (bytes == nullptr) return false;
        std::uint64_t bits = 0;
        // Little-endian: the highest byte goes in first and each step shifts it up, so bytes 01 02
        // followed by six zeros give 0x0201, or 513.
        for (int i = 7; i >= 0; --i) bits = bits << 8 | bytes[i];
        *value = static_cast<std::int64_t>(bits);
        return true;
    }

    bool Double(double* value) {
        std::int64_t bits = 0;
        if (!Int64(&bits)) return false;
        *value = std::bit_cast<double>(bits);
        return true;
    }

    // A displacement, made the position it leads to from just past it.
    bool Target(std::int32_t* target) {
        // Int32 has already moved the position past the displacement when the sum is made. A Jump
        // at 10 has its displacement at 11 to 14, so -15 leads from 15 to 0. The unsigned sum
        // makes a negative displacement wrap to the right place.
        std::int32_t displacement = 0;
        if (!Int32(&displacement)) return false;
        *target = static_cast<std::int32_t>(position_ + static_cast<std::uint32_t>(displacement));
        return true;
    }

    // Reads a length and then that many two-byte units, or, for the marker length INT32_MIN, the
    // number of a constant string. A failure after the length leaves the position past what was
    // read.
    bool Text(VQSDecodedText* text) {
        std::int32_t length = 0;
        if (!Int32(&length)) return false;
        if (length == INT32_MIN) {
            std::int32_t number = 0;
            if (!Int32(&number)) return false;
            text->isConstant = true;
            // The string stays the image's own; inlineText remains empty. A number that names no
            // constant is not a failure here.
            text->string = image_.GetConstString(number);
            return true;
        }
        // The upper bound keeps twice the length within 32 bits, so Take is asked for the true
        // byte count: a length of 3 takes 6 bytes.
        if (length < 0 || length > INT32_MAX / 2) return false;
        const std::uint8_t* bytes = Take(2 * static_cast<std::uint32_t>(length));
        if (bytes == nullptr) return false;
        // Empty text stays without a buffer, as the strings made of it do.
        std::unique_ptr<VQSString> string(new VQSString);
        if (string == nullptr) return false;
        if (length > 0) {
            VWideString& target = string->GetText();
            char16_t* units = target.ReserveBuffer(static_cast<std::uint32_t>(length));
            if (units == nullptr) return false;
            for (std::int32_t i = 0; i < length; ++i) {
                units[i] = static_cast<char16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
            }
            target.FixLength(length);
        }
        text->isConstant = false;
        // The plain pointer is taken before the move empties the local owner. It stays right when
        // the operand is moved later, because the string itself stays where it is on the heap.
        text->string = string.get();
        text->inlineText = std::move(string);
        return true;
    }

private:
    const std::uint8_t* Take(std::uint32_t count) {
        // The position is compared first because the unsigned subtraction would otherwise wrap to
        // a huge remainder. With 3 bytes left, a request for 4 gives null and the position stays.
        if (position_ > size_ || size_ - position_ < count) return nullptr;
        const std::uint8_t* bytes = code_ + position_;
        position_ += count;
        return bytes;
    }

    const VQSExecutionImage& image_;
    const std::uint8_t* code_;
    std::uint32_t size_;
    std::uint32_t position_;
};

// Reads the operands of the instruction's opcode; a message when they cannot be read or name
// nothing that could run.
TZKError ReadOperands(VOperandReader& reader, VQSDecodedInstruction* instruction) {
    VQSDecodedInstruction& in = *instruction;
    // Operands are read strictly in code order and reading stops at the first failure, so those
    // already read stay in the instruction and the reader's position tells how far it got.
    switch (in.opcode) {
        case kOpNew:
            if (!reader.Byte(&in.first) || !reader.Byte(&in.second) ||
                (in.second == kQSTypeObject && !reader.Text(&in.className)) || !reader.Text(&in.name)) {
                return kBadInstructionPointer;
            }
            return nullptr;
        case kOpLoad:
            if (!reader.Byte(&in.first) || !reader.Byte(&in.second)) return kBadInstructionPointer;
            if (in.first == kQSStorageImmediate) {
                switch (in.second) {
                    case kLoadObject:
                    case kLoadString:
                        return reader.Text(&in.name) ? nullptr : kBadInstructionPointer;
                    case kLoadReference:
                    case kLoadArray:
                    case kLoadHash:
                        return nullptr;
                    case kLoadInteger: {
                        std::int32_t value = 0;
                        if (!reader.Int32(&value)) return kBadInstructionPointer;
                        // Widened with its sign, so that both integer widths end in the same field
                        // and can share one dispatch form.
                        in.integer = value;
                        return nullptr;
                    }
                    case kLoadReal:
                        return reader.Double(&in.real) ? nullptr : kBadInstructionPointer;
                    case kLoadInteger64:
                        return reader.Int64(&in.integer) ? nullptr : kBadInstructionPointer;
                    default:
                        return "不正な型情報です。";
                }
            }
            if (in.first == 5) return "不正な要素参照です。";
            if (in.first != kQSStorageStack && in.first != kQSStorageThis && in.first != kQSStorageGlobal &&
                in.first != kQSStorageData) {
                return "不正な記憶クラスです。";
            }
            if (in.second == kLoadSlot) {
                if (!reader.Int32(&in.number)) return kBadInstructionPointer;
            } else if (in.second == kLoadName) {
                if (!reader.Text(&in.name)) return kBadInstructionPointer;
            } else if (in.second != kLoadSpace) {
                return "不正な要素参照です。";
            }
            // Only a look ahead: the BinaryOperate keeps its own offset and is decoded as an entry
            // of its own. At the end of the code Peek gives -1, which matches no opcode.
            in.feedsOperation = reader.Peek(0) == kOpBinaryOperate;
            return nullptr;
        case kOpStore:
        case kOpReturn:
        case kOpBinaryOperate:
        case kOpUnaryOperate:
        case kOpCompare:
            return reader.Byte(&in.first) ? nullptr : kBadInstructionPointer;
        case kOpEnter:
            if (!reader.Text(&in.name) || !reader.Int32(&in.number)) return kBadInstructionPointer;
            // The try marker stands in the place of the parameter count, so it must be told apart
            // before the loop takes the number as a count.
            if (in.number == kEnterTry) {
                std::uint8_t extension = 0;
                if (!reader.Byte(&extension)) return kBadInstructionPointer;
                if (extension != kEnterTryExtension)
                    return "定義されていない拡張名前空間命令を実行しようとしました。";
                return reader.Target(&in.target) ? nullptr : kBadInstructionPointer;
            }
            // Each parameter is read before it is kept: a count from the code sizes nothing.
            for (std::int32_t i = 0; i < in.number; ++i) {
                // A count larger than the code can hold fails at the first parameter that is cut
                // off; a count of zero reads none.
                VQSDecodedParameter parameter;
                if (!reader.Byte(&parameter.type) ||
                    (parameter.type == kQSTypeObject && !reader.Text(&parameter.className)) ||
                    !reader.Text(&parameter.name)) {
                    return kBadInstructionPointer;
                }
                in.parameters.push_back(std::move(parameter));
            }
            return nullptr;
        case kOpJump:
            return reader.Target(&in.target) ? nullptr : kBadInstructionPointer;
        case kOpConditionalJump:
            return reader.Byte(&in.first) && reader.Target(&in.target) ? nullptr : kBadInstructionPointer;
        case kOpCall:
            if (!reader.Byte(&in.first) || !reader.Int32(&in.number) || !reader.Text(&in.name))
                return kBadInstructionPointer;
            // Peek(0) is the next opcode and Peek(1) its mode byte. A Return cut off before its
            // mode gives -1, the same as no Return at all.
            in.returnMode = reader.Peek(0) == kOpReturn ? reader.Peek(1) : -1;
            return nullptr;
        case kOpElement:
            if (!reader.Byte(&in.first)) return kBadInstructionPointer;
            if (in.first == kLoadSlot) return reader.Int32(&in.number) ? nullptr : kBadInstructionPointer;
            if (in.first == kLoadName) return reader.Text(&in.name) ? nullptr : kBadInstructionPointer;
            return nullptr;
        default:  // Free, Leave and ElementIndirect have no operands
            return nullptr;
    }
}

// A form with the value of an opcode would send that opcode to the wrong handler.
static_assert(kDispatchLoadSlot == kOpcodeCount, "the forms follow the opcodes");

// The form the run loop dispatches the read instruction on.
std::uint8_t DispatchFormOf(const VQSDecodedInstruction& in) {
    // Tested first, because a Load cut off in its slot number already has the storage and kind
    // that would pick the slot form below.
    if (in.failure != nullptr) return kDispatchFailure;
    if (in.opcode == kOpLoad) {
        if (in.first == kQSStorageStack && in.second == kLoadSlot) return kDispatchLoadSlot;
        if (in.first == kQSStorageImmediate && (in.second == kLoadInteger || in.second == kLoadInteger64))
            return kDispatchLoadInteger;
    }
    return in.opcode;
}

}  // namespace

// Reached from At when the offset has no entry under the current code stamp. It renews the table
// if the code changed, then reads one instruction and files it.
VQSDecodedInstruction& VQSDecodedCode::Decode(const VQSExecutionImage& image, std::uint32_t offset,
                                              bool inUse) {
    QS_ASSERT(offset < image.GetCodeSize());
    if (stamp_ != image.GetCodeStamp() || table_ == nullptr) {
        // An instruction further out may still hold a reference into the old table. Moving the
        // owning pointer leaves the table and its entries in place, so that reference stays valid.
        if (inUse && table_ != nullptr) retired_.push_back(std::move(table_));
        if (!inUse) retired_.clear();
        table_ = std::make_unique<Table>();
        // One pointer for each code byte; null marks an offset where no instruction has been
        // decoded yet.
        table_->byOffset.assign(image.GetCodeSize(), nullptr);
        stamp_ = image.GetCodeStamp();
    }
    // Appending to a deque moves no existing entry, so the pointers in byOffset and references
    // held by running instructions survive later decoding.
    VQSDecodedInstruction& instruction = table_->entries.emplace_back();
    instruction.opcode = image.GetCode()[offset];
    VOperandReader reader(image, offset + 1);
    // An unknown opcode has no known operands, so nothing more is read and next becomes offset +
    // 1.
    if (instruction.opcode >= kOpcodeCount) {
        instruction.failure = "不正な命令コードです。";
    } else {
        instruction.failure = ReadOperands(reader, &instruction);
    }
    // Must follow the setting of failure, which decides the form before anything else.
    instruction.dispatch = DispatchFormOf(instruction);
    // A slot Load at 20 has two byte operands and a four-byte number, so next is 27. A Jump at 10
    // in 13 bytes of code fails with next at 11.
    instruction.next = static_cast<std::int32_t>(reader.GetPosition());
    // Failed instructions are filed too, so running one again gives the same message without
    // another read.
    table_->byOffset[offset] = &instruction;
    return instruction;
}
