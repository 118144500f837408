# SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
# SPDX-License-Identifier: MIT

# CPack pre-build script: Debian wants manual pages and the changelog gzipped, without a time stamp
# in the gzip header. A plain install keeps them as written.
file(GLOB_RECURSE docs
  "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/share/man/man*/*.[1-9]"
  "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/share/doc/zeilomat/changelog")
foreach(doc IN LISTS docs)
  execute_process(COMMAND gzip -9nf "${doc}" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "gzip ${doc} failed: ${rc}")
  endif()
endforeach()
