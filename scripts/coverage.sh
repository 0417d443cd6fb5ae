#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Line and branch coverage of core/ and ui/ by the tests: builds with
# --coverage in out/coverage, runs the tests there, and prints the totals of
# core/, ui/ and both. Run on demand (not in CI). The tables per file and an
# HTML report are left in out/coverage.
#
# The branches gcov adds for the exception every call might throw, and those
# the compiler proves unreachable, are not counted: they would bury the
# branches of the code itself.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
. "$root/scripts/deps.sh"
anshou_install_packages "${ANSHOU_BUILD_PACKAGES[@]}" libgtest-dev "${ANSHOU_COVERAGE_PACKAGES[@]}"
# ANSHOU_JOBS=N keeps the build and the tests to N at a time on a shared machine.
jobs="${ANSHOU_JOBS:-$(anshou_jobs)}"
build="$root/out/coverage"
export QT_QPA_PLATFORM=offscreen

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_FLAGS=--coverage -DCMAKE_EXE_LINKER_FLAGS=--coverage -DCMAKE_SHARED_LINKER_FLAGS=--coverage \
    >/dev/null
cmake --build "$build" -j "$jobs"
# Counts of an earlier run would add up with this one's.
find "$build" -name '*.gcda' -delete
# A failing test still leaves its counts; the report is made either way and
# the script fails at the end.
tests=0
ctest --test-dir "$build" --output-on-failure -j "$jobs" || tests=$?

# One pass over the counts; every report below reads its tracefile.
# CMake's own probe of the compiler is built with --coverage too, and never run.
gcovr --root "$root" --object-directory "$build" -j "$jobs" --exclude-directories ".*/CompilerIdCXX" \
    --exclude-throw-branches --exclude-unreachable-branches \
    --filter "$root/core/" --filter "$root/ui/" --json "$build/coverage.json"
from_counts=(gcovr --root "$root" --add-tracefile "$build/coverage.json")
mkdir -p "$build/html"
"${from_counts[@]}" --txt "$build/coverage-lines.txt" --html-details "$build/html/index.html"
"${from_counts[@]}" --branches --txt "$build/coverage-branches.txt"
summary() {
    printf '\n%s\n' "$1"
    # Never --txt /dev/null: gcovr writes a new file and renames it into
    # place, which as root replaces the system's /dev/null with a file.
    "${from_counts[@]}" "${@:2}" --print-summary --txt "$build/coverage-summary.txt" | grep -E '^(lines|branches):'
}
summary "core/" --filter "$root/core/"
summary "ui/" --filter "$root/ui/"
summary "core/ and ui/"
echo
echo "Per file: $build/coverage-lines.txt, $build/coverage-branches.txt"
echo "HTML report: $build/html/index.html"
if [ "$tests" -ne 0 ]; then
    echo "coverage: some tests failed (ctest exit status $tests); the figures above miss what they did not reach" >&2
    exit 1
fi
