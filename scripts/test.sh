#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is missing, builds everything and runs every test: the normal
# build, the same tests under AddressSanitizer and UndefinedBehaviorSanitizer,
# short fuzz runs, and the end-to-end run in a real window under Xvfb.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# The home as it is before anything runs; the end-to-end run's last step
# checks that the tests left it so (e2e/home_unchanged.sh).
. "$root/e2e/home_unchanged.sh"
if [ "${E2E_HOME_CHECK:-1}" != 0 ]; then
    E2E_HOME_BEFORE="$(mktemp "${TMPDIR:-/tmp}/anshou-home-before.XXXXXX")"
    export E2E_HOME_BEFORE
    trap 'rm -f "$E2E_HOME_BEFORE"' EXIT
    e2e_home_listing "$HOME" >"$E2E_HOME_BEFORE"
fi
# Cheap and needs nothing installed, so first: the documentation's links.
bash "$root/scripts/check-doc-links.sh"
. "$root/scripts/deps.sh"
anshou_install_packages "${ANSHOU_BUILD_PACKAGES[@]}" "${ANSHOU_TEST_PACKAGES[@]}" "${ANSHOU_PACKAGING_PACKAGES[@]}"
jobs="$(anshou_jobs)"
export QT_QPA_PLATFORM=offscreen

step() { printf '\n==== %s\n' "$*"; }
# Runs ctest in a build folder, keeping its output there to list skips at the end.
run_ctest() {
    local build="$1"
    ctest --test-dir "$build" --output-on-failure -j "$jobs" 2>&1 | tee "$build/ctest-output.txt"
}

# ---- guard rails, cheap ones first: formatting and the shell scripts
step "format (clang-format)"
"$root/scripts/check-format.sh"
step "shell scripts (shellcheck)"
"$root/scripts/check-shell.sh"
# ---- end of guard rails

# Both builds treat warnings as errors (ANSHOU_WERROR); the normal one also
# writes the compile database that clang-tidy reads.
step "build (release with debug info)"
cmake -S "$root" -B "$root/out/test" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DANSHOU_WERROR=ON -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
cmake --build "$root/out/test" -j "$jobs"
step "tests"
run_ctest "$root/out/test"

# ---- guard rail: clang-tidy over the normal build's sources
step "clang-tidy"
"$root/scripts/check-tidy.sh" "$root/out/test" "$jobs"
# ---- end of guard rail

# The Debian package as scripts/package.sh makes it (in out/package), and
# what Debian's tools say of it.
step "Debian package: lintian, AppStream, manual pages"
"$root/scripts/package.sh"
debs=("$root"/out/package/anshou_*.deb)
"$root/packaging/check-package.sh" "${debs[0]}" "$root/out/package/check"

step "build (AddressSanitizer + UndefinedBehaviorSanitizer)"
cmake -S "$root" -B "$root/out/asan" -DCMAKE_BUILD_TYPE=Debug -DANSHOU_SANITIZE=ON -DANSHOU_WERROR=ON >/dev/null
cmake --build "$root/out/asan" -j "$jobs"
step "tests under the sanitizers"
ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" \
LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0" \
UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    run_ctest "$root/out/asan"

if [ -x "$root/scripts/fuzz.sh" ]; then
    step "short fuzz runs"
    "$root/scripts/fuzz.sh"
fi

if [ -x "$root/scripts/e2e.sh" ]; then
    step "end to end in a real window"
    "$root/scripts/e2e.sh" "$root/out/test/app/anshou"
fi

# A test that could not run here (no mount namespace in a chroot or a
# container, no memory cap under AddressSanitizer) shows as skipped, not as
# passed.
skipped="$({ grep -h '(Skipped)' "$root/out/test/ctest-output.txt" "$root/out/asan/ctest-output.txt" || true; } |
    sed 's/^[[:space:]]*[0-9]* - //' | sort -u)"
if [ -n "$skipped" ]; then
    step "all tests that ran passed; these were skipped, as they cannot run here (ctest -V -R NAME says why):"
    printf '%s\n' "$skipped"
else
    step "all tests passed"
fi
