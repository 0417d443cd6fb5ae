#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs clang-tidy (the checks in .clang-tidy) over the project's own sources
# in the compile database of a build: core/, ui/, app/, tests/, bench/ and
# tools/, with the headers of those folders. Qt's moc output, the generated
# code page 932 table and everything else under the build folder are left
# out. Prints the findings and fails if there is one.
#
#   scripts/check-tidy.sh BUILD [JOBS]
#
# BUILD must have been configured with -DCMAKE_EXPORT_COMPILE_COMMANDS=ON
# (scripts/test.sh's normal build is) and built, so that the generated
# headers the sources include exist.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:?usage: check-tidy.sh BUILD [JOBS]}"
jobs="${2:-$(nproc 2>/dev/null || echo 2)}"
build="$(cd "$build" && pwd)"
if [ ! -f "$build/compile_commands.json" ]; then
    echo "check-tidy: $build/compile_commands.json is missing; configure with -DCMAKE_EXPORT_COMPILE_COMMANDS=ON" >&2
    exit 1
fi
for tool in run-clang-tidy clang-tidy; do
    command -v "$tool" >/dev/null || { echo "check-tidy: $tool is missing (package clang-tidy)" >&2; exit 1; }
done

# The build folder lies inside the tree (out/...), so the folders are
# matched from the root: out/test/ui/... is not ui/.
own="^$root/(core|ui|app|tests|bench|tools)/"
log="$build/clang-tidy.log"
start=$SECONDS
status=0
# -Wno-error: the compiler's own warnings are -Werror's business, in the
# build; here only the checks count.
run-clang-tidy -p "$build" -j "$jobs" -quiet -header-filter="$own" -extra-arg=-Wno-error "$own" \
    >"$log" 2>&1 || status=$?
files="$(grep -c '^clang-tidy' "$log" || true)"
if [ "$status" -ne 0 ]; then
    # The findings and the compiler's errors, without the per-file commands
    # and counts of warnings suppressed in system headers.
    # run-clang-tidy always asks for colours; a log reads better without.
    sed 's/\x1b\[[0-9;]*m//g' "$log" |
        grep -v -E '^(clang-tidy(-[0-9]+)? |[0-9]+ warnings? (and [0-9]+ errors? )?generated\.|Suppressed [0-9]+ warnings|Use -header-filter|Error while processing)' >&2 || true
    echo "check-tidy: findings in the $files files checked (full log: $log)" >&2
    exit 1
fi
echo "check-tidy: $files files clean in $((SECONDS - start)) s"
