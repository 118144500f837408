# SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
# SPDX-License-Identifier: MIT

# Checks the texts of the information view. Only a plain web address and a plain mail address may
# ever reach the desktop's opener. Included by ui/, and run as a script by the tests:
#   cmake -DZEILOMAT_HOMEPAGE_ADDRESS=... -DZEILOMAT_MAIL_ADDRESS=... -P cmake/InfoTexts.cmake

function(zeilomat_check_info_texts homepage mail)
  if(NOT homepage MATCHES "^https?://[A-Za-z0-9._~:/?#@!$&'()*+,;=%-]+$")
    message(FATAL_ERROR "ZEILOMAT_HOMEPAGE_ADDRESS must be an http:// or https:// address, not '${homepage}'")
  endif()
  # One @, no blanks and nothing that would add fields to the mailto address (?, &, #, /, :).
  if(NOT mail MATCHES "^[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+$")
    message(FATAL_ERROR "ZEILOMAT_MAIL_ADDRESS must be a plain mail address with exactly one @, not '${mail}'")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
  zeilomat_check_info_texts("${ZEILOMAT_HOMEPAGE_ADDRESS}" "${ZEILOMAT_MAIL_ADDRESS}")
endif()
