#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is missing, builds everything and runs every test: the normal
# build (as root, its tests a second time as an ordinary user), the same
# tests under AddressSanitizer and UndefinedBehaviorSanitizer, short fuzz
# runs, and the end-to-end run in a real window under Xvfb. Each part is a
# step (scripts/test_steps.sh): a failing step stops only the steps that need
# it, and the summary at the end says what passed, what failed, what did not
# run and why, and which tests were skipped and why.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
. "$root/scripts/deps.sh"
. "$root/scripts/test_steps.sh"
. "$root/e2e/home_unchanged.sh"
jobs="$(anshou_jobs)"
export QT_QPA_PLATFORM=offscreen

# The end-to-end run's last step checks that the tests left the home as it
# was (e2e/home_unchanged.sh). The listing is taken once the packages are in:
# the first sudo of a user writes a file of its own into the home.
if [ "${E2E_HOME_CHECK:-1}" != 0 ]; then
    E2E_HOME_BEFORE="$ANSHOU_STEP_RESULTS/home-before"
    export E2E_HOME_BEFORE
fi
list_home() {
    [ -z "${E2E_HOME_BEFORE:-}" ] || e2e_home_listing "$HOME" >"$E2E_HOME_BEFORE"
}

build() {
    cmake -S "$root" -B "$1" "${@:2}" >/dev/null
    cmake --build "$1" -j "$jobs"
}

# The Debian package as scripts/package.sh makes it (in out/package), and
# what Debian's tools say of it.
debian_package() {
    "$root/scripts/package.sh"
    local debs=("$root"/out/package/anshou_*.deb)
    "$root/packaging/check-package.sh" "${debs[0]}" "$root/out/package/check"
}

sanitized_ctest() {
    ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" \
    LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0" \
    UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
        run_ctest "$root/out/asan" "tests under the sanitizers" -j "$jobs"
}

all_steps() {
    # Cheap and needs nothing installed, so first.
    step "documentation links" bash "$root/scripts/check-doc-links.sh"
    step "packages" anshou_install_packages \
        "${ANSHOU_BUILD_PACKAGES[@]}" "${ANSHOU_TEST_PACKAGES[@]}" "${ANSHOU_PACKAGING_PACKAGES[@]}"
    # ---- guard rails, the cheap ones first: formatting and the shell scripts
    step "format (clang-format)" --after packages "$root/scripts/check-format.sh"
    step "shell scripts (shellcheck)" --after packages "$root/scripts/check-shell.sh"
    # ---- end of guard rails
    step "home listing" --after packages list_home
    # Both builds treat warnings as errors (ANSHOU_WERROR); the normal one also
    # writes the compile database that clang-tidy reads.
    step "build" --after packages build "$root/out/test" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DANSHOU_WERROR=ON -DCMAKE_EXPORT_COMPILE_COMMANDS=ON
    step "tests" --after build run_ctest "$root/out/test" tests -j "$jobs"
    if [ "$(id -u)" = 0 ]; then
        step "tests as an ordinary user" --after build \
            run_ctest --as-ordinary-user "$root/out/test" "tests as an ordinary user" -j "$jobs"
    fi
    # ---- guard rail: clang-tidy over the normal build's sources
    step "clang-tidy" --after build "$root/scripts/check-tidy.sh" "$root/out/test" "$jobs"
    # ---- end of guard rail
    step "Debian package: lintian, AppStream, manual pages" --after packages debian_package
    step "sanitizer build" --after packages \
        build "$root/out/asan" -DCMAKE_BUILD_TYPE=Debug -DANSHOU_SANITIZE=ON -DANSHOU_WERROR=ON
    step "tests under the sanitizers" --after "sanitizer build" sanitized_ctest
    step "fuzz runs" --after packages "$root/scripts/fuzz.sh"
    step "end to end in a real window" --after build --after "home listing" \
        "$root/scripts/e2e.sh" "$root/out/test/app/anshou"
}

run_steps all_steps
