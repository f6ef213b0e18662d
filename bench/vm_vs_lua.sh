#!/bin/sh
# Runs the virtual machine's benchmark programs and the same programs in Lua 5.4, and prints both
# times side by side. Usage: bench/vm_vs_lua.sh [build directory] (default: build).
# Lua comes with `scripts/install-deps --bench`.
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
bench="$build/bench/bench_vm"
if [ ! -x "$bench" ]; then
    echo "vm_vs_lua: $bench is missing; build the benchmarks first (make bench)" >&2
    exit 1
fi
if ! command -v lua5.4 >/dev/null 2>&1; then
    echo "vm_vs_lua: lua5.4 is missing; run scripts/install-deps --bench" >&2
    exit 1
fi

# Milliseconds of one run of each program, measured by Lua itself.
lua_time() {
    lua5.4 -e "$1"' local t = os.clock(); local r = run(); io.write(string.format("%.1f", (os.clock() - t) * 1000))'
}
lua_fib=$(lua_time 'local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end
function run() return fib(27) end')
lua_loop=$(lua_time 'function run() local s, i = 0, 0 while i < 10000000 do s = s + i i = i + 1 end return s end')
lua_members=$(lua_time 'function run() local s, i = 0, 0 while i < 1000000 do s = s + math.abs(i) i = i + 1 end return s end')

# Google Benchmark's CSV: name,iterations,real_time,cpu_time,time_unit,...
csv=$("$bench" --benchmark_format=csv 2>/dev/null)
vm_time() {
    echo "$csv" | awk -F, -v name="\"$1\"" '$1 == name || $1 == substr(name, 2, length(name) - 2) { printf "%.1f", $4 }'
}

printf '%-16s %12s %12s %8s\n' program "qurello ms" "lua5.4 ms" ratio
for row in "Fibonacci27 $lua_fib" "IntegerLoop10M $lua_loop" "MemberCalls1M $lua_members"; do
    set -- $row
    vm=$(vm_time "$1")
    ratio=$(awk -v a="$vm" -v b="$2" 'BEGIN { if (b > 0) printf "%.1fx", a / b; else print "-" }')
    printf '%-16s %12s %12s %8s\n' "$1" "$vm" "$2" "$ratio"
done
