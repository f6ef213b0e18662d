#!/bin/sh
# Runs four programs from source through dravel (start-up and compilation included) and the same
# programs in Lua 5.4, and prints the times side by side: recursive fib(30), a loop of ten million
# rounds, a million member calls and a million array appends. Each time is the best of RUNS runs
# (default 3), in milliseconds of wall time. Both must print the same result. Start-up alone is
# measured last: a one-line main beside `lua5.4 -e ''`, each started 100 times in a row.
# Usage: bench/dravel_vs_lua.sh [build directory] (default: build).
# Lua comes with `scripts/install-deps --bench`.
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
dravel="$build/app/dravel"
runs=${RUNS:-3}
if [ ! -x "$dravel" ]; then
    echo "dravel_vs_lua: $dravel is missing; build first (make build)" >&2
    exit 1
fi
if ! command -v lua5.4 >/dev/null 2>&1; then
    echo "dravel_vs_lua: lua5.4 is missing; run scripts/install-deps --bench" >&2
    exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat >"$work/fib.qs" <<'QS'
Function fib(Integer n)
  If n < 2
    Return n
  EndIf
  Return fib(n - 1) + fib(n - 2)
EndFunc

Function main(Array args)
  Return String(fib(30))
EndFunc
QS
cat >"$work/fib.lua" <<'LUA'
local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end
print(fib(30))
LUA

cat >"$work/loop.qs" <<'QS'
Function main(Array args)
  Integer s := 0
  For i := 0 To 9999999
    s += i
  Next
  Return String(s)
EndFunc
QS
cat >"$work/loop.lua" <<'LUA'
local s = 0
for i = 0, 9999999 do s = s + i end
print(s)
LUA

cat >"$work/members.qs" <<'QS'
Structure Counter
  Integer total
EndStruct

Function Counter::Add(Integer n)
  this.total += n
EndFunc

Function main(Array args)
  Counter c
  For i := 1 To 1000000
    c.Add(i)
  Next
  Return String(c.total)
EndFunc
QS
cat >"$work/members.lua" <<'LUA'
local Counter = {}
Counter.__index = Counter
function Counter:add(n) self.total = self.total + n end
local c = setmetatable({total = 0}, Counter)
for i = 1, 1000000 do c:add(i) end
print(c.total)
LUA

cat >"$work/append.qs" <<'QS'
Function main(Array args)
  Array a
  For i := 1 To 1000000
    a[a.GetLength()] := i
  Next
  Return String(a.GetLength()) + " " + String(a[999999])
EndFunc
QS
cat >"$work/append.lua" <<'LUA'
local a = {}
for i = 1, 1000000 do a[#a + 1] = i end
print(#a .. " " .. a[1000000])
LUA

now_ns() {
    date +%s%N
}

# best_ms output-file command...: the best wall time of the runs in ms; the output of the last run
# goes to the file.
best_ms() {
    out=$1
    shift
    best=""
    i=0
    while [ "$i" -lt "$runs" ]; do
        start=$(now_ns)
        "$@" >"$out"
        end=$(now_ns)
        ms=$(( (end - start) / 1000000 ))
        if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
        i=$((i + 1))
    done
    echo "$best"
}

printf '%-22s %12s %12s %8s\n' program "dravel ms" "lua5.4 ms" ratio
for program in fib loop members append; do
    case $program in
        fib) label="fib(30)" ;;
        loop) label="loop 10M" ;;
        members) label="member calls 1M" ;;
        append) label="array appends 1M" ;;
    esac
    q=$(best_ms "$work/$program.qs.out" "$dravel" "$work/$program.qs")
    l=$(best_ms "$work/$program.lua.out" lua5.4 "$work/$program.lua")
    if ! cmp -s "$work/$program.qs.out" "$work/$program.lua.out"; then
        echo "dravel_vs_lua: $program: dravel printed $(cat "$work/$program.qs.out"), lua $(cat "$work/$program.lua.out")" >&2
        exit 1
    fi
    ratio=$(awk -v a="$q" -v b="$l" 'BEGIN { if (b > 0) printf "%.1fx", a / b; else print "-" }')
    printf '%-22s %12s %12s %8s\n' "$label" "$q" "$l" "$ratio"
done

cat >"$work/startup.qs" <<'QS'
Function main(Array args)
EndFunc
QS

# many_starts count command...: the command run count times in a row.
many_starts() {
    count=$1
    shift
    n=0
    while [ "$n" -lt "$count" ]; do
        "$@"
        n=$((n + 1))
    done
}

q=$(best_ms "$work/startup.qs.out" many_starts 100 "$dravel" "$work/startup.qs")
l=$(best_ms "$work/startup.lua.out" many_starts 100 lua5.4 -e '')
ratio=$(awk -v a="$q" -v b="$l" 'BEGIN { if (b > 0) printf "%.1fx", a / b; else print "-" }')
printf '%-22s %12s %12s %8s\n' "start-up x100" "$q" "$l" "$ratio"
