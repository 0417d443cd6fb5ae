# SPDX-License-Identifier: MIT
# Compresses IN into OUT as Debian wants documentation and manual pages:
# best compression, no name or time stored (the same bytes every build).
#   cmake -DIN=file -DOUT=file.gz -P gzip.cmake
find_program(GZIP gzip REQUIRED)
get_filename_component(out_dir "${OUT}" DIRECTORY)
file(MAKE_DIRECTORY "${out_dir}")
execute_process(COMMAND ${GZIP} -9n -c "${IN}" OUTPUT_FILE "${OUT}" RESULT_VARIABLE failed)
if(failed)
  file(REMOVE "${OUT}")
  message(FATAL_ERROR "gzip could not compress ${IN}")
endif()
