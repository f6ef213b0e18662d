// The virtual machine on three programs written with the test assembler: recursive calls
// (fib(27)), a counting loop of ten million rounds, and a million member calls of a native member
// function. Each reports calls and instructions per second; bench/vm_vs_lua.sh runs the same
// programs in Lua 5.4 beside them.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "bench/script_bench_main.h"
#include "script/runtime/image/execution_image.h"
#include "script/runtime/vm/qs_context.h"
#include "script/runtime/values/qs_integer.h"
#include "tests/support/qs_assembler.h"

namespace {

constexpr std::uint8_t kStack = 1;
constexpr std::uint8_t kInteger = 4;
constexpr std::uint8_t kCallGlobal = 0;
constexpr std::uint8_t kCallMember = 2;
constexpr std::uint8_t kLess = 2;
constexpr std::uint8_t kAdd = 0;
constexpr std::uint8_t kSubtract = 1;

// fib(n): n < 2 ? n : fib(n - 1) + fib(n - 2), its parameter reached by number as compiled code
// reaches locals.
void WriteFibonacci(QSAssembler& code) {
    const QSAssembler::Label recurse = code.NewLabel();
    code.Function(u"fib");
    code.Enter(u"fib", {{kInteger, u"n"}});
    code.LoadNumber(kStack, 0);
    code.LoadInteger(2);
    code.Compare(kLess);
    code.JumpIf(false, recurse);
    code.LoadNumber(kStack, 0);
    code.Return();
    code.Bind(recurse);
    code.LoadNumber(kStack, 0);
    code.LoadInteger(1);
    code.Binary(kSubtract);
    code.Call(kCallGlobal, 1, u"fib");
    code.LoadNumber(kStack, 0);
    code.LoadInteger(2);
    code.Binary(kSubtract);
    code.Call(kCallGlobal, 1, u"fib");
    code.Binary(kAdd);
    code.Return();
}

// loop(limit): s = 0; for i = 0 while i < limit: s += i (or s += i.Abs() with a member call).
void WriteLoop(QSAssembler& code, const char16_t* name, bool memberCall) {
    const QSAssembler::Label top = code.NewLabel();
    const QSAssembler::Label end = code.NewLabel();
    code.Function(name);
    code.Enter(name, {{kInteger, u"limit"}});
    code.New(kStack, kInteger, u"i");
    code.New(kStack, kInteger, u"s");
    code.Bind(top);
    code.LoadNumber(kStack, 1);
    code.LoadNumber(kStack, 0);
    code.Compare(kLess);
    code.JumpIf(false, end);
    code.LoadNumber(kStack, 2);
    code.LoadNumber(kStack, 1);
    if (memberCall) code.Call(kCallMember, 1, u"Abs");
    code.Store(kAdd);
    code.Free();
    code.LoadNumber(kStack, 1);
    code.LoadInteger(1);
    code.Store(kAdd);
    code.Free();
    code.Jump(top);
    code.Bind(end);
    code.LoadNumber(kStack, 2);
    code.Return();
}

class Program {
public:
    Program() {
        QSAssembler code(&image_);
        code.SetConstantNames(true);
        WriteFibonacci(code);
        WriteLoop(code, u"loop", false);
        WriteLoop(code, u"members", true);
        if (TZKError error = code.Finish()) Fail(GetErrorMessage(error));
        context_.AttachImage(&image_, true);
    }

    // Runs the function with an Integer argument; its Integer result.
    std::int64_t Call(const char16_t* name, std::int64_t argument) {
        VQSInteger value(argument);
        VQSObjectList arguments;
        arguments.Add(&value);
        if (TZKError error = context_.CallFunction(Entry(name), &arguments)) Fail(GetErrorMessage(error));
        VQSObject* result = context_.GetResult();
        return static_cast<VQSInteger*>(VQSObject::GetRealObject(result))->GetValue();
    }

    // The number of instructions one call executes, stepped one by one.
    std::int64_t CountInstructions(const char16_t* name, std::int64_t argument) {
        context_.SetInstructionPointer(Entry(name));
        context_.GetArguments()->Add(new VQSInteger(argument));
        context_.SetState(VQSContext::kRunning);
        std::int64_t count = 0;
        while (context_.GetState() == VQSContext::kRunning) {
            if (TZKError error = context_.Step()) Fail(GetErrorMessage(error));
            ++count;
        }
        return count;
    }

private:
    std::int32_t Entry(const char16_t* name) {
        const std::int32_t* entry = image_.FindFunction(name);
        if (entry == nullptr) Fail("function missing");
        return *entry;
    }
    [[noreturn]] static void Fail(const char* message) {
        std::fprintf(stderr, "vm benchmark: %s\n", message);
        std::abort();
    }

    VQSExecutionImage image_;
    VQSContext context_;
};

void Report(benchmark::State& state, std::int64_t callsPerRun, std::int64_t instructionsPerRun) {
    state.counters["calls/s"] = benchmark::Counter(static_cast<double>(callsPerRun * state.iterations()),
                                                   benchmark::Counter::kIsRate);
    state.counters["instructions/s"] = benchmark::Counter(
        static_cast<double>(instructionsPerRun * state.iterations()), benchmark::Counter::kIsRate);
}

void Fibonacci27(benchmark::State& state) {
    Program program;
    const std::int64_t instructions = program.CountInstructions(u"fib", 27);
    for (auto _ : state) {
        if (program.Call(u"fib", 27) != 196418) state.SkipWithError("wrong result");
    }
    Report(state, 2 * 317811 - 1, instructions);  // fib(27) makes 2 fib(28) - 1 calls
}
BENCHMARK(Fibonacci27)->Unit(benchmark::kMillisecond);

// A loop of the given rounds: its result is the sum 0 + 1 + ... + rounds - 1.
void Loop(benchmark::State& state, const char16_t* name, std::int64_t rounds, std::int64_t callsPerRound) {
    Program program;
    const std::int64_t instructions = program.CountInstructions(name, rounds);
    for (auto _ : state) {
        if (program.Call(name, rounds) != rounds * (rounds - 1) / 2) state.SkipWithError("wrong result");
    }
    Report(state, 1 + rounds * callsPerRound, instructions);  // the loop function itself, and its calls
}

void IntegerLoop10M(benchmark::State& state) {
    Loop(state, u"loop", 10'000'000, 0);
}
BENCHMARK(IntegerLoop10M)->Unit(benchmark::kMillisecond);

void MemberCalls1M(benchmark::State& state) {
    Loop(state, u"members", 1'000'000, 1);
}
BENCHMARK(MemberCalls1M)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return RunScriptBenchmarks(argc, argv);
}
