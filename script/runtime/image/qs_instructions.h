// The instruction set of the virtual machine: the bytes the compiler writes into the code area of
// an image and a context executes, one instruction per step.
//
// An instruction is an opcode byte followed by its operands, with no alignment:
//
//   +--------+-----------+-----------+-- ... --+
//   | opcode | operand 1 | operand 2 |         |
//   +--------+-----------+-----------+-- ... --+
//
// Operands, multi-byte ones little-endian:
//
//   byte    1 byte   unsigned
//   int32   4 bytes  signed
//   disp32  4 bytes  signed, counted from the first byte after it
//   int64   8 bytes  signed
//   double  8 bytes  IEEE 754
//   string  int32 n, then n UTF-16 units (2n bytes, no terminator); n = 0 is the empty text
//           int32 INT32_MIN, then int32 number of a constant string of the image
//
// The operand values that are no instruction's own (storage classes, type codes, operator codes)
// are those of the values, in script/runtime/values/qs_types.h.
#pragma once
#include <cstdint>

enum VQSOpcode : std::uint8_t {
    kOpNew = 0,               // byte class, byte type, [string class name when type 0], string name
    kOpFree = 1,              // -
    kOpLoad = 2,              // byte class, byte kind (VQSLoadKind), the kind's operand
    kOpStore = 3,             // byte operator: kQSStoreAssign or a compound binary code
    kOpEnter = 4,             // string namespace, int32 n, then n parameters: byte type, [string
                              // class name when type 0], string name; or n = kEnterTry: byte
                              // kEnterTryExtension, disp32 handler
    kOpLeave = 5,             // -
    kOpJump = 6,              // disp32 target
    kOpConditionalJump = 7,   // byte sense (non-zero: jump when true, 0: when false), disp32 target
    kOpCall = 8,              // byte kind (VQSCallKind), int32 argument count, string function name
    kOpReturn = 9,            // byte mode (VQSReturnMode)
    kOpElement = 10,          // byte kind kLoadSlot, int32 number; or kLoadName, string name
    kOpElementIndirect = 11,  // -
    kOpBinaryOperate = 12,    // byte binary code
    kOpUnaryOperate = 13,     // byte unary code
    kOpCompare = 14,          // byte comparison code
};

// Every byte from here on is no opcode.
constexpr std::uint32_t kOpcodeCount = kOpCompare + 1;

// Load's kind byte. With the immediate storage class it names the value made, and kinds 0 to 6 are
// the type codes; with a space (the other classes) it names what of the space is loaded. Element
// takes kLoadSlot and kLoadName.
enum VQSLoadKind : std::uint8_t {
    kLoadObject = 0,     // immediate: string class name; a new object of that class
    kLoadReference = 1,  // immediate: an unbound Reference
    kLoadSpace = 1,      // space: the space itself
    kLoadArray = 2,      // immediate: an empty Array
    kLoadHash = 3,       // immediate: an empty Hash
    kLoadInteger = 4,    // immediate: int32, sign-extended
    kLoadSlot = 4,       // space or Element: int32 slot or element number
    kLoadReal = 5,       // immediate: double
    kLoadString = 6,     // immediate: string text
    kLoadName = 6,       // space or Element: string variable or member name
    kLoadInteger64 = 7,  // immediate: int64
};

// Call's kind byte: where the function is looked for. Any other value calls a global function.
enum VQSCallKind : std::uint8_t {
    kCallGlobal = 0,       // a global function; also the call of a throw
    kCallMember = 2,       // a member of the first argument
    kCallGlobalClass = 3,  // a global function named through the GLOBAL class
    kCallThisMember = 5,   // a member of the this object, else a global function
};

// Return's mode byte.
enum VQSReturnMode : std::uint8_t {
    kReturnValue = 0,    // pops the value returned
    kReturnNoValue = 1,  // returns nothing
    kReturnLeaving = 2,  // pops the value; a Call right before is a tail call
    kReturnThrow = 3,    // right after a Call: throws its arguments instead of calling
};

// Enter's parameter count for a try namespace, and the one extension byte that may follow it.
constexpr std::int32_t kEnterTry = -1;
constexpr std::uint8_t kEnterTryExtension = 0;
