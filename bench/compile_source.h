// The generated script that the compile benchmark times and the image digest test pins: units of
// 25 lines (globals, functions with locals, loops, branches, calls, strings, comments and
// continued lines) repeated with "#" replaced by the unit's number.
#pragma once
#include <cstdint>
#include <string>

namespace compile_source {

// The size the compile speed target is set for.
inline constexpr int kScriptLines = 200000;

// One unit of 25 lines; "#" is replaced by the unit's number.
inline constexpr char16_t kUnit[] =
    u"; unit # of the generated script\n"
    u"Integer total# := #\n"
    u"String title# := \"unit #; generated\"\n"
    u"\n"
    u"Function Work#(Integer a, Integer b)\n"
    u"    Integer sum := a + b * 2 ; the first local\n"
    u"    Real scale := 1.5\n"
    u"    For i := 0 To 9\n"
    u"        If sum > 100\n"
    u"            sum := sum - 7\n"
    u"        ElseIf sum == 3\n"
    u"            sum := sum + 1\n"
    u"        Else\n"
    u"            sum := sum + i * (a - b)\n"
    u"        EndIf\n"
    u"    Next\n"
    u"    While sum > 1000\n"
    u"        sum := sum / 2\n"
    u"    EndWhile\n"
    u"    total# := total# + Helper#(sum, \\\n"
    u"        scale)\n"
    u"    Return sum + Combine(a,\n"
    u"        b, title#)\n"
    u"EndFunc\n"
    u"\n";

// Units repeated with "#" replaced by the unit's number until the text has the lines.
template <typename Char>
std::basic_string<Char> Repeat(const Char* unitText, std::int64_t lineCount) {
    const std::basic_string<Char> unit(unitText);
    std::basic_string<Char> text;
    std::int64_t lines = 0;
    for (int n = 0; lines < lineCount; ++n) {
        std::basic_string<Char> number;
        for (char c : std::to_string(n)) number += static_cast<Char>(c);
        for (Char c : unit) {
            if (c == '#') {
                text += number;
            } else {
                text += c;
                if (c == '\n') ++lines;
            }
        }
    }
    return text;
}

inline std::u16string GeneratedScript(std::int64_t lineCount) {
    return Repeat(kUnit, lineCount);
}

}  // namespace compile_source
