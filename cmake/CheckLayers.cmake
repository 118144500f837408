# SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
# SPDX-License-Identifier: MIT

# Fails when a file includes across the arrows between the folders: the engine knows no Qt and no
# front end, the text store neither Qt nor the engine, the CLI no window, and the headers in
# engine/internal/ are the engine's own.
#   cmake -DSOURCE_DIR=<checkout> -P cmake/CheckLayers.cmake

# check(FOLDER REGEX WHY [ALLOWED [NAMES]]): no file under FOLDER (named NAMES*, if given) has an
# include line matching REGEX, unless it matches ALLOWED.
set(violations "")
function(check folder regex why)
  set(allowed "${ARGV3}")
  set(names "${ARGV4}")
  file(GLOB_RECURSE files "${SOURCE_DIR}/${folder}/${names}*.cpp" "${SOURCE_DIR}/${folder}/${names}*.h")
  foreach(file IN LISTS files)
    file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    foreach(line IN LISTS lines)
      if(line MATCHES "${regex}" AND NOT (allowed AND line MATCHES "${allowed}"))
        file(RELATIVE_PATH path "${SOURCE_DIR}" "${file}")
        string(APPEND violations "${path}: ${line}  (${why})\n")
      endif()
    endforeach()
  endforeach()
  set(violations "${violations}" PARENT_SCOPE)
endfunction()

set(qt "[<\"]Q[A-Za-z]*[>/\"]")
check(engine "${qt}|\"(ui|cli|app)/" "the engine is plain C++ under every front end")
check(ui/store "${qt}|\"(engine|cli|app|ui)/" "the text store is plain C++ without the engine" "\"ui/store/")
check(cli "${qt}|\"(ui|app)/" "the CLI has no window")
check(ui/rules "${qt}|\"(cli|app)/" "the editing core's rules are plain C++ over the engine")
# The text area reaches the engine (its code page) only through ui/TextBridge.
check(ui "\"engine/" "the text area meets the engine only in TextBridge" "" TextArea)
foreach(folder cli ui app tests bench fuzz tools)
  check(${folder} "\"engine/internal/" "engine/internal/ is the engine's own")
endforeach()

if(violations)
  message(FATAL_ERROR "Includes across the layers:\n${violations}")
endif()
