#!/bin/sh
# Prints the instructions that compiling one line of the generated script takes, counted by
# callgrind inside the compile alone (script generation and start-up drop out), so that a change to
# the compiler can be weighed without timing noise.
# Usage: bench/compile_callgrind.sh [build directory] (default: build).
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
bench="$build/bench/bench_script_compiler"
lines=10000
if [ ! -x "$bench" ]; then
    echo "compile_callgrind: $bench is missing; build first (make build)" >&2
    exit 1
fi
if ! command -v valgrind >/dev/null 2>&1; then
    echo "compile_callgrind: valgrind is missing" >&2
    exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A minimum time this short runs the one iteration that sizes the run and no more.
valgrind --tool=callgrind --callgrind-out-file="$work/out" --toggle-collect='*CompileOnce*' \
    "$bench" --benchmark_filter="CompileGeneratedScript/$lines\$" --benchmark_min_time=0.000001 \
    >"$work/bench" 2>"$work/log"
# The report is coloured whatever the flags say: the escapes go before the columns are read.
iterations=$(sed 's/\x1b\[[0-9;]*m//g' "$work/bench" |
    awk -v name="CompileGeneratedScript/$lines" '$1 == name { print $6 }')
awk -v lines="$lines" -v iterations="$iterations" '/^totals:/ {
    printf "instructions per compiled line: %.0f (%s iterations of %d lines)\n", $2 / (lines * iterations), iterations, lines
}' "$work/out"
