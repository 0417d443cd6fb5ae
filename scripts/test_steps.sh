# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# The steps of scripts/test.sh and the summary it ends with. Sourced.
#
#   step NAME [--after STEP]... COMMAND [ARG]...
#
# runs COMMAND as the step NAME, in a subshell that stops at its first failing
# command, and records how it ended. A step whose --after step failed or did
# not run is not run, and the summary says why. A failing step does not stop
# the steps that do not need it. A command that cannot run here exits with 77
# after writing why into the file $ANSHOU_STEP_SKIP_FILE: the step shows as
# skipped, with that reason, and fails nothing.
#
#   run_steps FUNCTION
#
# calls FUNCTION (which calls step for every step) twice: once only to learn
# the steps' names, so that a run cut short still names the steps it never
# reached, then to run them. The summary is printed when the script ends,
# however it ends; the exit status is 1 when a step failed or did not run.
#
#   run_ctest [--as-ordinary-user] BUILD LABEL [CTEST_ARG]...
#
# runs a build's tests (as root, with --as-ordinary-user, as nobody: see
# scripts/ctest-as-ordinary-user.sh) and keeps, for the summary, which failed and which were
# skipped and why (LABEL names them there).

ANSHOU_STEP_ORDER=()
declare -A ANSHOU_STEP_STATE=() ANSHOU_STEP_NOTE=() ANSHOU_STEP_SECONDS=()
ANSHOU_STEP_MODE=run
ANSHOU_STEP_CURRENT=""
ANSHOU_STEP_INDEX=0 # numbers the files run_ctest leaves, so the summary keeps the steps' order
ANSHOU_STEP_RESULTS="$(mktemp -d "${TMPDIR:-/tmp}/anshou-test-steps.XXXXXX")"

step() {
    local name=$1 after=()
    shift
    while [ "${1:-}" = --after ]; do
        after+=("$2")
        shift 2
    done
    if [ "$ANSHOU_STEP_MODE" = plan ]; then
        ANSHOU_STEP_ORDER+=("$name")
        ANSHOU_STEP_STATE[$name]="not reached"
        return 0
    fi
    local need
    for need in "${after[@]}"; do
        if [ "${ANSHOU_STEP_STATE[$need]:-}" != ok ]; then
            ANSHOU_STEP_STATE[$name]="not run"
            ANSHOU_STEP_NOTE[$name]="needs \"$need\", which ${ANSHOU_STEP_STATE[$need]:-was not declared}"
            printf '\n==== %s: not run (%s)\n' "$name" "${ANSHOU_STEP_NOTE[$name]}"
            return 0
        fi
    done
    printf '\n==== %s\n' "$name"
    ANSHOU_STEP_CURRENT=$name
    ANSHOU_STEP_INDEX=$((ANSHOU_STEP_INDEX + 1))
    local start=$SECONDS status=0
    ANSHOU_STEP_SKIP_FILE="$ANSHOU_STEP_RESULTS/skip-$ANSHOU_STEP_INDEX"
    export ANSHOU_STEP_SKIP_FILE
    set +e
    (
        set -e
        "$@"
    )
    status=$?
    set -e
    ANSHOU_STEP_CURRENT=""
    ANSHOU_STEP_SECONDS[$name]=$((SECONDS - start))
    if [ "$status" = 0 ]; then
        ANSHOU_STEP_STATE[$name]=ok
    elif [ "$status" = 77 ] && [ -s "$ANSHOU_STEP_SKIP_FILE" ]; then
        ANSHOU_STEP_STATE[$name]=skipped
        ANSHOU_STEP_NOTE[$name]="$(cat "$ANSHOU_STEP_SKIP_FILE")"
    else
        ANSHOU_STEP_STATE[$name]=failed
        ANSHOU_STEP_NOTE[$name]="exit status $status"
    fi
}

run_steps() {
    ANSHOU_STEP_MODE=plan
    "$1"
    ANSHOU_STEP_MODE=run
    trap _step_summary EXIT
    trap '_step_interrupted INT 130' INT
    trap '_step_interrupted TERM 143' TERM
    "$1"
}

_step_interrupted() {
    if [ -n "$ANSHOU_STEP_CURRENT" ]; then
        ANSHOU_STEP_STATE[$ANSHOU_STEP_CURRENT]=failed
        ANSHOU_STEP_NOTE[$ANSHOU_STEP_CURRENT]="stopped by SIG$1"
    fi
    exit "$2"
}

# The tests that ctest lists under "did not run" as skipped.
_ctest_skipped() {
    sed -n 's/^[[:space:]]*[0-9]* - \(.*\) (Skipped)$/\1/p' "$1" | sort -u
}

# The tests that ctest lists as failed, with how ("(Failed)", "(Timeout)"...).
_ctest_failed() {
    awk '/^The following tests FAILED:/ { on = 1; next }
         on && /^[[:space:]]+[0-9]+ - / { sub(/^[[:space:]]+[0-9]+ - /, ""); print; next }
         { on = 0 }' "$1"
}

# Why each test was skipped, from ctest's log of the run: "NAME: reason".
# A GoogleTest skip gives its message on the line after "Skipped"; a test
# that ends with its skip status says why on its last line.
_ctest_skip_reasons() {
    awk '
        /^[0-9]+\/[0-9]+ Test: / { sub(/^[0-9]+\/[0-9]+ Test: /, ""); name = $0; reason = ""; last = ""; next }
        /: Skipped$/ { if ((getline line) > 0 && reason == "") reason = line; next }
        /^<end of output>$/ { if (reason == "") reason = last; why[name] = reason; next }
        NF { last = $0 }
        END { for (n in why) print n "\t" why[n] }' "$1"
}

run_ctest() {
    local runner=(ctest --test-dir)
    if [ "$1" = --as-ordinary-user ]; then
        runner=("$(dirname "${BASH_SOURCE[0]}")/ctest-as-ordinary-user.sh")
        shift
    fi
    local build=$1 label=$2
    shift 2
    local base
    base="$ANSHOU_STEP_RESULTS/$(printf '%02d' "$ANSHOU_STEP_INDEX")-$label"
    local out="$base.out" status=0
    "${runner[@]}" "$build" --output-on-failure "$@" 2>&1 | tee "$out" || status=$?
    _ctest_failed "$out" >"$base.failed"
    local log="$build/Testing/Temporary/LastTest.log" name reason
    local -A why=()
    if [ -f "$log" ]; then
        while IFS=$'\t' read -r name reason; do why[$name]=$reason; done < <(_ctest_skip_reasons "$log")
    fi
    while IFS= read -r name; do
        printf '%s: %s\n' "$name" "${why[$name]:-(no reason given; ctest --test-dir $build -V -R NAME shows its output)}"
    done < <(_ctest_skipped "$out") >"$base.skipped"
    return "$status"
}

_step_summary() {
    local status=$? name state failed=() missed=() skipped=() label file
    trap - EXIT INT TERM
    printf '\n==== summary\n'
    for name in "${ANSHOU_STEP_ORDER[@]}"; do
        state=${ANSHOU_STEP_STATE[$name]}
        case $state in
        ok) printf '  ok       %-48s %4s s\n' "$name" "${ANSHOU_STEP_SECONDS[$name]}" ;;
        skipped)
            skipped+=("$name")
            printf '  skipped  %-48s %4s s  (%s)\n' "$name" "${ANSHOU_STEP_SECONDS[$name]}" "${ANSHOU_STEP_NOTE[$name]}"
            ;;
        failed)
            failed+=("$name")
            printf '  FAILED   %-48s %4s s  (%s)\n' "$name" "${ANSHOU_STEP_SECONDS[$name]:-?}" "${ANSHOU_STEP_NOTE[$name]}"
            ;;
        "not run")
            missed+=("$name")
            printf '  not run  %-48s         (%s)\n' "$name" "${ANSHOU_STEP_NOTE[$name]}"
            ;;
        *)
            missed+=("$name")
            printf '  not run  %-48s         (the run stopped before it)\n' "$name"
            ;;
        esac
    done
    for file in "$ANSHOU_STEP_RESULTS"/*.failed; do
        [ -s "$file" ] || continue
        label=$(basename "$file" .failed)
        label=${label#[0-9][0-9]-}
        printf '\nTests that failed in "%s":\n' "$label"
        sed 's/^/  /' "$file"
    done
    for file in "$ANSHOU_STEP_RESULTS"/*.skipped; do
        [ -s "$file" ] || continue
        label=$(basename "$file" .skipped)
        label=${label#[0-9][0-9]-}
        printf '\nTests skipped in "%s", as they cannot run here:\n' "$label"
        sed 's/^/  /' "$file"
    done
    rm -rf "$ANSHOU_STEP_RESULTS"
    echo
    if [ ${#failed[@]} -gt 0 ] || [ ${#missed[@]} -gt 0 ]; then
        [ ${#failed[@]} -eq 0 ] || printf 'FAILED: %s\n' "$(_joined "${failed[@]}")"
        [ ${#missed[@]} -eq 0 ] || printf 'NOT RUN: %s\n' "$(_joined "${missed[@]}")"
        [ "$status" != 0 ] || status=1
    elif [ "$status" != 0 ]; then
        printf 'FAILED outside the steps (exit status %s)\n' "$status"
    elif [ ${#skipped[@]} -gt 0 ]; then
        printf 'all steps that ran passed; skipped: %s\n' "$(_joined "${skipped[@]}")"
    else
        echo "all steps passed"
    fi
    exit "$status"
}

_joined() {
    local IFS=';'
    local text="$*"
    echo "${text//;/, }"
}
