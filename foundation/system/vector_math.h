// The process-wide table of vector and matrix routines (a vector is three floats, a matrix twelve),
// filled with the x87 set or the SSE set according to the processor flags. The 3D subsystem
// registers both sets; until it does, every slot is null.
#pragma once
#include <cstdint>

enum VectorMathSlot : int {
    kVector3Negate,
    kVector3Add,
    kVector3Subtract,
    kVector3Scale,
    kVector3Divide,
    kVector3Length,
    kVector3Cross,
    kVector3Dot,
    kVector3Normalize,
    kMatrix3Negate,
    kMatrix3Add,
    kMatrix3Subtract,
    kMatrix3Scale,
    kMatrix3Determinant,
    kMatrix3Inverse,
    kMatrix3RevolveOnX,
    kMatrix3RevolveOnY,
    kMatrix3RevolveOnZ,
    kMatrix3RevolveToDirection,
    kMatrix3RevolveFromDirection,
    kMatrix3MagnifyByVector,
    kMatrix3PreMultiply,
    kMatrix3PostMultiply,
    kMatrix3TransformVector,
    kMatrix3TransformVectors,
    kVector3ArrayMinimum,
    kVector3ArrayMaximum,
    kVectorMathSlotCount
};

// Each slot holds a routine of its own signature; callers convert it back to that signature.
using VectorMathRoutine = void (*)();
extern VectorMathRoutine VectorMathTable[kVectorMathSlotCount];

// The two sets, each kVectorMathSlotCount routines; null removes them.
void RegisterVectorMathRoutines(const VectorMathRoutine* x87Set, const VectorMathRoutine* sseSet);
// Fills the table with the SSE set when the processor flags have SSE, else with the x87 set.
void SelectVectorMathRoutines();
