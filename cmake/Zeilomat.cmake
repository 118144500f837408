# SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
# SPDX-License-Identifier: MIT

# Project-wide helpers: warnings, sanitizers and the one way tests are registered.

function(zeilomat_warnings target)
  # -Werror=undef: a switch such as ZEILOMAT_SIMD_X86 that a target forgot to get is an error, not
  # a silent 0.
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror=undef)
endfunction()

# The one switch for the x86 fast paths: SSE2 is the x86-64 baseline, AVX2 is chosen at run time.
# OFF builds the portable loops that every other processor runs.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$" AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  set(zeilomat_simd_default ON)
else()
  set(zeilomat_simd_default OFF)
endif()
option(ZEILOMAT_SIMD_X86 "Use the SSE2 and AVX2 fast paths" ${zeilomat_simd_default})

function(zeilomat_simd target)
  target_compile_definitions(${target} PRIVATE ZEILOMAT_SIMD_X86=$<BOOL:${ZEILOMAT_SIMD_X86}>)
endfunction()

if(ZEILOMAT_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

if(ZEILOMAT_CLANG_TIDY)
  find_program(ZEILOMAT_CLANG_TIDY_PROGRAM NAMES clang-tidy clang-tidy-14 REQUIRED)
  # The project's own targets only: set before they are added, it reaches each of them.
  set(CMAKE_CXX_CLANG_TIDY ${ZEILOMAT_CLANG_TIDY_PROGRAM})
endif()

# Every test runs with the environment pinned: offscreen Qt and a locale that names no collation
# (tests that sort pin German themselves).
set(ZEILOMAT_TEST_ENV
  QT_QPA_PLATFORM=offscreen
  LC_ALL=C.UTF-8
  ZEILOMAT_CLI=$<TARGET_FILE:zeilomat-cli>)

function(zeilomat_add_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "COMMAND;LABELS" ${ARGN})
  if(NOT ARG_COMMAND)
    set(ARG_COMMAND ${name})
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  add_test(NAME ${name} COMMAND ${ARG_COMMAND})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${ZEILOMAT_TEST_ENV}" TIMEOUT ${ARG_TIMEOUT})
  if(ARG_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}")
  endif()
endfunction()
