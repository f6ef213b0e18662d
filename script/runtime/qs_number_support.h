// What the Integer and the Real share: numbers read from script text, the comparison codes
// applied to two numbers of one kind, and the 64-bit little-endian words of their records.
#pragma once
#include <cstdint>

#include "script/runtime/qs_types.h"

class TZKFileObject;
class VWideString;

// The text read the way script source reads numbers: an optional sign, digits with at most one
// full stop, or digits with a radix suffix H, O, T or B. Text without a number reads as 0.
std::int64_t ReadIntegerText(const VWideString& text);
double ReadRealText(const VWideString& text);

// One 8-byte little-endian field; false on a short write or read (the out word unchanged).
bool WriteRecordWord64(TZKFileObject* file, std::uint64_t word);
bool ReadRecordWord64(TZKFileObject* file, std::uint64_t* word);

// Writes -1 (true) or 0 into the result for comparison codes 0 to 5; other codes write nothing.
template <typename Number>
void CompareNumbers(std::int32_t code, Number left, Number right, std::int32_t* result) {
    bool truth;
    switch (code) {
        case kQSCompareNotEqual:
            truth = left != right;
            break;
        case kQSCompareEqual:
            truth = left == right;
            break;
        case kQSCompareLess:
            truth = left < right;
            break;
        case kQSCompareLessEqual:
            truth = left <= right;
            break;
        case kQSCompareGreater:
            truth = left > right;
            break;
        case kQSCompareGreaterEqual:
            truth = left >= right;
            break;
        default:
            return;
    }
    *result = static_cast<std::int32_t>(truth ? kQSTrue : kQSFalse);
}
