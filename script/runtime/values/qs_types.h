// Codes shared by the values, the instructions and the compiler: type tags, operator codes and
// storage classes.
#pragma once
#include <cstdint>

// Type tag of a script object; also the type code of the factory and of the load instruction.
enum VQSTypeTag : std::int32_t {
    kQSTypeDestroyed = -1,  // set by the base destructor as its last step
    kQSTypeObject = 0,      // object of a script class, a structure, or a half-built object
    kQSTypeReference = 1,
    kQSTypeArray = 2,  // also the stack and the global spaces
    kQSTypeHash = 3,
    kQSTypeInteger = 4,
    kQSTypeReal = 5,
    kQSTypeString = 6,
    kQSTypeCount = 8,  // pools exist for tags 0 to 7
};

// Binary operator codes: the byte the binary and store instructions carry.
enum VQSBinaryCode : std::int32_t {
    kQSBinaryAdd = 0,         // + (String: append; Array: append an element)
    kQSBinarySubtract = 1,    // -
    kQSBinaryMultiply = 2,    // * (String: repeat)
    kQSBinaryDivide = 3,      // /
    kQSBinaryModulo = 4,      // mod %
    kQSBinaryAnd = 5,         // and &
    kQSBinaryOr = 6,          // or |
    kQSBinaryXor = 7,         // xor ^
    kQSBinaryLogicalAnd = 8,  // land &&
    kQSBinaryLogicalOr = 9,   // lor ||
};

enum VQSUnaryCode : std::int32_t {
    kQSUnaryPlus = 0,        // +
    kQSUnaryNegate = 1,      // - (String: reverse)
    kQSUnaryNot = 2,         // not ~
    kQSUnaryLogicalNot = 3,  // lnot !
};

enum VQSCompareCode : std::int32_t {
    kQSCompareNotEqual = 0,
    kQSCompareEqual = 1,
    kQSCompareLess = 2,
    kQSCompareLessEqual = 3,
    kQSCompareGreater = 4,
    kQSCompareGreaterEqual = 5,
};

// The store instruction's operator byte for plain assignment; 0 to 7 are compound assignments
// with that binary code.
constexpr std::int32_t kQSStoreAssign = 255;

// Truth values of the language.
constexpr std::int64_t kQSTrue = -1;
constexpr std::int64_t kQSFalse = 0;

// Where a variable operand lives.
enum VQSStorageClass : std::int32_t {
    kQSStorageImmediate = 0,  // load only
    kQSStorageStack = 1,      // the current function's variables
    kQSStorageThis = 2,       // members of the this object
    kQSStorageGlobal = 3,     // the image's global variables
    kQSStorageData = 4,       // the image's data objects
};
