# SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
# SPDX-License-Identifier: MIT

# Makes the German locales a machine may have, each alone in a folder of its own for LOCPATH, so
# that tests see a machine whose only German locale is that one; the machine's own locales stay as
# they are. The two German folders also hold C.UTF-8, the locale the tests run in.
#   cmake -DOUT=<folder> -P cmake/GermanLocales.cmake
# makes OUT/utf8 (de_DE.UTF-8), OUT/latin1 (de_DE in ISO-8859-1, as locale-gen often makes it)
# and OUT/empty (no German locale).

find_program(LOCALEDEF localedef REQUIRED)

function(make_locale folder input charmap name)
  set(target "${OUT}/${folder}/${name}")
  file(REMOVE_RECURSE "${target}")
  # -c: the German source names characters that ISO-8859-1 lacks, a warning, not a failure.
  execute_process(COMMAND "${LOCALEDEF}" --no-archive -c -i ${input} -f ${charmap} "${target}"
                  RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE errors)
  if(NOT EXISTS "${target}/LC_MESSAGES" OR NOT EXISTS "${target}/LC_CTYPE")
    message(FATAL_ERROR "localedef made no ${name} in ${folder} (status ${status}): ${errors}")
  endif()
endfunction()

file(REMOVE_RECURSE "${OUT}/empty")
file(MAKE_DIRECTORY "${OUT}/empty")
foreach(folder utf8 latin1)
  file(MAKE_DIRECTORY "${OUT}/${folder}")
  make_locale(${folder} C UTF-8 C.UTF-8)
endforeach()
make_locale(utf8 de_DE UTF-8 de_DE.UTF-8)
make_locale(latin1 de_DE ISO-8859-1 de_DE)
