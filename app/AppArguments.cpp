// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

#include "app/AppArguments.h"

#include <QFile>
#include <QTimer>
#include <cctype>
#include <cstdio>
#include <string_view>
#include <vector>

#include "ui/ErrorBox.h"
#include "ui/UFZeilomat.h"

namespace zeilomat::app {

namespace {

// Turns the command line into a start request and later applies that request to the window.
// ParseArguments reads the arguments from left to right; it either answers the call itself and
// returns an exit status, or returns nothing and leaves the encoding and file in the request.
// ShowWindow takes the same request once the application object exists and applies the encoding
// before it queues the load.
constexpr int ExitUsage = 2;

constexpr std::string_view Synopsis =
    "Aufruf: zeilomat [--encoding auto|utf-8|cp1252] [DATEI]\n"
    "        zeilomat --help | --version\n";

// Literals are split after some escapes because a hex escape takes in every hex digit that
// follows: "\x96" joined to "ffnet" would be read as one oversized escape.
constexpr std::string_view Description =
    "\n"
    "\xC3\x96"
    "ffnet das Fenster von Zeilomat; mit DATEI steht deren Text gleich im Eingabefeld,\n"
    "wie nach \"Textdatei laden\".\n"
    "\n"
    "  --encoding KODIERUNG\n"
    "               wie DATEI, gezogene Dateien und \"Textdatei laden\" den Text lesen:\n"
    "               cp1252 (Windows-1252, die Vorgabe), utf-8 oder auto (UTF-8 bei einem\n"
    "               BOM oder bei g\xC3\xBCltigem UTF-8 mit einem Byte ab 0x80, sonst\n"
    "               Windows-1252). Die Wahl gilt, bis das Fenster geschlossen wird; der\n"
    "               Dialog \"Textdatei \xC3\xB6"
    "ffnen\" zeigt sie unter \"Kodierung:\".\n"
    "  -h, --help   diese Hilfe\n"
    "  --version    Version\n"
    "  --           beendet die Optionen; ein Argument danach ist DATEI\n"
    "\n"
    "Die Optionen von Qt (-platform, -style, ...) nimmt zeilomat nicht an; die Plattform\n"
    "w\xC3\xA4hlt die Umgebungsvariable QT_QPA_PLATFORM.\n"
    "Ohne Anzeige arbeitet zeilomat-cli mit denselben Operationen.\n"
    "\n"
    "Exit-Status: 0 Fenster geschlossen, 1 keine Anzeige, 2 Aufruffehler.\n";

void Print(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

int UsageError(const std::string& message) {
  Print(stderr, "zeilomat: " + message + "\n");
  Print(stderr, Synopsis);
  return ExitUsage;
}

// Accepts either case, so "UTF-8" and "utf8" give the same choice; an empty or unknown value gives
// nullopt. The cast to unsigned char is needed because tolower is undefined for negative values.
std::optional<ui::EncodingChoice> ParseEncoding(std::string_view value) {
  std::string folded;
  for (const char c : value) folded.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  if (folded == "auto") return ui::EncodingChoice::Auto;
  if (folded == "utf-8" || folded == "utf8") return ui::EncodingChoice::Utf8;
  if (folded == "cp1252" || folded == "windows-1252") return ui::EncodingChoice::Cp1252;
  return std::nullopt;
}

}  // namespace

// The first help, version or faulty argument decides: "--help --foo" prints the help and returns
// 0, "--foo --help" returns 2. An encoding read before a later error stays in the request.
std::optional<int> ParseArguments(int argc, const char* const* argv, StartRequest& request) {
  std::vector<std::string_view> files;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // The test for an empty argument guards arg[0]. After "--" everything counts as a file, even
    // "-x" or an empty string.
    if (optionsEnded || (!arg.empty() && arg[0] != '-')) {
      files.push_back(arg);
    } else if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "--help" || arg == "-h") {
      Print(stdout, Synopsis);
      Print(stdout, Description);
      return 0;
    } else if (arg == "--version") {
      Print(stdout, "zeilomat " ZEILOMAT_VERSION "\n");
      return 0;
    } else if (arg == "--encoding" || arg.starts_with("--encoding=")) {
      std::string_view value;
      // Only the form with "=" is longer than the bare name here. "--encoding=" leaves an empty
      // value, which ParseEncoding refuses.
      if (arg.size() > std::string_view("--encoding").size()) {
        value = arg.substr(std::string_view("--encoding=").size());
      } else {
        if (i + 1 >= argc) return UsageError("Option --encoding braucht einen Wert");
        // The next argument is taken whatever it looks like, so "--encoding --help" is reported as
        // an unknown encoding.
        value = argv[++i];
      }
      const auto choice = ParseEncoding(value);
      if (!choice) return UsageError("unbekannte Kodierung \"" + std::string(value) + "\" (auto, utf-8 oder cp1252)");
      request.encoding = *choice;
    } else if (arg.empty()) {
      return UsageError("leerer Dateiname");
    } else if (arg == "-") {
      // "-" is standard input for zeilomat-cli; the window has no use for a pipe.
      return UsageError("zeilomat liest keine Standardeingabe (eine Datei namens - als ./- angeben)");
    } else {
      return UsageError("unbekannte Option \"" + std::string(arg) + "\"");
    }
  }
  // Counted after the loop, so a later --help still wins over two file names.
  if (files.size() > 1)
    return UsageError(
        "h\xC3\xB6"
        "chstens eine DATEI");
  if (files.size() == 1) {
    // Reached only by an empty argument after "--"; the loop refuses earlier ones.
    if (files[0].empty()) return UsageError("leerer Dateiname");
    request.file = std::string(files[0]);
  }
  return std::nullopt;
}

void ShowWindow(TFZeilomat& window, const StartRequest& request) {
  if (request.encoding) window.SetEncodingChoice(*request.encoding);
  window.show();
  if (!request.file) return;
  // Queued, so that the error box of a failed load opens over the window, not before it.
  const QString path = QFile::decodeName(request.file->c_str());
  // The path is captured by copy because the timer fires after this function has returned. With
  // the window as context object, Qt drops the call if the window is destroyed first.
  QTimer::singleShot(0, &window, [&window, path] { ui::RunHandler(&window, [&] { window.LoadFile(path); }); });
}

}  // namespace zeilomat::app
