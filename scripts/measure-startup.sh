#!/usr/bin/env bash
# Times how long the tool takes from being started to a shown main window.
# Each round starts the real binary in a fresh virtual X server (Xvfb) and
# waits until a mapped window captioned "暗証問題" exists; prints every round
# and the median. The first round also pays for cold disk and font caches.
#
# Usage: scripts/measure-startup.sh [BINARY] [ROUNDS]
#   BINARY defaults to the release build of scripts/start.sh (out/release/app/anshou),
#   built first when missing; ROUNDS defaults to 15.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
. "$root/scripts/deps.sh"

binary="${1:-}"
rounds="${2:-15}"
anshou_install_packages xvfb xauth xdotool
if [ -z "$binary" ]; then
    anshou_install_packages "${ANSHOU_BUILD_PACKAGES[@]}"
    binary="$root/out/release/app/anshou"
    cmake -S "$root" -B "$root/out/release" -DCMAKE_BUILD_TYPE=Release -DANSHOU_BUILD_TESTS=OFF >/dev/null
    cmake --build "$root/out/release" --target anshou -j "$(anshou_jobs)" >/dev/null
fi
[ -x "$binary" ] || { echo "no program at $binary" >&2; exit 1; }
binary="$(cd "$(dirname "$binary")" && pwd)/$(basename "$binary")"

# One round, run inside its own X server: prints the milliseconds to the window.
# xdotool's own --sync re-polls only every half second, so the loop polls
# every 2 ms itself.
one_round='
    binary="$1"
    start=$EPOCHREALTIME
    "$binary" </dev/null >/dev/null 2>&1 &
    pid=$!
    until xdotool search --onlyvisible --name "^暗証問題\$" >/dev/null 2>&1; do
        if ! kill -0 "$pid" 2>/dev/null; then echo "the program exited early" >&2; exit 1; fi
        sleep 0.002
    done
    end=$EPOCHREALTIME
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    awk -v s="$start" -v e="$end" "BEGIN { printf \"%.0f\n\", (e - s) * 1000 }"
'

echo "program: $binary"
echo "machine: $(nproc) cores, $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)"
times=()
for ((i = 1; i <= rounds; i++)); do
    ms="$(xvfb-run -a -s '-screen 0 1280x1024x24' bash -c "$one_round" _ "$binary")"
    times+=("$ms")
    printf 'round %2d: %4d ms\n' "$i" "$ms"
done
median="$(printf '%s\n' "${times[@]}" | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }')"
echo "median start-up to shown window over $rounds rounds: $median ms"
