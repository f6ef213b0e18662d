// Compile throughput: a generated 200,000-line script (globals, functions with locals, loops,
// branches, calls, strings, comments and continued lines) compiled from memory into a fresh
// image each time, in lines per second; and If blocks nested ever deeper, whose time per level
// stays flat when nothing in the compiler walks the open blocks.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "foundation/system/library.h"
#include "script/compiler/compiler.h"
#include "script/runtime/values/qurello_script.h"

namespace {

// The size the target is set for; the small size serves instruction counts under callgrind
// (bench/compile_callgrind.sh).
constexpr int kScriptLines = 200000;

// One unit of 25 lines; "#" is replaced by the unit's number.
const char16_t kUnit[] =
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

std::u16string GeneratedScript(std::int64_t lineCount) {
    std::u16string unit(kUnit);
    std::u16string text;
    std::int64_t lines = 0;
    for (int n = 0; lines < lineCount; ++n) {
        std::u16string number;
        for (char c : std::to_string(n)) number += static_cast<char16_t>(c);
        for (char16_t c : unit) {
            if (c == u'#') {
                text += number;
            } else {
                text += c;
                if (c == u'\n') ++lines;
            }
        }
    }
    return text;
}

// Compiles the text into a fresh image; false when it does not compile cleanly.
bool CompileOnce(const std::u16string& text) {
    VQSExecutionImage image;
    VQSCompiler compiler;
    VQSSourceStream source(text.c_str());
    compiler.Initialize(&image, "generated.qs");
    const TZKError error = compiler.Compile(&source, "generated.qs");
    if (error != nullptr || compiler.Finish() != nullptr || compiler.GetErrorCount() != 0) return false;
    benchmark::DoNotOptimize(image.GetCodeSize());
    return true;
}

void CompileGeneratedScript(benchmark::State& state) {
    zrmInitializeLibrary();
    VQurelloScript::Initialize(0, nullptr);
    const std::u16string text = GeneratedScript(state.range(0));
    for (auto _ : state) {
        if (!CompileOnce(text)) {
            state.SkipWithError("the generated script does not compile");
            break;
        }
    }
    state.counters["lines"] = benchmark::Counter(static_cast<double>(state.iterations() * state.range(0)),
                                                 benchmark::Counter::kIsRate);
    VQurelloScript::Release();
    zrmCloseLibrary();
}
BENCHMARK(CompileGeneratedScript)->Arg(10000)->Arg(kScriptLines)->Unit(benchmark::kMillisecond);

// A function whose body is the given number of If blocks, each inside the last, around one
// assignment to a local of the function.
std::u16string NestedIfs(std::int64_t depth) {
    std::u16string text = u"Function main(Array args)\n  Integer x := 0\n";
    for (std::int64_t i = 0; i < depth; ++i) text += u"  If x == 0\n";
    text += u"  x := x + 1\n";
    for (std::int64_t i = 0; i < depth; ++i) text += u"  EndIf\n";
    return text + u"  Return x\nEndFunc\n";
}

void CompileNestedIfs(benchmark::State& state) {
    zrmInitializeLibrary();
    VQurelloScript::Initialize(0, nullptr);
    const std::u16string text = NestedIfs(state.range(0));
    for (auto _ : state) {
        if (!CompileOnce(text)) {
            state.SkipWithError("the nested Ifs do not compile");
            break;
        }
    }
    state.counters["levels"] = benchmark::Counter(static_cast<double>(state.iterations() * state.range(0)),
                                                  benchmark::Counter::kIsRate);
    VQurelloScript::Release();
    zrmCloseLibrary();
}
BENCHMARK(CompileNestedIfs)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
