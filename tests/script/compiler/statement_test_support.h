// What the statement code tests share: the bytes that statements emit inside a function, and the
// same code written out with the test assembler, whose labels stand for the jump targets.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "script/runtime/image/execution_image.h"
#include "tests/script/compiler/expression_test_support.h"
#include "tests/support/qs_assembler.h"

namespace statement_test {

struct Emitted {
    std::string error;  // the first statement's failure, else empty
    std::string code;   // the bytes the body emitted, in hexadecimal
};

inline std::string Hex(const std::uint8_t* bytes, std::size_t count) {
    std::string text;
    char digits[4];
    for (std::size_t i = 0; i < count; ++i) {
        std::snprintf(digits, sizeof digits, i + 1 < count ? "%02X " : "%02X", bytes[i]);
        text += digits;
    }
    return text;
}

// Compiles the header (a Function statement) and then the body lines; the code of the body with
// the constant-string numbers that the image gives after its links are resolved.
inline Emitted CompileBody(std::u16string_view header, std::u16string_view body,
                           expression_test::Workbench* bench = nullptr) {
    expression_test::Workbench own;
    if (bench == nullptr) bench = &own;
    Emitted result;
    result.error = bench->Statements(header);
    VQSExecutionImage& target = bench->GetTarget();
    target.UpdateCodeView();
    const std::uint32_t start = target.GetCodeSize();
    if (result.error.empty()) result.error = bench->Statements(body);
    target.UpdateCodeView();
    target.ResolveLinks();
    target.UpdateCodeView();
    result.code = Hex(target.GetCode() + start, target.GetCodeSize() - start);
    return result;
}

// The code that the writer assembles into an image of its own, in hexadecimal.
inline std::string Assemble(const std::function<void(QSAssembler&)>& write) {
    VQSExecutionImage image;
    QSAssembler assembler(&image);
    write(assembler);
    if (assembler.Finish() != nullptr) return "assembly failed";
    image.UpdateCodeView();
    return Hex(image.GetCode(), image.GetCodeSize());
}

using Label = QSAssembler::Label;

constexpr std::uint8_t kStack = 1;
constexpr std::uint8_t kIntegerType = 4;
constexpr std::uint8_t kAssign = 255;
constexpr std::uint8_t kAdd = 0;
constexpr std::uint8_t kEqual = 1;
constexpr std::uint8_t kGreater = 4;

// Statements after a function header and the code they must give.
struct Case {
    const char* what;
    const char16_t* header;
    const char16_t* body;
    std::function<void(QSAssembler&)> expected;
};

template <std::size_t N>
void ExpectCode(const Case (&cases)[N]) {
    for (const Case& c : cases) {
        const Emitted emitted = CompileBody(c.header, c.body);
        EXPECT_EQ(emitted.error, "") << c.what;
        EXPECT_EQ(emitted.code, Assemble(c.expected)) << c.what;
    }
}

// The exit test's tail: stay in the loop when the test answers the sense, else leave the loop
// frame and jump to the exit.
inline void ExitUnless(QSAssembler& a, bool stayWhenTrue, Label exit) {
    const Label stay = a.NewLabel();
    a.JumpIf(stayWhenTrue, stay);
    a.Leave();
    a.Jump(exit);
    a.Bind(stay);
}

// The update counter += step of the counter in the slot.
inline void Increment(QSAssembler& a, std::int32_t slot, std::int32_t step) {
    a.LoadNumber(kStack, slot);
    a.LoadInteger(step);
    a.Store(kAdd);
    a.Free();
}

// The head of a For loop with the default step, up to the frame of its first pass: the loop
// frame, the counter in the slot with its start value when it has one, the update that the
// first pass skips, and the exit test that the writer emits.
struct CountingLoop {
    Label update;
    Label exit;
};

inline CountingLoop BeginCountingLoop(QSAssembler& a, const char16_t* counter, std::int32_t slot,
                                      const std::int32_t* start, const std::function<void()>& test) {
    const CountingLoop loop{a.NewLabel(), a.NewLabel()};
    const Label first = a.NewLabel();
    a.Enter(u"");
    a.New(kStack, kIntegerType, counter);
    if (start != nullptr) {
        a.LoadInteger(*start);
        a.Store(kAssign);
    }
    a.Jump(first);
    a.Bind(loop.update);
    Increment(a, slot, 1);
    a.Bind(first);
    test();
    ExitUnless(a, false, loop.exit);
    a.Enter(u"");
    return loop;
}

// "For i := start To limit": the loop ends when the counter passes the limit.
inline CountingLoop BeginCountingLoop(QSAssembler& a, std::int32_t slot, std::int32_t start,
                                      std::int32_t limit) {
    return BeginCountingLoop(a, u"i", slot, &start, [&] {
        a.LoadNumber(kStack, slot);
        a.LoadInteger(limit);
        a.Compare(kGreater);
    });
}

// Next: the pass's frame is left and the loop goes on with its update.
inline void EndCountingLoop(QSAssembler& a, const CountingLoop& loop) {
    a.Leave();
    a.Jump(loop.update);
    a.Bind(loop.exit);
}

}  // namespace statement_test
