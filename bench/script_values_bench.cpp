// The script values' own operations, without the instructions of the virtual machine around
// them: a million member calls looked up by name (s.GetLength() on a String), a million appends
// to an Array, and ten million Integer additions, each operand taken from the context's pools as
// the instructions take them.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench/script_bench_main.h"
#include "script/runtime/values/qs_array.h"
#include "script/runtime/vm/qs_context.h"
#include "script/runtime/values/qs_integer.h"
#include "script/runtime/values/qs_reference.h"
#include "script/runtime/values/qs_string.h"

namespace {

VQSInteger* PooledInteger(VQSContext& context, std::int64_t value) {
    auto* integer = static_cast<VQSInteger*>(context.AllocateObject(kQSTypeInteger));
    integer->SetMask(VQSInteger::kFullMask);
    integer->SetValue(value);
    return integer;
}

// Adds 0, 1, ... count - 1 to the target, one pooled Integer operand at a time; false when an
// addition fails.
bool AddIntegers(VQSContext& context, VQSObject& target, std::int64_t count) {
    for (std::int64_t i = 0; i < count; ++i) {
        if (target.BinaryOperate(&context, kQSBinaryAdd, PooledInteger(context, i)) != nullptr) return false;
    }
    return true;
}

void MemberCallsByName1M(benchmark::State& state) {
    constexpr std::int64_t kCalls = 1'000'000;
    VQSContext context;
    VQSString text(u"member calls by name");
    // Element 0 of the arguments is the object whose member is called, reached by reference as
    // the Call instruction passes it.
    VQSElementArray arguments;
    auto* self = static_cast<VQSReference*>(context.AllocateObject(kQSTypeReference));
    self->LinkTarget(&text, &context);
    arguments.Add(self);
    std::int64_t total = 0;
    for (auto _ : state) {
        for (std::int64_t i = 0; i < kCalls; ++i) {
            std::int32_t number = -1;
            if (self->GetMemberFunctionIndex(&context, &number, u"GetLength") != nullptr ||
                self->CallMemberFunction(&context, number, &arguments) != nullptr) {
                state.SkipWithError("GetLength failed");
                return;
            }
            VQSObject* result = context.PopObject();
            total += static_cast<VQSInteger*>(result)->GetValue();
            context.FreeObject(result);
        }
    }
    if (total != state.iterations() * kCalls * text.GetText().GetLength())
        state.SkipWithError("wrong result");
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(MemberCallsByName1M)->Unit(benchmark::kMillisecond);

void ArrayAppends1M(benchmark::State& state) {
    constexpr std::int32_t kAppends = 1'000'000;
    VQSContext context;
    for (auto _ : state) {
        VQSArray array;
        if (!AddIntegers(context, array, kAppends)) {
            state.SkipWithError("append failed");
            return;
        }
        auto* last = static_cast<VQSInteger*>(array.GetElementAt(kAppends - 1));
        if (array.GetElements().GetCount() != kAppends || last == nullptr || last->GetValue() != kAppends - 1)
            state.SkipWithError("wrong result");
    }
    state.SetItemsProcessed(state.iterations() * kAppends);
}
BENCHMARK(ArrayAppends1M)->Unit(benchmark::kMillisecond);

void IntegerAdditions10M(benchmark::State& state) {
    constexpr std::int64_t kAdditions = 10'000'000;
    VQSContext context;
    for (auto _ : state) {
        VQSInteger sum(0);
        if (!AddIntegers(context, sum, kAdditions)) {
            state.SkipWithError("addition failed");
            return;
        }
        if (sum.GetValue() != kAdditions * (kAdditions - 1) / 2) state.SkipWithError("wrong result");
    }
    state.SetItemsProcessed(state.iterations() * kAdditions);
}
BENCHMARK(IntegerAdditions10M)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return RunScriptBenchmarks(argc, argv);
}
