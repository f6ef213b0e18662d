// What the Integer and the Real share: numbers read from script text and the comparison codes
// applied to two numbers of one kind.
#pragma once
#include <cstdint>

#include "script/runtime/values/qs_types.h"

class VWideString;

// The text read the way script source reads numbers: an optional sign, digits with at most one
// full stop, or digits with a radix suffix H, O, T or B. Text without a number reads as 0.
std::int64_t ReadIntegerText(const VWideString& text);
double ReadRealText(const VWideString& text);
// Decimal digits of a 64-bit value, "-" first when negative; empty when memory runs out.
VWideString IntegerText(std::int64_t value);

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
