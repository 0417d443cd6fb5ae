#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs a build's tests once more as an ordinary user, for a run as root (as
# CI's): root ignores permission bits and may hand files to other users, so a
# test that only passes as root fails here, as it would for everyone who
# builds as themselves. The user is nobody (uid 65534) with a home of its own
# and a temp folder deeper in that home, under a name with capitals, as an
# ordinary user's may be. ctest and the install check write into the build
# folder, so the folder is lent to that user for the run and given back.
#
#   scripts/ctest-as-ordinary-user.sh BUILD [CTEST_ARG]...
#
# scripts/test.sh runs it, as root, after the normal build's tests.
set -euo pipefail
build="$(cd "${1:?usage: scripts/ctest-as-ordinary-user.sh BUILD [CTEST_ARG]...}" && pwd)"
shift
[ "$(id -u)" = 0 ] || { echo "ctest-as-ordinary-user: needs root, to become another user" >&2; exit 2; }
uid=65534

# The tests read their sources beside the build; every folder on the way to
# them must be open to others. Where one is not (a clone in /root, say), the
# run cannot happen: CI (ANSHOU_CI=1) fails, anyone else is told and goes on.
if ! setpriv --reuid="$uid" --regid="$uid" --clear-groups test -r "$build/CTestTestfile.cmake"; then
    why="uid $uid cannot reach $build (a folder on the way is closed to others)"
    if [ "${ANSHOU_CI:-0}" = 1 ]; then
        echo "ctest-as-ordinary-user: $why" >&2
        exit 1
    fi
    echo "ctest-as-ordinary-user: $why; the tests do not run a second time as an ordinary user" >&2
    [ -z "${ANSHOU_STEP_SKIP_FILE:-}" ] || echo "$why" >"$ANSHOU_STEP_SKIP_FILE"
    exit 77
fi

scratch="$(mktemp -d /tmp/anshou-ordinary-user.XXXXXX)"
owner="$(stat -c %u:%g "$build")"
give_back() {
    chown -R "$owner" "$build"
    rm -rf "$scratch"
}
trap give_back EXIT
home="$scratch/home"
temp="$home/Projects/Build Temp"
mkdir -p "$temp" "$home/runtime"
chmod 700 "$home/runtime"
chown -R "$uid:$uid" "$scratch"
chown -R "$uid:$uid" "$build"

as_user() {
    setpriv --reuid="$uid" --regid="$uid" --clear-groups \
        env -i PATH="$PATH" HOME="$home" TMPDIR="$temp" LANG=C.UTF-8 XDG_RUNTIME_DIR="$home/runtime" \
        QT_QPA_PLATFORM=offscreen "$@"
}
echo "ctest-as-ordinary-user: uid $uid, HOME=$home, TMPDIR=$temp"
as_user ctest --test-dir "$build" "$@"
