#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Times how long the tool takes from being started to a shown main window.
# Each round starts the real binary in a fresh virtual X server (Xvfb) and
# waits until the program's first window is mapped, which must be the main
# window "暗証問題"; prints every round and the median. The first round also
# pays for cold disk and font caches.
#
# Usage: scripts/measure-startup.sh [BINARY] [ROUNDS]
#   BINARY defaults to the release build of scripts/start.sh (out/release/app/anshou),
#   built first when missing; ROUNDS defaults to 15. A round fails when no
#   window shows within $ANSHOU_STARTUP_TIMEOUT seconds (default 30).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
. "$root/scripts/deps.sh"

binary="${1:-}"
rounds="${2:-15}"
timeout_s="${ANSHOU_STARTUP_TIMEOUT:-30}"  # for one round's window to show
anshou_install_packages xvfb xauth xdotool x11-utils
if [ -z "$binary" ]; then
    anshou_install_packages "${ANSHOU_BUILD_PACKAGES[@]}"
    binary="$root/out/release/app/anshou"
    cmake -S "$root" -B "$root/out/release" -DCMAKE_BUILD_TYPE=Release -DANSHOU_BUILD_TESTS=OFF >/dev/null
    cmake --build "$root/out/release" --target anshou -j "$(anshou_jobs)" >/dev/null
fi
[ -x "$binary" ] || { echo "no program at $binary" >&2; exit 1; }
binary="$(cd "$(dirname "$binary")" && pwd)/$(basename "$binary")"

# One round, run inside its own X server: prints the milliseconds to the window.
# The window is found by the process that owns it (_NET_WM_PID), not by its
# caption, whose old WM_NAME form depends on the locale; its caption is then
# checked in _NET_WM_NAME, which is UTF-8 whatever the locale. xdotool's own
# --sync re-polls only every half second, so the loop polls every 2 ms itself.
one_round='
    binary="$1" timeout_s="$2"
    start=$EPOCHREALTIME
    "$binary" </dev/null >/dev/null 2>&1 &
    pid=$!
    deadline=$((SECONDS + timeout_s))
    until window="$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -n 1)" && [ -n "$window" ]; do
        if ! kill -0 "$pid" 2>/dev/null; then echo "the program exited early" >&2; exit 1; fi
        if [ "$SECONDS" -ge "$deadline" ]; then
            echo "no window shown within $timeout_s s" >&2
            kill "$pid"
            exit 1
        fi
        sleep 0.002
    done
    end=$EPOCHREALTIME
    caption="$(LC_ALL=C.UTF-8 xprop -id "$window" -notype _NET_WM_NAME 2>/dev/null)"
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    case "$caption" in
    *"\"暗証問題\"") ;;
    *) echo "the first window shown is not the main window: $caption" >&2; exit 1 ;;
    esac
    awk -v s="$start" -v e="$end" "BEGIN { printf \"%.0f\n\", (e - s) * 1000 }"
'

echo "program: $binary"
echo "machine: $(nproc) cores, $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)"
times=()
for ((i = 1; i <= rounds; i++)); do
    ms="$(xvfb-run -a -s '-screen 0 1280x1024x24' bash -c "$one_round" _ "$binary" "$timeout_s")"
    times+=("$ms")
    printf 'round %2d: %4d ms\n' "$i" "$ms"
done
median="$(printf '%s\n' "${times[@]}" | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }')"
echo "median start-up to shown window over $rounds rounds: $median ms"
