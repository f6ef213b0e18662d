#!/bin/sh
# Prints the instructions that dravel executes per fib call and per loop pass, counted by
# callgrind, so that a change to the virtual machine can be weighed without timing noise. Each
# figure is the difference of two runs of different length divided by the difference of their
# work, so start-up and compilation drop out. Lua 5.4, when installed, is counted the same way.
# Usage: bench/vm_callgrind.sh [build directory] (default: build).
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
dravel="$build/app/dravel"
if [ ! -x "$dravel" ]; then
    echo "vm_callgrind: $dravel is missing; build first (make build)" >&2
    exit 1
fi
if ! command -v valgrind >/dev/null 2>&1; then
    echo "vm_callgrind: valgrind is missing" >&2
    exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# instructions command...: the instructions callgrind counts for the command. dravel's are
# counted only inside the run loop: its start-up probes the sound devices, which executes a
# different number of instructions from run to run and would swamp the difference.
instructions() {
    case $1 in
    "$dravel") collect=--toggle-collect='VQSContext::Run(int)' ;;
    *) collect=--collect-atstart=yes ;;
    esac
    valgrind --tool=callgrind "$collect" --callgrind-out-file="$work/out" "$@" >/dev/null 2>"$work/log"
    awk '/^totals:/ { print $2 }' "$work/out"
}

# fib_calls n: the calls that fib(n) makes, itself included.
fib_calls() {
    awk -v n="$1" 'BEGIN { a = 0; b = 1; for (i = 0; i < n + 1; i++) { t = a + b; a = b; b = t } print 2 * a - 1 }'
}

write_programs() {
    n=$1
    passes=$2
    cat >"$work/fib$n.qs" <<QS
Function fib(Integer n)
  If n < 2
    Return n
  EndIf
  Return fib(n - 1) + fib(n - 2)
EndFunc

Function main(Array args)
  Return String(fib($n))
EndFunc
QS
    cat >"$work/fib$n.lua" <<LUA
local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end
print(fib($n))
LUA
    cat >"$work/loop$passes.qs" <<QS
Function main(Array args)
  Integer s := 0
  For i := 1 To $passes
    s += i
  Next
  Return String(s)
EndFunc
QS
    cat >"$work/loop$passes.lua" <<LUA
local s = 0
for i = 1, $passes do s = s + i end
print(s)
LUA
}

short_fib=12
long_fib=16
short_loop=20000
long_loop=120000
write_programs $short_fib $short_loop
write_programs $long_fib $long_loop
calls=$(( $(fib_calls $long_fib) - $(fib_calls $short_fib) ))
passes=$((long_loop - short_loop))

# per_unit runner extension: instructions per fib call and per loop pass of the runner.
per_unit() {
    runner=$1
    ext=$2
    f1=$(instructions $runner "$work/fib$short_fib.$ext")
    f2=$(instructions $runner "$work/fib$long_fib.$ext")
    l1=$(instructions $runner "$work/loop$short_loop.$ext")
    l2=$(instructions $runner "$work/loop$long_loop.$ext")
    echo "$(( (f2 - f1) / calls )) $(( (l2 - l1) / passes ))"
}

set -- $(per_unit "$dravel" qs)
dravel_fib=$1
dravel_loop=$2
lua_fib=-
lua_loop=-
if command -v lua5.4 >/dev/null 2>&1; then
    set -- $(per_unit lua5.4 lua)
    lua_fib=$1
    lua_loop=$2
fi
ratio() {
    awk -v a="$1" -v b="$2" 'BEGIN { if (b + 0 > 0) printf "%.1fx", a / b; else print "-" }'
}
printf '%-22s %12s %12s %8s\n' "instructions per" dravel lua5.4 ratio
printf '%-22s %12s %12s %8s\n' "fib call" "$dravel_fib" "$lua_fib" "$(ratio "$dravel_fib" "$lua_fib")"
printf '%-22s %12s %12s %8s\n' "loop pass" "$dravel_loop" "$lua_loop" "$(ratio "$dravel_loop" "$lua_loop")"
