#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is missing, builds a release and makes the Debian package
# out/package/anshou_VERSION-RELEASE_ARCH.deb (its path is printed last).
# The build is for the prefix /usr, as the package installs; it has a folder
# of its own so that out/release keeps the default prefix of cmake --install.
# Refuses a package whose dependencies lack the Qt libraries: it could not
# start. Safe to run again.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
. "$root/scripts/deps.sh"
anshou_install_packages "${ANSHOU_BUILD_PACKAGES[@]}" "${ANSHOU_PACKAGING_PACKAGES[@]}"

build="$root/out/package"
# Debian's hardening flags (fortified functions, stack protector, a
# read-only GOT), as a package built by Debian's own tools would have them.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags="$(dpkg-buildflags --get LDFLAGS)"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DANSHOU_BUILD_TESTS=OFF -DCMAKE_INSTALL_PREFIX=/usr \
    "-DCMAKE_CXX_FLAGS=$cxxflags" "-DCMAKE_EXE_LINKER_FLAGS=$ldflags" >/dev/null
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
