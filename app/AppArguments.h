// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

#pragma once
// The program's command line, read before Qt starts, so that --help and --version need no display.

#include <optional>
#include <string>

#include "ui/TextFiles.h"

class TFZeilomat;

namespace zeilomat::app {

struct StartRequest {
  // The file to load, as the command line spells it (bytes of the file system's encoding).
  std::optional<std::string> file;
  // --encoding: the open dialog's choice for the run, which FILE and dropped files are read in.
  std::optional<ui::EncodingChoice> encoding;
};

// Parses argv. Help, version and usage errors are printed here; the returned exit status then
// ends the call. Without one, the window starts with `request`.
std::optional<int> ParseArguments(int argc, const char* const* argv, StartRequest& request);

// Shows the window and, once the event loop runs, loads the requested file as "from file" does:
// a failure is shown in the error box and leaves the input empty.
void ShowWindow(TFZeilomat& window, const StartRequest& request);

}  // namespace zeilomat::app
