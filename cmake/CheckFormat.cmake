# SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
# SPDX-License-Identifier: MIT

# Fails when a C++ file of the project differs from what the committed .clang-format makes of it.
#   cmake -DCLANG_FORMAT=<program> -DSOURCE_DIR=<checkout> -P cmake/CheckFormat.cmake
set(files)
foreach(folder engine cli ui app tests bench fuzz tools)
  file(GLOB_RECURSE found "${SOURCE_DIR}/${folder}/*.cpp" "${SOURCE_DIR}/${folder}/*.h")
  list(APPEND files ${found})
endforeach()
execute_process(COMMAND "${CLANG_FORMAT}" --dry-run -Werror ${files} RESULT_VARIABLE result ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "Not formatted by .clang-format (run clang-format -i on these):\n${output}")
endif()
