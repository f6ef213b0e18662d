// Compile throughput: a generated 200,000-line script (globals, functions with locals, loops,
// branches, calls, strings, comments and continued lines) compiled from memory into a fresh
// image each time, in lines per second, beside the same program in Lua compiled by
// `luac5.4 -p` (what a user would otherwise reach for; skipped when it is not installed); and
// If blocks nested ever deeper, whose time per level stays flat when nothing in the compiler
// walks the open blocks.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/bench_report.h"
#include "bench/compile_source.h"

#include "foundation/system/library.h"
#include "script/compiler/compiler.h"
#include "script/runtime/values/qurello_script.h"

namespace {

// The small size serves instruction counts under callgrind (bench/compile_callgrind.sh).
using compile_source::kScriptLines;

// The same unit in Lua, line for line.
const char kLuaUnit[] =
    "-- unit # of the generated script\n"
    "total# = #\n"
    "title# = \"unit #; generated\"\n"
    "\n"
    "function Work#(a, b)\n"
    "    local sum = a + b * 2 -- the first local\n"
    "    local scale = 1.5\n"
    "    for i = 0, 9 do\n"
    "        if sum > 100 then\n"
    "            sum = sum - 7\n"
    "        elseif sum == 3 then\n"
    "            sum = sum + 1\n"
    "        else\n"
    "            sum = sum + i * (a - b)\n"
    "        end\n"
    "    end\n"
    "    while sum > 1000 do\n"
    "        sum = sum // 2\n"
    "    end\n"
    "    total# = total# + Helper#(sum,\n"
    "        scale)\n"
    "    return sum + Combine(a,\n"
    "        b, title#)\n"
    "end\n"
    "\n";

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
    const std::u16string text = compile_source::GeneratedScript(state.range(0));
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

// The Lua form of the script compiled by luac5.4 without writing its output, process start
// included (about a millisecond, next to a compile of a tenth of a second or more).
void CompileGeneratedLua(benchmark::State& state) {
    if (std::system("command -v luac5.4 >/dev/null 2>&1") != 0) {
        state.SkipWithError("luac5.4 is not installed (scripts/install-deps --bench)");
        return;
    }
    const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                       ("qurello_compile_bench_" + std::to_string(state.range(0)) + ".lua");
    std::ofstream(path, std::ios::binary) << compile_source::Repeat(kLuaUnit, state.range(0));
    const std::string command = "luac5.4 -p '" + path.string() + "'";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("luac5.4 refuses the generated script");
            break;
        }
    }
    std::filesystem::remove(path);
    state.counters["lines"] = benchmark::Counter(static_cast<double>(state.iterations() * state.range(0)),
                                                 benchmark::Counter::kIsRate);
}
BENCHMARK(CompileGeneratedLua)->Arg(kScriptLines)->Unit(benchmark::kMillisecond)->UseRealTime();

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

// After the table, our compile rate as a multiple of luac's on the same program.
void Compare(const BenchMeasures& measures) {
    const std::string size = "/" + std::to_string(kScriptLines);
    const auto ours = measures.find("CompileGeneratedScript" + size);
    const auto lua = measures.find("CompileGeneratedLua" + size);
    if (ours == measures.end() || lua == measures.end()) return;
    const double oursRate = ours->second.counters.at("lines");
    const double luaRate = lua->second.counters.at("lines");
    if (luaRate > 0) {
        std::printf("compile %d lines: %.0f lines/s, x%.2f of luac5.4 -p (%.0f lines/s)\n", kScriptLines,
                    oursRate, oursRate / luaRate, luaRate);
    }
}

}  // namespace

int main(int argc, char** argv) {
    return RunBenchmarks(argc, argv, Compare);
}
