#include "script/objects/system/file/real_line_text.h"

#include <cstdint>

#include "script/runtime/values/qs_number_support.h"

namespace {

constexpr double kScale = 1e9;

}  // namespace

VWideString RealLineText(double value) {
    VWideString text;
    double v = value;
    if (v < 0) {
        text.AppendChar(u'-');
        v = -v;
    }
    // Nine decimals in a 64-bit integer reach about 9.2e9; a larger value (or one that is not a
    // number) takes the digits that the String conversion gives it rather than a wrong "0.0".
    const double scaled = v * kScale + 0.5;
    if (!(scaled < 9.2e18)) {
        text.Append(VWideString::VWideStringFromReal(v, 0));
        return text;
    }
    const auto t = static_cast<std::int64_t>(scaled);
    const std::int64_t whole = t / 1000000000;
    text.Append(IntegerText(whole));
    text.AppendChar(u'.');
    std::int64_t fraction = static_cast<std::int64_t>((v - static_cast<double>(whole)) * kScale + 0.5);
    for (std::int64_t place = 100000000; place > 0 && fraction != 0; place /= 10) {
        text.AppendChar(static_cast<char16_t>(u'0' + fraction / place % 10));
        fraction %= place;
    }
    return text;
}
