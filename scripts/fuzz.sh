#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the fuzz targets (fuzz/) with clang and libFuzzer, AddressSanitizer
# and UndefinedBehaviorSanitizer into out/fuzz, and runs each for a bounded
# time over a fresh copy of its seeds in fuzz/corpus/<target>. Fails when any
# target finds a crash, a leak, a sanitizer report or a timeout.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/out/fuzz"

usage() {
    cat <<'USAGE'
usage: scripts/fuzz.sh [--seconds N] [TARGET...]
  --seconds N  how long each target runs (default $ANSHOU_FUZZ_SECONDS, else 60)
  TARGET       cp932_encode, question_file, question_blocks, key_transform, shape_formats
               (default: all of them); they run side by side
USAGE
}
refuse() {
    echo "fuzz: $*" >&2
    usage >&2
    exit 2
}

seconds="${ANSHOU_FUZZ_SECONDS:-60}"
targets=()
while [ $# -gt 0 ]; do
    case "$1" in
    --seconds)
        [ $# -ge 2 ] || refuse "--seconds needs a number"
        seconds="$2"
        shift 2
        ;;
    --seconds=*)
        seconds="${1#--seconds=}"
        shift
        ;;
    -h | --help)
        usage
        exit 0
        ;;
    -*) refuse "unknown option '$1'" ;;
    *)
        targets+=("$1")
        shift
        ;;
    esac
done
if ! [[ "$seconds" =~ ^[1-9][0-9]*$ ]]; then
    refuse "the time per target must be a whole number of seconds, not '$seconds'"
fi

# Longest input of each target: a text of 512 units; a question file of
# several lines; the bytes around the end of the reader's first block;
# answers long enough for a key longer than the transform's pattern run
# (16 KiB) and data beyond it; for the shape check, a small file of any
# kind, longer than a few of its structures.
declare -A max_len=([cp932_encode]=1024 [question_file]=4096 [question_blocks]=64 [key_transform]=40000 [shape_formats]=16384)
[ ${#targets[@]} -eq 0 ] && targets=(cp932_encode question_file question_blocks key_transform shape_formats)
for target in "${targets[@]}"; do
    if [ -z "${max_len[$target]:-}" ]; then
        hint=""
        [[ "$target" =~ ^[0-9]+$ ]] && hint=" (for $target seconds, say --seconds $target)"
        refuse "no target '$target'$hint"
    fi
done

if ! command -v clang++ >/dev/null 2>&1; then
    echo "fuzz: clang++ is not installed, fuzz runs skipped (install clang libfuzzer-14-dev libclang-rt-14-dev)"
    exit 0
fi

echo "fuzz: building the targets with $(command -v clang++) into $build"
cmake -S "$root/fuzz" -B "$build" -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" >/dev/null || {
    echo "fuzz: the build failed (libFuzzer comes with libfuzzer-14-dev and libclang-rt-14-dev); rerun to see why:" >&2
    echo "  cmake --build $build" >&2
    exit 1
}

# The targets' scratch files, in memory where possible; gone afterwards even
# when a target crashed before it could clean up.
scratch_base=/tmp
[ -d /dev/shm ] && [ -w /dev/shm ] && scratch_base=/dev/shm
scratch="$(mktemp -d "$scratch_base/anshou-fuzz.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT

# Slow inputs (a key longer than the data's blocks) are picked less often,
# so that most of the time goes to the many quick ones.
run_target() {
    local target="$1" work="$build/run/$1"
    rm -rf "$work"
    mkdir -p "$work/corpus" "$work/found"
    cp "$root/fuzz/corpus/$target/." "$work/corpus/" -R
    ANSHOU_FUZZ_SCRATCH="$scratch" \
    UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
        "$build/fuzz_$target" "$work/corpus" \
        -max_total_time="$seconds" -max_len="${max_len[$target]}" -timeout=25 \
        -entropic_scale_per_exec_time=1 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$work/found/" \
        >"$work/log" 2>&1
}

# Each run leaves its exit status in a file: waiting for a single pid is
# unreliable in bash once other commands have reaped finished jobs.
mkdir -p "$build/run"
for target in "${targets[@]}"; do
    rm -f "$build/run/$target.status"
    { status=0; run_target "$target" || status=$?; echo "$status" >"$build/run/$target.status"; } &
done
wait

failed=0
for target in "${targets[@]}"; do
    status="$(cat "$build/run/$target.status" 2>/dev/null || echo 'unknown')"
    work="$build/run/$target"
    runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log" | tail -n 1)"
    seeds="$(find "$root/fuzz/corpus/$target" -type f | wc -l)"
    inputs="$(find "$work/corpus" -type f | wc -l)"
    found="$(find "$work/found" -type f | head -n 1)"
    if [ "$status" = 0 ] && [ -z "$found" ] &&
        ! grep -qE 'ERROR: (Address|Leak|Undefined)Sanitizer|runtime error:' "$work/log"; then
        printf 'fuzz %-15s ok: %s runs in %s s, %s seeds grew to %s inputs\n' \
            "$target" "${runs:-?}" "$seconds" "$seeds" "$inputs"
    else
        failed=1
        printf 'fuzz %-15s FAILED (exit %s) after %s runs; input: %s; log: %s\n' \
            "$target" "$status" "${runs:-?}" "${found:-none kept}" "$work/log"
        tail -n 40 "$work/log" | sed 's/^/    /'
        [ -n "$found" ] && echo "    reproduce: $build/fuzz_$target $found"
    fi
done
exit "$failed"
