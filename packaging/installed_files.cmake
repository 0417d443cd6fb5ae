# SPDX-License-Identifier: MIT
# The last install rule. A cmake --install straight into a prefix (no
# DESTDIR, as a package build has) leaves the list of what it installed in
# the prefix itself, PREFIX/share/anshou/installed-files, where
# scripts/uninstall.sh PREFIX finds it: one list per prefix, owned by whoever
# installed there, so an install elsewhere never rewrites or strands it.
#
# CMake also writes its own install_manifest.txt into the build folder. A
# `sudo cmake --install` leaves that file owned by root, and a later install
# into the user's own folder then fails to rewrite it; removing it first (the
# build folder is the user's) lets CMake write a fresh one.
include(GNUInstallDirs)
install(CODE "
  if(\"\$ENV{DESTDIR}\" STREQUAL \"\")
    set(anshou_list \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/anshou/installed-files\")
    list(REMOVE_ITEM CMAKE_INSTALL_MANIFEST_FILES \"\${anshou_list}\")
    string(REPLACE \";\" \"\\n\" anshou_lines \"\${CMAKE_INSTALL_MANIFEST_FILES}\")
    file(WRITE \"\${anshou_list}\" \"\${anshou_lines}\\n\")
    message(STATUS \"Installed-files list: \${anshou_list} (scripts/uninstall.sh \${CMAKE_INSTALL_PREFIX} undoes the install)\")
  endif()
  file(REMOVE \"${CMAKE_BINARY_DIR}/install_manifest.txt\")")
