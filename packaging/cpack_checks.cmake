# SPDX-License-Identifier: MIT
# Read by cpack before it makes a package. A .deb made without
# dpkg-shlibdeps would name none of the Qt and C++ libraries in its Depends
# and fail to start where they are missing, so then no package is made. Nor
# is one made from a build for another prefix than the package's.
if(CPACK_GENERATOR STREQUAL "DEB")
  cmake_policy(PUSH)
  cmake_policy(SET CMP0109 NEW)  # a program found must be executable
  find_program(ANSHOU_DPKG_SHLIBDEPS dpkg-shlibdeps)
  find_program(ANSHOU_FILE_UTILITY file)
  cmake_policy(POP)
  set(missing "")
  if(NOT ANSHOU_DPKG_SHLIBDEPS)
    list(APPEND missing dpkg-dev)
  endif()
  if(NOT ANSHOU_FILE_UTILITY)
    list(APPEND missing file)
  endif()
  if(missing)
    list(JOIN missing " " packages)
    message(FATAL_ERROR
      "The Debian package needs dpkg-shlibdeps and file to list the libraries it depends on. "
      "Install them with: sudo apt-get install ${packages}\n"
      "(or run scripts/package.sh, which installs them and makes the package)")
  endif()
  # The program names its installed manual by the build's prefix, so a
  # package built from a /usr/local build would send users to a path that
  # the package does not have.
  if(NOT CPACK_ANSHOU_BUILD_PREFIX STREQUAL CPACK_PACKAGING_INSTALL_PREFIX)
    message(FATAL_ERROR
      "This build was configured for the prefix ${CPACK_ANSHOU_BUILD_PREFIX}, the package installs into "
      "${CPACK_PACKAGING_INSTALL_PREFIX}: configure with -DCMAKE_INSTALL_PREFIX=${CPACK_PACKAGING_INSTALL_PREFIX} "
      "(scripts/package.sh does)")
  endif()
endif()
