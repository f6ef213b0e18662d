// The byte values of the instruction set's names. Compiled images and the test assembler's own
// encoding depend on them, so a renumbered or reordered name must fail here.
#include <gtest/gtest.h>

#include <cstdint>

#include "script/runtime/image/qs_instructions.h"

namespace {

// Both numbers are signed 64-bit, so constants of differing types fit one table and the -1 of
// kEnterTry compares without turning into a large unsigned value.
struct Code {
    std::int64_t value;
    std::int64_t byte;
    const char* name;
};

// Values need to be distinct only within one use of a name. kLoadReference and kLoadSpace are both
// 1, kLoadInteger and kLoadSlot both 4, kLoadString and kLoadName both 6, so equal rows here are
// intended.
TEST(InstructionCodesTest, EveryNameStandsForItsByte) {
    // The opcodes run without a gap from 0x00 to 0x0E, which makes kOpcodeCount 15. An opcode
    // added at the end changes that row as well as needing its own.
    const Code codes[] = {
        {kOpNew, 0x00, "New"},
        {kOpFree, 0x01, "Free"},
        {kOpLoad, 0x02, "Load"},
        {kOpStore, 0x03, "Store"},
        {kOpEnter, 0x04, "Enter"},
        {kOpLeave, 0x05, "Leave"},
        {kOpJump, 0x06, "Jump"},
        {kOpConditionalJump, 0x07, "ConditionalJump"},
        {kOpCall, 0x08, "Call"},
        {kOpReturn, 0x09, "Return"},
        {kOpElement, 0x0A, "Element"},
        {kOpElementIndirect, 0x0B, "ElementIndirect"},
        {kOpBinaryOperate, 0x0C, "BinaryOperate"},
        {kOpUnaryOperate, 0x0D, "UnaryOperate"},
        {kOpCompare, 0x0E, "Compare"},
        {kOpcodeCount, 15, "opcode count"},

        {kLoadObject, 0, "Load object"},
        {kLoadReference, 1, "Load Reference"},
        {kLoadSpace, 1, "Load space"},
        {kLoadArray, 2, "Load Array"},
        {kLoadHash, 3, "Load Hash"},
        {kLoadInteger, 4, "Load Integer"},
        {kLoadSlot, 4, "Load slot"},
        {kLoadReal, 5, "Load Real"},
        {kLoadString, 6, "Load String"},
        {kLoadName, 6, "Load name"},
        {kLoadInteger64, 7, "Load 64-bit Integer"},

        {kCallGlobal, 0, "global call"},
        {kCallMember, 2, "member call"},
        {kCallGlobalClass, 3, "GLOBAL call"},
        {kCallThisMember, 5, "this member call"},

        {kReturnValue, 0, "return a value"},
        {kReturnNoValue, 1, "return nothing"},
        {kReturnLeaving, 2, "return leaving"},
        {kReturnThrow, 3, "throw"},

        {kEnterTry, -1, "try count"},
        {kEnterTryExtension, 0, "try extension"},
    };
    // EXPECT_EQ carries on after a mismatch, so one run lists every name that moved, not just the
    // first.
    for (const Code& code : codes) EXPECT_EQ(code.value, code.byte) << code.name;
}

}  // namespace
