#!/usr/bin/env bash
# Installs what is missing, builds the tool and starts it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
. "$root/scripts/deps.sh"
anshou_install_packages "${ANSHOU_BUILD_PACKAGES[@]}"

build="$root/out/release"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DANSHOU_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target anshou -j "$(anshou_jobs)"
exec "$build/app/anshou"
