#!/bin/sh
# Fails when a piece of script code in the README's tour is not, line for line (indentation
# aside), part of a program in tests/scripts/tour*.qs, which the script suite runs.
cd "$1" || exit 2
awk '
function trim(s) {
    sub(/^[ \t]+/, "", s)
    sub(/[ \t\r]+$/, "", s)
    return s
}
function found(    f, s, i) {
    for (f in lines) {
        for (s = 1; s + n - 1 <= lines[f]; ++s) {
            for (i = 1; i <= n && program[f, s + i - 1] == block[i]; ++i) {}
            if (i > n) return 1
        }
    }
    return 0
}
FILENAME != "README.md" { program[FILENAME, ++lines[FILENAME]] = trim($0); next }
!inBlock && /^## / { inTour = /^## A short tour/; next }
inTour && /^```/ {
    if (!inBlock) { inBlock = 1; script = ($0 == "```"); n = 0; start = FNR; next }
    inBlock = 0
    if (!script) next
    ++checked
    if (!found()) {
        print "README.md:" start ": this piece of the tour is in no tests/scripts/tour*.qs"
        failed = 1
    }
    next
}
inBlock && script { block[++n] = trim($0) }
END {
    if (checked == 0) { print "README.md: no script code in the tour"; failed = 1 }
    exit failed
}
' tests/scripts/tour*.qs README.md
