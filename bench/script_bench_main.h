// The main function of benchmarks that need the script run time: it is initialised around the
// benchmarks.
#pragma once
#include <benchmark/benchmark.h>

#include "script/runtime/values/qurello_script.h"

inline int RunScriptBenchmarks(int argc, char** argv) {
    VQurelloScript::Initialize(0, nullptr);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    VQurelloScript::Release();
    return 0;
}
