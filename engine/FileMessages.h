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

// The reason a file is refused when it is a device, a pipe or anything else but a file.
inline constexpr std::string_view MsgNotRegularFile = "Keine gew\xC3\xB6hnliche Datei";
// The reason a file that shrank while it was read is refused.
inline constexpr std::string_view MsgCutShort = "Sie wurde beim Lesen gek\xC3\xBCrzt";
// How messages name standard output, which has no path of its own.
inline constexpr std::string_view StdoutName = "Standardausgabe";

// The system's description of errno value `error` in German, whatever the user's locale: the C
// library's own words through a German locale, converted to UTF-8 from that locale's code set;
// where no German locale answers in German, the same words from a table of the errors that
// opening, reading and writing files give; the C library's text as the last resort.
std::string GermanErrorText(int error);
// The table alone: nullptr for an error it lacks. Tests hold it against the C library.
const char* GermanErrorTableText(int error);

// The system's error description with trailing blanks, line breaks and periods removed.
std::string CleanErrorDescription(std::string_view description);

// "Datei %s kann nicht geöffnet werden. %s"
std::string OpenFailedMessage(std::string_view fullPath, std::string_view description);
// "Datei "%s" kann nicht erstellt werden. %s"
std::string CreateFailedMessage(std::string_view fullPath, std::string_view description);

// "Stream-Schreibfehler: Datei "%s". %s", or "Stream-Schreibfehler: Standardausgabe. %s" for an
// empty path.
std::string WriteFailedMessage(std::string_view fullPath, std::string_view description);
// The write message of a file whose old content could not be put back, naming where it was kept.
std::string OldContentKeptMessage(std::string_view writeFailedMessage, std::string_view copyPath);

// What the error box shows: the text, with a period added when its last character's code lies
// above that of the period.
std::string ErrorBoxText(std::string_view message);

}  // namespace zeilomat
