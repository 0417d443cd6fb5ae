# SPDX-License-Identifier: MIT
# Run by cpack after its install into the package's tree and before the
# .deb is made: adds what belongs to the package alone, so that a plain
# cmake --install stays free of Debian's files. The Debian changelog goes
# beside the copyright; lintian's overrides say why a tag does not apply.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
set(root "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
if(NOT IS_DIRECTORY "${root}/${CPACK_ANSHOU_DOCDIR}")
  message(FATAL_ERROR "The package's tree has no ${CPACK_ANSHOU_DOCDIR} in ${root}")
endif()
set(readable OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
file(COPY "${CPACK_ANSHOU_DEBIAN_CHANGELOG}" DESTINATION "${root}/${CPACK_ANSHOU_DOCDIR}" FILE_PERMISSIONS ${readable})
file(MAKE_DIRECTORY "${root}/share/lintian/overrides")
file(COPY_FILE "${CPACK_ANSHOU_LINTIAN_OVERRIDES}" "${root}/share/lintian/overrides/${CPACK_PACKAGE_NAME}")
file(CHMOD "${root}/share/lintian/overrides/${CPACK_PACKAGE_NAME}" PERMISSIONS ${readable})
