#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: the normal
# build, the same tests under AddressSanitizer and UndefinedBehaviorSanitizer,
# short fuzz runs, and the end-to-end run in a real window under Xvfb.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
. "$root/scripts/deps.sh"
anshou_install_packages "${ANSHOU_BUILD_PACKAGES[@]}" "${ANSHOU_TEST_PACKAGES[@]}"
jobs="$(anshou_jobs)"
export QT_QPA_PLATFORM=offscreen

step() { printf '\n==== %s\n' "$*"; }

step "build (release with debug info)"
cmake -S "$root" -B "$root/out/test" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/out/test" -j "$jobs"
step "tests"
ctest --test-dir "$root/out/test" --output-on-failure -j "$jobs"

step "build (AddressSanitizer + UndefinedBehaviorSanitizer)"
cmake -S "$root" -B "$root/out/asan" -DCMAKE_BUILD_TYPE=Debug -DANSHOU_SANITIZE=ON >/dev/null
cmake --build "$root/out/asan" -j "$jobs"
step "tests under the sanitizers"
ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" \
LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0" \
UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    ctest --test-dir "$root/out/asan" --output-on-failure -j "$jobs"

if [ -x "$root/scripts/fuzz.sh" ]; then
    step "short fuzz runs"
    "$root/scripts/fuzz.sh"
fi

if [ -x "$root/scripts/e2e.sh" ]; then
    step "end to end in a real window"
    "$root/scripts/e2e.sh" "$root/out/test/app/anshou"
fi

step "all tests passed"
