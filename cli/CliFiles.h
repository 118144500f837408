// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

#pragma once
// What the command-line front end's file access shares: the failure type and its German texts.

#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/FileMessages.h"

namespace zeilomat::cli {

using zeilomat::FileError;

// What a read that was waiting throws once the run has failed elsewhere (a write): the run ends with
// that failure, not with this.
class ReadInterrupted : public std::exception {
 public:
  const char* what() const noexcept override { return "read interrupted"; }
};

// How messages name standard input, which has no path of its own.
inline constexpr std::string_view StdinName = "Standardeingabe";

// The path as an absolute one, through links where they resolve.
std::string FullPath(const std::string& path);

// "Datei <full path> kann nicht geöffnet werden. <reason>"; path "-" is standard input, which is
// never opened by name, and gets the reading message.
[[noreturn]] void OpenFailed(const std::string& path, int error);
// "Datei <full path> kann nicht gelesen werden. <reason>", or "Standardeingabe kann nicht gelesen
// werden. <reason>".
[[noreturn]] void ReadFailed(const std::string& path, std::string_view reason);
// The same with the system's reason for errno value `error`.
[[noreturn]] void ReadFailed(const std::string& path, int error);

[[noreturn]] void CreateFailed(const std::string& path, int error);
// "Stream-Schreibfehler: Datei "<full path>". <reason>"; no path (or "-") is standard output:
// "Stream-Schreibfehler: Standardausgabe. <reason>".
[[noreturn]] void WriteFailed(const std::optional<std::string>& path, int error);

// Waits until fd is ready for events (POLLIN, POLLOUT) or has an error to tell; false with errno
// set when poll itself fails.
bool WaitFor(int fd, short events);

// Writes all of data to fd, also when it is non-blocking; false with errno set when that fails.
bool WriteAll(int fd, std::string_view data);
// The same for pieces written one after another, several with each call.
bool WriteAll(int fd, std::span<const std::string> pieces);

}  // namespace zeilomat::cli
