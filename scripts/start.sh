#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is missing, builds the tool and starts it. The tool opens
# windows, so this needs a desktop session; without one it says so and stops
# before installing or building anything.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# QT_QPA_PLATFORM set by hand (vnc, offscreen, ...) picks a display of its own.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    cat >&2 <<'MESSAGE'
暗証問題はウィンドウを開くプログラムなので、デスクトップ(グラフィカルなログイン)の中で起動してください。
この端末にはデスクトップがありません(DISPLAY も WAYLAND_DISPLAY も設定されていません)。
デスクトップの端末でこのコマンドを実行するか、ssh -X で接続してください。何もビルドしていません。

anshou opens windows, so it needs a desktop session (a graphical login).
This terminal has none: neither DISPLAY nor WAYLAND_DISPLAY is set.
Run this command in a terminal on the desktop, or connect with ssh -X. Nothing was built.
MESSAGE
    exit 1
fi

. "$root/scripts/deps.sh"
anshou_install_packages "${ANSHOU_BUILD_PACKAGES[@]}"

build="$root/out/release"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DANSHOU_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target anshou -j "$(anshou_jobs)"
exec "$build/app/anshou"
