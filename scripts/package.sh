#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is missing, builds a release and makes the Debian package
# out/release/anshou_VERSION-RELEASE_ARCH.deb (its path is printed last).
# Refuses a package whose dependencies lack the Qt libraries: it could not
# start. Safe to run again.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
. "$root/scripts/deps.sh"
anshou_install_packages "${ANSHOU_BUILD_PACKAGES[@]}" "${ANSHOU_PACKAGING_PACKAGES[@]}"

build="$root/out/release"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DANSHOU_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(anshou_jobs)"
rm -f "$build"/anshou_*.deb
(cd "$build" && cpack -G DEB)

debs=("$build"/anshou_*.deb)
[ -f "${debs[0]}" ] || { echo "package: cpack made no anshou_*.deb in $build" >&2; exit 1; }
deb="${debs[0]}"
depends="$(dpkg-deb --field "$deb" Depends)"
if [[ "$depends" != *libqt6widgets6* ]]; then
    rm -f "$deb"
    echo "package: the package would not start: its Depends lacks the Qt libraries (removed it)." >&2
    echo "  Depends: $depends" >&2
    exit 1
fi
echo
echo "package: $deb"
echo "Depends: $depends"
echo "install: sudo apt-get install -y $deb"
