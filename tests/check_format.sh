#!/bin/sh
# Fails when a C or C++ source differs from the house format in .clang-format.
cd "$1" || exit 2
command -v clang-format >/dev/null || { echo "clang-format is missing: run scripts/install-deps"; exit 1; }
find . -path './build*' -prune -o -path ./.git -prune -o -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.c' \) -print |
    xargs clang-format --dry-run --Werror
