// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

#pragma once
// The German texts of file failures, shared by both front ends. Unlike engine text these are UTF-8:
// they are shown to a person, with paths as the system spells them.

#include <stdexcept>
#include <string>
#include <string_view>

namespace zeilomat {

// A failure with its German message for the person using the program (UTF-8), shown as it is:
// in the window's error box, on the command line's standard error.
class UserError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A file that cannot be opened, read or written. The one type both front ends throw.
class FileError : public UserError {
 public:
  using UserError::UserError;
};

inline constexpr std::string_view MsgStreamWrite = "Stream-Schreibfehler";
inline constexpr std::string_view MsgOutOfMemory = "Zu wenig Arbeitsspeicher";
inline constexpr std::string_view MsgMemoCapacity =
    "Text \xC3\xBC"
    "berschreitet Memo-Kapazit\xC3\xA4t";

// The system's error description with trailing blanks, line breaks and periods removed.
std::string CleanErrorDescription(std::string_view description);

// "Datei %s kann nicht geöffnet werden. %s"
std::string OpenFailedMessage(std::string_view fullPath, std::string_view description);
// "Datei "%s" kann nicht erstellt werden. %s"
std::string CreateFailedMessage(std::string_view fullPath, std::string_view description);

// What the error box shows: the text, with a period added when its last character's code lies
// above that of the period.
std::string ErrorBoxText(std::string_view message);

}  // namespace zeilomat
