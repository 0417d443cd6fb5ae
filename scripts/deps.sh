# SPDX-License-Identifier: MIT
# shellcheck shell=bash disable=SC2034  # the package lists: read by the scripts that source this
# Installs the Debian packages named in the arguments that are not there yet.
# Sourced by the scripts beside it; safe to run again.

anshou_install_packages() {
    local missing=()
    local pkg
    for pkg in "$@"; do
        # A package that two lists name is installed and named once.
        [[ " ${missing[*]} " == *" $pkg "* ]] && continue
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$pkg")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        command -v sudo >/dev/null || { echo "need root or sudo to install ${missing[*]}" >&2; return 1; }
        sudo=(sudo)
    fi
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# What building and running the tool needs. shared-mime-info gives the file
# types that the restoration checks its result against. libxkbcommon-dev only answers
# Qt's configure-time search for XKB, which otherwise prints "Could NOT find".
# zlib, liblzma and libbz2 decode the compressed files whose shape is checked.
ANSHOU_BUILD_PACKAGES=(g++ make cmake pkg-config qt6-base-dev qt6-base-private-dev qt6-translations-l10n
                       fonts-ipafont-gothic libgl-dev libxkbcommon-dev shared-mime-info
                       zlib1g-dev liblzma-dev libbz2-dev)
# What the end-to-end run needs: an X server, a window manager, keys and
# pictures, and a real file manager (pcmanfm-qt, on its own D-Bus session) to
# try the right-click actions in; Nemo and Caja (with caja-actions) too, whose
# menus are read by name through AT-SPI (python3-pyatspi, and libatk-adaptor
# for GTK to answer). Dolphin is tried where installed (about 230 packages).
ANSHOU_E2E_PACKAGES=(xvfb xauth xdotool x11-utils imagemagick openbox pcmanfm-qt dbus-daemon
                     nemo caja caja-actions python3-pyatspi gir1.2-atspi-2.0 libatk-adaptor)
# The guard rails of scripts/test.sh: formatting, clang-tidy (with
# run-clang-tidy) and shellcheck.
ANSHOU_GUARD_PACKAGES=(clang-format clang-tidy shellcheck)
# What the tests need besides (zip to python3, flac and binutils' ar, make the
# sample files of the restoration's shape check, with files named .db of other
# kinds than SQLite from python3-gdbm and db-util; a plocate database is added
# where plocate is installed already, since installing it starts a daily
# index of every file name on the machine; acl and attr: setfacl and setfattr, to give
# the files that a staged write replaces an ACL and user attributes; lintian,
# appstreamcli and man check the package, its AppStream data and its manual
# pages).
ANSHOU_TEST_PACKAGES=(libgtest-dev desktop-file-utils "${ANSHOU_E2E_PACKAGES[@]}" "${ANSHOU_GUARD_PACKAGES[@]}"
                      clang libfuzzer-14-dev libclang-rt-14-dev
                      shared-mime-info libxml2-utils zip xz-utils bzip2 p7zip-full sqlite3 python3
                      python3-gdbm db-util
                      acl attr flac binutils
                      lintian appstream man-db)

# What scripts/coverage.sh needs besides the build and test packages.
ANSHOU_COVERAGE_PACKAGES=(gcovr)

# What making the Debian package needs besides: cpack reads the program's
# library dependencies with dpkg-shlibdeps (dpkg-dev), which needs file.
ANSHOU_PACKAGING_PACKAGES=(dpkg-dev file)

anshou_jobs() {
    nproc 2>/dev/null || echo 2
}
